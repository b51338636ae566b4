/*
 * Tests the database-creation library and its command-line tool: building a work folder with an
 * enciphered program database, an enciphered user database and a plain editor database, then
 * reading them back over SQLite connections. Helpers write a product settings file with two test
 * passwords, open files with or without a key, turn query results into rows of QVariants, and walk
 * each section table in fNumber order to check the placement rules of its tree. SampleDatabaseTest
 * builds one folder for the whole suite and only reads it. The create tests and the tool tests
 * make fresh temporary folders because they create, refuse or write files. The tool tests start
 * the executable as a separate process and check its exit code, standard output and standard
 * error, and the last test checks only the form of the shipped settings files.
 */
#include "tools/MakeDb.h"

#include "core/DatabaseConnections.h"
#include "core/Languages.h"
#include "platform/base/IniFile.h"
#include "platform/database/DbConnection.h"
#include "tools/SampleLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace MakeDb;

namespace {

// The tests write their own product settings; the shipped ones are only checked for their form.
const QString kProgramPassword = "Tq1Pg9Pa0Ex7Ja0Qh1Px";
const QString kUserPassword = "Hd3Sp5Jf7Rl5Vf6Vt0Li";

// Key text in the form the tool's sql command takes: the cipher mode, a colon, then the password.
// Connect instead takes the bare password and sets the mode as a parameter of its own.
QString ProgramKey() {
    return QString(DatabaseCipherMode) + ":" + kProgramPassword;
}
QString UserKey() {
    return QString(DatabaseCipherMode) + ":" + kUserPassword;
}

// ASSERT_TRUE inside a void helper only returns from this helper, so the calling test carries on;
// a failed open still marks that test as failed.
void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

// A missing or unreadable file reads as an empty array, so a byte comparison against a vanished
// file fails instead of throwing.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts both test passwords under [Product], the section the settings tests below require, and
// returns the path for TCreateOptions or for the tool's --product flag.
QString WriteProduct(const QString& dir) {
    const QString path = QDir(dir).filePath("product.ini");
    WriteText(path, "[Product]\nProgramDatabasePassword=" + kProgramPassword.toUtf8() +
                        "\nUserDatabasePassword=" + kUserPassword.toUtf8() + "\n");
    return path;
}

// An empty password leaves out Encrypt and Password, which is how the plain editor file and the
// no-key cases are opened. Open can throw TDbError, which several tests expect, so a caller gets
// either an open connection or an exception.
std::unique_ptr<TDbConnection> Connect(const QString& path, const QString& password) {
    auto connection = std::make_unique<TDbConnection>();
    connection->SetParam("DriverID", "SQLite");
    connection->SetParam("Database", path);
    if (!password.isEmpty()) {
        connection->SetParam("Encrypt", DatabaseCipherMode);
        connection->SetParam("Password", password);
    }
    connection->SetParam("ServerCharSet", "UTF8");
    connection->SetParam("StringFormat", "Unicode");
    connection->Open();
    return connection;
}

// Collects every result row with all its fields in column order. A statement with no rows gives an
// empty vector, so callers that index [0][0] use one that always returns a row, such as COUNT(*).
QVector<QVariantList> Select(TDbConnection& connection, const QString& sql) {
    TDbQuery query(&connection);
    query.SetSQL(sql);
    query.Open();
    QVector<QVariantList> rows;
    for (; !query.Eof(); query.Next()) {
        QVariantList row;
        for (int i = 0; i < query.FieldCount(); ++i)
            row.append(query.Field(i));
        rows.append(row);
    }
    return rows;
}

// "name TYPE [NOT NULL]" for each column, in order.
QStringList Columns(TDbConnection& connection, const QString& table) {
    QStringList columns;
    for (const QVariantList& row : Select(connection, "PRAGMA table_info(" + table + ")"))
        columns.append(row[1].toString() + " " + row[2].toString() + (row[3].toInt() ? " NOT NULL" : ""));
    return columns;
}

// Lists only tables, not indexes, sorted by name; expected lists are sorted before they are
// compared with this.
QStringList TableNames(TDbConnection& connection) {
    QStringList names;
    for (const QVariantList& row : Select(connection, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                                      "ORDER BY name"))
        names.append(row[0].toString());
    return names;
}

// Only the protected section has an fHidden column, so it is selected there alone and every other
// row gets Hidden 0. The six values fill TSectionRow as Number, Parent, Level, Name, Frequencies,
// Hidden.
QVector<TSectionRow> ReadSection(TDbConnection& connection, int section, const TLanguageFacts& language) {
    const bool withHidden = section == ProtectedSection;
    QVector<TSectionRow> rows;
    for (const QVariantList& row :
         Select(connection, "SELECT fNumber, fParent, fLevel, fName, fFrequencies" +
                                QString(withHidden ? ", fHidden" : "") + " FROM " +
                                SectionTableName(section, language.Name) + " ORDER BY fNumber"))
        rows.append({row[0].toInt(), row[1].toInt(), row[2].toInt(), row[3].toString(), row[4].toString(),
                     withHidden ? row[5].toInt() : 0});
    return rows;
}

// What a walk over a section table in fNumber order finds.
struct TTreeReport {
    // One line per broken rule, starting with the row's number and name; an empty list means the
    // tree passed.
    QStringList Problems;
    // Counts rows at any program level, whether or not they broke a rule.
    int Programs = 0;
    bool TopGroupOfSubGroupsOnly = false;   // a top group whose programs all sit in sub groups
    bool GroupProgramAfterSubGroup = false; // a level-4 program right after a level-5 one
    bool TopProgramBetweenGroups = false;   // a level-3 program with groups before and after it
};

// Checks the rules the program tree relies on: every member follows its group, a level-4 program's
// parent is the open top group, a level-5 program's the open sub group of that top group, and a
// top-level program closes the open group.
TTreeReport WalkTree(const QVector<TSectionRow>& rows) {
    TTreeReport report;
    // Numbers seen so far, to catch a number used twice.
    QSet<int> numbers;
    std::map<int, std::pair<int, int>> groupPrograms; // group number -> (own programs, sub-group programs)
    int titles = 0;
    // -1 means no top group is open. A top group opens one, and a top-level program closes it.
    int topGroup = -1;
    // The open sub group inside the open top group; it is reset whenever a new top group opens or
    // a top-level program closes the group.
    int subGroup = -1;
    // Level of the row before, used only to spot a level-4 program straight after a level-5 one.
    int previousLevel = -1;
    // Latches once a top-level program comes after any group, so the next top group sets
    // TopProgramBetweenGroups. Example: title 0, top group 1, its program 2, top-level program 3,
    // top group 4. Program 3 sets this flag and group 4 sets the report field.
    bool programAfterGroups = false;
    for (const TSectionRow& row : rows) {
        const QString where = QString("row %1 (%2): ").arg(row.Number).arg(row.Name);
        if (numbers.contains(row.Number))
            report.Problems.append(where + "number used twice");
        numbers.insert(row.Number);
        const bool isProgram = row.Level >= TopProgramLevel && row.Level <= SubGroupProgramLevel;
        // Programs must carry frequencies and groups must not. When isProgram equals the emptiness
        // test, one of the two rules is broken.
        if (isProgram == row.Frequencies.isEmpty())
            report.Problems.append(where +
                                   (isProgram ? "program without frequencies" : "group with frequencies"));
        if (!isProgram && row.Hidden != 0)
            report.Problems.append(where + "only programs are protected");
        if (isProgram)
            ++report.Programs;
        switch (row.Level) {
        case TitleRowLevel:
            ++titles;
            if (row.Number != 0 || row.Parent != 0)
                report.Problems.append(where + "title row is not number 0 with parent 0");
            break;
        case TopGroupLevel:
            if (row.Parent != 0)
                report.Problems.append(where + "top group with a parent");
            if (programAfterGroups)
                report.TopProgramBetweenGroups = true;
            topGroup = row.Number;
            subGroup = -1;
            // A new group starts with no programs counted, so a group left empty is reported after
            // the walk.
            groupPrograms[row.Number] = {0, 0};
            break;
        case SubGroupLevel:
            // A sub group must name the open top group as its parent. It is opened even when that
            // check fails, so its members are still checked against it.
            if (topGroup < 0 || row.Parent != topGroup)
                report.Problems.append(where + "sub group outside the open top group");
            subGroup = row.Number;
            groupPrograms[row.Number] = {0, 0};
            break;
        case TopProgramLevel:
            if (row.Parent != 0)
                report.Problems.append(where + "top-level program with a parent");
            programAfterGroups = programAfterGroups || topGroup >= 0;
            topGroup = -1;
            subGroup = -1;
            break;
        case GroupProgramLevel:
            if (topGroup < 0 || row.Parent != topGroup)
                report.Problems.append(where + "level-4 program outside the open top group");
            else
                ++groupPrograms[topGroup].first;
            if (previousLevel == SubGroupProgramLevel)
                report.GroupProgramAfterSubGroup = true;
            break;
        case SubGroupProgramLevel:
            if (subGroup < 0 || row.Parent != subGroup) {
                report.Problems.append(where + "level-5 program outside the open sub group");
            } else {
                // A level-5 program counts for its sub group and also, in the second slot, for the
                // open top group. A top group whose programs all sit in sub groups therefore ends
                // with an own count of 0 and a non-zero second count.
                ++groupPrograms[subGroup].second;
                ++groupPrograms[topGroup].second;
            }
            break;
        default:
            report.Problems.append(where + "unknown level");
        }
        // Set after the switch so that the next row sees this row's level, even an unknown one.
        previousLevel = row.Level;
    }
    // Exactly one title row is allowed in each table.
    if (titles != 1)
        report.Problems.append(QString("%1 title rows").arg(titles));
    for (const auto& [group, counts] : groupPrograms) {
        // A group with neither its own programs nor sub-group programs is an error.
        if (counts.first + counts.second == 0)
            report.Problems.append(QString("group %1 has no programs").arg(group));
        if (counts.first == 0 && counts.second > 0)
            report.TopGroupOfSubGroupsOnly = true; // sub groups themselves never have own level-4 programs
    }
    return report;
}

void ExpectFullTree(const QVector<TSectionRow>& rows, const QString& table) {
    // Tags every failure below with the table name.
    SCOPED_TRACE(table.toStdString());
    const TTreeReport report = WalkTree(rows);
    EXPECT_TRUE(report.Problems.isEmpty()) << report.Problems.join("\n").toStdString();
    // The three flags require the tree to use every placement at least once, not just to avoid
    // errors.
    EXPECT_TRUE(report.TopGroupOfSubGroupsOnly);
    EXPECT_TRUE(report.GroupProgramAfterSubGroup);
    EXPECT_TRUE(report.TopProgramBetweenGroups);
}

// The frequency text as the program editor writes it, with the ranges the sample library keeps to.
QString FrequencyTextProblem(const QString& text) {
    // One bracketed default duration, then one or more entries. Each entry is a space, an optional
    // parenthesised duration and a number with optional decimals, closed by ';', and the text ends
    // with '.'. Example: "[300] 10; (120) 7.83;." matches, with default 300.
    static const QRegularExpression form(R"(^\[(\d+)\]( (\(\d+\) )?\d+(\.\d+)?;)+\.$)");
    // Once the text matches the form, only override durations sit in parentheses; the default is
    // in brackets.
    static const QRegularExpression override(R"(\((\d+)\))");
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return "malformed";
    // The default must be 60 to 600 inclusive; the example's 300 passes.
    const int defaultSeconds = match.captured(1).toInt();
    if (defaultSeconds < 60 || defaultSeconds > 600)
        return "default out of range";
    // Every entry ends with ';', so counting ';' counts the entries. The example has 2, inside the
    // allowed 1 to 30.
    const int count = static_cast<int>(text.count(';'));
    if (count < 1 || count > 30)
        return "frequency count out of range";
    // The example's one override, 120, differs from 300 and passes; an override of 300 would fail.
    for (auto it = override.globalMatch(text); it.hasNext();) {
        if (it.next().captured(1).toInt() == defaultSeconds)
            return "an override equal to the default"; // the editor writes no override then
    }
    // An empty string means no problem, and the tests compare against QString().
    return QString();
}

// The columns of kTitles: English, Ukrainian, Russian.
int TitleColumn(const TLanguageFacts& language) {
    const QString name = language.Name;
    // Any name other than Ukrainian or Russian falls back to column 0.
    return name == "Ukrainian" ? 1 : name == "Russian" ? 2 : 0;
}

// Rows are indexed by section minus one and columns by TitleColumn. The strings are UTF-8 and are
// read back with QString::fromUtf8.
const char* const kTitles[SectionCount][3] = {
    {"Health programs", "Оздоровчі програми", "Оздоровительные программы"},
    {"Sport and recovery", "Спорт і відновлення", "Спорт и восстановление"},
    {"Author's programs", "Авторські програми", "Авторские программы"},
};

// One sample working folder for the tests that only read it.
class SampleDatabaseTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so every test in the suite reads the same files,
    // and a test that writes must leave them as it found them. The third option is left at its
    // default, and the tests below compare the result with SampleSectionRows.
    static void SetUpTestSuite() {
        FDir = new QTemporaryDir;
        ASSERT_TRUE(FDir->isValid());
        TCreateOptions options;
        options.WorkDir = FDir->path();
        options.ProductFile = WriteProduct(FDir->path());
        // The summary is kept for the counts checked in later tests.
        FSummary = CreateDatabases(options);
    }
    // Deleting the QTemporaryDir removes the folder and every created file, because its automatic
    // removal is left on.
    static void TearDownTestSuite() {
        delete FDir;
        FDir = nullptr;
    }
    static QString PathOf(const char* file) { return QDir(FDir->path()).filePath(file); }

