// Complex files on the real main window: export, import through the dialog and by dropping files
// on the user complex list, with the sample databases of the database tool.
#include "AppFixture.h"

#include "complexes/ComplexFile.h"
#include "core/MessageLists.h"
#include "core/ProductSettings.h"
#include "library/ExchangeFile.h"
#include "library/FrequencyText.h"
#include "platform/database/DbConnection.h"
#include "tests/fixtures/QueryRows.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDropEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <ostream>

#include <sys/stat.h>

// gtest prints a QString of a failed expectation through this; the quotes make leading and
// trailing blanks visible.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// A list prints as one braced, comma-joined line, so two lists of messages can be compared by eye
// in a failure.
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{" << list.join(", ").toStdString() << "}";
}

namespace {

// An error in the form Shown() gives it: the "message: " prefix, then the list's text with the
// arguments filled in.
QString Error(TErrorMessage id, const QStringList& arguments = {}) {
    return "message: " + MessageText(ErrorMessageList.value(id), arguments);
}
QString Warning(TWarningMessage id) {
    return "message: " + WarningMessageList.value(id);
}
// The question asked before an existing file is overwritten, naming only the file, as Shown()
// gives it.
QString ReplaceQuestion(const QString& fileName) {
    return "question: " + MessageText(WarningMessageList.value(wID19), {fileName});
}

// Builds a QString from a UTF-16 literal, for the Cyrillic and other non-Latin names and texts
// below.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// A program row of a complex table: hidden flag, name, text, count, seconds (each null when empty).
struct TRow {
    // A null QVariant is stored as SQL NULL; the round trips expect such a flag back as 0.
    QVariant Hidden;
    QString Name;
    QString Text;
    // Count and seconds default to 0, and QVariant() stores NULL, for the cases whose stored
    // totals the import must compute again.
    QVariant Count = 0;
    QVariant Seconds = 0;
};

class ComplexFiles : public AppTest {
public:
    // Creating a complex is the way to page 1, the page of user complexes; the messages of the
    // start are cleared so each test sees only its own.
    void StartOnComplexPage() {
        Start();
        Form->show();
        Ui().gbtnCreateComplex->click();
        ASSERT_EQ(Ui().PageControl->currentIndex(), 1);
        Dialogs->Shown.clear();
    }

    TDbConnection& UserDb() { return Form->FDConnection2; }
    QListWidget* UserList() { return Ui().lvT2UserComplexes; }

    // A user complex in table number id at the end of AllComplexes, shown after a refresh.
    void AddComplex(int id, const QString& name, const std::vector<TRow>& rows) {
        // fProgram is the program's position and is unique, so Rows() reads the programs back in
        // the order given here.
        const QString table = "Complex" + QString::number(id);
        UserDb().ExecSQL("CREATE TABLE " + table +
                         " (fProgram INTEGER NOT NULL UNIQUE, fHidden INTEGER, fName VARCHAR(300), "
                         "fFrequencies VARCHAR(5000), fQuantityFreq INTEGER, fDuration INTEGER)");
        int position = 0;
        for (const TRow& row : rows)
            UserDb().ExecSQL("INSERT INTO " + table + " VALUES (:p, :h, :n, :t, :c, :s)",
                             {{"p", position++},
                              {"h", row.Hidden},
                              {"n", row.Name},
                              {"t", row.Text},
                              {"c", row.Count},
                              {"s", row.Seconds}});
        // The count of AllComplexes rows is the next free position: after two complexes the third
        // gets 2. Its last two columns, count and seconds, start at 0; an import writes its totals
        // there.
        const int number = int(Query("SELECT COUNT(*) FROM AllComplexes").value(0).toInt());
        UserDb().ExecSQL("INSERT INTO AllComplexes VALUES (:number, :id, :name, 0, 0)",
                         {{"number", number}, {"id", id}, {"name", name}});
        // The list shows a new complex only after the window reads the database again.
        Refresh();
    }

    void Refresh() {
        Form->UpdateActivePage();
        Dialogs->Shown.clear();
    }

