/*
 * Tests the library's program-tree functions: building search forms from typed text, admitting
 * only known program table names, turning section rows into a tree description that ends with a
 * count node, listing user programs, and searching a real SQLite file with those forms. Outline
 * and AddOutline flatten a TTreeDescription into indented text lines, so each expected tree reads
 * as a list of strings. SectionSearchTest fills a temporary Section1Ua table in SetUp. Its Search
 * helper then runs SearchForms, QuerySectionRows, WalkSectionRows and Outline in that order for
 * one text.
 */
#include "library/ProgramTree.h"

#include "core/DatabaseConnections.h"
#include "platform/database/DbConnection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

// Non-ASCII expectations are written as UTF-16 literals, and this turns them into QString without
// passing through any narrow-string encoding.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The tree as indented lines in tree order: "G name #number" for groups, "P name #number" for
// programs, the count node's text as it is; two blanks per level.
void AddOutline(const TTreeDescription& tree, int parent, int depth, QStringList& lines) {
    // Each call scans every node for children of parent, so siblings come out in index order and
    // each child's subtree follows its own line, depth first. For parents -1, 0, 0 the lines are
    // "G A #1", "  P a1 #2", "  P a2 #3".
    for (size_t i = 0; i < tree.Nodes.size(); ++i) {
        const TTreeNode& node = tree.Nodes[i];
        if (node.Parent != parent)
            continue;
        QString line = QString(2 * depth, ' ');
        if (node.Kind == TTreeNodeKind::Count) {
            line += node.Text;
        } else {
            // Group and program nodes carry their name both as display text and in their data. The
            // outline prints only the text, so this check catches the two drifting apart.
            EXPECT_EQ(node.Text, node.Data.ProgramName);
            line += QString(node.Kind == TTreeNodeKind::Group ? "G " : "P ") + node.Text + " #" +
                    QString::number(node.Data.ProgramNumber);
        }
        lines << line;
        // The node's index is the parent value that its children carry.
        AddOutline(tree, static_cast<int>(i), depth + 1, lines);
    }
}

// A root's Parent of -1 is below every index, so the order check covers roots too. The walk starts
// from parent -1 at depth 0.
QStringList Outline(const TTreeDescription& tree) {
    // The widget builder relies on every parent coming before its children.
    for (size_t i = 0; i < tree.Nodes.size(); ++i)
        EXPECT_LT(tree.Nodes[i].Parent, static_cast<int>(i));
    QStringList lines;
    AddOutline(tree, -1, 0, lines);
    return lines;
}

// ---- search forms and table names ----

struct TFormsCase {
    // Becomes the test name suffix through the lambda in INSTANTIATE_TEST_SUITE_P, so it may hold
    // only letters, digits and underscores.
    const char* Name;
    const char16_t* Text;
    const char16_t* Lower;
    const char16_t* Capitalised;
};

// Lets gtest show a failing case by its name instead of as the raw bytes of the struct.
void PrintTo(const TFormsCase& c, std::ostream* os) {
    *os << c.Name;
}

class SearchFormsTest : public testing::TestWithParam<TFormsCase> {};

TEST_P(SearchFormsTest, LowerAndCapitalised) {
    const TFormsCase& c = GetParam();
    const TSearchForms forms = SearchForms(U(c.Text));
    EXPECT_EQ(forms.Lower, U(c.Lower));
    EXPECT_EQ(forms.Capitalised, U(c.Capitalised));
}

