/*
 * Reads and writes the user database: user programs, the current complex, saved complexes (each in
 * its own Complex<N> table with a row in AllComplexesTable) and the device list. Every statement
 * goes through the one TDbQuery the caller passes in: it is set, opened or executed, and closed in
 * turn, so reads are finished before the next statement reuses it. Lists shown in screen order
 * keep a position column named by a TPositionColumn; removals, swaps and renumbering keep those
 * positions as 0, 1, 2 and so on. Multi-step changes are wrapped in RunInTransaction, and these
 * calls nest, as DeleteUserComplex shows.
 */
#include "core/UserDatabase.h"

#include "platform/database/DbConnection.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The columns of CurrentComplex and of every Complex<N> table.
const char* const ComplexColumns = "fProgram INTEGER NOT NULL UNIQUE, fHidden INTEGER, fName VARCHAR(300), "
                                   "fFrequencies VARCHAR(5000), fQuantityFreq INTEGER, fDuration INTEGER";

QString Table(const TPositionColumn& positions) {
    return QString::fromLatin1(positions.Table);
}

QString Column(const TPositionColumn& positions) {
    return QString::fromLatin1(positions.Column);
}

// Rows are matched by value, so if two rows share from, both move; SwapPositions parks one row
// first to avoid exactly that.
void SetPosition(TDbQuery& query, const TPositionColumn& positions, const QVariant& from, int to) {
    ExecStatement(query,
                  "UPDATE " + Table(positions) + " SET " + Column(positions) + " = :to WHERE " +
                      Column(positions) + " = :from",
                  {{"to", to}, {"from", from}});
}

// The order of the rows on screen: by position, rows without one last, then in the order stored.
QString ListOrder(const TPositionColumn& positions) {
    // "IS NULL" is 0 for rows with a position and 1 for rows without, so stored positions 2, null,
    // 0 list as 0, 2, null; rows without a position keep their rowid order.
    return " ORDER BY " + Column(positions) + " IS NULL, " + Column(positions) + ", rowid";
}

// A user complex is named by its list position and its table number together; KeyParams binds
// both.
const char* const UserComplexKeyMatch = " WHERE fNumber = :number AND fComplexID = :id";

std::map<QString, QVariant> KeyParams(const TUserComplexKey& key) {
    return {{"number", key.Position}, {"id", key.ComplexId}};
}

// The columns of CurrentComplex and Complex<N> by name, so that a copy between them never hangs on
// the order in which a table holds them.
const char* const ComplexColumnNames = "fProgram, fHidden, fName, fFrequencies, fQuantityFreq, fDuration";

// Appends rather than replaces, so the target must be emptied or new; fProgram is UNIQUE, so
// copying onto rows of the same positions fails.
void CopyComplexRows(TDbQuery& query, const QString& from, const QString& to) {
    ExecStatement(query, "INSERT INTO " + to + " (" + ComplexColumnNames + ") SELECT " + ComplexColumnNames +
                             " FROM " + from + " ORDER BY fProgram ASC");
}

// Opens the query set up and reads each record with `of`.
template <typename TOf> auto ReadRecords(TDbQuery& query, TOf of) {
    // decltype(of(query)) is not evaluated, so `of` runs only on records that are read; no record
    // gives an empty vector.
    std::vector<decltype(of(query))> rows;
    for (query.Open(); !query.Eof(); query.Next())
        rows.push_back(of(query));
    query.Close();
    return rows;
}

// The first record read with `of`; none for no record.
template <typename TOf> auto ReadFirstRecord(TDbQuery& query, TOf of) {
    // Only the first record is read, even when the statement matches several.
    query.Open();
    std::optional<decltype(of(query))> row;
    if (!query.Eof())
        row = of(query);
    query.Close();
    return row;
}

