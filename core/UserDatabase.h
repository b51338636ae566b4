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

// One row of CurrentComplex or of a user complex's table.
struct TComplexRow {
    int Position = 0;
    int Hidden = 0;
    QString Name;
    QString Frequencies;
    int FrequencyCount = 0;
    qint64 Seconds = 0;

    friend bool operator==(const TComplexRow&, const TComplexRow&) = default;
};
void InsertComplexRow(TDbQuery& query, const QString& table, const TComplexRow& row);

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