// Capitalised upper-cases only the first character and lowers the rest, so a leading apostrophe or
// '%' leaves it equal to Lower. The first character is a whole code point: for the surrogate pair
// text 𐐀𐐀 it keeps the first 𐐀 and lowers only the second.
INSTANTIATE_TEST_SUITE_P(Cases, SearchFormsTest,
                         testing::Values(TFormsCase{"Empty", u"", u"", u""},
                                         TFormsCase{"Ascii", u"hEAD", u"head", u"Head"},
                                         TFormsCase{"Cyrillic", u"БІЛЬ", u"біль", u"Біль"},
                                         TFormsCase{"OneLetter", u"ї", u"ї", u"Ї"},
                                         TFormsCase{"Apostrophe", u"'М'ЯЗ", u"'м'яз", u"'м'яз"},
                                         TFormsCase{"Wildcard", u"%Ар", u"%ар", u"%ар"},
                                         TFormsCase{"LetterOutsideTheBasicPlane", u"𐐀𐐀", u"𐐨𐐨", u"𐐀𐐨"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Names are compared exactly and case-sensitively. A trailing blank, lower case, an unknown
// section number or language, or an appended statement all fail.
TEST(ProgramTableTest, OnlyTheSectionTablesAndUserPrograms) {
    for (const char* table : {"Section1En", "Section2Ua", "Section3Ru", "UserPrograms"})
        EXPECT_TRUE(IsProgramTable(table)) << table;
    for (const char* table : {"", "section1en", "Section4En", "Section1De", "Section1En ", "CurrentComplex",
                              "Section1En; DROP TABLE UserPrograms", "sqlite_master"})
        EXPECT_FALSE(IsProgramTable(table)) << table;
    // CheckedProgramTable throws std::invalid_argument for a rejected name and otherwise returns
    // the name unchanged.
    EXPECT_THROW(CheckedProgramTable("sqlite_master"), std::invalid_argument);
    EXPECT_EQ(CheckedProgramTable("Section2En"), "Section2En");
}

// ---- the walk ----

struct TWalkCase {
    const char* Name;
    // Rows in table order, each as number, parent, level and name.
    std::vector<TSectionTreeRow> Rows;
    // The expected Outline lines, ending with the count node's text.
    QStringList Expected;
};

void PrintTo(const TWalkCase& c, std::ostream* os) {
    *os << c.Name;
}

class WalkSectionRowsTest : public testing::TestWithParam<TWalkCase> {};

// The cases treat level 1 as top groups, 2 as sub groups, 3 as top-level programs, 4 as group
// programs and 5 as sub-group programs; level 0 and any other level are skipped. A group appears
// only above a program shown under it, and programs whose parent row never appeared land at the
// root. In TopGroupWithoutMatchingProgramsHidden, A and C have no programs, so only B and b1 show
// and the count is 1.
TEST_P(WalkSectionRowsTest, Tree) {
    const TWalkCase& c = GetParam();
    const TTreeDescription tree = WalkSectionRows(c.Rows);
    EXPECT_EQ(Outline(tree), c.Expected);
    // Even with no rows the description holds the count node, so back() always has a node to
    // check; it is last and at the root.
    EXPECT_EQ(tree.Nodes.back().Kind, TTreeNodeKind::Count);
    EXPECT_EQ(tree.Nodes.back().Parent, -1);
}

// fNumber, fParent, fLevel, fName
INSTANTIATE_TEST_SUITE_P(
    Rules, WalkSectionRowsTest,
    testing::Values(
        TWalkCase{"NoRows", {}, {"Programs - 0"}},
        TWalkCase{"TitleAndUnknownLevelsSkipped",
                  {{0, 0, 0, "Title"}, {1, 0, 3, "p"}, {2, 0, 7, "odd"}, {3, 0, -1, "negative"}},
                  {"P p #1", "Programs - 1"}},
        TWalkCase{"TopGroupWithoutMatchingProgramsHidden",
                  {{1, 0, 1, "A"}, {2, 0, 1, "B"}, {3, 2, 4, "b1"}, {4, 0, 1, "C"}},
                  {"G B #2", "  P b1 #3", "Programs - 1"}},
        TWalkCase{"GroupShownOnceAboveAllItsPrograms",
                  {{1, 0, 1, "A"}, {2, 1, 4, "a1"}, {3, 1, 4, "a2"}, {4, 0, 3, "top"}},
                  {"G A #1", "  P a1 #2", "  P a2 #3", "P top #4", "Programs - 3"}},
        TWalkCase{"SubGroupOnlyAboveAMatchingSubGroupProgram",
                  {{1, 0, 1, "A"}, {2, 1, 2, "S1"}, {3, 1, 2, "S2"}, {4, 3, 5, "s2a"}, {5, 3, 5, "s2b"}},
                  {"G A #1", "  G S2 #3", "    P s2a #4", "    P s2b #5", "Programs - 2"}},
        TWalkCase{"SubGroupNotShownAboveTheGroupsOwnPrograms",
                  {{1, 0, 1, "A"}, {2, 1, 2, "S"}, {3, 1, 4, "a1"}},
                  {"G A #1", "  P a1 #3", "Programs - 1"}},
        TWalkCase{"TwoSubGroupsUnderOneTopGroup",
                  {{1, 0, 1, "A"}, {2, 1, 2, "S"}, {3, 2, 5, "s1"}, {4, 1, 2, "T"}, {5, 4, 5, "t1"}},
                  {"G A #1", "  G S #2", "    P s1 #3", "  G T #4", "    P t1 #5", "Programs - 2"}},
        TWalkCase{"GroupProgramAfterSubGroupProgramGoesBesideTheSubGroup",
                  {{1, 0, 1, "A"}, {2, 1, 2, "S"}, {3, 2, 5, "s1"}, {4, 1, 4, "a1"}, {5, 1, 4, "a2"}},
                  {"G A #1", "  G S #2", "    P s1 #3", "  P a1 #4", "  P a2 #5", "Programs - 3"}},
        // A top-level program in between is the last root node now; the group's program still
        // follows the sub group, not that program.
        TWalkCase{"BesideTheSubGroupEvenAfterATopLevelProgram",
                  {{1, 0, 1, "A"}, {2, 1, 2, "S"}, {3, 2, 5, "s1"}, {4, 0, 3, "top"}, {5, 1, 4, "a1"}},
                  {"G A #1", "  G S #2", "    P s1 #3", "  P a1 #5", "P top #4", "Programs - 3"}},
        // A group row ends the sub group's run: the program goes under the last root node, whatever
        // that is.
        TWalkCase{"GroupRowEndsTheRunAfterASubGroup",
                  {{1, 0, 1, "A"},
                   {2, 1, 2, "S"},
                   {3, 2, 5, "s1"},
                   {4, 0, 3, "top"},
                   {5, 0, 1, "B"},
                   {6, 1, 4, "a1"}},
                  {"G A #1", "  G S #2", "    P s1 #3", "P top #4", "  P a1 #6", "Programs - 3"}},
        TWalkCase{"MissingParentsAtTheRoot",
                  {{1, 99, 4, "orphan4"}, {2, 98, 5, "orphan5"}, {3, 0, 1, "A"}, {4, 7, 4, "other group's"}},
                  {"P orphan4 #1", "P orphan5 #2", "P other group's #4", "Programs - 3"}},
        // A sub group shown while no root node exists yet goes to the root; the group's programs after
        // it go beside it, at the root too.
        // The program's sub group is not the pending one: neither pending group is shown.
        TWalkCase{"SubGroupProgramOfAnotherSubGroupShowsNoGroup",
                  {{1, 0, 1, "A"}, {2, 1, 2, "S"}, {3, 99, 5, "orphan"}},
                  {"P orphan #3", "Programs - 1"}},
        TWalkCase{"SubGroupWithoutItsTopGroupAtTheRoot",
                  {{2, 1, 2, "S"}, {3, 2, 5, "s1"}, {4, 1, 4, "a1"}},
                  {"G S #2", "  P s1 #3", "P a1 #4", "Programs - 2"}},
        // A sub-group program shows its top group only while its sub group is still waiting too: a
        // later top group is not shown above a program of a sub group shown before it.
        TWalkCase{"NewTopGroupNotShownForAProgramOfTheShownSubGroup",
                  {{1, 0, 1, "A"}, {2, 1, 2, "S"}, {3, 2, 5, "s1"}, {4, 0, 1, "B"}, {5, 2, 5, "s2"}},
                  {"G A #1", "  G S #2", "    P s1 #3", "    P s2 #5", "Programs - 2"}},
        // A sub-group row ends the run after a sub group's programs: the group program goes under the
        // last root node, not beside the earlier sub group.
        TWalkCase{"SubGroupRowEndsTheRunAfterASubGroup",
                  {{1, 0, 1, "A"},
                   {2, 1, 2, "S"},
                   {3, 2, 5, "s1"},
                   {4, 0, 3, "top"},
                   {5, 1, 2, "T"},
                   {6, 1, 4, "a1"}},
                  {"G A #1", "  G S #2", "    P s1 #3", "P top #4", "  P a1 #6", "Programs - 3"}},
        TWalkCase{"LaterTopGroupIsShownWhenItsSubGroupMatches",
                  {{1, 0, 1, "A"}, {2, 1, 4, "a1"}, {3, 0, 1, "B"}, {4, 3, 2, "S"}, {5, 4, 5, "s1"}},
                  {"G A #1", "  P a1 #2", "G B #3", "  G S #4", "    P s1 #5", "Programs - 2"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Rows are number, name and frequency text. The row with empty frequency text is left out of both
// the nodes and ProgramCount, which leaves 2.
TEST(ListUserProgramsTest, RowsWithoutFrequencyTextAreNeitherShownNorCounted) {
    const TTreeDescription list =
        ListUserPrograms({{1, "one", "[300] 1;."}, {4, "empty", ""}, {7, "seven", "[60] 7;."}});
    EXPECT_EQ(Outline(list), (QStringList{"P one #1", "P seven #7", "Programs - 2"}));
    EXPECT_EQ(list.ProgramCount, 2);
}

// ---- the search through the engine's own LIKE ----

class SectionSearchTest : public testing::Test {
protected:
    void SetUp() override {
        // ASSERT stops the test here if the temporary directory could not be made, before any file
        // is opened in it.
        ASSERT_TRUE(FDir.isValid());
        ConfigureConnection(FConnection, FDir.filePath("search.db"));
        FConnection.ExecSQL("CREATE TABLE Section1Ua (fNumber INTEGER, fParent INTEGER, fLevel INTEGER, "
                            "fName TEXT, fFrequencies TEXT)");
        // Row 0 is the level-0 title, which the walk drops. The Cyrillic names hold "біль" in
        // lower, capitalised, upper and mixed case. The three Latin names supply a case
        // difference, a '%' and an '_' for the wildcard cases.
        const TSectionTreeRow rows[] = {
            {0, 0, 0, U(u"Розділ")},         {1, 0, 1, U(u"Голова")},         {2, 1, 4, U(u"Головний біль")},
            {3, 1, 4, U(u"Біль у скронях")}, {4, 1, 4, U(u"ГОСТРИЙ БІЛЬ")},   {5, 1, 4, U(u"біЛь змішаний")},
            {6, 0, 1, U(u"М'язи")},          {7, 6, 4, U(u"М'язові судоми")}, {8, 6, 4, U(u"Втома м'язів")},
            {9, 0, 3, U(u"Headache")},       {10, 0, 3, U(u"50% faster")},    {11, 0, 3, U(u"Under_score")},
        };
        // The statement is prepared once and its parameters are rebound for each row. Every row
        // gets the same frequency text from the SQL literal.
        TDbQuery insert(&FConnection);
        insert.SetSQL("INSERT INTO Section1Ua VALUES (:number, :parent, :level, :name, '[300] 1;.')");
        for (const TSectionTreeRow& row : rows) {
            insert.ParamByName("number", row.Number);
            insert.ParamByName("parent", row.Parent);
            insert.ParamByName("level", row.Level);
            insert.ParamByName("name", row.Name);
            insert.ExecSQL();
        }
    }

    // Runs the full search for one text on a fresh query and returns its outline, so each test
    // compares plain lines.
    QStringList Search(const QString& text) {
        TDbQuery query(&FConnection);
        return Outline(WalkSectionRows(QuerySectionRows(query, "Section1Ua", SearchForms(text))));
    }

    // Declared before FConnection, so it is destroyed after it: the connection goes away before
    // the directory and its database file are removed.
    QTemporaryDir FDir;
    TDbConnection FConnection;
};

// Empty text matches every row. The title is dropped, and nine programs remain: some under the two
// groups, the rest at the root.
TEST_F(SectionSearchTest, EmptyTextListsEverything) {
    EXPECT_EQ(Search(""),
              (QStringList{U(u"G Голова #1"), U(u"  P Головний біль #2"), U(u"  P Біль у скронях #3"),
                           U(u"  P ГОСТРИЙ БІЛЬ #4"), U(u"  P біЛь змішаний #5"), U(u"G М'язи #6"),
                           U(u"  P М'язові судоми #7"), U(u"  P Втома м'язів #8"), "P Headache #9",
                           "P 50% faster #10", "P Under_score #11", "Programs - 9"}));
}

// SQLite's built-in LIKE ignores case only for ASCII letters, so the search finds just the two
// stored forms made from the text, "біль" and "Біль". "ГОСТРИЙ БІЛЬ" and "біЛь змішаний" hold
// neither form and stay hidden, and so does the group "М'язи".
TEST_F(SectionSearchTest, CyrillicNamesInLowerCaseOrCapitalisedOnly) {
    const QStringList found{U(u"G Голова #1"), U(u"  P Головний біль #2"), U(u"  P Біль у скронях #3"),
                            "Programs - 2"};
    // Whatever the case typed, only the names holding "біль" or "Біль" are found: not "БІЛЬ", not "біЛь".
    for (const char16_t* text : {u"біль", u"БІЛЬ", u"Біль", u"бІлЬ"})
        EXPECT_EQ(Search(U(text)), found) << QString::fromUtf16(text).toStdString();
}

TEST_F(SectionSearchTest, AsciiLettersMatchInAnyCase) {
    // "HEADA" becomes "heada" and "Heada", and LIKE's ASCII case folding lets either match
    // "Headache".
    EXPECT_EQ(Search("HEADA"), (QStringList{"P Headache #9", "Programs - 1"}));
}

struct TSearchCase {
    const char* Name;
    const char16_t* Text;
    QStringList Expected;
};

void PrintTo(const TSearchCase& c, std::ostream* os) {
    *os << c.Name;
}

// Mixing the fixture with the parameter interface gives every case its own fresh database.
class SectionSearchCharacters : public SectionSearchTest, public testing::WithParamInterface<TSearchCase> {};

TEST_P(SectionSearchCharacters, Found) {
    // In "h%he" the '%' spans "eadac" of "Headache". "0% f" matches because '%' may also stand for
    // the '%' itself. "r_s" matches "r_s" in "Under_score".
    EXPECT_EQ(Search(U(GetParam().Text)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SectionSearchCharacters,
    testing::Values(
        // The apostrophe is an ordinary character of the parameter, in both forms.
        TSearchCase{
            "Apostrophe",
            u"м'яз",
            {U(u"G М'язи #6"), U(u"  P М'язові судоми #7"), U(u"  P Втома м'язів #8"), "Programs - 2"}},
        TSearchCase{"Quote", u"\"", {"Programs - 0"}},
        // "%" and "_" are the engine's wildcards.
        TSearchCase{"PercentIsAWildcard", u"h%he", {"P Headache #9", "Programs - 1"}},
        TSearchCase{"PercentMatchesItselfToo", u"0% f", {"P 50% faster #10", "Programs - 1"}},
        TSearchCase{"UnderscoreIsAnyOneCharacter", u"r_s", {"P Under_score #11", "Programs - 1"}},
        TSearchCase{"NothingMatches", u"xyz", {"Programs - 0"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SectionSearchTest, RefusesATableOutsideTheProgramTables) {
    TDbQuery query(&FConnection);
    // sqlite_master exists and has no such columns; the refusal must come before any statement.
    EXPECT_THROW(QuerySectionRows(query, "sqlite_master", SearchForms("")), std::invalid_argument);
    // A name with appended SQL fails the name check like any other unknown name.
    EXPECT_THROW(QuerySectionRows(query, "Section1Ua WHERE 1 = 0 --", SearchForms("")),
                 std::invalid_argument);
    // Section2Ua passes the name check, so the statement runs and the engine's error surfaces as
    // TDbError.
    EXPECT_THROW(QuerySectionRows(query, "Section2Ua", SearchForms("")), TDbError) << "a missing table fails";
    // UserPrograms passes IsProgramTable but is refused here with invalid_argument, not TDbError.
    // This database has no such table, so the refusal comes before any statement.
    EXPECT_THROW(QuerySectionRows(query, UserProgramsTable, SearchForms("")), std::invalid_argument)
        << "the user programs are no section";
}

// Searching "мій" gives "мій" and "Мій". Rows 3, 4, 6 and 9 match; row 5 is all upper case and
// does not. Row 6 holds both forms yet comes back once, and the rows arrive in number order. Row 4
// has empty frequencies: the query returns it, and only ListUserPrograms drops it, so the outline
// counts 3.
TEST_F(SectionSearchTest, UserProgramsMatchingBothFormsOnceInNumberOrder) {
    FConnection.ExecSQL("CREATE TABLE UserPrograms (fNumber INTEGER, fName TEXT, fFrequencies TEXT, "
                        "fQuantityFreq INTEGER, fDuration INTEGER)");
    FConnection.ExecSQL(U(u"INSERT INTO UserPrograms VALUES (9, 'Мій біль', '[300] 1;.', 1, 300), "
                          u"(3, 'мій сон', '[300] 1;.', 1, 300), (5, 'МІЙ РАНОК', '[300] 1;.', 1, 300), "
                          u"(4, 'Мій порожній', '', 0, 0), (6, 'Мій мій', '[300] 1;.', 1, 300)"));
    TDbQuery query(&FConnection);
    const std::vector<TUserProgramRow> rows = QueryUserPrograms(query, SearchForms(U(u"мій")));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Number, 3);
    EXPECT_EQ(rows[1].Name, U(u"Мій порожній"));
    EXPECT_EQ(rows[1].Frequencies, "");
    EXPECT_EQ(Outline(ListUserPrograms(rows)),
              (QStringList{U(u"P мій сон #3"), U(u"P Мій мій #6"), U(u"P Мій біль #9"), "Programs - 3"}));
}

} // namespace