// A record of ComplexColumnNames.
TStoredComplexProgram ComplexRowOfRecord(const TDbQuery& query) {
    // A row without a hidden value reads 0.
    return {query.Field(0).toInt(),    query.Field(1).toLongLong(), query.Field(2).toString(),
            query.Field(3).toString(), query.Field(4).toInt(),      query.Field(5).toLongLong()};
}

// Deletes the device list rows of a complex and gives the rows left the positions 0, 1, ... in
// their order, as deleting them one by one would.
void DeleteDeviceEntries(TDbQuery& query, int complexId) {
    // One table number may appear in several device list rows; all of them go. Positions 0, 1, 2,
    // 3 with rows 1 and 3 deleted become 0 and 1.
    ExecStatement(query, QString("DELETE FROM ") + DeviceComplexesTable + " WHERE fComplexID = :id",
                  {{"id", complexId}});
    RenumberPositions(query, DeviceListPositions);
}

// Collects every value in full and closes the query, because the caller then reuses the same query
// for updates.
std::vector<int> PositionsBehind(TDbQuery& query, const TPositionColumn& positions, int position) {
    query.SetSQL("SELECT " + Column(positions) + " FROM " + Table(positions) + " WHERE " + Column(positions) +
                 " > :position ORDER BY " + Column(positions) + " ASC");
    query.ParamByName("position", position);
    query.Open();
    std::vector<int> behind;
    for (; !query.Eof(); query.Next())
        behind.push_back(query.Field(0).toInt());
    query.Close();
    return behind;
}

} // namespace

// Number 4 gives "Complex4"; FindFreeComplexNumber probes these names.
QString ComplexTableName(int number) {
    return "Complex" + QString::number(number);
}

// Plain CREATE TABLE, so SQLite reports an error if any of these four tables already exists in the
// database.
void CreateUserTables(TDbConnection& connection) {
    connection.ExecSQL(
        QString("CREATE TABLE ") + UserProgramsTable +
        " (fNumber INTEGER, fName TEXT, fFrequencies TEXT, fQuantityFreq INTEGER, fDuration INTEGER)");
    connection.ExecSQL(QString("CREATE TABLE ") + CurrentComplexTable + " (" + ComplexColumns + ")");
    connection.ExecSQL(
        QString("CREATE TABLE ") + AllComplexesTable +
        " (fNumber INTEGER, fComplexID INTEGER, fName TEXT, fQuantityPrograms INTEGER, fDuration INTEGER)");
    connection.ExecSQL(QString("CREATE TABLE ") + DeviceComplexesTable +
                       " (fNumber INTEGER, fComplexID INTEGER, fName TEXT, fQuantityPrograms INTEGER, "
                       "fDuration INTEGER, fSize INTEGER)");
}

// Same columns as CurrentComplexTable, so CopyComplexRows works in both directions.
void CreateComplexTable(TDbQuery& query, const QString& table) {
    ExecStatement(query, "CREATE TABLE " + table + " (" + ComplexColumns + ")");
}

// Sets the statement, binds each named parameter and runs it. The map is sorted by name, which
// does not matter because parameters are bound by name.
void ExecStatement(TDbQuery& query, const QString& sql, const std::map<QString, QVariant>& params) {
    query.SetSQL(sql);
    for (const auto& [name, value] : params)
        query.ParamByName(name, value);
    query.ExecSQL();
}

// fProgram is UNIQUE, so inserting a second row at the same position in one table fails.
void InsertComplexRow(TDbQuery& query, const QString& table, const TComplexRow& row) {
    ExecStatement(query,
                  "INSERT INTO " + table +
                      " (fProgram, fHidden, fName, fFrequencies, fQuantityFreq, fDuration) "
                      "VALUES (:position, :hidden, :name, :frequencies, :count, :seconds)",
                  {{"position", row.Position},
                   {"hidden", row.Hidden},
                   {"name", row.Name},
                   {"frequencies", row.Frequencies},
                   {"count", row.FrequencyCount},
                   {"seconds", row.Seconds}});
}