    static QTemporaryDir* FDir;
    static TCreateSummary FSummary;
};
// Static members need one definition outside the class; both stay empty until SetUpTestSuite fills
// them.
QTemporaryDir* SampleDatabaseTest::FDir = nullptr;
TCreateSummary SampleDatabaseTest::FSummary;

TEST_F(SampleDatabaseTest, ProgramDatabaseHasNineSectionTablesWithTheirColumns) {
    auto db = Connect(PathOf(ProgramDatabaseFile), kProgramPassword);
    QStringList expectedTables;
    // Builds the expected table list from every section and language while checking each table's
    // columns.
    for (int section = 1; section <= SectionCount; ++section) {
        for (const TLanguageFacts& language : Languages()) {
            const QString table = SectionTableName(section, language.Name);
            expectedTables.append(table);
            QStringList expected{"fNumber INTEGER", "fParent INTEGER", "fLevel INTEGER", "fName TEXT",
                                 "fFrequencies TEXT"};
            // Section 3 is written as a number here and must agree with ProtectedSection, which
            // ReadSection uses to decide whether to select fHidden.
            if (section == 3)
                expected.append("fHidden INTEGER");
            EXPECT_EQ(Columns(*db, table), expected) << table.toStdString();
        }
    }
    // TableNames returns sorted names, so the list built in section and language order is sorted
    // before the comparison. No table outside this list may exist.
    expectedTables.sort();
    EXPECT_EQ(TableNames(*db), expectedTables);
    // The summary count is held to a fixed nine, apart from the loops above.
    EXPECT_EQ(FSummary.SectionTables, 9);
}

