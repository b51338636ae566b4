#pragma once
// The user database: the names and columns of its tables, its program rows, and the rules by which
// rows hold list positions. The program's handlers and the database tool both go through here.
#include <QString>
#include <QVariant>

#include <map>
#include <optional>
#include <vector>

class TDbConnection;
class TDbQuery;

inline constexpr const char* UserProgramsTable = "UserPrograms";
inline constexpr const char* CurrentComplexTable = "CurrentComplex";
inline constexpr const char* AllComplexesTable = "AllComplexes";
inline constexpr const char* DeviceComplexesTable = "DeviceComplexes";

// "Complex" and the table number in decimal.
QString ComplexTableName(int number);

// Creates the tables of an empty user database.
void CreateUserTables(TDbConnection& connection);
// Creates the table of a user complex with the columns of the current complex, in their order, so
// that whole rows pass between the two.
void CreateComplexTable(TDbQuery& query, const QString& table);

// Runs one statement with named parameters (":name"). Throws TDbError.
void ExecStatement(TDbQuery& query, const QString& sql, const std::map<QString, QVariant>& params = {});

// One row of CurrentComplex or of a user complex's table, with its hidden value in the width given.
template <typename THidden> struct TComplexRowOf {
    int Position = 0;
    THidden Hidden = 0;
    QString Name;
    QString Frequencies;
    int FrequencyCount = 0;
    qint64 Seconds = 0;

    friend bool operator==(const TComplexRowOf&, const TComplexRowOf&) = default;
};
using TComplexRow = TComplexRowOf<int>;
void InsertComplexRow(TDbQuery& query, const QString& table, const TComplexRow& row);

// A row as stored, with its hidden value in full, so that a writer can refuse one it cannot carry
// rather than cut it.
using TStoredComplexProgram = TComplexRowOf<qint64>;
// The rows of a complex table (CurrentComplex or Complex<N>) that hold a frequency text, the
// program rows, in fProgram order. Throws TDbError, also when the table is missing.
std::vector<TStoredComplexProgram> ReadComplexPrograms(TDbQuery& query, const QString& table);
// The row of CurrentComplex at a position, program or not; none when no row holds it.
std::optional<TStoredComplexProgram> ReadCurrentComplexRow(TDbQuery& query, int position);
// Deletes every row of CurrentComplex.
void EmptyCurrentComplexRows(TDbQuery& query);

// Program count (in 16 bits, as the field is kept) and seconds of a complex table's program rows.
struct TComplexTotals {
    quint16 Programs = 0;
    qint64 Seconds = 0;
};
TComplexTotals ReadComplexTotals(TDbQuery& query, const QString& table);

// Table numbers are looked for from 0 up to this one.
inline constexpr int MaxComplexTableNumber = 100;
// The first table number from 0 to MaxComplexTableNumber without a table; MaxComplexTableNumber + 1
// when all of them exist. Throws TDbError.
int FindFreeComplexNumber(TDbQuery& query);

// A new AllComplexes row at list position `position`.
struct TUserComplexRow {
    int Position = 0;
    int ComplexId = 0;
    QString Name;
    int Programs = 0;
    qint64 Seconds = 0;
};
void InsertUserComplex(TDbQuery& query, const TUserComplexRow& row);

// A user complex as the items of the user complex lists know it: its list position and its table
// number, read together from its row. Old data may repeat a position, so neither alone names a row.
struct TUserComplexKey {
    int Position = 0;
    int ComplexId = 0;

    friend bool operator==(const TUserComplexKey&, const TUserComplexKey&) = default;
};
// The rows of AllComplexes in list order: by position, rows without one last, then as stored.
std::vector<TUserComplexRow> ReadUserComplexes(TDbQuery& query);
// The row of a key; none when no row holds both its values.
std::optional<TUserComplexRow> FindUserComplex(TDbQuery& query, const TUserComplexKey& key);
// Sets the name of the key's row; false, with nothing changed, when there is none.
bool RenameUserComplexRow(TDbQuery& query, const TUserComplexKey& key, const QString& name);
// Stores the program count and seconds of the key's row; false when there is none.
bool UpdateUserComplexTotals(TDbQuery& query, const TUserComplexKey& key, int programs, qint64 seconds);
// Deletes the key's row and gives the rows left the positions 0, 1, ... in list order, which also
// mends a gap or a repeated position left by old data; false, with nothing changed, when there is none.
bool DeleteUserComplexRow(TDbQuery& query, const TUserComplexKey& key);

