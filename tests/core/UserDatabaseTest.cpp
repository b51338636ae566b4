// The user database's tables and its position rules, on a database file of their own.
#include "core/UserDatabase.h"

#include "platform/database/DbConnection.h"
#include "tests/fixtures/QueryRows.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A row of a positioned table: its name and its position (none for NULL).
struct TRow {
    // Position is empty for a NULL column value.
    std::string Name;
    std::optional<int> Position;
};
using TRows = std::vector<TRow>;

class UserDatabaseTest : public testing::Test {
protected:
    // Each test opens a new SQLite file in its own temporary directory, so no rows or tables
    // outlast a test.
    void SetUp() override {
        FDb.SetParam("DriverID", "SQLite");
        FDb.SetParam("Database", FDir.filePath("user.db"));
        FDb.Open();
        // The unique column holds positions as CurrentComplex does; the loose one may repeat
        // them or hold none, as old device lists may.
        FDb.ExecSQL("CREATE TABLE Strict (pos INTEGER NOT NULL UNIQUE, name TEXT)");
        // Loose has no NOT NULL or UNIQUE, so it can hold repeated positions and NULLs.
        FDb.ExecSQL("CREATE TABLE Loose (pos INTEGER, name TEXT)");
    }

    // Rows are inserted in the order given, which becomes their rowid order; an empty position
    // binds NULL.
    void Fill(const char* table, const TRows& rows) {
        for (const TRow& row : rows)
            FDb.ExecSQL(QString("INSERT INTO %1 (pos, name) VALUES (:pos, :name)").arg(table),
                        {{"pos", row.Position ? QVariant(*row.Position) : QVariant()},
                         {"name", QString::fromStdString(row.Name)}});
    }

    // The rows as "name@position" in position order, then storage order.
    std::vector<std::string> Dump(const char* table) {
        TDbQuery query(&FDb);
        // "pos IS NULL" is 0 for set positions and 1 for NULL, so NULLs sort last; rowid breaks
        // ties between repeated positions.
        query.SetSQL(QString("SELECT name, pos FROM %1 ORDER BY pos IS NULL, pos, rowid").arg(table));
        std::vector<std::string> rows;
        for (query.Open(); !query.Eof(); query.Next())
            rows.push_back(
                query.Field(0).toString().toStdString() + "@" +
                (query.Field(1).isNull() ? std::string("null") : query.Field(1).toString().toStdString()));
        return rows;
    }