std::vector<TStoredComplexProgram> ReadComplexPrograms(TDbQuery& query, const QString& table) {
    query.SetSQL(QString("SELECT ") + ComplexColumnNames + " FROM " + table + " ORDER BY fProgram ASC");
    // Rows come sorted by fProgram, before those without frequencies are dropped.
    std::vector<TStoredComplexProgram> programs = ReadRecords(query, ComplexRowOfRecord);
    // Not programs.
    std::erase_if(programs, [](const TStoredComplexProgram& row) { return row.Frequencies.isEmpty(); });
    return programs;
}

// fProgram is UNIQUE, so at most one row matches, and none gives an empty optional. Unlike
// ReadComplexPrograms, a row with empty frequencies is returned too.
std::optional<TStoredComplexProgram> ReadCurrentComplexRow(TDbQuery& query, int position) {
    query.SetSQL(QString("SELECT ") + ComplexColumnNames + " FROM " + CurrentComplexTable +
                 " WHERE fProgram = :k");
    query.ParamByName("k", position);
    return ReadFirstRecord(query, ComplexRowOfRecord);
}

void EmptyCurrentComplexRows(TDbQuery& query) {
    ExecStatement(query, QString("DELETE FROM ") + CurrentComplexTable);
}

// Counts only the rows ReadComplexPrograms keeps: rows of 60 s and 90 s plus one without
// frequencies give 2 programs and 150 seconds.
TComplexTotals ReadComplexTotals(TDbQuery& query, const QString& table) {
    TComplexTotals totals;
    for (const TStoredComplexProgram& program : ReadComplexPrograms(query, table)) {
        ++totals.Programs;
        totals.Seconds += program.Seconds;
    }
    return totals;
}

// Returns the lowest unused number from 0: with Complex0 and Complex2 present it returns 1.
// MaxComplexTableNumber + 1 means no number is free.
int FindFreeComplexNumber(TDbQuery& query) {
    for (int number = 0; number <= MaxComplexTableNumber; ++number) {
        // Table names are compared without letter case, as the engine does.
        query.SetSQL("SELECT name FROM sqlite_master WHERE type = 'table' AND name = :name COLLATE NOCASE");
        query.ParamByName("name", ComplexTableName(number));
        query.Open();
        const bool exists = !query.Eof() && !query.Field(0).toString().isEmpty();
        query.Close();
        if (!exists)
            return number;
    }
    return MaxComplexTableNumber + 1;
}

// Adds only the row in AllComplexesTable; its Complex<N> table is made separately, inside the same
// transaction in both callers.
void InsertUserComplex(TDbQuery& query, const TUserComplexRow& row) {
    ExecStatement(query,
                  QString("INSERT INTO ") + AllComplexesTable +
                      " (fNumber, fComplexID, fName, fQuantityPrograms, fDuration) "
                      "VALUES (:number, :id, :name, :programs, :seconds)",
                  {{"number", row.Position},
                   {"id", row.ComplexId},
                   {"name", row.Name},
                   {"programs", row.Programs},
                   {"seconds", row.Seconds}});
}

// Uses screen order through ListOrder, so complexes without a position come last.
std::vector<TUserComplexRow> ReadUserComplexes(TDbQuery& query) {
    query.SetSQL(QString("SELECT fNumber, fComplexID, fName, fQuantityPrograms, fDuration FROM ") +
                 AllComplexesTable + ListOrder(UserComplexPositions));
    query.Open();
    std::vector<TUserComplexRow> rows;
    for (; !query.Eof(); query.Next())
        rows.push_back({query.Field(0).toInt(), query.Field(1).toInt(), query.Field(2).toString(),
                        query.Field(3).toInt(), query.Field(4).toLongLong()});
    query.Close();
    return rows;
}