TEST_F(SampleDatabaseTest, EachSectionTableHasItsTitleRow) {
    auto db = Connect(PathOf(ProgramDatabaseFile), kProgramPassword);
    for (int section = 1; section <= SectionCount; ++section) {
        for (const TLanguageFacts& language : Languages()) {
            const QString table = SectionTableName(section, language.Name);
            // Only rows with fLevel 0 are fetched; there must be exactly one before its fields are
            // indexed.
            const auto rows =
                Select(*db, "SELECT fNumber, fParent, fName FROM " + table + " WHERE fLevel = 0");
            ASSERT_EQ(rows.size(), 1) << table.toStdString();
            EXPECT_EQ(rows[0][0].toInt(), 0);
            EXPECT_EQ(rows[0][1].toInt(), 0);
            // section - 1 turns the section number, counted from 1, into a row of kTitles.
            EXPECT_EQ(rows[0][2].toString(), QString::fromUtf8(kTitles[section - 1][TitleColumn(language)]))
                << table.toStdString();
        }
    }
}

TEST_F(SampleDatabaseTest, SectionTreesUseEveryPlacementRule) {
    auto db = Connect(PathOf(ProgramDatabaseFile), kProgramPassword);
    int programs = 0;
    for (int section = 1; section <= SectionCount; ++section) {
        for (const TLanguageFacts& language : Languages()) {
            const QVector<TSectionRow> rows = ReadSection(*db, section, language);
            ExpectFullTree(rows, SectionTableName(section, language.Name));
            // WalkTree runs again only for the count, since ExpectFullTree returns nothing.
            const int count = WalkTree(rows).Programs;
            // Each sample table holds between 30 and 60 programs, inclusive.
            EXPECT_GE(count, 30) << SectionTableName(section, language.Name).toStdString();
            EXPECT_LE(count, 60) << SectionTableName(section, language.Name).toStdString();
            // Compares addresses, so Languages() and LanguageNamed must hand out references to the
            // same objects. Only the English count goes into the total.
            if (&language == &LanguageNamed("English"))
                programs += count;
        }
    }
    // One language's total is enough because another test checks that every language table shares
    // the same tree.
    EXPECT_EQ(FSummary.ProgramsPerLanguage, programs);
}