    // Lets every update of a row that matches `when` fail, as a full disk or a lock would.
    void FailUpdatesWhere(const char* table, const char* when) {
        // The trigger is named Fail<table> and aborts each matching update; an abort undoes the
        // whole statement's changes, which is what the atomic checks rely on.
        FDb.ExecSQL(
            QString(
                "CREATE TRIGGER Fail%1 BEFORE UPDATE ON %1 WHEN %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(table, when));
    }

    // Declared first, so it is destroyed last, after FQuery and FDb have let go of the database
    // file.
    QTemporaryDir FDir;
    TDbConnection FDb;
    TDbQuery FQuery{&FDb};
};

// The table and column the position rules work on.
constexpr TPositionColumn Strict{"Strict", "pos"};
constexpr TPositionColumn Loose{"Loose", "pos"};

TEST_F(UserDatabaseTest, NextPositionFollowsTheLastRow) {
    struct TCase {
        const char* Name;
        TRows Rows;
        int Next;
    };
    // The next position is the largest stored one plus one, whatever the gaps or storage order: 0,
    // 4, 7 gives 8. An empty table gives 0.
    const TCase cases[] = {
        {"empty", {}, 0},
        {"dense", {{"a", 0}, {"b", 1}, {"c", 2}}, 3},
        {"gaps", {{"a", 0}, {"b", 4}, {"c", 7}}, 8},
        {"stored out of order", {{"c", 5}, {"a", 1}}, 6},
        {"not from zero", {{"a", 3}}, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FDb.ExecSQL("DELETE FROM Strict");
        Fill("Strict", c.Rows);
        EXPECT_EQ(NextPosition(FQuery, Strict), c.Next);
    }
}

TEST_F(UserDatabaseTest, RemoveDeletesTheRowAndMovesTheRowsBehindItUp) {
    struct TCase {
        const char* Name;
        TRows Rows;
        int Position;
        std::vector<std::string> After;
    };
    // Every row above the removed position moves down by one, so gaps behind it stay as gaps:
    // removing 2 from 0, 2, 5, 6 gives 0, 4, 5. With no row at the position, the rows above still
    // move down: 2, 5 become 1, 4. A position past the last changes nothing.
    const TCase cases[] = {
        {"first", {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}}, 0, {"b@0", "c@1", "d@2"}},
        {"middle", {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}}, 1, {"a@0", "c@1", "d@2"}},
        {"last", {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}}, 3, {"a@0", "b@1", "c@2"}},
        {"only", {{"a", 0}}, 0, {}},
        {"gaps stay", {{"a", 0}, {"b", 2}, {"c", 5}, {"d", 6}}, 2, {"a@0", "c@4", "d@5"}},
        {"stored out of order", {{"d", 3}, {"b", 1}, {"c", 2}, {"a", 0}}, 0, {"b@0", "c@1", "d@2"}},
        {"no row there", {{"a", 0}, {"b", 2}, {"c", 5}}, 1, {"a@0", "b@1", "c@4"}},
        {"behind the last", {{"a", 0}, {"b", 1}}, 4, {"a@0", "b@1"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FDb.ExecSQL("DELETE FROM Strict");
        Fill("Strict", c.Rows);
        RemoveAtPosition(FQuery, Strict, c.Position);
        EXPECT_EQ(Dump("Strict"), c.After);
    }
}

TEST_F(UserDatabaseTest, SwapExchangesTwoRowsOrChangesNothing) {
    struct TCase {
        const char* Name;
        TRows Rows;
        int Position;
        int Neighbour;
        bool Swapped;
        std::vector<std::string> After;
    };
    const TRows three{{"a", 0}, {"b", 1}, {"c", 2}};
    // The two positions need not be adjacent: over a gap the rows at 3 and 7 exchange places and
    // every other row stays. If either position holds no row, nothing changes and the result is
    // false.
    const TCase cases[] = {
        {"down from the first", three, 0, 1, true, {"b@0", "a@1", "c@2"}},
        {"up from the last", three, 2, 1, true, {"a@0", "c@1", "b@2"}},
        {"over a gap", {{"a", 0}, {"b", 3}, {"c", 7}}, 3, 7, true, {"a@0", "c@3", "b@7"}},
        {"negative positions held", {{"a", -1}, {"b", 0}}, -1, 0, true, {"b@-1", "a@0"}},
        {"no neighbour past the last", three, 2, 3, false, {"a@0", "b@1", "c@2"}},
        {"no neighbour before the first", three, 0, -1, false, {"a@0", "b@1", "c@2"}},
        {"no row at the position", three, 5, 0, false, {"a@0", "b@1", "c@2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FDb.ExecSQL("DELETE FROM Strict");
        Fill("Strict", c.Rows);
        EXPECT_EQ(SwapPositions(FQuery, Strict, c.Position, c.Neighbour), c.Swapped);
        EXPECT_EQ(Dump("Strict"), c.After);
    }
}

TEST_F(UserDatabaseTest, RenumberGivesTheRowsDensePositionsInTheirOrder) {
    struct TCase {
        const char* Name;
        TRows Rows;
        std::vector<std::string> After;
    };
    // Rows are ordered by position, then storage order, with NULLs last, and numbered 0, 1, 2: b2,
    // a1, c2 becomes a0, b1, c2.
    const TCase cases[] = {
        {"dense", {{"a", 0}, {"b", 1}}, {"a@0", "b@1"}},
        {"gaps", {{"a", 0}, {"b", 2}, {"c", 5}}, {"a@0", "b@1", "c@2"}},
        {"not from zero", {{"b", 4}, {"a", 3}}, {"a@0", "b@1"}},
        {"repeated position in storage order", {{"b", 2}, {"a", 1}, {"c", 2}}, {"a@0", "b@1", "c@2"}},
        {"no position comes last",
         {{"b", std::nullopt}, {"a", 3}, {"c", std::nullopt}},
         {"a@0", "b@1", "c@2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FDb.ExecSQL("DELETE FROM Loose");
        Fill("Loose", c.Rows);
        RenumberPositions(FQuery, Loose);
        EXPECT_EQ(Dump("Loose"), c.After);
    }
}

// Each rule that changes several rows changes all of them or none: a statement that fails half-way
// leaves the rows as they were.
TEST_F(UserDatabaseTest, AFailingStatementLeavesTheRowsUnchanged) {
    struct TCase {
        const char* Name;
        const char* Table;
        const char* FailWhen;
        std::function<void(TDbQuery&)> Rule;
    };
    // Remove and renumber fail on the row at 4, which each of them moves to 3 after rows below or
    // above it are changed. The swap fails on the row whose old position is negative, its parked
    // row.
    const TCase cases[] = {
        {"remove", "Strict", "OLD.pos = 4", [](TDbQuery& q) { RemoveAtPosition(q, Strict, 1); }},
        // The third statement of a swap moves the parked row to its new place.
        {"swap", "Strict", "OLD.pos < 0", [](TDbQuery& q) { SwapPositions(q, Strict, 1, 2); }},
        {"renumber", "Loose", "OLD.pos = 4", [](TDbQuery& q) { RenumberPositions(q, Loose); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FDb.ExecSQL(QString("DELETE FROM %1").arg(c.Table));
        // Gaps at 3 and 5, so each rule has several rows to move.
        Fill(c.Table, {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 4}, {"e", 6}});
        const std::vector<std::string> before = Dump(c.Table);
        FailUpdatesWhere(c.Table, c.FailWhen);
        // The trigger's abort reaches the caller as a TDbError.
        EXPECT_THROW(c.Rule(FQuery), TDbError);
        EXPECT_EQ(Dump(c.Table), before);
        // Remove and swap both use Strict, and the next case creates a trigger of the same name.
        FDb.ExecSQL(QString("DROP TRIGGER Fail%1").arg(c.Table));
    }
}

// The columns as "name type notnull", in their order.
std::vector<std::string> Columns(TDbConnection& db, const QString& table) {
    TDbQuery query(&db);
    query.SetSQL("SELECT name, type, \"notnull\" FROM pragma_table_info(:table) ORDER BY cid");
    query.ParamByName("table", table);
    std::vector<std::string> columns;
    for (query.Open(); !query.Eof(); query.Next())
        columns.push_back(
            QString("%1 %2 %3")
                .arg(query.Field(0).toString(), query.Field(1).toString(), query.Field(2).toString())
                .toStdString());
    return columns;
}

TEST_F(UserDatabaseTest, UserTablesHaveTheirColumnsAndComplexTablesThoseOfTheCurrentComplex) {
    CreateUserTables(FDb);
    EXPECT_EQ(Columns(FDb, UserProgramsTable),
              (std::vector<std::string>{"fNumber INTEGER 0", "fName TEXT 0", "fFrequencies TEXT 0",
                                        "fQuantityFreq INTEGER 0", "fDuration INTEGER 0"}));
    // fProgram is the only NOT NULL column; the name and text columns are declared with sizes.
    const std::vector<std::string> complexColumns{"fProgram INTEGER 1",      "fHidden INTEGER 0",
                                                  "fName VARCHAR(300) 0",    "fFrequencies VARCHAR(5000) 0",
                                                  "fQuantityFreq INTEGER 0", "fDuration INTEGER 0"};
    EXPECT_EQ(Columns(FDb, CurrentComplexTable), complexColumns);
    EXPECT_EQ(Columns(FDb, AllComplexesTable),
              (std::vector<std::string>{"fNumber INTEGER 0", "fComplexID INTEGER 0", "fName TEXT 0",
                                        "fQuantityPrograms INTEGER 0", "fDuration INTEGER 0"}));
    EXPECT_EQ(
        Columns(FDb, DeviceComplexesTable),
        (std::vector<std::string>{"fNumber INTEGER 0", "fComplexID INTEGER 0", "fName TEXT 0",
                                  "fQuantityPrograms INTEGER 0", "fDuration INTEGER 0", "fSize INTEGER 0"}));

    // A numbered complex table gets the columns of CurrentComplex.
    CreateComplexTable(FQuery, ComplexTableName(17));
    EXPECT_EQ(Columns(FDb, "Complex17"), complexColumns);
    // The table number in decimal without leading zeros.
    EXPECT_EQ(ComplexTableName(0), "Complex0");
    EXPECT_EQ(ComplexTableName(100), "Complex100");
}

TEST_F(UserDatabaseTest, RowsWrittenReadBackAsGiven) {
    CreateUserTables(FDb);
    // Fields run position, hidden, name, text, count, seconds; storing does not check that the
    // text reads as frequencies.
    const TComplexRow program{3, 1, "Ünïcode name", "1000.5=60;2000=30", 2, 90};
    InsertComplexRow(FQuery, CurrentComplexTable, program);
    FQuery.SetSQL(
        "SELECT fProgram, fHidden, fName, fFrequencies, fQuantityFreq, fDuration FROM CurrentComplex");
    FQuery.Open();
    // ASSERT, so the fields are not read from a query with no row.
    ASSERT_FALSE(FQuery.Eof());
    EXPECT_EQ(
        (TComplexRow{FQuery.Field(0).toInt(), FQuery.Field(1).toInt(), FQuery.Field(2).toString(),
                     FQuery.Field(3).toString(), FQuery.Field(4).toInt(), FQuery.Field(5).toLongLong()}),
        program);
    // Closed before FQuery takes its next statement.
    FQuery.Close();

    // Position, table number, name, program count, seconds.
    InsertUserComplex(FQuery, {0, 42, "first", 5, 600});
    InsertUserComplex(FQuery, {1, 7, "second", 1, 10});
    FQuery.SetSQL("SELECT fNumber, fComplexID, fName, fQuantityPrograms, fDuration FROM AllComplexes "
                  "ORDER BY fNumber");
    std::vector<std::string> rows;
    for (FQuery.Open(); !FQuery.Eof(); FQuery.Next())
        rows.push_back(QString("%1 %2 %3 %4 %5")
                           .arg(FQuery.Field(0).toString(), FQuery.Field(1).toString(),
                                FQuery.Field(2).toString(), FQuery.Field(3).toString(),
                                FQuery.Field(4).toString())
                           .toStdString());
    FQuery.Close();
    EXPECT_EQ(rows, (std::vector<std::string>{"0 42 first 5 600", "1 7 second 1 10"}));

    // Looks up the table number stored at a position of the given list.
    EXPECT_EQ(ComplexIdAt(FQuery, AllComplexesTable, 1), 7);
    EXPECT_EQ(ComplexIdAt(FQuery, AllComplexesTable, 0), 42);
    // No row at a position is an error, never table 0.
    EXPECT_THROW(ComplexIdAt(FQuery, AllComplexesTable, 2), std::runtime_error);
    EXPECT_THROW(ComplexIdAt(FQuery, DeviceComplexesTable, 0), std::runtime_error);
}

// Old data may repeat a position: a user complex is its position and table number together.
TEST_F(UserDatabaseTest, UserComplexesAreFoundRenamedAndDeletedByTheirKey) {
    CreateUserTables(FDb);
    // Inserted out of position order, with two complexes at position 1.
    for (const TUserComplexRow& row : {TUserComplexRow{4, 3, "D", 1, 40}, TUserComplexRow{0, 0, "A", 1, 10},
                                       TUserComplexRow{1, 1, "B", 1, 20}, TUserComplexRow{1, 2, "C", 1, 30}})
        InsertUserComplex(FQuery, row);
    const auto listed = [&] {
        std::vector<std::string> rows;
        for (const TUserComplexRow& row : ReadUserComplexes(FQuery))
            rows.push_back(
                QString("%1:%2:%3").arg(row.Position).arg(row.ComplexId).arg(row.Name).toStdString());
        return rows;
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{"0:0:A", "1:1:B", "1:2:C", "4:3:D"}));

    // A key is position and table number; both must match the same row.
    ASSERT_TRUE(FindUserComplex(FQuery, {1, 2}));
    EXPECT_EQ(FindUserComplex(FQuery, {1, 2})->Name, "C");
    EXPECT_FALSE(FindUserComplex(FQuery, {1, 3})) << "the position of one and the table of another";

    // Each of these keys matches no single row, so each call returns false and changes nothing.
    EXPECT_FALSE(RenameUserComplexRow(FQuery, {2, 2}, "X"));
    EXPECT_FALSE(DeleteUserComplexRow(FQuery, {0, 1}));
    EXPECT_FALSE(UpdateUserComplexTotals(FQuery, {4, 0}, 9, 99));
    EXPECT_EQ(listed(), (std::vector<std::string>{"0:0:A", "1:1:B", "1:2:C", "4:3:D"}));

    EXPECT_TRUE(RenameUserComplexRow(FQuery, {1, 2}, "X"));
    EXPECT_TRUE(UpdateUserComplexTotals(FQuery, {1, 2}, 9, 99));
    EXPECT_EQ(FindUserComplex(FQuery, {1, 2})->Programs, 9);
    EXPECT_EQ(FindUserComplex(FQuery, {1, 1})->Programs, 1);
    EXPECT_TRUE(DeleteUserComplexRow(FQuery, {1, 1}));
    // After the delete the positions are dense again: D moves from 4 to 2, and C keeps 1.
    EXPECT_EQ(listed(), (std::vector<std::string>{"0:0:A", "1:2:X", "2:3:D"})) << "dense again";
}

// ---- the user tables ----

class UserTablesTest : public UserDatabaseTest {
protected:
    void SetUp() override {
        UserDatabaseTest::SetUp();
        // Every test of this fixture starts from the real user tables.
        CreateUserTables(FDb);
    }

    // QueryRows writes each row with "|" between fields and "null" for NULL.
    QStringList Rows(const QString& sql) { return QueryRows(FDb, sql, "null"); }
    QStringList ComplexRows(const QString& table) {
        return Rows("SELECT fProgram, fHidden, fName, fFrequencies, fQuantityFreq, fDuration FROM " + table +
                    " ORDER BY fProgram");
    }
    // rowid breaks ties between repeated positions.
    QStringList AllComplexes() { return Rows("SELECT * FROM AllComplexes ORDER BY fNumber, rowid"); }
    QStringList DeviceComplexes() { return Rows("SELECT * FROM DeviceComplexes ORDER BY fNumber, rowid"); }
    QStringList ComplexTables() {
        return Rows(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'Complex%' ORDER BY name");
    }
    // Everything the operations below may change.
    QStringList Everything() {
        QStringList all =
            ComplexRows(CurrentComplexTable) + AllComplexes() + DeviceComplexes() + ComplexTables();
        // Every Complex table is included, so a table created or dropped by mistake shows.
        for (const QString& table : ComplexTables())
            all += ComplexRows(table);
        return all + Rows("SELECT * FROM UserPrograms ORDER BY fNumber");
    }

    // A user complex of table `id` at `position` holding the programs given, as the program stores it.
    void AddComplex(int position, int id, const QString& name, const std::vector<TComplexRow>& programs) {
        CreateComplexTable(FQuery, ComplexTableName(id));
        for (const TComplexRow& program : programs)
            InsertComplexRow(FQuery, ComplexTableName(id), program);
        // The stored seconds are 0 and not the programs' sum, so a check can tell whether an
        // operation rewrote a complex's totals.
        InsertUserComplex(FQuery, {position, id, name, int(programs.size()), 0});
    }
    void FillCurrent(const std::vector<TComplexRow>& programs) {
        for (const TComplexRow& program : programs)
            InsertComplexRow(FQuery, CurrentComplexTable, program);
    }
};

// Two programs and a row without a frequency text between them, as an older version kept a note.
const std::vector<TComplexRow> Current{{0, 1, "Sleep", "[180] 728; 880;.", 2, 360},
                                       {1, 0, "Note", "", 0, 0},
                                       {2, 0, "Focus", "[60] 20;.", 1, 60}};
// The complex holds two programs; Note has no text, so it is counted in neither totals nor
// programs: 360 + 60 = 420.
const QStringList CurrentRows{"0|1|Sleep|[180] 728; 880;.|2|360", "1|0|Note||0|0",
                              "2|0|Focus|[60] 20;.|1|60"};

TEST_F(UserTablesTest, ComplexProgramsAreTheRowsWithAFrequencyTextInPositionOrder) {
    // Stored out of position order, so the read must order by position.
    FillCurrent({Current[2], Current[0], Current[1]});
    std::vector<std::string> read;
    for (const TStoredComplexProgram& row : ReadComplexPrograms(FQuery, CurrentComplexTable))
        read.push_back(QString("%1|%2|%3|%4|%5|%6")
                           .arg(row.Position)
                           .arg(row.Hidden)
                           .arg(row.Name, row.Frequencies)
                           .arg(row.FrequencyCount)
                           .arg(row.Seconds)
                           .toStdString());
    EXPECT_EQ(read,
              (std::vector<std::string>{"0|1|Sleep|[180] 728; 880;.|2|360", "2|0|Focus|[60] 20;.|1|60"}));
    // Note is left out of the totals: 2 programs and 420 seconds.
    const TComplexTotals totals = ReadComplexTotals(FQuery, CurrentComplexTable);
    EXPECT_EQ(totals.Programs, 2);
    EXPECT_EQ(totals.Seconds, 420);

    // A hidden value wider than int reads in full, so that a writer can refuse it.
    FDb.ExecSQL("UPDATE CurrentComplex SET fHidden = 1099511627776 WHERE fProgram = 2");
    EXPECT_EQ(ReadComplexPrograms(FQuery, CurrentComplexTable).back().Hidden, Q_INT64_C(1099511627776));

    // One row by its position, program or not.
    ASSERT_TRUE(ReadCurrentComplexRow(FQuery, 1));
    EXPECT_EQ(ReadCurrentComplexRow(FQuery, 1)->Name, "Note");
    EXPECT_EQ(ReadCurrentComplexRow(FQuery, 0)->Hidden, 1);
    // No row at position 3 gives an empty result and no throw.
    EXPECT_FALSE(ReadCurrentComplexRow(FQuery, 3));
    EXPECT_THROW(ReadComplexPrograms(FQuery, ComplexTableName(9)), TDbError) << "no such table";

    EmptyCurrentComplexRows(FQuery);
    EXPECT_TRUE(ComplexRows(CurrentComplexTable).isEmpty());
}

// An older file may hold a table whose columns come in another order: rows pass between the current
// complex and a user complex by column name, never by place.
TEST_F(UserTablesTest, SavingAndLoadingCopyWholeRowsByColumnName) {
    // The current complex is rebuilt with its columns in another order.
    FDb.ExecSQL("DROP TABLE CurrentComplex");
    FDb.ExecSQL("CREATE TABLE CurrentComplex (fName VARCHAR(300), fDuration INTEGER, fHidden INTEGER, "
                "fQuantityFreq INTEGER, fFrequencies VARCHAR(5000), fProgram INTEGER NOT NULL UNIQUE)");
    FillCurrent(Current);

    // With no key, the current rows are saved as a new complex in table 4 at the next position, 0,
    // with the counted totals.
    const TUserComplexRow saved = SaveCurrentComplexAs(FQuery, "Evening", std::nullopt, 4);
    EXPECT_EQ(ComplexRows("Complex4"), CurrentRows);
    EXPECT_EQ(saved.ComplexId, 4);
    EXPECT_EQ(AllComplexes(), QStringList{"0|4|Evening|2|420"});

    EmptyCurrentComplexRows(FQuery);
    LoadCurrentComplexFrom(FQuery, 4);
    EXPECT_EQ(ComplexRows(CurrentComplexTable), CurrentRows);

    // And the other way round: a user complex table of another order loads as it is.
    FDb.ExecSQL("CREATE TABLE Complex7 (fDuration INTEGER, fFrequencies VARCHAR(5000), fName VARCHAR(300), "
                "fProgram INTEGER NOT NULL UNIQUE, fQuantityFreq INTEGER, fHidden INTEGER)");
    FDb.ExecSQL("INSERT INTO Complex7 (fProgram, fHidden, fName, fFrequencies, fQuantityFreq, fDuration) "
                "VALUES (0, 1, 'Walk', '[30] 5;.', 1, 30)");
    // Loading replaces the current rows: only Walk is left.
    LoadCurrentComplexFrom(FQuery, 7);
    EXPECT_EQ(ComplexRows(CurrentComplexTable), QStringList{"0|1|Walk|[30] 5;.|1|30"});
}

TEST_F(UserTablesTest, SavingOverAComplexReplacesItsRowsAndTotalsOnly) {
    AddComplex(0, 2, "Morning", {{0, 0, "Old", "[10] 1;.", 1, 10}});
    AddComplex(4, 5, "Night", {{0, 0, "Other", "[20] 2;.", 1, 20}});
    FillCurrent(Current);

    // Saving over an existing key keeps its position and table number; the table number passed is
    // not used, so no Complex6 appears.
    const TUserComplexRow saved = SaveCurrentComplexAs(FQuery, "Morning", TUserComplexKey{0, 2}, 6);
    EXPECT_EQ(ComplexRows("Complex2"), CurrentRows);
    // Only the saved complex gets new totals; Night keeps its stored 0 seconds.
    EXPECT_EQ(AllComplexes(), (QStringList{"0|2|Morning|2|420", "4|5|Night|1|0"}));
    EXPECT_EQ(ComplexTables(), (QStringList{"Complex2", "Complex5"})) << "no new table";
    EXPECT_EQ(saved.Position, 0);
    EXPECT_EQ(saved.ComplexId, 2);

    // A new one goes after the last position, whatever gap old data left.
    const TUserComplexRow added = SaveCurrentComplexAs(FQuery, "New", std::nullopt, 6);
    EXPECT_EQ(added.Position, 5);
    EXPECT_EQ(AllComplexes().last(), "5|6|New|2|420");

    // The complex of the name gone: nothing changes.
    const QStringList before = Everything();
    // The key {1, 2} matches no complex, so the call throws and no table or row changes.
    EXPECT_THROW(SaveCurrentComplexAs(FQuery, "Morning", TUserComplexKey{1, 2}, 7), std::runtime_error);
    EXPECT_EQ(Everything(), before);
}

TEST_F(UserTablesTest, AnAddedComplexGoesAfterTheLastWithItsTotals) {
    AddComplex(3, 0, "First", {{0, 0, "P", "[10] 1;.", 1, 10}});
    // Added after the last position, 3, so at 4, in table 1, with totals counted from Current (2
    // programs, 420 seconds).
    const TUserComplexRow added = AddUserComplex(FQuery, 1, "Imported", Current);
    EXPECT_EQ(ComplexRows("Complex1"), CurrentRows);
    EXPECT_EQ(AllComplexes(), (QStringList{"3|0|First|1|0", "4|1|Imported|2|420"}));
    EXPECT_EQ(added.Position, 4);
    EXPECT_EQ(added.Programs, 2);
    EXPECT_EQ(added.Seconds, 420);
}

TEST_F(UserTablesTest, DeletingAComplexTakesItsTableRowAndDeviceEntries) {
    AddComplex(0, 0, "A", {{0, 0, "P", "[10] 1;.", 1, 10}});
    AddComplex(1, 1, "B", {{0, 0, "Q", "[20] 2;.", 1, 20}});
    AddComplex(1, 2, "C", {{0, 0, "R", "[30] 3;.", 1, 30}}); // a repeated position, as old data may hold
    for (const TDeviceComplexRow& row :
         {TDeviceComplexRow{0, 1, "B", 1, 20, 9}, TDeviceComplexRow{1, 0, "A", 1, 10, 8},
          TDeviceComplexRow{2, 1, "B", 1, 20, 9}, TDeviceComplexRow{3, 2, "C", 1, 30, 7}})
        InsertDeviceComplex(FQuery, row);

    // Deleting B drops Complex1 and its list row; both device entries of table 1 go, and the
    // remaining device rows close up: A moves from 1 to 0, C from 3 to 1.
    DeleteUserComplex(FQuery, {1, 1});
    EXPECT_EQ(AllComplexes(), (QStringList{"0|0|A|1|0", "1|2|C|1|0"}));
    EXPECT_EQ(ComplexTables(), (QStringList{"Complex0", "Complex2"}));
    EXPECT_EQ(DeviceComplexes(), (QStringList{"0|0|A|1|10|8", "1|2|C|1|30|7"}));

    // A complex whose table is gone is deleted all the same.
    FDb.ExecSQL("DROP TABLE Complex2");
    // A missing table does not stop the delete of the list row and device entries.
    DeleteUserComplex(FQuery, {1, 2});
    EXPECT_EQ(AllComplexes(), QStringList{"0|0|A|1|0"});
    EXPECT_EQ(DeviceComplexes(), QStringList{"0|0|A|1|10|8"});
}

// Each operation that changes several rows changes all of them or none.
TEST_F(UserTablesTest, AFailingStatementLeavesTheUserTablesUnchanged) {
    struct TCase {
        const char* Name;
        const char* Trigger; // makes the operation's last statement fail
        std::function<void(TDbQuery&)> Operation;
    };
    // Each trigger fails the last statement its operation runs. For delete it is the update that
    // closes up the device list, after the table drop and the list row removal.
    const TCase cases[] = {
        {"save a new complex", "BEFORE INSERT ON AllComplexes",
         [](TDbQuery& q) { SaveCurrentComplexAs(q, "New", std::nullopt, 3); }},
        {"save over a complex", "BEFORE UPDATE ON AllComplexes",
         [](TDbQuery& q) {
             SaveCurrentComplexAs(q, "A", TUserComplexKey{0, 0}, 3);
         }},
        {"load a complex", "BEFORE INSERT ON CurrentComplex",
         [](TDbQuery& q) { LoadCurrentComplexFrom(q, 0); }},
        {"add a complex", "BEFORE INSERT ON AllComplexes",
         [](TDbQuery& q) { AddUserComplex(q, 3, "File", Current); }},
        {"delete a complex", "BEFORE UPDATE ON DeviceComplexes",
         [](TDbQuery& q) {
             DeleteUserComplex(q, {0, 0});
         }},
    };
    AddComplex(0, 0, "A", {{0, 0, "P", "[10] 1;.", 1, 10}});
    AddComplex(1, 1, "B", {{0, 0, "Q", "[20] 2;.", 1, 20}});
    InsertDeviceComplex(FQuery, {0, 0, "A", 1, 10, 8});
    InsertDeviceComplex(FQuery, {1, 1, "B", 1, 20, 9});
    FillCurrent(Current);
    // Everything lists the Complex tables as well, so a table created or dropped by a failing
    // operation must come back too.
    const QStringList before = Everything();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The trigger is always named Refuse and dropped after each case, so the next case can
        // create its own.
        FDb.ExecSQL(
            QString("CREATE TRIGGER Refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(c.Trigger));
        EXPECT_THROW(c.Operation(FQuery), TDbError);
        EXPECT_EQ(Everything(), before);
        FDb.ExecSQL("DROP TRIGGER Refuse");
    }
}

TEST_F(UserTablesTest, DeviceListRowsReadBackInPositionOrder) {
    InsertDeviceComplex(FQuery, {2, 7, "Late", 3, 90, 1052});
    // A program count wider than 32 bits reads back in full.
    InsertDeviceComplex(FQuery, {0, 4, "Early", Q_INT64_C(5000000000), 30, 524});
    std::vector<std::string> read;
    for (const TDeviceComplexRow& row : ReadDeviceComplexes(FQuery))
        read.push_back(QString("%1|%2|%3|%4|%5|%6")
                           .arg(row.Position)
                           .arg(row.ComplexId)
                           .arg(row.Name)
                           .arg(row.Programs)
                           .arg(row.Seconds)
                           .arg(row.Size)
                           .toStdString());
    // Read in position order, not the order inserted.
    EXPECT_EQ(read, (std::vector<std::string>{"0|4|Early|5000000000|30|524", "2|7|Late|3|90|1052"}));
    EXPECT_EQ(ComplexIdAt(FQuery, DeviceComplexesTable, 2), 7);
    EmptyDeviceComplexes(FQuery);
    EXPECT_TRUE(DeviceComplexes().isEmpty());
}

TEST_F(UserTablesTest, FreeComplexNumberIsTheFirstWithoutATableInAnyLetterCase) {
    // With no complex table the first free number is 0.
    EXPECT_EQ(FindFreeComplexNumber(FQuery), 0);
    CreateComplexTable(FQuery, "Complex0");
    CreateComplexTable(FQuery, "COMPLEX1");
    CreateComplexTable(FQuery, "Complex3");
    // COMPLEX1 takes number 1 despite its letter case, so 2 is the first free.
    EXPECT_EQ(FindFreeComplexNumber(FQuery), 2);
    // Skips 3, which already exists; afterwards every number up to the maximum is taken.
    for (int number = 2; number <= MaxComplexTableNumber; ++number)
        if (number != 3)
            CreateComplexTable(FQuery, ComplexTableName(number));
    EXPECT_EQ(FindFreeComplexNumber(FQuery), MaxComplexTableNumber + 1);
}

TEST_F(UserTablesTest, UserProgramSlotIsAfterTheLastNumberOrAtTheLastRowOfTheName) {
    struct TCase {
        const char* Name;
        std::vector<std::pair<int, const char*>> Rows; // number and name, in the order stored
        const char* Saved;
        int Next;
        std::optional<int> SameName;
    };
    // Next is the largest number plus one, or 1 when the table is empty. SameName is the number of
    // the row of that exact name; "sleep" does not match "Sleep".
    const TCase cases[] = {
        {"empty", {}, "A", 1, std::nullopt},
        {"after the largest number", {{7, "B"}, {3, "A"}}, "C", 8, std::nullopt},
        {"the last row of the name", {{2, "A"}, {5, "B"}, {9, "A"}}, "A", 10, 9},
        {"letter case counts", {{1, "Sleep"}}, "sleep", 2, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FDb.ExecSQL("DELETE FROM UserPrograms");
        for (const auto& [number, name] : c.Rows)
            InsertUserProgram(FQuery, {number, name, "[10] 1;.", 1, 10});
        const TUserProgramSlot slot = FindUserProgramSlot(FQuery, c.Saved);
        EXPECT_EQ(slot.Next, c.Next);
        EXPECT_EQ(slot.SameName, c.SameName);
    }
}

TEST_F(UserTablesTest, UserProgramsAreStoredOverwrittenFoundAndDeletedByNumber) {
    InsertUserProgram(FQuery, {1, "Мій сон", "[300] 1;.", 1, 300});
    InsertUserProgram(FQuery, {2, "Walk", "[30] 5; 6;.", 2, 60});
    EXPECT_EQ(Rows("SELECT * FROM UserPrograms ORDER BY fNumber"),
              (QStringList{"1|Мій сон|[300] 1;.|1|300", "2|Walk|[30] 5; 6;.|2|60"}));

    // Overwrites the row of number 2 with the new text, count and seconds.
    UpdateUserProgram(FQuery, {2, "Walk", "[40] 7;.", 1, 40});
    ASSERT_TRUE(ReadUserProgram(FQuery, 2));
    EXPECT_EQ(ReadUserProgram(FQuery, 2)->Frequencies, "[40] 7;.");
    EXPECT_EQ(ReadUserProgram(FQuery, 2)->Seconds, 40);
    EXPECT_EQ(ReadUserProgram(FQuery, 1)->Name, "Мій сон");
    EXPECT_FALSE(ReadUserProgram(FQuery, 3));

    // Only row 2 matches the two patterns.
    const std::vector<TUserProgramRow> found = ReadUserProgramsLike(FQuery, "%al%", "%Сон%");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Number, 2);

    // Only the row of that number goes.
    DeleteUserProgram(FQuery, 1);
    EXPECT_EQ(Rows("SELECT fNumber FROM UserPrograms"), QStringList{"2"});
}

} // namespace
