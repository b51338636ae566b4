// Program files: their content, the name taken from the file, and the reader of the content's rows.
#include "library/ProgramFile.h"
#include "core/ProductSettings.h"
#include "library/IntegerText.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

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

TEST(ProgramFileTest, FailingIntegerStopsWithTheRowsBefore) {
    // A name with a parenthesis: ")" reads "weak" as the override.
    EXPECT_THROW(Rows("Set: 1 (weak): [300] 1;."), TConversionError);
    std::vector<TFrequencyRow> rows;
    EXPECT_THROW(ReadProgramFileRows("P: [300] 1; (x) 2;.",
                                     [&rows](const TFrequencyRow& row) { rows.push_back(row); }),
                 TConversionError);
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
    for (const auto& c : cases)
        EXPECT_EQ(ProgramNameOfFile(c.Path), c.Name) << c.Path;
}

TEST(ProgramFileTest, ContentIsNameColonAndTextInTheCodePage) {
    const TCodePage page("windows-1251");
    EXPECT_EQ(ProgramFileContent("Relax", "[300] 7.83; (600) 10; 20;.", page),
              "Relax: [300] 7.83; (600) 10; 20;.");
    EXPECT_EQ(ProgramFileContent(U(u"Сон"), U(u"[300] 日;."), page), "\xD1\xEE\xED: [300] ?;.");
    EXPECT_EQ(ProgramFileContent("", "[300].", page), ": [300].");
}

TEST(ProgramFileTest, FormatFromTheProductSettings) {
    TProductSettings product;
    product.ProgramFileOffset = 7;
    product.CodePage = "windows-1252";
    TProgramFileFormat format = TProgramFileFormat::FromProduct(product);
    EXPECT_EQ(format.Scrambler.Scramble('A', 0), 'H');
    EXPECT_EQ(format.CodePage.Name(), "windows-1252");
    product.ProgramFileOffset = 256 + 3;
    product.CodePage.clear();
    format = TProgramFileFormat::FromProduct(product);
    EXPECT_EQ(format.Scrambler.Scramble('A', 0), 'D') << "one byte";
    EXPECT_EQ(format.CodePage.Name(), "windows-1251");
}

} // namespace