// Position and table number must both match; ORDER BY rowid makes the oldest of duplicate rows the
// one returned.
std::optional<TUserComplexRow> FindUserComplex(TDbQuery& query, const TUserComplexKey& key) {
    query.SetSQL(QString("SELECT fNumber, fComplexID, fName, fQuantityPrograms, fDuration FROM ") +
                 AllComplexesTable + UserComplexKeyMatch + " ORDER BY rowid");
    for (const auto& [name, value] : KeyParams(key))
        query.ParamByName(name, value);
    query.Open();
    std::optional<TUserComplexRow> row;
    if (!query.Eof())
        row = TUserComplexRow{query.Field(0).toInt(), query.Field(1).toInt(), query.Field(2).toString(),
                              query.Field(3).toInt(), query.Field(4).toLongLong()};
    query.Close();
    return row;
}

// Looks the row up first so a missing key returns false rather than running an update that changes
// nothing. The parameters are built afterwards because the lookup reuses the query.
bool RenameUserComplexRow(TDbQuery& query, const TUserComplexKey& key, const QString& name) {
    if (!FindUserComplex(query, key))
        return false;
    std::map<QString, QVariant> params = KeyParams(key);
    params["name"] = name;
    ExecStatement(query, QString("UPDATE ") + AllComplexesTable + " SET fName = :name" + UserComplexKeyMatch,
                  params);
    return true;
}

// Same lookup-then-update pattern as RenameUserComplexRow, writing only the two total columns.
bool UpdateUserComplexTotals(TDbQuery& query, const TUserComplexKey& key, int programs, qint64 seconds) {
    if (!FindUserComplex(query, key))
        return false;
    std::map<QString, QVariant> params = KeyParams(key);
    params["programs"] = programs;
    params["seconds"] = seconds;
    ExecStatement(query,
                  QString("UPDATE ") + AllComplexesTable +
                      " SET fQuantityPrograms = :programs, fDuration = :seconds" + UserComplexKeyMatch,
                  params);
    return true;
}

// Deletes every row of that key and closes the gap: deleting position 1 of 0, 1, 2 leaves 0 and 1.
bool DeleteUserComplexRow(TDbQuery& query, const TUserComplexKey& key) {
    if (!FindUserComplex(query, key))
        return false;
    RunInTransaction(query, [&] {
        ExecStatement(query, QString("DELETE FROM ") + AllComplexesTable + UserComplexKeyMatch,
                      KeyParams(key));
        RenumberPositions(query, UserComplexPositions);
    });
    return true;
}

// With existing, the complex's table is emptied and refilled, and its list row keeps its position
// and table number. Without it, freeNumber names a new table and the row goes after the last
// position; freeNumber is read only in that case. The returned row carries the totals counted
// after the copy.
TUserComplexRow SaveCurrentComplexAs(TDbQuery& query, const QString& name,
                                     const std::optional<TUserComplexKey>& existing, int freeNumber) {
    TUserComplexRow stored{0, existing ? existing->ComplexId : freeNumber, name, 0, 0};
    // All or nothing: a failure leaves neither a table without its row nor an emptied table.
    RunInTransaction(query, [&] {
        const QString table = ComplexTableName(stored.ComplexId);
        if (existing)
            ExecStatement(query, "DELETE FROM " + table);
        else
            CreateComplexTable(query, table);
        // The copy comes before the count, so the totals describe what the table now holds:
        // current rows of 120 s and 30 s give 2 programs and 150 s.
        CopyComplexRows(query, CurrentComplexTable, table);
        const TComplexTotals totals = ReadComplexTotals(query, table);
        stored.Programs = int(totals.Programs);
        stored.Seconds = totals.Seconds;
        if (existing) {
            // Fails when the list row vanished after the caller's lookup; the throw ends the
            // lambda inside the transaction.
            if (!UpdateUserComplexTotals(query, *existing, stored.Programs, stored.Seconds))
                throw std::runtime_error("the complex of this name is gone");
            stored.Position = existing->Position;
        } else {
            // After the last complex, whatever positions old data left.
            stored.Position = NextPosition(query, UserComplexPositions);
            InsertUserComplex(query, stored);
        }
    });
    return stored;
}