TEST_F(SampleDatabaseTest, LanguageTablesShareTheTreeWithTranslatedNames) {
    auto db = Connect(PathOf(ProgramDatabaseFile), kProgramPassword);
    QString ukrainianText, russianText;
    for (int section = 1; section <= SectionCount; ++section) {
        SCOPED_TRACE(section);
        const auto en = ReadSection(*db, section, LanguageNamed("English"));
        const auto ua = ReadSection(*db, section, LanguageNamed("Ukrainian"));
        const auto ru = ReadSection(*db, section, LanguageNamed("Russian"));
        // An ASSERT is used because the loop below indexes all three vectors up to the English
        // size.
        ASSERT_EQ(ua.size(), en.size());
        ASSERT_EQ(ru.size(), en.size());
        for (int i = 0; i < en.size(); ++i) {
            // Every field except the name must match the English row at the same position.
            for (const TSectionRow* other : {&ua[i], &ru[i]}) {
                EXPECT_EQ(other->Number, en[i].Number);
                EXPECT_EQ(other->Parent, en[i].Parent);
                EXPECT_EQ(other->Level, en[i].Level);
                EXPECT_EQ(other->Frequencies, en[i].Frequencies);
                EXPECT_EQ(other->Hidden, en[i].Hidden);
            }
            // Each translated name must hold at least one Cyrillic letter. Each English name must
            // start with a letter and contain only letters, apostrophes, spaces or hyphens.
            static const QRegularExpression cyrillic("\\p{Cyrillic}");
            EXPECT_TRUE(ua[i].Name.contains(cyrillic)) << ua[i].Name.toStdString();
            EXPECT_TRUE(ru[i].Name.contains(cyrillic)) << ru[i].Name.toStdString();
            static const QRegularExpression english("^[A-Za-z][A-Za-z' -]*$");
            EXPECT_TRUE(english.match(en[i].Name).hasMatch()) << en[i].Name.toStdString();
            // Names are gathered across all sections for the letter checks after the loop.
            ukrainianText += ua[i].Name;
            russianText += ru[i].Name;
        }
        // Within one table every name must be distinct; any repeat makes the set smaller than the
        // row count.
        for (const auto* table : {&en, &ua, &ru}) {
            QSet<QString> names;
            for (const TSectionRow& row : *table)
                names.insert(row.Name);
            EXPECT_EQ(names.size(), table->size()) << "names repeat in a table";
        }
    }
    // Letters that only one of the two languages has, read back unchanged from the enciphered file.
    for (const char* letter : {"і", "ї", "є", "ґ", "'"})
        EXPECT_TRUE(ukrainianText.contains(QString::fromUtf8(letter), Qt::CaseInsensitive)) << letter;
    // The Russian-only letters must appear in Russian names and never in Ukrainian ones, which
    // catches the two languages' tables being swapped or mixed.
    for (const char* letter : {"ы", "э", "ё"}) {
        EXPECT_TRUE(russianText.contains(QString::fromUtf8(letter), Qt::CaseInsensitive)) << letter;
        EXPECT_FALSE(ukrainianText.contains(QString::fromUtf8(letter), Qt::CaseInsensitive)) << letter;
    }
}

TEST_F(SampleDatabaseTest, StoredRowsAreTheSampleLibrary) {
    auto db = Connect(PathOf(ProgramDatabaseFile), kProgramPassword);
    for (int section = 1; section <= SectionCount; ++section) {
        for (const TLanguageFacts& language : Languages()) {
            const auto stored = ReadSection(*db, section, language);
            // Stored rows must equal, field by field and in fNumber order, the rows the sample
            // library builds for the same section and language.
            const auto sample = SampleSectionRows(section, language);
            ASSERT_EQ(stored.size(), sample.size());
            for (int i = 0; i < stored.size(); ++i) {
                SCOPED_TRACE(SectionTableName(section, language.Name).toStdString() + " row " +
                             std::to_string(i));
                EXPECT_EQ(stored[i].Number, sample[i].Number);
                EXPECT_EQ(stored[i].Parent, sample[i].Parent);
                EXPECT_EQ(stored[i].Level, sample[i].Level);
                EXPECT_EQ(stored[i].Name, sample[i].Name);
                EXPECT_EQ(stored[i].Frequencies, sample[i].Frequencies);
                EXPECT_EQ(stored[i].Hidden, sample[i].Hidden);
            }
        }
    }
}

TEST_F(SampleDatabaseTest, EveryProgramHasAWellFormedFrequencyText) {
    auto db = Connect(PathOf(ProgramDatabaseFile), kProgramPassword);
    int withOverrides = 0;
    int programs = 0;
    for (int section = 1; section <= SectionCount; ++section) {
        for (const TLanguageFacts& language : Languages()) {
            for (const TSectionRow& row : ReadSection(*db, section, language)) {
                // Levels below TopProgramLevel are the title and the groups, which carry no
                // frequency text.
                if (row.Level < TopProgramLevel)
                    continue;
                ++programs;
                // Checked apart from the full form, so that a wrong ending shows up in its own
                // message.
                EXPECT_TRUE(row.Frequencies.endsWith(";.")) << row.Frequencies.toStdString();
                EXPECT_EQ(FrequencyTextProblem(row.Frequencies), QString()) << row.Frequencies.toStdString();
                // '(' appears only in an override, so this counts the programs that have at least
                // one.
                withOverrides += row.Frequencies.contains('(') ? 1 : 0;
            }
        }
    }
    // Both kinds must be present: at least one program with an override and at least one without.
    EXPECT_GT(withOverrides, 0);
    EXPECT_LT(withOverrides, programs);
}

TEST_F(SampleDatabaseTest, OnlyTheThirdSectionHasProtectedPrograms) {
    auto db = Connect(PathOf(ProgramDatabaseFile), kProgramPassword);
    for (const TLanguageFacts& language : Languages()) {
        int hidden = 0, open = 0;
        // ReadSection selects fHidden only for the protected section, so these are the stored
        // values, and each must be exactly 0 or 1.
        for (const TSectionRow& row : ReadSection(*db, 3, language)) {
            EXPECT_TRUE(row.Hidden == 0 || row.Hidden == 1) << row.Name.toStdString();
            if (row.Level >= TopProgramLevel)
                (row.Hidden ? hidden : open) += 1;
        }
        EXPECT_GT(hidden, 0);
        EXPECT_GT(open, 0);
    }
    // Sections 1 and 2 must not have the column at all.
    for (int section = 1; section <= 2; ++section) {
        for (const TLanguageFacts& language : Languages())
            EXPECT_FALSE(
                Columns(*db, SectionTableName(section, language.Name)).join(",").contains("fHidden"));
    }
}

