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

void SetPosition(TDbQuery& query, const TPositionColumn& positions, const QVariant& from, int to) {
    ExecStatement(query,
                  "UPDATE " + Table(positions) + " SET " + Column(positions) + " = :to WHERE " +
                      Column(positions) + " = :from",
                  {{"to", to}, {"from", from}});
}

// The order of the rows on screen: by position, rows without one last, then in the order stored.
QString ListOrder(const TPositionColumn& positions) {
    return " ORDER BY " + Column(positions) + " IS NULL, " + Column(positions) + ", rowid";
}

const char* const UserComplexKeyMatch = " WHERE fNumber = :number AND fComplexID = :id";

std::map<QString, QVariant> KeyParams(const TUserComplexKey& key) {
    return {{"number", key.Position}, {"id", key.ComplexId}};
}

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

QString ComplexTableName(int number) {
    return "Complex" + QString::number(number);
}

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

void CreateComplexTable(TDbQuery& query, const QString& table) {
    ExecStatement(query, "CREATE TABLE " + table + " (" + ComplexColumns + ")");
}

void ExecStatement(TDbQuery& query, const QString& sql, const std::map<QString, QVariant>& params) {
    query.SetSQL(sql);
    for (const auto& [name, value] : params)
        query.ParamByName(name, value);
    query.ExecSQL();
}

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

bool RenameUserComplexRow(TDbQuery& query, const TUserComplexKey& key, const QString& name) {
    if (!FindUserComplex(query, key))
        return false;
    std::map<QString, QVariant> params = KeyParams(key);
    params["name"] = name;
    ExecStatement(query, QString("UPDATE ") + AllComplexesTable + " SET fName = :name" + UserComplexKeyMatch,
                  params);
    return true;
}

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
    const bool found = query.Field(0).toInt() > 0;
    query.Close();
    return found;
}

void RemoveAtPosition(TDbQuery& query, const TPositionColumn& positions, int position) {
    RunInTransaction(query, [&] {
        ExecStatement(query,
                      "DELETE FROM " + Table(positions) + " WHERE " + Column(positions) + " = :position",
                      {{"position", position}});
        for (const int behind : PositionsBehind(query, positions, position))
            SetPosition(query, positions, behind, behind - 1);
    });
}

bool SwapPositions(TDbQuery& query, const TPositionColumn& positions, int position, int neighbour) {
    if (!HasPosition(query, positions, position) || !HasPosition(query, positions, neighbour))
        return false;
    // A position no row holds, below all of them, parks the first row while the second moves.
    query.SetSQL("SELECT MIN(MIN(" + Column(positions) + "), 0) - 1 FROM " + Table(positions));
    query.Open();
    const int parked = query.Field(0).toInt();
    query.Close();
    RunInTransaction(query, [&] {
        SetPosition(query, positions, position, parked);
        SetPosition(query, positions, neighbour, position);
        SetPosition(query, positions, parked, neighbour);
    });
    return true;
}

void RenumberPositions(TDbQuery& query, const TPositionColumn& positions) {
    query.SetSQL("SELECT rowid, " + Column(positions) + " FROM " + Table(positions) + ListOrder(positions));
    query.Open();
    std::vector<std::pair<qint64, QVariant>> rows;
    for (; !query.Eof(); query.Next())
        rows.emplace_back(query.Field(0).toLongLong(), query.Field(1));
    query.Close();
    RunInTransaction(query, [&] {
        for (int position = 0; position < int(rows.size()); ++position) {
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