// Replaces rather than merges: emptying first keeps the copy clear of the UNIQUE fProgram.
void LoadCurrentComplexFrom(TDbQuery& query, int complexId) {
    RunInTransaction(query, [&] {
        EmptyCurrentComplexRows(query);
        CopyComplexRows(query, ComplexTableName(complexId), CurrentComplexTable);
    });
}

// CREATE TABLE fails when Complex<number> exists, so number must be free, as FindFreeComplexNumber
// gives. Programs are inserted in the order given, and a repeated position fails on the UNIQUE
// fProgram.
TUserComplexRow AddUserComplex(TDbQuery& query, int number, const QString& name,
                               const std::vector<TComplexRow>& programs) {
    const QString table = ComplexTableName(number);
    TUserComplexRow added{0, number, name, 0, 0};
    // All or nothing: a failure half-way leaves no table behind to hold a table number that no
    // complex shows.
    RunInTransaction(query, [&] {
        CreateComplexTable(query, table);
        for (const TComplexRow& program : programs)
            InsertComplexRow(query, table, program);
        const TComplexTotals totals = ReadComplexTotals(query, table);
        added.Programs = int(totals.Programs);
        added.Seconds = totals.Seconds;
        // After the last complex, whatever positions old data left.
        added.Position = NextPosition(query, UserComplexPositions);
        InsertUserComplex(query, added);
    });
    return added;
}

// Drops the table, removes the list row and every device list row of that table number, and
// renumbers both lists. The helpers' own RunInTransaction calls run within this one.
void DeleteUserComplex(TDbQuery& query, const TUserComplexKey& key) {
    RunInTransaction(query, [&] {
        // A complex whose table is gone can still be deleted.
        ExecStatement(query, "DROP TABLE IF EXISTS " + ComplexTableName(key.ComplexId));
        // Its false for an absent list row is ignored, so the table and the device rows still go.
        DeleteUserComplexRow(query, key);
        DeleteDeviceEntries(query, key.ComplexId);
    });
}

// Sorted by fNumber only, not ListOrder; SQLite sorts nulls first in ascending order, so rows
// without a position lead.
std::vector<TDeviceComplexRow> ReadDeviceComplexes(TDbQuery& query) {
    query.SetSQL(QString("SELECT fNumber, fComplexID, fName, fQuantityPrograms, fDuration, fSize FROM ") +
                 DeviceComplexesTable + " ORDER BY fNumber ASC");
    return ReadRecords(query, [](const TDbQuery& record) {
        return TDeviceComplexRow{record.Field(0).toInt(),      record.Field(1).toInt(),
                                 record.Field(2).toString(),   record.Field(3).toLongLong(),
                                 record.Field(4).toLongLong(), record.Field(5).toLongLong()};
    });
}

void InsertDeviceComplex(TDbQuery& query, const TDeviceComplexRow& row) {
    ExecStatement(query,
                  QString("INSERT INTO ") + DeviceComplexesTable +
                      " (fNumber, fComplexID, fName, fQuantityPrograms, fDuration, fSize) "
                      "VALUES (:number, :id, :name, :programs, :seconds, :size)",
                  {{"number", row.Position},
                   {"id", row.ComplexId},
                   {"name", row.Name},
                   {"programs", row.Programs},
                   {"seconds", row.Seconds},
                   {"size", row.Size}});
}

void EmptyDeviceComplexes(TDbQuery& query) {
    ExecStatement(query, QString("DELETE FROM ") + DeviceComplexesTable);
}