TEST_F(SampleDatabaseTest, UserDatabaseHasItsEmptyTables) {
    auto db = Connect(PathOf(UserDatabaseFile), kUserPassword);
    // std::map orders the tables by name, and the names are still sorted before being compared
    // with TableNames.
    const std::map<QString, QStringList> expected = {
        {"UserPrograms",
         {"fNumber INTEGER", "fName TEXT", "fFrequencies TEXT", "fQuantityFreq INTEGER",
          "fDuration INTEGER"}},
        {"CurrentComplex",
         {"fProgram INTEGER NOT NULL", "fHidden INTEGER", "fName VARCHAR(300)", "fFrequencies VARCHAR(5000)",
          "fQuantityFreq INTEGER", "fDuration INTEGER"}},
        {"AllComplexes",
         {"fNumber INTEGER", "fComplexID INTEGER", "fName TEXT", "fQuantityPrograms INTEGER",
          "fDuration INTEGER"}},
        {"DeviceComplexes",
         {"fNumber INTEGER", "fComplexID INTEGER", "fName TEXT", "fQuantityPrograms INTEGER",
          "fDuration INTEGER", "fSize INTEGER"}},
    };
    QStringList names;
    for (const auto& [table, columns] : expected) {
        names.append(table);
        EXPECT_EQ(Columns(*db, table), columns) << table.toStdString();
        // Each table must also be empty.
        EXPECT_EQ(Select(*db, "SELECT COUNT(*) FROM " + table)[0][0].toInt(), 0) << table.toStdString();
    }
    names.sort();
    EXPECT_EQ(TableNames(*db), names);

    // fProgram is unique: its automatic index covers that column alone.
    int uniqueIndexes = 0;
    for (const QVariantList& index : Select(*db, "PRAGMA index_list(CurrentComplex)")) {
        if (index[2].toInt() != 1)
            continue;
        const auto indexColumns = Select(*db, "PRAGMA index_info(" + index[1].toString() + ")");
        ASSERT_EQ(indexColumns.size(), 1);
        EXPECT_EQ(indexColumns[0][2].toString(), "fProgram");
        ++uniqueIndexes;
    }
    // CurrentComplex must have exactly one unique index.
    EXPECT_EQ(uniqueIndexes, 1);
    // A second row with the same fProgram breaks the unique index, and a row without fProgram
    // breaks NOT NULL; both must raise TDbError.
    db->ExecSQL("INSERT INTO CurrentComplex (fProgram, fName) VALUES (0, 'a')");
    EXPECT_THROW(db->ExecSQL("INSERT INTO CurrentComplex (fProgram, fName) VALUES (0, 'b')"), TDbError);
    EXPECT_THROW(db->ExecSQL("INSERT INTO CurrentComplex (fName) VALUES ('c')"), TDbError);
    // Empties the table again, since the whole suite shares this file and the order of the tests
    // is not fixed.
    db->ExecSQL("DELETE FROM CurrentComplex");
}

TEST_F(SampleDatabaseTest, EditorDatabaseIsPlainWithItsEmptyTable) {
    auto db = Connect(PathOf(EditorDatabaseFile), QString());
    EXPECT_EQ(TableNames(*db), QStringList{"UserFrequencies"});
    EXPECT_EQ(Columns(*db, "UserFrequencies"),
              (QStringList{"ID INTEGER", "Frequency TEXT", "Duration INTEGER"}));
    EXPECT_EQ(Select(*db, "SELECT COUNT(*) FROM UserFrequencies")[0][0].toInt(), 0);
}

