// Program files: their content, the name taken from the file, and the reader of the content's rows.
#include "library/ProgramFile.h"
#include "GeneratedPrograms.h"
#include "core/ProductSettings.h"
#include "library/IntegerText.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Collects the rows that ReadProgramFileRows passes to its callback, in order.
std::vector<TFrequencyRow> Rows(const QString& content) {
    std::vector<TFrequencyRow> rows;
    ReadProgramFileRows(content, [&rows](const TFrequencyRow& row) { rows.push_back(row); });
    return rows;
}

struct TRowsCase {
    const char* Name;
    QString Content;
    std::vector<TFrequencyRow> Rows;
};

TEST(ProgramFileTest, ContentRows) {
    // The name up to the first colon is not part of the rows. A colon also empties the buffer, so
    // "1:2" loses "1". The character after the colon is dropped like the one after "]", so
    // "P:[300]" cuts into the default and the row plays 0 seconds.
    const TRowsCase cases[] = {
        {"relax", "Relax: [300] 7.83; (600) 10; 20;.", {{1, "7.83", 300}, {2, "10", 600}, {3, "20", 300}}},
        {"a colon inside a frequency empties the buffer",
         "P: [300] 1:2; 3.5;.",
         {{1, "", 300}, {2, "3.5", 300}}},
        {"an override of 0 is none", "P: [300] (0) 10;.", {{1, "10", 300}}},
        {"no blank after the colon cuts into the default", "P:[300] 10;.", {{1, "10", 0}}},
        {"no colon, no rows", "P [300] 10;.", {}},
        {"the file's own default", "P: [120] 10;.", {{1, "10", 120}}},
        {"empty name", ": [300] 5;.", {{1, "5", 300}}},
        {"letters of another script", U(u"Сон: [300] Ы1; (60) ж;."), {{1, U(u"Ы1"), 300}, {2, U(u"ж"), 60}}},
        {"a later default", "P: [300] 1; [60] 2;.", {{1, "1", 300}, {2, "2", 60}}},
        {"empty", "", {}},
    };
    for (const TRowsCase& c : cases)
        EXPECT_EQ(Rows(c.Content), c.Rows) << c.Name;
}

// The ")" in "(weak)" reads "weak" as an override, so a name like this fails before any row.
TEST(ProgramFileTest, FailingIntegerStopsWithTheRowsBefore) {
    // A name with a parenthesis: ")" reads "weak" as the override.
    EXPECT_THROW(Rows("Set: 1 (weak): [300] 1;."), TConversionError);
    std::vector<TFrequencyRow> rows;
    EXPECT_THROW(ReadProgramFileRows("P: [300] 1; (x) 2;.",
                                     [&rows](const TFrequencyRow& row) { rows.push_back(row); }),
                 TConversionError);
    // The row before "(x)" was already delivered when the error was thrown.
    EXPECT_EQ(rows, (std::vector<TFrequencyRow>{{1, "1", 300}}));
    EXPECT_THROW(Rows("P: [] 1;."), TConversionError);
}

TEST(ProgramFileTest, NameOfTheFile) {
    const struct {
        const char* Path;
        const char* Name;
    } cases[] = {
        {"Relax.kvp", "Relax"},      {"/home/u/My.Relax.kvp", "My.Relax"},
        {"/tmp/a.b/plain", "plain"}, {"/tmp/.kvp", ""},
        {"a.kvp.kvp", "a.kvp"},      {"/tmp/x/", ""},
    };
    // Only the directory and the last extension are removed. A dot in a directory name is not an
    // extension, and ".kvp" or a path ending in "/" gives an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(ProgramNameOfFile(c.Path), c.Name) << c.Path;
}

TEST(ProgramFileTest, ContentIsNameColonAndTextInTheCodePage) {
    const TCodePage page("windows-1251");
    EXPECT_EQ(ProgramFileContent("Relax", "[300] 7.83; (600) 10; 20;.", page),
              "Relax: [300] 7.83; (600) 10; 20;.");
    // The content is the name, ": " and the text in the code page. Characters the code page lacks
    // become "?", as 日 does here.
    EXPECT_EQ(ProgramFileContent(U(u"Сон"), U(u"[300] 日;."), page), "\xD1\xEE\xED: [300] ?;.");
    EXPECT_EQ(ProgramFileContent("", "[300].", page), ": [300].");
}

// What the import makes of a file: its content's text and rows, or nothing for a file it refuses.
struct TImported {
    QString Text;
    std::vector<TFrequencyRow> Rows;
};
std::optional<TImported> Import(const QByteArray& content, const TCodePage& codePage) {
    // Import uses the same scrambler and code page for encoding and decoding, so any mismatch
    // comes from the content itself.
    const TProgramFileScrambler scrambler(0x5A);
    const TExchangeFileReading reading =
        DecodeExchangeFile(HexToBytes(EncodeExchangeFile(content, scrambler, codePage)), scrambler, codePage);
    // A decoding that does not match, or a text whose integers fail, counts as a refused file.
    if (!reading.Matches)
        return std::nullopt;
    try {
        const QString text = codePage.ToUnicode(reading.Content);
        return TImported{text, Rows(text)};
    } catch (const TConversionError&) {
        return std::nullopt;
    }
}