// The operations below that change several rows each run as one transaction. Throws TDbError.

// Stores the rows of CurrentComplex as the complex `name`: over the rows and totals of `existing`,
// or, without one, in the new table Complex<freeNumber> with an AllComplexes row after the last one.
// Returns the AllComplexes row as stored; std::runtime_error when the row of `existing` is gone.
TUserComplexRow SaveCurrentComplexAs(TDbQuery& query, const QString& name,
                                     const std::optional<TUserComplexKey>& existing, int freeNumber);
// Replaces the rows of CurrentComplex with those of table Complex<complexId>.
void LoadCurrentComplexFrom(TDbQuery& query, int complexId);
// Stores the programs as the new complex `name` in table Complex<number>, with its AllComplexes
// row after the last one. Returns that row.
TUserComplexRow AddUserComplex(TDbQuery& query, int number, const QString& name,
                               const std::vector<TComplexRow>& programs);
// Deletes the complex of the key: its table (also when it is gone already), its AllComplexes row
// and its device list rows, renumbering the rows left in both lists.
void DeleteUserComplex(TDbQuery& query, const TUserComplexKey& key);

// One row of DeviceComplexes.
struct TDeviceComplexRow {
    int Position = 0;
    int ComplexId = 0;
    QString Name;
    qint64 Programs = 0;
    qint64 Seconds = 0;
    qint64 Size = 0; // the device texts of its programs, in bytes
};
// The rows of DeviceComplexes in fNumber order.
std::vector<TDeviceComplexRow> ReadDeviceComplexes(TDbQuery& query);
void InsertDeviceComplex(TDbQuery& query, const TDeviceComplexRow& row);
// Deletes every row of DeviceComplexes.
void EmptyDeviceComplexes(TDbQuery& query);

// fComplexID of the row of AllComplexes or DeviceComplexes at a list position. A missing row is
// an error, not table 0, which would act on another complex. Throws TDbError or std::runtime_error.
int ComplexIdAt(TDbQuery& query, const QString& table, int position);

// A table whose rows are listed in the order of a position column.
struct TPositionColumn {
    const char* Table;
    const char* Column;
};
inline constexpr TPositionColumn CurrentComplexPositions{CurrentComplexTable, "fProgram"};
inline constexpr TPositionColumn UserComplexPositions{AllComplexesTable, "fNumber"};
inline constexpr TPositionColumn DeviceListPositions{DeviceComplexesTable, "fNumber"};

// The rules below read the positions the rows have: old data may hold gaps, and the lists map
// their items by position value. Each one that changes several rows runs as one transaction.

// The position after the last row; 0 for an empty table.
int NextPosition(TDbQuery& query, const TPositionColumn& positions);
bool HasPosition(TDbQuery& query, const TPositionColumn& positions, int position);
// Deletes the row at `position` and moves every row behind it one place up, in ascending order,
// so that a unique position column stays unique after every statement.
void RemoveAtPosition(TDbQuery& query, const TPositionColumn& positions, int position);
// Exchanges the positions of two rows; false, with nothing changed, when either has no row.
bool SwapPositions(TDbQuery& query, const TPositionColumn& positions, int position, int neighbour);
// Gives the rows the positions 0, 1, ... in their order; rows without a position come last, in
// the order they were stored.
void RenumberPositions(TDbQuery& query, const TPositionColumn& positions);

// One row of UserPrograms.
struct TUserProgramRow {
    int Number = 0;
    QString Name;
    QString Frequencies;
    int FrequencyCount = 0;
    qint64 Seconds = 0;
};
// The user programs whose name is LIKE either pattern, in fNumber order.
std::vector<TUserProgramRow> ReadUserProgramsLike(TDbQuery& query, const QString& pattern,
                                                  const QString& otherPattern);
// The row of a program number; none when there is none.
std::optional<TUserProgramRow> ReadUserProgram(TDbQuery& query, int number);
// Where a program of a name is stored: the number after the last one, and the number of the last
// row of that name (compared exactly, letter case included), when there is one.
struct TUserProgramSlot {
    int Next = 1;
    std::optional<int> SameName;
};
TUserProgramSlot FindUserProgramSlot(TDbQuery& query, const QString& name);
void InsertUserProgram(TDbQuery& query, const TUserProgramRow& row);
// Overwrites the row of row.Number with the other values.
void UpdateUserProgram(TDbQuery& query, const TUserProgramRow& row);
void DeleteUserProgram(TDbQuery& query, int number);