    // QueryRows gives each row as its columns joined by "|", so a row reads as "0|0|A|[1]
    // 1;.|1|1".
    QStringList Query(const QString& sql) { return QueryRows(UserDb(), sql); }
    QStringList Rows(int id) {
        return Query("SELECT * FROM Complex" + QString::number(id) + " ORDER BY fProgram");
    }
    QStringList AllComplexes() { return Query("SELECT * FROM AllComplexes ORDER BY fNumber"); }
    QStringList Tables() {
        return Query(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'Complex%' ORDER BY name");
    }
    QStringList Captions() {
        QStringList captions;
        for (int i = 0; i < UserList()->count(); ++i)
            captions << UserList()->item(i)->text();
        return captions;
    }

    // Exports the complex at row to path (without ".kvc") and gives the file's text.
    QByteArray Export(int row, const QString& path) {
        // The current row is the complex that the export button acts on.
        UserList()->setCurrentRow(row);
        // The scripted save dialog answers with the queued path; the path carries no extension and
        // the export adds ".kvc".
        Dialogs->FileNames.enqueue(path);
        Ui().btnExportUserComplexes->click();
        // An empty array when nothing was written, which no expected file equals.
        return ReadFile(path + ".kvc");
    }
    void Import(const QString& path) {
        Dialogs->FileNames.enqueue(path);
        Ui().btnImportUserComplex->click();
    }

    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteFile(const QString& path, const QByteArray& data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }
    // A sound complex file of the given content, as this installation writes it.
    QByteArray FileOf(const QByteArray& content) {
        // The expected file goes through the scrambler and code page read from product.ini, as the
        // export does, so the comparison holds for any installation's settings.
        const TComplexFileFormat format = TComplexFileFormat::FromProduct(TProductSettings::Load());
        return EncodeExchangeFile(content, format.Scrambler, format.CodePage);
    }

    QStringList Shown() { return Dialogs->Texts(); }
};

// The worked example, with the frame made here from MD5 and the rotation schedule of product.ini.
TEST_F(ComplexFiles, ExportWritesDigestTextAndRotatedRecords) {
    StartOnComplexPage();
    // Note, with its empty text, is left out of the content; Wake's null flag is written as "0".
    // Each record is flag, name, ": ", text.
    AddComplex(4, "Evening",
               {{0, "Sleep", "[300] (60) 1000; 2000;.", 2, 360},
                {1, "Note", "", 0, 0},
                {QVariant(), "Wake", "[5].", 0, 0}});
    const QByteArray text = Export(0, WorkPath("Evening"));

    const QByteArray content = "0Sleep: [300] (60) 1000; 2000;.0Wake: [5].";
    // The frame starts with the 32 upper-case hex digits of the content's MD5.
    QByteArray frame = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toUpper();
    const QStringList schedule = Text(ExePath("product.ini"), "Product", "ComplexFileRotation").split(',');
    ASSERT_FALSE(schedule.isEmpty());
    // Byte i is rotated left by schedule[i % size]: with three amounts, bytes 0, 3 and 6 all take
    // the first.
    for (int i = 0; i < content.size(); ++i) {
        const int amount = schedule[i % schedule.size()].toInt();
        const auto byte = quint8(content[i]);
        // A rotation by 1 turns byte 0x30 into 0x60; an amount of 0 leaves the byte as it is,
        // because byte >> 8 is 0.
        frame.append(char(quint8(byte << amount | byte >> (8 - amount))));
    }
    EXPECT_EQ(text, frame.toHex().toUpper());
    // Each frame byte is two hex digits: 42 content bytes give 2 * (32 + 42) = 148.
    EXPECT_EQ(text.size(), 2 * (32 + content.size()));
    EXPECT_EQ(Form->FHexBuffer, text) << "the text is made in the window's buffer";
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
}

// What a program may be called or hold: every character special to some reader of the file, blanks,
// Cyrillic letters and digits, alone, in pairs and in the names that used to come back garbled.
std::vector<TRow> EveryKindOfProgram() {
    // Twelve characters, taken alone and then in every ordered pair, give 288 names after the 11
    // written out: 299 programs in all.
    const QStringList characters = {":", ";", "(", ")", "[", "]", ".", " ", U(u"Ж"), "7", "#", ","};
    QStringList names = {"Mix: a;b",
                         "Set: (2) Calm",
                         "Sleep: phase 1; deep",
                         "Part 2: [x]",
                         "",
                         ": ",
                         "-1",
                         "0A: [1] 1;.",
                         "#0,1,1:",
                         " ",
                         U(u"Сон: 1.5")};
    // Each pair appears bare and between other letters, so ":" and ";" give ":;" and "N:x;".
    for (const QString& first : characters)
        for (const QString& second : characters)
            names << first + second << "N" + first + "x" + second;
    // Frequencies as the editor writes them: free text, read by the rule of frequency texts.
    const QStringList frequencies = {
        "7.83", "1:2", "a;b",  "(2) Calm", "phase 1; deep", "[30] 1",   U(u"Сон"), " ",  "",
        ".5",   "x.",  "1. 2", "(0) 3",    "[5]: (6)",      "#0,1,1:7", ". ;",     "((", "[["};
    // Six flags, cycled over the programs, including NULL, a negative flag and flags of two
    // digits.
    const QVariant hiddenFlags[] = {0, 1, 9, 12, -1, QVariant()};
    std::vector<TRow> rows;
    for (int i = 0; i < names.size(); ++i) {
        const QString& frequency = frequencies[i % frequencies.size()];
        // The default is 30 + i, and the second entry is taken from five places further on. Every
        // third program gives that entry 0 seconds, so defaults and overrides of 0 both occur.
        const QString text = BuildFrequencyText(
            30 + i, {{frequency, 30 + i}, {frequencies[(i + 5) % frequencies.size()], i % 3 == 0 ? 0 : 40}});
        // The stored count and seconds are those of the text itself, so the import, which computes
        // them from the text, must give them back unchanged.
        const TFrequencySummary summary = ParseFrequencyText(text);
        rows.push_back(
            {hiddenFlags[i % std::size(hiddenFlags)], names[i], text, summary.Count, summary.TotalSeconds});
    }
    return rows;
}

TEST_F(ComplexFiles, EveryNameAndTextComesBackAsItWas) {
    StartOnComplexPage();
    const std::vector<TRow> programs = EveryKindOfProgram();
    AddComplex(0, "All", programs);
    Export(0, WorkPath("All"));
    ASSERT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
    Import(WorkPath("All.kvc"));
    ASSERT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();

    // The source complex holds table Complex0, so the import takes Complex1.
    const QStringList imported = Query(
        "SELECT fHidden, fName, fFrequencies, fQuantityFreq, fDuration FROM Complex1 ORDER BY fProgram");
    ASSERT_EQ(imported.size(), qsizetype(programs.size()));
    for (size_t i = 0; i < programs.size(); ++i) {
        const TRow& program = programs[i];
        // toLongLong of a null flag is 0, the value the import stores for it.
        EXPECT_EQ(imported[i], QString::number(program.Hidden.toLongLong()) + "|" + program.Name + "|" +
                                   program.Text + "|" + program.Count.toString() + "|" +
                                   program.Seconds.toString())
            << i;
    }
}

struct TRecordCase {
    const char* Name;
    TRow Program;
    // The decoded content the export must write, compared through FileOf.
    QByteArray Content; // as the export writes it
};

class ComplexFileRecord : public ComplexFiles, public testing::WithParamInterface<TRecordCase> {};

// Programs that the plain record carries keep it, so files read by earlier versions stay the same;
// the others are written with the lengths of their name and text.
TEST_P(ComplexFileRecord, ExportWritesTheRecordThatComesBack) {
    StartOnComplexPage();
    AddComplex(0, "One", {GetParam().Program});
    // The whole file is compared, frame and digest included, not only the content.
    EXPECT_EQ(Export(0, WorkPath("One")), FileOf(GetParam().Content));
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
}

// A record with lengths is "#flag,name length,text length:" followed by name and text with no
// separator: "Set: (2) Calm" has 13 characters and "[40] 1;." has 8, giving "#0,13,8:". Colons,
// even one ending the name, keep the plain record here, while a semicolon, parenthesis, bracket or
// a flag that is not one digit take the lengths.
INSTANTIATE_TEST_SUITE_P(
    Programs, ComplexFileRecord,
    testing::Values(
        TRecordCase{
            "Plain", {0, "Relax", "[300] 7.83; (600) 10;.", 2, 900}, "0Relax: [300] 7.83; (600) 10;."},
        TRecordCase{"ColonInTheName", {1, "Dr.: Relax", "[5] 1:2;.", 1, 5}, "1Dr.: Relax: [5] 1:2;."},
        TRecordCase{"SemicolonInTheName", {0, "Mix: a;b", "[30] 1;.", 1, 30}, "#0,8,8:Mix: a;b[30] 1;."},
        TRecordCase{
            "OverrideInTheName", {0, "Set: (2) Calm", "[40] 1;.", 1, 40}, "#0,13,8:Set: (2) Calm[40] 1;."},
        TRecordCase{"BracketsInTheName", {0, "Part 2: [x]", "[5] 1;.", 1, 5}, "#0,11,7:Part 2: [x][5] 1;."},
        TRecordCase{"HiddenFlagOfTwoDigits", {12, "X", "[5] 1;.", 1, 5}, "#12,1,7:X[5] 1;."},
        TRecordCase{"NegativeHiddenFlag", {-1, "X", "[5] 1;.", 1, 5}, "#-1,1,7:X[5] 1;."},
        TRecordCase{"NameEndingInAColon", {0, "A:", "[5] b: c;.", 1, 5}, "0A:: [5] b: c;."}),
    [](const auto& info) { return std::string(info.param.Name); });

// Files that the previous release wrote, and files written by hand, with such complexes import.
TEST_F(ComplexFiles, LongComplexesAndDefaultsOfZeroImport) {
    StartOnComplexPage();
    // Each case gives a content, the rows of its table, and the programs|seconds of its
    // AllComplexes row.
    const struct {
        QByteArray Content;
        QStringList Rows;
        QString Totals;
    } cases[] = {
        {"0A: [129600] 1;.0B: [1] 1;.", {"0|0|A|[129600] 1;.|1|129600", "1|0|B|[1] 1;.|1|1"}, "2|129601"},
        {"0Long: [144000] 7.83;.", {"0|0|Long|[144000] 7.83;.|1|144000"}, "1|144000"},
        {"0A: [0] (60) 1; (120) 2;.", {"0|0|A|[0] (60) 1; (120) 2;.|2|180"}, "1|180"},
        {"0A: [1] 1;.0B: [0] 1;.", {"0|0|A|[1] 1;.|1|1", "1|0|B|[0] 1;.|1|0"}, "2|1"},
    };
    // Each import takes the next table number and the next position; both start at 0 because the
    // database starts with none, so they stay equal.
    int number = 0;
    for (const auto& c : cases) {
        WriteFile(WorkPath("Old.kvc"), FileOf(c.Content));
        Import(WorkPath("Old.kvc"));
        EXPECT_TRUE(Shown().isEmpty()) << c.Content.toStdString() << ": " << Shown().join("; ").toStdString();
        EXPECT_EQ(Rows(number), c.Rows) << c.Content.toStdString();
        // The complex is named after the file, "Old", whatever its content.
        EXPECT_EQ(AllComplexes().value(number), QString("%1|%1|Old|").arg(number) + c.Totals);
        Dialogs->Shown.clear();
        ++number;
    }
}

// Each refusal shows the text of its own cause in the language chosen, with the complex, the
// program, the character or the file it is about.
struct TRefusalCase {
    const char* Name;
    std::function<void(class ComplexFileRefusal&)> Act;
    const char* Key; // of the section ErrorMessages
    QStringList Arguments;
};

void PrintTo(const TRefusalCase& c, std::ostream* os) {
    *os << c.Name;
}

class ComplexFileRefusal : public ComplexFiles,
                           public testing::WithParamInterface<std::tuple<const char*, TRefusalCase>> {
public:
    // A sound program comes first, so the refusal concerns the second record and not simply the
    // first one read. typed is the name given to the save dialog.
    void ExportOne(const TRow& row, const QString& typed = "Refused") {
        AddComplex(0, "Refused", {{0, "Before", "[1] 1;.", 1, 1}, row});
        Export(0, WorkPath(typed));
    }
    QString Work(const QString& relative) const { return WorkPath(relative); }
    // In.kvc is an input and not a written file; SaysItsCause leaves it out of its count.
    void ImportContent(const QByteArray& content) {
        WriteFile(WorkPath("In.kvc"), FileOf(content));
        Import(WorkPath("In.kvc"));
    }
};

TEST_P(ComplexFileRefusal, SaysItsCause) {
    const auto& [language, c] = GetParam();
    // The language is written before the window is made, and the window shows its messages in that
    // language.
    WriteSettings(language);
    StartOnComplexPage();
    c.Act(*this);
    // The parameter, in lower case, names the language file: "English" reads
    // languages/english.ini.
    const QString file = ExePath("languages/" + QString(language).toLower() + ".ini");
    const QString text = MessageText(Text(file, "ErrorMessages", c.Key), c.Arguments);
    // A key missing from a language file fails here, so an empty expected text cannot make the
    // comparison pass.
    ASSERT_FALSE(Text(file, "ErrorMessages", c.Key).isEmpty());
    EXPECT_EQ(Shown(), QStringList{"message: " + text});
    // Hidden files are listed too, and "*.kvc*" also matches names that only contain ".kvc", so a
    // partly written export is counted as well.
    QStringList written = QDir(WorkPath(".")).entryList({"*.kvc*"}, QDir::Files | QDir::Hidden);
    written.removeAll("In.kvc");
    EXPECT_EQ(written, QStringList{}) << "nothing is written";
}

// The arguments run complex name, program name, then what is refused. For CodePage that is 漢, the
// character the file's code page cannot hold, while the Cyrillic letters before it pass.
const TRefusalCase RefusalCases[] = {
    {"CodePage",
     [](auto& t) {
         t.ExportOne({0, U(u"Сон 漢方"), "[5] 1;.", 1, 5});
     },
     "erID39",
     {"Refused", U(u"Сон 漢方"), U(u"漢")}},
    {"CodePageInTheText",
     [](auto& t) {
         t.ExportOne({0, "A", U(u"[5] Ω;."), 1, 5});
     },
     "erID39",
     {"Refused", "A", U(u"Ω")}},
    {"ControlCharacter",
     [](auto& t) {
         // A control character is named by its code point, a tab as "U+0009".
         t.ExportOne({0, "A", "[5] \t;.", 1, 5});
     },
     "erID40",
     {"Refused", "A", "U+0009"}},
    {"LongName",
     [](auto& t) {
         // 301 characters, one more than the 300 of the fName column; the message gives that
         // limit.
         t.ExportOne({0, QString(301, 'n'), "[5] 1;.", 1, 5});
     },
     "erID41",
     {"Refused", QString(301, 'n'), "300"}},
    {"LongText",
     [](auto& t) {
         // "[5] " + 5000 digits + ";." is longer than the 5000 of the fFrequencies column.
         t.ExportOne({0, "A", "[5] " + QString(5000, '1') + ";.", 1, 5});
     },
     "erID42",
     {"Refused", "A", "5000"}},
    {"NegativeDuration",
     [](auto& t) {
         t.ExportOne({0, "A", "[5] (-5) 1;.", 1, -5});
     },
     "erID43",
     {"Refused", "A"}},
    {"ForbiddenFileName",
     [](auto& t) {
         // A ";" in the typed file name is refused, and the message names that character.
         t.ExportOne({0, "A", "[5] 1;.", 1, 5}, "Refused;1");
     },
     "erID44",
     {"Refused", "Refused;1", ";"}},
    {"NoFileName",
     [](auto& t) {
         // ".kvc" alone leaves no name before the extension.
         t.ExportOne({0, "A", "[5] 1;.", 1, 5}, ".kvc");
     },
     "erID45",
     {"Refused"}},
    {"Unreadable",
     [](auto& t) {
         t.ExportOne({0, "A", "[5] x);.", 0, 0});
     },
     "erID47",
     {"Refused", "A"}},
    {"UnreadableFile", [](auto& t) { t.Import(t.Work("Missing.kvc")); }, "erID48", {}},
    {"BadNumber", [](auto& t) { t.ImportContent("0A: [1] 1;.0B: [x] 1;."); }, "erID50", {"2"}},
    {"LongRecord",
     [](auto& t) { t.ImportContent("0" + QByteArray(301, 'n') + ": [1] 1;."); },
     "erID51",
     {"1", "300", "5000"}},
    {"NegativeInTheFile", [](auto& t) { t.ImportContent("0A: [1] 1;.0B: [5] (-5) 1;."); }, "erID52", {"2"}},
};

// Every cause is checked in all three languages, with test names such as "EnglishCodePage".
INSTANTIATE_TEST_SUITE_P(Causes, ComplexFileRefusal,
                         testing::Combine(testing::Values("English", "Ukrainian", "Russian"),
                                          testing::ValuesIn(RefusalCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + std::get<1>(info.param).Name;
                         });

// Programs whose durations depend on the record before them keep them through an export and an
// import: a file of an earlier version comes back byte for byte, and a text without a default of
// its own after a record with one is written in the record with the lengths.
TEST_F(ComplexFiles, DurationsComeBackWithTheFile) {
    StartOnComplexPage();
    // B has no default of its own and takes A's 60 seconds. C overrides c with 30 and leaves d at
    // the 60, giving 90.
    const QByteArray old = "0A: [60] a;.0B: b;.0C: (30) c; d;.";
    WriteFile(WorkPath("Old.kvc"), FileOf(old));
    Import(WorkPath("Old.kvc"));
    ASSERT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
    // The text after ": " comes back with its leading blank, as in B's " b;.".
    const QStringList imported = {"0|0|A|[60] a;.|1|60", "1|0|B| b;.|1|60", "2|0|C| (30) c; d;.|2|90"};
    ASSERT_EQ(Rows(0), imported);
    // C's plain record comes back as it is, so it is written as it always was.
    EXPECT_EQ(Export(0, WorkPath("Again")), FileOf("0A: [60] a;.0B: b;.0C:  (30) c; d;."));
    Import(WorkPath("Again.kvc"));
    EXPECT_EQ(Rows(1), imported);

    // B's text overrides its single entry without a default of its own, and C's text has neither
    // an override nor a default; after A's [60] both must keep 0 seconds.
    AddComplex(2, "Own", {{0, "A", "[60] 1;.", 1, 60}, {0, "B", "(0) 2;.", 1, 0}, {0, "C", " 3;.", 1, 0}});
    EXPECT_EQ(Export(2, WorkPath("Own")), FileOf("0A: [60] 1;.#0,1,7:B(0) 2;.#0,1,4:C 3;."));
    Import(WorkPath("Own.kvc"));
    // Tables 0 and 1 belong to the two imports and table 2 to Own, so this import takes 3.
    EXPECT_EQ(Rows(3), (QStringList{"0|0|A|[60] 1;.|1|60", "1|0|B|(0) 2;.|1|0", "2|0|C| 3;.|1|0"}));
    // Position 3, table 3, named after the file; 3 programs and 60 + 0 + 0 seconds.
    EXPECT_EQ(AllComplexes().last(), "3|3|Own|3|60");
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
}

struct TRoundTrip {
    const char* Name;
    std::vector<TRow> Rows;
    QStringList Imported;    // rows of the new table
    QString Totals;          // programs|seconds of its AllComplexes row
    // Empty where only the round trip is checked and not the exact bytes.
    QByteArray Content = {}; // the content the export writes, where it is checked
};

void PrintTo(const TRoundTrip& c, std::ostream* os) {
    *os << c.Name;
}

class ComplexFileRoundTrip : public ComplexFiles, public testing::WithParamInterface<TRoundTrip> {};

TEST_P(ComplexFileRoundTrip, ImportGivesBackTheExportedPrograms) {
    StartOnComplexPage();
    // Other takes table 0 at position 0, and the tested complex table 3 at position 1, leaving
    // table 1 as the first free number.
    AddComplex(0, "Other", {{0, "X", "[1] 1;.", 1, 1}});
    AddComplex(3, U(u"Ранок і вечір"), GetParam().Rows);
    const QByteArray file = Export(1, WorkPath(U(u"Ранок і вечір")));
    ASSERT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
    if (!GetParam().Content.isEmpty()) {
        EXPECT_EQ(file, FileOf(GetParam().Content));
    }

    Import(WorkPath(U(u"Ранок і вечір.kvc")));
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
    EXPECT_EQ(Rows(1), GetParam().Imported) << "the first free table number";
    // The imported complex goes last, at position 2, in table 1, named after the file.
    EXPECT_EQ(AllComplexes().last(), U(u"2|1|Ранок і вечір|") + GetParam().Totals);
    // The list is filled again from the database, in position order, and both complexes of the
    // same name are shown.
    EXPECT_EQ(Captions(), (QStringList{"Other", U(u"Ранок і вечір"), U(u"Ранок і вечір")}))
        << "refilled, the same name twice";
}

// The import counts from the texts: a stored count of 1 for two entries comes back as 2, and 11
// seconds for two entries of 5 come back as 10. NULL counts are computed the same way. A program
// without text is dropped, and a complex without any programs imports as 0|0.
INSTANTIATE_TEST_SUITE_P(
    Complexes, ComplexFileRoundTrip,
    testing::Values(
        TRoundTrip{"ProgramsAndHiddenFlags",
                   {{0, "Relax", "[300] 7.83; (600) 10; 20;.", 3, 1200},
                    {1, "Protected", "[60] (120) 5;.", 1, 120},
                    {9, U(u"Сон №2"), U(u"[10] ж; (0) 1.5;."), 2, 20}},
                   {"0|0|Relax|[300] 7.83; (600) 10; 20;.|3|1200", "1|1|Protected|[60] (120) 5;.|1|120",
                    U(u"2|9|Сон №2|[10] ж; (0) 1.5;.|2|20")},
                   "3|1340"},
        TRoundTrip{"NamesWithPointsAndColons",
                   {{0, "Dr. No", "[5] 1;.", 1, 5}, {0, "Set: 1, 2.", "[5] 1:2;.", 1, 5}},
                   {"0|0|Dr. No|[5] 1;.|1|5", "1|0|Set: 1, 2.|[5] 1:2;.|1|5"},
                   "2|10"},
        TRoundTrip{"EmptyTextsAreLeftOutAndCountsAreComputedAgain",
                   {{QVariant(), "Note", "", 7, 99}, {QVariant(), "A", "[30] 1; 2;.", 2, 60}},
                   {"0|0|A|[30] 1; 2;.|2|60"},
                   "1|60"},
        TRoundTrip{"ThirtySixHours",
                   {{0, "Long", "[129599] 1;.", 1, 129599}, {0, "More", "[1] 1;.", 1, 1}},
                   {"0|0|Long|[129599] 1;.|1|129599", "1|0|More|[1] 1;.|1|1"},
                   "2|129600"},
        TRoundTrip{"NoProgramsAtAll", {{0, "Note", "", 0, 0}}, {}, "0|0"},
        // Longer than a complex may be built, defaults of 0, stored counts that the
        // texts do not give: the file carries the texts, the import counts from them.
        TRoundTrip{"LongerThanThirtySixHours",
                   {{0, "Long", "[129599] 1;.", 1, 129599}, {0, "More", "[2] 1;.", 1, 2}},
                   {"0|0|Long|[129599] 1;.|1|129599", "1|0|More|[2] 1;.|1|2"},
                   "2|129601",
                   "0Long: [129599] 1;.0More: [2] 1;."},
        TRoundTrip{"DefaultOfZero",
                   {{0, "A", "[0] (60) 1; (120) 2;.", 2, 180}},
                   {"0|0|A|[0] (60) 1; (120) 2;.|2|180"},
                   "1|180",
                   "0A: [0] (60) 1; (120) 2;."},
        TRoundTrip{"EntryOfNoTime", {{0, "A", "[0] 1;.", 1, 0}}, {"0|0|A|[0] 1;.|1|0"}, "1|0", "0A: [0] 1;."},
        TRoundTrip{"StaleCount",
                   {{0, "A", "[5] 1; 2;.", 1, 10}},
                   {"0|0|A|[5] 1; 2;.|2|10"},
                   "1|10",
                   "0A: [5] 1; 2;."},
        TRoundTrip{"StaleSeconds",
                   {{0, "A", "[5] 1; 2;.", 2, 11}},
                   {"0|0|A|[5] 1; 2;.|2|10"},
                   "1|10",
                   "0A: [5] 1; 2;."},
        TRoundTrip{"NoCountNoSeconds",
                   {{0, "A", "[5] 1; 2;.", QVariant(), QVariant()}},
                   {"0|0|A|[5] 1; 2;.|2|10"},
                   "1|10",
                   "0A: [5] 1; 2;."},
        TRoundTrip{"DefaultOfARecordNoLongerBefore",
                   {{0, "B", " 2;.", 1, 60}, {0, "A", "[60] 1;.", 1, 60}},
                   {"0|0|B| 2;.|1|0", "1|0|A|[60] 1;.|1|60"},
                   "2|60",
                   "#0,1,4:B 2;.0A: [60] 1;."}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComplexFiles, EmptyComplexExportsTheDigestTextOnly) {
    StartOnComplexPage();
    AddComplex(0, "Empty", {{0, "Note", "", 0, 0}});
    const QByteArray text = Export(0, WorkPath("Empty"));
    // The MD5 of the empty content, in upper-case hex, hex-encoded once more: 64 digits and
    // nothing after them.
    EXPECT_EQ(text,
              QCryptographicHash::hash("", QCryptographicHash::Md5).toHex().toUpper().toHex().toUpper());
}

TEST_F(ComplexFiles, ExportMenuItemExports) {
    StartOnComplexPage();
    AddComplex(0, "Menu", {{0, "A", "[1] 1;.", 1, 1}});
    UserList()->setCurrentRow(0);
    Dialogs->FileNames.enqueue(WorkPath("FromMenu"));
    // The menu item is found by its object name; a renamed item fails this assertion instead of
    // passing silently.
    QAction* item = Form->PopupMenuUserComplexes->findChild<QAction*>("PopupMenuItemExport");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(ReadFile(WorkPath("FromMenu.kvc")), FileOf("0A: [1] 1;."));
}

TEST_F(ComplexFiles, ExportWithoutSelectionOrCancelledWritesNothing) {
    StartOnComplexPage();
    AddComplex(0, "A", {{0, "A", "[1] 1;.", 1, 1}});
    UserList()->clearSelection();
    Dialogs->FileNames.enqueue(WorkPath("Unselected"));
    Ui().btnExportUserComplexes->click();
    // The queued name is still waiting, which shows that the save dialog was never opened.
    EXPECT_EQ(Dialogs->FileNames.size(), 1) << "no dialog without a selected complex";
    Dialogs->FileNames.clear();

    UserList()->setCurrentRow(0);
    // With the queue empty, the scripted dialog gives no name.
    Ui().btnExportUserComplexes->click(); // the dialog is cancelled
    EXPECT_EQ(QDir(WorkPath(".")).entryList({"*.kvc*"}, QDir::Files), QStringList{});
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
}

struct TExportNameCase {
    const char* Name;
    // Given with or without ".kvc"; both mean a.kvc.
    QString Typed; // in the save dialog, beside an existing a.kvc
    bool Replace;  // the answer to the question
    bool Replaced; // a.kvc holds the export afterwards
};

class ComplexFileExportName : public ComplexFiles, public testing::WithParamInterface<TExportNameCase> {};

TEST_P(ComplexFileExportName, TheQuestionNamesTheFileThatIsWritten) {
    const TExportNameCase& c = GetParam();
    StartOnComplexPage();
    AddComplex(0, "A", {{0, "A", "[1] 1;.", 1, 1}});
    WriteFile(WorkPath("a.kvc"), "old");
    // The answer is queued for the replace question.
    Dialogs->Answers.enqueue(c.Replace);
    Export(0, WorkPath(c.Typed));
    // Exactly one question is asked, and it names a.kvc even when only "a" was typed.
    EXPECT_EQ(Dialogs->Texts(), QStringList{ReplaceQuestion("a.kvc")});
    EXPECT_EQ(ReadFile(WorkPath("a.kvc")), c.Replaced ? FileOf("0A: [1] 1;.") : QByteArray("old"));
    // The extension is not added a second time to a name that already has it.
    EXPECT_FALSE(QFile::exists(WorkPath("a.kvc.kvc")));
}

INSTANTIATE_TEST_SUITE_P(Names, ComplexFileExportName,
                         testing::Values(TExportNameCase{"WithTheExtensionReplaced", "a.kvc", true, true},
                                         TExportNameCase{"WithTheExtensionKept", "a.kvc", false, false},
                                         TExportNameCase{"WithoutTheExtensionReplaced", "a", true, true},
                                         TExportNameCase{"WithoutTheExtensionKept", "a", false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComplexFiles, ExportOfANewNameAsksNothing) {
    StartOnComplexPage();
    AddComplex(0, "A", {{0, "A", "[1] 1;.", 1, 1}});
    Export(0, WorkPath("b"));
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    EXPECT_EQ(ReadFile(WorkPath("b.kvc")), FileOf("0A: [1] 1;."));
}

TEST_F(ComplexFiles, ExportFailures) {
    StartOnComplexPage();
    // A complex exported into a folder that does not exist.
    AddComplex(0, "Missing folder", {{0, "A", "[1] 1;.", 1, 1}});
    // Four programs of the longest text and one that fills the content exactly: "0Big: " + text each;
    // with a fifth of the longest text, more than a file may hold.
    const QString longest = "[1] " + QString(MaxFrequencyTextLength - 6, '1') + ";.";
    // Its record is "0Big: " + text, 6 + 4 + (ExchangeContentLimit - 4 * (6 +
    // MaxFrequencyTextLength) - 12) + 2 characters: together with the four longest records,
    // exactly ExchangeContentLimit.
    const QString rest =
        "[1] " + QString(ExchangeContentLimit - 4 * (6 + MaxFrequencyTextLength) - 12, '1') + ";.";
    // Four longest records and then a fifth, which goes past the limit for "Too long".
    std::vector<TRow> big(4, TRow{0, "Big", longest, 1, 1});
    big.push_back({0, "Big", longest, 1, 1});
    AddComplex(1, "Too long", big);
    // The same vector with its last text shortened to rest is "Fits".
    big.back().Text = rest;
    AddComplex(2, "Fits", big);

    Export(0, WorkPath("no/such/folder/x"));
    EXPECT_EQ(Shown(), QStringList{Error(erID33)});
    Dialogs->Shown.clear();

    WriteFile(WorkPath("big.kvc"), "kept");
    // The replace question is answered yes, so the refusal comes only from the length, after the
    // question.
    Dialogs->Answers.enqueue(true);
    Export(1, WorkPath("big"));
    EXPECT_EQ(Shown(), (QStringList{ReplaceQuestion("big.kvc"),
                                    Error(erID46, {"Too long", QString::number(ExchangeContentLimit)})}));
    EXPECT_EQ(ReadFile(WorkPath("big.kvc")), "kept") << "a failed export leaves the old file alone";
    Dialogs->Shown.clear();
    // Removed, so the next export asks no question.
    QFile::remove(WorkPath("big.kvc"));

    // Content of exactly the limit fills the whole buffer; each byte is written as two hex digits.
    EXPECT_EQ(Export(2, WorkPath("big")).size(), 2 * ExchangeBufferSize);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();

    // A list item without its AllComplexes row exports no other complex.
    UserList()->addItem("Stray");
    Export(3, WorkPath("stray"));
    EXPECT_EQ(Shown(), QStringList{Error(erID32)});
    EXPECT_FALSE(QFile::exists(WorkPath("stray.kvc")));
}

struct TDamagedCase {
    const char* Name;
    std::function<QByteArray(const QByteArray& sound)> Make;
    TErrorMessage Error;
    QStringList Arguments = {};
};

void PrintTo(const TDamagedCase& c, std::ostream* os) {
    *os << c.Name;
}

class DamagedComplexFile : public ComplexFiles, public testing::WithParamInterface<TDamagedCase> {};

TEST_P(DamagedComplexFile, IsRefusedAndCreatesNothing) {
    StartOnComplexPage();
    AddComplex(0, "Kept", {{0, "A", "[1] 1;.", 1, 1}});
    // A snapshot taken before the import, so that anything the refusal leaves behind is seen.
    const QStringList tables = Tables();
    const QStringList all = AllComplexes();
    // A sound file of two records, which each case then damages or replaces.
    WriteFile(WorkPath("Damaged.kvc"), GetParam().Make(FileOf("0A: [300] 7.83; 10;.0B: [5] (6) 1;.")));
    Import(WorkPath("Damaged.kvc"));
    EXPECT_EQ(Shown(), QStringList{Error(GetParam().Error, GetParam().Arguments)});
    EXPECT_EQ(Tables(), tables) << "no table is left behind";
    EXPECT_EQ(AllComplexes(), all);
    EXPECT_EQ(Captions(), QStringList{"Kept"});
}

// Overwrites by.size() bytes starting at at; the length of the text stays the same.
QByteArray Replaced(QByteArray text, qsizetype at, const QByteArray& by) {
    return text.replace(at, by.size(), by);
}

// A sound file of a content that the import has to refuse.
std::function<QByteArray(const QByteArray&)> FileOfContent(const QByteArray& content) {
    // The sound file is ignored: the frame is valid, so the refusal can only come from the
    // content.
    return [content](const QByteArray&) {
        const TComplexFileFormat format = TComplexFileFormat::FromProduct(TProductSettings::Load());
        return EncodeExchangeFile(content, format.Scrambler, format.CodePage);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedComplexFile,
    testing::Values(
        TDamagedCase{"Empty", [](const QByteArray&) { return QByteArray(); }, erID34},
        TDamagedCase{"DigestTextInLowerCase",
                     [](const QByteArray& s) {
                         // The digest text is the first 32 characters, which are 64 hex digits.
                         // Only the case of its letters changes, and that is refused like a wrong
                         // digest.
                         return QByteArray::fromHex(s.left(64)).toLower().toHex().toUpper() + s.mid(64);
                     },
                     erID34},
        TDamagedCase{"ContentByteChanged",
                     [](const QByteArray& s) { return Replaced(s, 70, s.mid(70, 2) == "00" ? "01" : "00"); },
                     erID34},
        TDamagedCase{"NoHexDigit", [](const QByteArray& s) { return Replaced(s, 80, "G"); }, erID34},
        TDamagedCase{"Truncated", [](const QByteArray& s) { return s.chopped(2); }, erID34},
        TDamagedCase{"DigestOnly", [](const QByteArray& s) { return s.left(64); }, erID34},
        TDamagedCase{"LongerThanAFrame",
                     [](const QByteArray& s) { return s + QByteArray(2 * ExchangeBufferSize, '0'); },
                     erID49,
                     {"20480"}},
        TDamagedCase{"BadDefault",
                     [](const QByteArray&) {
                         QByteArray content = "0A: [1] 1;.0B: [x] 1;.";
                         const TComplexFileFormat format =
                             TComplexFileFormat::FromProduct(TProductSettings::Load());
                         return EncodeExchangeFile(content, format.Scrambler, format.CodePage);
                     },
                     erID50,
                     {"2"}},
        TDamagedCase{"HiddenFlagNoDigit",
                     [](const QByteArray&) {
                         const TComplexFileFormat format =
                             TComplexFileFormat::FromProduct(TProductSettings::Load());
                         // A plain record whose flag starts with "-" is refused, while a record
                         // with lengths may hold -1.
                         return EncodeExchangeFile("0A: [1] 1;.-1B: [1] 1;.", format.Scrambler,
                                                   format.CodePage);
                     },
                     erID50,
                     {"2"}},
        TDamagedCase{"NameLongerThanItsColumn",
                     [](const QByteArray&) {
                         const TComplexFileFormat format =
                             TComplexFileFormat::FromProduct(TProductSettings::Load());
                         return EncodeExchangeFile("0" + QByteArray(MaxProgramNameLength + 1, 'n') +
                                                       ": [1] 1;.",
                                                   format.Scrambler, format.CodePage);
                     },
                     erID51,
                     {"1", "300", "5000"}},
        TDamagedCase{"NegativeDefault", FileOfContent("0A: [1] 1;.0B: [-100000] 1;."), erID52, {"2"}},
        TDamagedCase{"NegativeOverride", FileOfContent("0A: [1] 1;.0B: [5] (-5) 1;."), erID52, {"2"}},
        TDamagedCase{"ControlCharacterInAName", FileOfContent("0A: [1] 1;.0B\tC: [1] 1;."), erID50, {"2"}},
        TDamagedCase{"NulInAFrequency",
                     FileOfContent(QByteArray("0A: [1] 1;.0B: [1] 1") + '\0' + ";."),
                     erID50,
                     {"2"}},
        TDamagedCase{"ControlCharacterInARecordWithLengths",
                     FileOfContent("0A: [1] 1;.#0,1,7:B[1] \r;."),
                     erID50,
                     {"2"}},
        TDamagedCase{"NegativeDefaultInARecordWithLengths",
                     FileOfContent("0A: [1] 1;.#0,1,7:B[-1] ;."),
                     erID52,
                     {"2"}},
        TDamagedCase{
            "RecordWithLengthsWithoutThem", FileOfContent("0A: [1] 1;.#0,1:B[1] 1;."), erID50, {"2"}},
        TDamagedCase{"RecordWithLengthsOfNoText", FileOfContent("0A: [1] 1;.#0,1,0:B"), erID50, {"2"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComplexFiles, FilesThatCannotBeReadAreRefused) {
    StartOnComplexPage();
    // A folder with a file's name and extension.
    QDir().mkpath(WorkPath("Folder.kvc"));
    // A named pipe: opening it for reading waits for a writer, so the test passes only if the
    // import refuses it instead of waiting.
    ASSERT_EQ(mkfifo(QFile::encodeName(WorkPath("Pipe.kvc")).constData(), 0600), 0);
    for (const QString& path : {WorkPath("Missing.kvc"), WorkPath("Folder.kvc"), WorkPath("Pipe.kvc")}) {
        Dialogs->Shown.clear();
        Import(path);
        EXPECT_EQ(Shown(), QStringList{Error(erID48)}) << path.toStdString();
    }
    // None of the three refusals creates a table or an AllComplexes row.
    EXPECT_EQ(Tables(), QStringList{});
    EXPECT_EQ(AllComplexes(), QStringList{});
}

TEST_F(ComplexFiles, NameChecksComeBeforeReading) {
    StartOnComplexPage();
    const struct {
        QString FileName;
        TWarningMessage Warning;
    } cases[] = {
        {"a;b.kvc", wID18}, {"x@y.kvc", wID18}, {"100%.kvc", wID18},
        {"*.kvc", wID18},   {";.kvc", wID18},   {".kvc", wID8},
    };
    for (const auto& c : cases) {
        Dialogs->Shown.clear();
        // The files are sound, so the warning can only come from the name, before anything is
        // read.
        WriteFile(WorkPath(c.FileName), FileOf("0A: [1] 1;."));
        Import(WorkPath(c.FileName));
        EXPECT_EQ(Shown(), QStringList{Warning(c.Warning)}) << c.FileName.toStdString();
    }
    EXPECT_EQ(Tables(), QStringList{});
    EXPECT_EQ(AllComplexes(), QStringList{});

    Dialogs->Shown.clear();
    // The dialog is cancelled, and nothing is shown.
    Ui().btnImportUserComplex->click(); // cancelled
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ComplexFiles, ExistingNamesAndTableNumbersAreNoObstacle) {
    StartOnComplexPage();
    AddComplex(0, "Same", {{0, "A", "[1] 1;.", 1, 1}});
    // Tables 0 and 2 are taken, leaving table 1 as the first free number.
    AddComplex(2, "Gap", {{0, "A", "[1] 1;.", 1, 1}});
    WriteFile(WorkPath("Same.kvc"), FileOf("1B: [2] 1; 2;."));
    Import(WorkPath("Same.kvc"));
    // The second import of the same file takes table 3 and the next position; the existing name
    // "Same" is no obstacle.
    Import(WorkPath("Same.kvc"));
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
    // Each row is position|table|name|programs|seconds: two entries of 2 seconds give 1|4.
    EXPECT_EQ(AllComplexes(), (QStringList{"0|0|Same|0|0", "1|2|Gap|0|0", "2|1|Same|1|4", "3|3|Same|1|4"}));
    EXPECT_EQ(Rows(3), QStringList{"0|1|B|[2] 1; 2;.|2|4"});
    EXPECT_EQ(Captions(), (QStringList{"Same", "Gap", "Same", "Same"}));
}

TEST_F(ComplexFiles, NewComplexGoesAfterTheLastRowWhateverTheListShows) {
    StartOnComplexPage();
    AddComplex(0, "A", {{0, "A", "[1] 1;.", 1, 1}});
    // An item that has no AllComplexes row behind it.
    UserList()->addItem("left over from a failed save");
    WriteFile(WorkPath("B.kvc"), FileOf("0B: [1] 1;."));
    Import(WorkPath("B.kvc"));
    // The position comes from the rows of AllComplexes, not from the list's count, which would
    // have given 2.
    EXPECT_EQ(AllComplexes(), (QStringList{"0|0|A|0|0", "1|1|B|1|1"})) << "positions stay dense";
    // The list is filled again from the database, so the stray item is gone.
    EXPECT_EQ(Captions(), (QStringList{"A", "B"}));
}

TEST_F(ComplexFiles, EveryTableNumberTaken) {
    StartOnComplexPage();
    // Complex0 to Complex100, 101 tables, taken without any AllComplexes rows.
    for (int n = 0; n <= 100; ++n)
        UserDb().ExecSQL("CREATE TABLE Complex" + QString::number(n) + " (fProgram INTEGER)");
    WriteFile(WorkPath("Full.kvc"), FileOf("0B: [1] 1;."));
    Import(WorkPath("Full.kvc"));
    EXPECT_EQ(Shown(), QStringList{Error(erID53, {"101"})});
    // No table is added and no row is written.
    EXPECT_EQ(Tables().size(), 101);
    EXPECT_EQ(AllComplexes(), QStringList{});
}

TEST_F(ComplexFiles, DroppedFilesAreImportedInTheirOrder) {
    StartOnComplexPage();
    WriteFile(WorkPath("First.kvc"), FileOf("0A: [1] 1;."));
    // A file too short for a frame.
    WriteFile(WorkPath("Broken.kvc"), "00");
    // The extension is matched in any case; ".kvp" and a bare "kvc" are passed over without any
    // message.
    WriteFile(WorkPath("Second.KVC"), FileOf("1B: [2] 2;."));
    WriteFile(WorkPath("Program.kvp"), FileOf("0C: [3] 3;."));
    WriteFile(WorkPath("kvc"), FileOf("0D: [4] 4;."));
    QList<QUrl> urls;
    for (const char* name : {"First.kvc", "Broken.kvc", "Program.kvp", "Second.KVC", "kvc"})
        urls << QUrl::fromLocalFile(WorkPath(name));
    QMimeData data;
    data.setUrls(urls);
    QWidget* viewport = UserList()->viewport();
    // The drag enters before the drop, as a real drag would deliver it to the list's viewport.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);

    // A broken file gets one message that names it and gives its own cause; the files after it are
    // still imported.
    EXPECT_EQ(Shown(), QStringList{Error(erID54, {"Broken.kvc"}) + "\n" + ErrorMessageList.value(erID34)})
        << "the broken file's own message, with its name";
    // First and Second take tables 0 and 1 and positions 0 and 1, in the order they were dropped.
    EXPECT_EQ(AllComplexes(), (QStringList{"0|0|First|1|1", "1|1|Second|1|2"}));
    EXPECT_EQ(Rows(1), QStringList{"0|1|B|[2] 2;.|1|2"});
    EXPECT_EQ(Captions(), (QStringList{"First", "Second"}));
}

} // namespace