// The import names the program after the file: only the rows have to come back.
bool ComesBack(const std::optional<TImported>& imported, const TGeneratedProgram& program) {
    // The name is taken from the file on import, so only the rows are compared.
    return imported && imported->Rows == program.ExpectedRows();
}

TEST(ProgramFileTest, ExportedContentIsWhatTheImportGivesBack) {
    const TCodePage page("windows-1251");
    const struct {
        const char* Name;
        TGeneratedProgram Program;
        bool Written;
    } cases[] = {
        {"relax", {"Relax", 300, {{"7.83", 300}, {"10", 600}, {"20", 300}}}, true},
        {"empty name and no rows", {"", 300, {}}, true},
        {"letters of the code page", {U(u"Вечір – сон"), 60, {{U(u"€ ї ‰"), 60}, {U(u"7.83 Гц"), 0}}}, true},
        {"a colon in the name", {"Dr: Sleep", 300, {{"1", 300}}}, true},
        {"parentheses in the name without a colon", {"Sleep (weak)", 300, {{"1", 300}}}, true},
        {"letters the code page lacks",
         {U(u"Вечір 漢方 – sleep"),
          300,
          {{U(u"7.83 漢"), 300}, {U(u"Ω"), 60}, {U(u"€ ї ‰"), 300}, {U(u"ę"), 300}}},
         false},
        {"letters the code page lacks in the name only", {U(u"漢方 Café Zürich Ω"), 300, {{"1", 300}}}, true},
        {"a parenthesis in a frequency", {"P", 300, {{"6)", 300}}}, false},
        {"a bracket in a frequency", {"P", 300, {{U(u"з7]"), 300}, {"2", 300}}}, false},
        {"a semicolon in a frequency", {"P", 300, {{"1;2", 300}}}, false},
        {"a colon in a frequency", {"P", 300, {{"1:2", 300}}}, false},
        {"a colon and a parenthesis in the name", {"Set: 1 (weak)", 300, {{"1", 300}}}, false},
        {"a control character", {"P", 300, {{"1	2", 300}}}, false},
        {"a negative default", {"P", -5, {{"1", -5}}}, false},
    };
    // A negative default, a control character, separators or a colon in a frequency, and
    // frequencies with characters the code page lacks are refused. A name with such characters, a
    // colon or parentheses still passes, but a colon followed by parentheses does not.
    for (const auto& c : cases) {
        const TGeneratedProgram& p = c.Program;
        const std::optional<QByteArray> content =
            ReadableProgramFileContent(p.Name, p.Default, p.Entries, page);
        EXPECT_EQ(content.has_value(), c.Written) << c.Name;
        if (content) {
            EXPECT_TRUE(ComesBack(Import(*content, page), p)) << c.Name;
        }
    }
}

// Over generated programs: a content is written exactly when the file as it was always written comes
// back whole, and then it is that file byte for byte.
TEST(ProgramFileTest, GeneratedProgramsComeBackOrAreRefused) {
    const TCodePage page("windows-1251");
    TProgramGenerator generator(1706);
    int written = 0;
    int refused = 0;
    for (int i = 0; i < 4000; ++i) {
        const TGeneratedProgram p = generator.Next();
        // The file as always written: the plain writer's text behind the name, with no refusal
        // check.
        const QByteArray asAlways =
            ProgramFileContent(p.Name, BuildFrequencyText(p.Default, p.Entries), page);
        const std::optional<QByteArray> content =
            ReadableProgramFileContent(p.Name, p.Default, p.Entries, page);
        const bool comesBack = ComesBack(Import(asAlways, page), p);
        // Written exactly when that file's import gives back the expected rows.
        ASSERT_EQ(content.has_value(), comesBack) << i << ": " << asAlways.toHex().toStdString();
        if (content) {
            ASSERT_EQ(*content, asAlways) << i;
            ++written;
        } else {
            ++refused;
        }
    }
    EXPECT_GE(written, 400);
    EXPECT_GE(refused, 400);
}

TEST(ProgramFileTest, FormatFromTheProductSettings) {
    TProductSettings product;
    product.ProgramFileOffset = 7;
    product.CodePage = "windows-1252";
    TProgramFileFormat format = TProgramFileFormat::FromProduct(product);
    // The offset shifts the byte, so 'A' plus 7 gives 'H'.
    EXPECT_EQ(format.Scrambler.Scramble('A', 0), 'H');
    EXPECT_EQ(format.CodePage.Name(), "windows-1252");
    product.ProgramFileOffset = 256 + 3;
    product.CodePage.clear();
    format = TProgramFileFormat::FromProduct(product);
    // 259 is taken as one byte, leaving 3, so 'A' gives 'D'. An empty code page name falls back to
    // windows-1251.
    EXPECT_EQ(format.Scrambler.Scramble('A', 0), 'D') << "one byte";
    EXPECT_EQ(format.CodePage.Name(), "windows-1251");
}

} // namespace