// table must hold fNumber and fComplexID, as AllComplexesTable and DeviceComplexesTable do; throws
// std::runtime_error when no row holds the position.
int ComplexIdAt(TDbQuery& query, const QString& table, int position) {
    query.SetSQL("SELECT fComplexID FROM " + table + " WHERE fNumber = :number");
    query.ParamByName("number", position);
    query.Open();
    if (query.Eof())
        throw std::runtime_error("no complex at this list position");
    const int id = query.Field(0).toInt();
    query.Close();
    return id;
}

int NextPosition(TDbQuery& query, const TPositionColumn& positions) {
    // MAX skips nulls and gives null on an empty table or one with only nulls, which yields 0.
    // Positions 0, 1, 4 give 5: a gap is not filled.
    query.SetSQL("SELECT MAX(" + Column(positions) + ") FROM " + Table(positions));
    query.Open();
    const QVariant last = query.Eof() ? QVariant() : query.Field(0);
    query.Close();
    return last.isNull() ? 0 : last.toInt() + 1;
}

bool HasPosition(TDbQuery& query, const TPositionColumn& positions, int position) {
    query.SetSQL("SELECT COUNT(*) FROM " + Table(positions) + " WHERE " + Column(positions) + " = :position");
    query.ParamByName("position", position);
    query.Open();
    // COUNT(*) always returns exactly one row, so Field(0) is read without an Eof check.
    const bool found = query.Field(0).toInt() > 0;
    query.Close();
    return found;
}

// Deletes the row and shifts every later position down by one: removing 1 from 0, 1, 2, 3 moves 2
// to 1 and 3 to 2.
void RemoveAtPosition(TDbQuery& query, const TPositionColumn& positions, int position) {
    RunInTransaction(query, [&] {
        ExecStatement(query,
                      "DELETE FROM " + Table(positions) + " WHERE " + Column(positions) + " = :position",
                      {{"position", position}});
        // Ascending order moves each row into the slot freed just before, so no two rows share a
        // position during the loop.
        for (const int behind : PositionsBehind(query, positions, position))
            SetPosition(query, positions, behind, behind - 1);
    });
}

// Returns false unless both positions hold a row; otherwise the two rows trade positions.
bool SwapPositions(TDbQuery& query, const TPositionColumn& positions, int position, int neighbour) {
    if (!HasPosition(query, positions, position) || !HasPosition(query, positions, neighbour))
        return false;
    // A position no row holds, below all of them, parks the first row while the second moves.
    query.SetSQL("SELECT MIN(MIN(" + Column(positions) + "), 0) - 1 FROM " + Table(positions));
    query.Open();
    // MIN with 0 keeps the parked value negative even when every position is positive: positions 2
    // to 5 park at -1, positions -3 to 2 at -4.
    const int parked = query.Field(0).toInt();
    query.Close();
    RunInTransaction(query, [&] {
        // Swapping 2 and 3 with parked -1 runs 2 to -1, 3 to 2, then -1 to 3.
        SetPosition(query, positions, position, parked);
        SetPosition(query, positions, neighbour, position);
        SetPosition(query, positions, parked, neighbour);
    });
    return true;
}

// Reads all rows in screen order first, then writes 0, 1, 2 and so on only where they differ:
// stored 0, 2, null become 0, 1, 2 with two updates.
void RenumberPositions(TDbQuery& query, const TPositionColumn& positions) {
    query.SetSQL("SELECT rowid, " + Column(positions) + " FROM " + Table(positions) + ListOrder(positions));
    query.Open();
    std::vector<std::pair<qint64, QVariant>> rows;
    for (; !query.Eof(); query.Next())
        rows.emplace_back(query.Field(0).toLongLong(), query.Field(1));
    query.Close();
    RunInTransaction(query, [&] {
        for (int position = 0; position < int(rows.size()); ++position) {
            // A stored null always gets rewritten; a stored value is skipped only when it already
            // equals its place.
            const QVariant& stored = rows[position].second;
            if (!stored.isNull() && stored.toLongLong() == position)
                continue;
            ExecStatement(query,
                          "UPDATE " + Table(positions) + " SET " + Column(positions) +
                              " = :position WHERE rowid = :row",
                          {{"position", position}, {"row", rows[position].first}});
        }
    });
}