TEST_F(SampleDatabaseTest, FileHeadersShowWhichFilesAreEnciphered) {
    // The 16-byte SQLite header string. The length is given so that the trailing NUL byte is kept
    // in the comparison.
    const QByteArray plainMagic("SQLite format 3\0", 16);
    const struct {
        const char* File;
        bool Enciphered;
    } cases[] = {{ProgramDatabaseFile, true}, {UserDatabaseFile, true}, {EditorDatabaseFile, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const QByteArray bytes = ReadBytes(PathOf(c.File));
        // Enough bytes for the header fields read below.
        ASSERT_GE(bytes.size(), 512);
        // An enciphered file must not start with the plain header, and the editor file must.
        EXPECT_EQ(bytes.startsWith(plainMagic), !c.Enciphered);
        // Byte 20 is the page reserve: the cipher's 32 bytes per page, none in a plain file.
        EXPECT_EQ(static_cast<unsigned char>(bytes[20]), c.Enciphered ? 32 : 0);
    }
}

TEST_F(SampleDatabaseTest, EncipheredFilesNeedTheirOwnPassword) {
    // Four wrong keys: each database's password swapped with the other's, no key at all, and the
    // user password with its last character dropped. Each must end in TDbError.
    const struct {
        const char* File;
        QString Password;
    } cases[] = {
        {ProgramDatabaseFile, kUserPassword}, // the other database's password
        {UserDatabaseFile, kProgramPassword},
        {ProgramDatabaseFile, QString()}, // no key at all
        {UserDatabaseFile, kUserPassword.left(19)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // The throw may come from Open or from the first read, so both sit inside EXPECT_THROW.
        EXPECT_THROW(
            {
                auto db = Connect(PathOf(c.File), c.Password);
                Select(*db, "SELECT COUNT(*) FROM sqlite_master");
            },
            TDbError);
    }
}

TEST(MakeDbCreateTest, RefusesToOverwriteAndLeavesTheFolderAsItWas) {
    QTemporaryDir dir;
    TCreateOptions options{dir.path(), WriteProduct(dir.path()), 0};
    // The first run makes all three files and the flash and base folders. The second run must
    // throw TMakeDbError without changing any of them.
    CreateDatabases(options);
    std::map<QString, QByteArray> before;
    // Keeps each file's bytes to show that the refused run changed nothing.
    for (const char* file : {ProgramDatabaseFile, UserDatabaseFile, EditorDatabaseFile})
        before[file] = ReadBytes(QDir(dir.path()).filePath(file));
    EXPECT_THROW(CreateDatabases(options), TMakeDbError);
    for (const auto& [file, bytes] : before)
        EXPECT_EQ(ReadBytes(QDir(dir.path()).filePath(file)), bytes) << file.toStdString();
    // The folders from the first run must still exist after the refused run.
    EXPECT_TRUE(QFileInfo(QDir(dir.path()).filePath("flash")).isDir());
    EXPECT_TRUE(QFileInfo(QDir(dir.path()).filePath("base")).isDir());
}

TEST(MakeDbCreateTest, AnyOneExistingFileStopsTheWholeCreation) {
    // Each database file in turn is the only one present before the run.
    for (const char* existing : {ProgramDatabaseFile, UserDatabaseFile, EditorDatabaseFile}) {
        SCOPED_TRACE(existing);
        QTemporaryDir dir;
        const QDir work(dir.path());
        // The file constants carry the db folder, so that folder is made first; fileName strips it
        // again for the listing below.
        ASSERT_TRUE(work.mkpath("db"));
        WriteText(work.filePath(existing), "keep me");
        TCreateOptions options{dir.path(), WriteProduct(dir.path()), 0};
        // The try block both requires the throw and lets the message be checked for the existing
        // file's name.
        try {
            CreateDatabases(options);
            ADD_FAILURE() << "created over an existing file";
        } catch (const TMakeDbError& e) {
            EXPECT_TRUE(e.Message().contains(existing)) << e.what();
        }
        EXPECT_EQ(ReadBytes(work.filePath(existing)), "keep me");
        // The top level of the work folder may hold no file but product.ini, and the db folder
        // must hold only the file placed there.
        EXPECT_EQ(work.entryList({"*"}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name),
                  QStringList{"product.ini"});
        EXPECT_EQ(QDir(work.filePath("db")).entryList(QDir::Files),
                  QStringList{QFileInfo(existing).fileName()});
    }
}

TEST(MakeDbCreateTest, ProductSettingsMustGiveBothPasswords) {
    // A missing file, each password missing in turn, and both passwords under a section other than
    // Product.
    const struct {
        const char* Name;
        QByteArray Content;
    } cases[] = {
        {"no file", QByteArray()},
        {"no user password", "[Product]\nProgramDatabasePassword=abc\n"},
        {"no program password", "[Product]\nUserDatabasePassword=abc\n"},
        {"other section", "[Settings]\nProgramDatabasePassword=abc\nUserDatabasePassword=def\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString product = QDir(dir.path()).filePath("product.ini");
        // In the no-file case nothing is written, so the path names a file that does not exist.
        if (!c.Content.isEmpty())
            WriteText(product, c.Content);
        EXPECT_THROW(CreateDatabases({dir.path(), product, 0}), TMakeDbError);
        // A refused run must not leave a program database behind.
        EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(ProgramDatabaseFile)));
    }
}

TEST(MakeDbCreateTest, SyntheticLibraryHasTheAskedNumberOfPrograms) {
    QTemporaryDir dir;
    const int programs = 250; // not a whole number of generated blocks
    // Each of the three sections gets the asked count, so the per-language summary is three times
    // it: 750 here.
    const TCreateSummary summary = CreateDatabases({dir.path(), WriteProduct(dir.path()), programs});
    EXPECT_EQ(summary.ProgramsPerLanguage, 3 * programs);
    auto db = Connect(QDir(dir.path()).filePath(ProgramDatabaseFile), kProgramPassword);
    for (int section = 1; section <= SectionCount; ++section) {
        for (const TLanguageFacts& language : Languages()) {
            const auto rows = ReadSection(*db, section, language);
            // Synthetic trees must meet the same placement rules and flags as the sample.
            ExpectFullTree(rows, SectionTableName(section, language.Name));
            EXPECT_EQ(WalkTree(rows).Programs, programs);
            // The title row comes first because it is number 0 and the rows are ordered by
            // fNumber.
            EXPECT_EQ(rows[0].Name, SectionTitle(section, language));
            for (const TSectionRow& row : rows) {
                if (row.Level >= TopProgramLevel) {
                    EXPECT_EQ(FrequencyTextProblem(row.Frequencies), QString())
                        << row.Frequencies.toStdString();
                }
            }
        }
    }
}

// --- the kavrel-db executable ---

struct TRun {
    // Stays -1 when the process timed out or crashed, so any expected exit code fails.
    int ExitCode = -1;
    QString Out;
    QString Err;
};

TRun RunTool(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    // KAVREL_DB_EXE comes from the build and gives the tool's path.
    process.start(KAVREL_DB_EXE, args);
    if (!input.isEmpty())
        process.write(input);
    // Closing the write channel sends end of input, so a tool reading its key from standard input
    // does not wait forever.
    process.closeWriteChannel();
    TRun run;
    // Waits up to 120000 ms, two minutes. Output is read only after a normal exit.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = process.exitCode();
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

class KavrelDbToolTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder and a fresh run of the tool's create command into a
    // work sub folder, so tests may write to the files. A successful create must print nothing on
    // standard error.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FWork = QDir(FDir.path()).filePath("work");
        const TRun run = RunTool({"create", FWork, "--product", WriteProduct(FDir.path())});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    }
    QString PathOf(const char* file) const { return QDir(FWork).filePath(file); }

    // Lives as long as the fixture, so the work folder is removed after each test.
    QTemporaryDir FDir;
    QString FWork;
};

TEST_F(KavrelDbToolTest, CreatedFolderHoldsTheSampleDatabases) {
    // create must make the flash and base folders as well as the databases.
    EXPECT_TRUE(QFileInfo(QDir(FWork).filePath("flash")).isDir());
    EXPECT_TRUE(QFileInfo(QDir(FWork).filePath("base")).isDir());
    auto db = Connect(PathOf(ProgramDatabaseFile), kProgramPassword);
    // A second process makes the same library.
    for (int section = 1; section <= SectionCount; ++section) {
        for (const TLanguageFacts& language : Languages()) {
            const auto stored = ReadSection(*db, section, language);
            const auto sample = SampleSectionRows(section, language);
            ASSERT_EQ(stored.size(), sample.size());
            for (int i = 0; i < stored.size(); ++i) {
                EXPECT_EQ(stored[i].Name, sample[i].Name);
                EXPECT_EQ(stored[i].Frequencies, sample[i].Frequencies);
            }
        }
    }
}