namespace {

// Same order as the fields UserProgramOfRecord reads by index.
const char* const UserProgramColumns = "fNumber, fName, fFrequencies, fQuantityFreq, fDuration";

TUserProgramRow UserProgramOfRecord(const TDbQuery& query) {
    return {query.Field(0).toInt(), query.Field(1).toString(), query.Field(2).toString(),
            query.Field(3).toInt(), query.Field(4).toLongLong()};
}

std::map<QString, QVariant> UserProgramParams(const TUserProgramRow& row) {
    return {{"number", row.Number},
            {"name", row.Name},
            {"frequencies", row.Frequencies},
            {"count", row.FrequencyCount},
            {"seconds", row.Seconds}};
}

} // namespace

// Returns rows matching either pattern, ordered by fNumber; the caller supplies any wildcards in
// the patterns.
std::vector<TUserProgramRow> ReadUserProgramsLike(TDbQuery& query, const QString& pattern,
                                                  const QString& otherPattern) {
    query.SetSQL(QString("SELECT ") + UserProgramColumns + " FROM " + UserProgramsTable +
                 " WHERE fName LIKE :lower OR fName LIKE :capitalised ORDER BY fNumber");
    query.ParamByName("lower", pattern);
    query.ParamByName("capitalised", otherPattern);
    return ReadRecords(query, UserProgramOfRecord);
}

// Returns the first row with that number, or an empty optional when none has it.
std::optional<TUserProgramRow> ReadUserProgram(TDbQuery& query, int number) {
    query.SetSQL(QString("SELECT ") + UserProgramColumns + " FROM " + UserProgramsTable +
                 " WHERE fNumber = :number");
    query.ParamByName("number", number);
    return ReadFirstRecord(query, UserProgramOfRecord);
}

// One pass in fNumber order. Next is the highest number plus one (1 for an empty table); SameName
// is set only when a name matches exactly. Numbers 1, 2, 5 with the name at 2 give Next 6 and
// SameName 2.
TUserProgramSlot FindUserProgramSlot(TDbQuery& query, const QString& name) {
    query.SetSQL(QString("SELECT fNumber, fName FROM ") + UserProgramsTable + " ORDER BY fNumber");
    query.Open();
    int last = 0;
    TUserProgramSlot slot;
    for (; !query.Eof(); query.Next()) {
        last = query.Field(0).toInt();
        if (query.Field(1).toString() == name)
            slot.SameName = last; // the last row of that name wins
    }
    query.Close();
    // Rows come in ascending order, so last holds the highest number read.
    slot.Next = last + 1;
    return slot;
}

// Stores row.Number as given; nothing here checks that the number is free.
void InsertUserProgram(TDbQuery& query, const TUserProgramRow& row) {
    ExecStatement(query,
                  QString("INSERT INTO ") + UserProgramsTable + " (" + UserProgramColumns +
                      ") VALUES (:number, :name, :frequencies, :count, :seconds)",
                  UserProgramParams(row));
}

// Matched by fNumber, so every row of that number is overwritten, and the number itself never
// changes.
void UpdateUserProgram(TDbQuery& query, const TUserProgramRow& row) {
    ExecStatement(query,
                  QString("UPDATE ") + UserProgramsTable +
                      " SET fName = :name, fFrequencies = :frequencies, fQuantityFreq = :count, "
                      "fDuration = :seconds WHERE fNumber = :number",
                  UserProgramParams(row));
}

// Removes every row of that number; later numbers keep their values, unlike the position lists.
void DeleteUserProgram(TDbQuery& query, int number) {
    ExecStatement(query, QString("DELETE FROM ") + UserProgramsTable + " WHERE fNumber = :number",
                  {{"number", number}});
}