TEST_F(KavrelDbToolTest, SqlPrintsRowsTabSeparated) {
    // Each row prints as its fields joined by tabs and ended by a newline. NULL prints as nothing
    // between two tabs, a query with no rows prints nothing, and the plain editor file takes an
    // empty key.
    const struct {
        const char* File;
        QString Key;
        const char* Statement;
        const char* Expected;
    } cases[] = {
        {UserDatabaseFile, UserKey(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
         "AllComplexes\nCurrentComplex\nDeviceComplexes\nUserPrograms\n"},
        {ProgramDatabaseFile, ProgramKey(), "SELECT fNumber, fLevel, fName FROM Section1Ua WHERE fLevel = 0",
         "0\t0\tОздоровчі програми\n"},
        {ProgramDatabaseFile, ProgramKey(), "SELECT fName FROM Section3En WHERE fLevel = 0",
         "Author's programs\n"},
        {EditorDatabaseFile, QString(), "SELECT 1, NULL, 'x', 2.5", "1\t\tx\t2.5\n"},
        {EditorDatabaseFile, QString(), "SELECT * FROM UserFrequencies", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Statement);
        // Arguments: the command, the file, the key text, then the statement.
        const TRun run = RunTool({"sql", PathOf(c.File), c.Key, c.Statement});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_EQ(run.Out, QString::fromUtf8(c.Expected));
        EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    }
}

TEST_F(KavrelDbToolTest, SqlRunsStatementsWithoutRows) {
    const QString file = PathOf(UserDatabaseFile);
    TRun run = RunTool(
        {"sql", file, UserKey(), "INSERT INTO UserPrograms VALUES (1, 'М''ята', '[300] 10;.', 1, 300)"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // A statement without result rows prints nothing.
    EXPECT_TRUE(run.Out.isEmpty());
    run = RunTool({"sql", file, UserKey(), "SELECT fNumber, fName, fFrequencies FROM UserPrograms"});
    EXPECT_EQ(run.Out, QString::fromUtf8("1\tМ'ята\t[300] 10;.\n"));
}

// The tool opens the files as the program does: every one of them writes under the synchronous
// level that survives a power loss, and no spelling of WAL reaches an enciphered file.
TEST_F(KavrelDbToolTest, SqlOpensAsTheProgramDoes) {
    const struct {
        const char* File;
        QString Key;
    } files[] = {
        {UserDatabaseFile, UserKey()}, {ProgramDatabaseFile, ProgramKey()}, {EditorDatabaseFile, QString()}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.File);
        const TRun run = RunTool({"sql", PathOf(f.File), f.Key, "PRAGMA synchronous"});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // SQLite reports synchronous as a number, and 2 is FULL.
        EXPECT_EQ(run.Out, "2\n") << "FULL";
    }
    // The engine gives the new mode as a row before the commit that the cipher refuses: nothing
    // of a statement that failed is printed.
    for (const char* statement : {"PRAGMA journal_mode=w", "PRAGMA journal_mode=WAL"}) {
        SCOPED_TRACE(statement);
        // Here the key comes through standard input via "-".
        const TRun wal = RunTool({"sql", PathOf(UserDatabaseFile), "-", statement}, UserKey().toUtf8());
        // Both spellings must fail with exit code 1, print no row and name the refusal on standard
        // error.
        EXPECT_EQ(wal.ExitCode, 1);
        EXPECT_EQ(wal.Out.toStdString(), "");
        EXPECT_TRUE(wal.Err.contains("WAL journal mode is not supported")) << wal.Err.toStdString();
    }
    // No -wal file may appear beside the user database, and its journal mode must still be delete
    // afterwards.
    EXPECT_FALSE(QFileInfo::exists(PathOf(UserDatabaseFile) + QString("-wal")));
    const TRun after = RunTool({"sql", PathOf(UserDatabaseFile), UserKey(), "PRAGMA journal_mode"});
    EXPECT_EQ(after.ExitCode, 0) << after.Err.toStdString();
    EXPECT_EQ(after.Out, "delete\n");
}

// "-" takes the key text from standard input, so that it stays out of the process list.
TEST_F(KavrelDbToolTest, SqlReadsTheKeyTextFromStandardInput) {
    // A newline after the key is optional. A wrong key gives exit code 1 and no output.
    const struct {
        const char* Name;
        QByteArray Input;
        int ExitCode;
        const char* Expected;
    } cases[] = {
        {"right key", UserKey().toUtf8() + "\n", 0, "0\n"},
        {"right key without a line end", UserKey().toUtf8(), 0, "0\n"},
        {"wrong key", QByteArray(DatabaseCipherMode) + ":Wr9evHhvhs0qySn8vuGe\n", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run =
            RunTool({"sql", PathOf(UserDatabaseFile), "-", "SELECT COUNT(*) FROM UserPrograms"}, c.Input);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err.toStdString();
        EXPECT_EQ(run.Out, QString(c.Expected));
    }
}

TEST_F(KavrelDbToolTest, SqlFailsWithExitCodeOne) {
    // A path under db that does not exist.
    const QString missing = QDir(FWork).filePath("db/missing.edb");
    const QString wrongPassword = "Wr9evHhvhs0qySn8vuGe";
    const struct {
        const char* Name;
        QString File;
        QString Key;
        const char* Statement;
    } cases[] = {
        {"wrong password", PathOf(ProgramDatabaseFile), QString(DatabaseCipherMode) + ":" + wrongPassword,
         "SELECT COUNT(*) FROM Section1En"},
        {"the other file's key", PathOf(UserDatabaseFile), ProgramKey(), "SELECT COUNT(*) FROM UserPrograms"},
        {"no key for an enciphered file", PathOf(UserDatabaseFile), QString(),
         "SELECT COUNT(*) FROM UserPrograms"},
        {"missing file", missing, UserKey(), "SELECT 1"},
        {"bad statement", PathOf(EditorDatabaseFile), QString(), "SELEKT 1"},
        {"missing table", PathOf(EditorDatabaseFile), QString(), "SELECT * FROM Nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = RunTool({"sql", c.File, c.Key, c.Statement});
        EXPECT_EQ(run.ExitCode, 1);
        // Every failure prints nothing on standard output and some message on standard error.
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        EXPECT_FALSE(run.Err.trimmed().isEmpty());
        // Neither stream may hold any of the passwords, including the wrong one that was given.
        for (const QString& secret : {wrongPassword, kProgramPassword, kUserPassword})
            EXPECT_FALSE(run.Err.contains(secret) || run.Out.contains(secret)) << "a password was printed";
    }
    // A failed open must not create the missing file.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(KavrelDbToolTest, CreateRefusesToOverwrite) {
    const QByteArray before = ReadBytes(PathOf(UserDatabaseFile));
    // The same create command as SetUp, into a folder that already holds the files.
    const TRun run = RunTool({"create", FWork, "--product", QDir(FDir.path()).filePath("product.ini")});
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_TRUE(run.Err.contains("refusing to overwrite")) << run.Err.toStdString();
    // The user database must keep its bytes unchanged.
    EXPECT_EQ(ReadBytes(PathOf(UserDatabaseFile)), before);
}

TEST(KavrelDbProductTest, CreateReadsProductSettingsBesideTheExecutableByDefault) {
    QTemporaryDir dir;
    const QString work = QDir(dir.path()).filePath("work");
    // Without --product, create reads product.ini from KAVREL_BIN_DIR, the folder this test also
    // reads the passwords from.
    const TRun run = RunTool({"create", work});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const TIniFile product(QDir(KAVREL_BIN_DIR).filePath("product.ini"));
    const QString programPassword = product.ReadString("Product", "ProgramDatabasePassword");
    const QString userPassword = product.ReadString("Product", "UserDatabasePassword");
    // The shipped passwords must not appear on standard output.
    EXPECT_FALSE(run.Out.contains(programPassword) || run.Out.contains(userPassword))
        << "a password was printed";
    // Opening both files with the shipped passwords shows that these were the ones used.
    auto program = Connect(QDir(work).filePath(ProgramDatabaseFile), programPassword);
    EXPECT_EQ(Select(*program, "SELECT COUNT(*) FROM Section2Ru WHERE fLevel = 0")[0][0].toInt(), 1);
    auto user = Connect(QDir(work).filePath(UserDatabaseFile), userPassword);
    EXPECT_EQ(Select(*user, "SELECT COUNT(*) FROM DeviceComplexes")[0][0].toInt(), 0);
}

TEST(KavrelDbProductTest, ExeDirChoosesWhereProductSettingsAreRead) {
    QTemporaryDir dir;
    const QString work = QDir(dir.path()).filePath("work");
    WriteProduct(dir.path());
    // --exe-dir points the tool at the folder where WriteProduct put product.ini. Opening with the
    // test user password shows that the settings were read from there.
    const TRun run = RunTool({"create", work, "--exe-dir", dir.path()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    auto user = Connect(QDir(work).filePath(UserDatabaseFile), kUserPassword);
    EXPECT_EQ(Select(*user, "SELECT COUNT(*) FROM UserPrograms")[0][0].toInt(), 0);
}

TEST(KavrelDbProductTest, BadCommandLinesAreRefused) {
    QTemporaryDir dir;
    const QString work = QDir(dir.path()).filePath("work");
    // No arguments, an unknown command, create with no folder, a --programs value that is missing,
    // zero or not a number, an unknown option, an extra folder, and sql with too few arguments.
    const QStringList cases[] = {
        {},
        {"drop"},
        {"create"},
        {"create", work, "--programs"},
        {"create", work, "--programs", "0"},
        {"create", work, "--programs", "many"},
        {"create", work, "--colour", "red"},
        {"create", work, work + "2"},
        {"sql", "file"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const TRun run = RunTool(args);
        // Command-line errors use exit code 2 and print usage, unlike the exit code 1 of failed
        // statements.
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Err.contains("usage")) << run.Err.toStdString();
    }
    // No refused command line may create the work folder.
    EXPECT_FALSE(QFileInfo::exists(work));
}

TEST(ShippedSettingsTest, ProductSettingsHaveTheirForm) {
    const QString path = QDir(KAVREL_BIN_DIR).filePath("product.ini");
    ASSERT_TRUE(QFileInfo(path).isFile());
    const TIniFile product(path);
    // Each password must be exactly 20 letters or digits.
    static const QRegularExpression passwordForm("^[A-Za-z0-9]{20}$");
    const QString programPassword = product.ReadString("Product", "ProgramDatabasePassword");
    const QString userPassword = product.ReadString("Product", "UserDatabasePassword");
    EXPECT_TRUE(passwordForm.match(programPassword).hasMatch()) << "ProgramDatabasePassword";
    EXPECT_TRUE(passwordForm.match(userPassword).hasMatch()) << "UserDatabasePassword";
    // The two databases must use different passwords.
    EXPECT_FALSE(programPassword == userPassword) << "the two passwords are equal";
    EXPECT_EQ(product.ReadString("Product", "UpdateHost"), "update.kavrel.example");
    EXPECT_EQ(product.ReadString("Product", "MakerWebAddress"), "https://www.kavrel.example");
    // ProgramFileOffset must be present and positive; -1 is returned when it is missing.
    EXPECT_GT(product.ReadInteger("Product", "ProgramFileOffset", -1), 0);
    bool ok = true;
    // An empty value splits into one empty step, which toInt rejects, so the loop below catches
    // that case too.
    const QStringList rotation = product.ReadString("Product", "ComplexFileRotation").split(',');
    EXPECT_FALSE(rotation.isEmpty());
    for (const QString& step : rotation) {
        // toInt sets ok for each step, so a bad step fails its own check.
        const int bits = step.trimmed().toInt(&ok);
        EXPECT_TRUE(ok && bits >= 1 && bits <= 7) << step.toStdString();
    }
    EXPECT_EQ(product.ReadInteger("Product", "DeviceWriteGuard", -1), 1);
    // StmSerialNumbers only has to exist as a key, whatever its value.
    EXPECT_TRUE(product.ReadSection("Product").contains("StmSerialNumbers"));
    EXPECT_EQ(product.ReadString("Product", "CodePage"), "windows-1251");

    // settings.ini in the same folder must set the interface language to English by default.
    const TIniFile settings(QDir(KAVREL_BIN_DIR).filePath("settings.ini"));
    EXPECT_EQ(settings.ReadString("Settings", "Language"), "English");
}

} // namespace
