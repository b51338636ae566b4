#pragma once
// The data-access layer over the SQLite C API: a connection with named parameters, a query with
// SQL text and named parameters, and a table component for grids.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <map>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// The one database error type: the message shown to the user and the engine's or cipher's code.
class TDbError : public std::runtime_error {
public:
    TDbError(const QString& message, int code) : std::runtime_error(message.toStdString()), FCode(code) {}
    QString Message() const { return QString::fromUtf8(what()); }
    int Code() const { return FCode; }

private:
    int FCode;
};

class TDbConnection {
public:
    TDbConnection() = default;
    ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    // Parameters: "DriverID", "Database", "Encrypt", "Password", "ServerCharSet", "StringFormat", and
    // "Synchronous" ("Off", "Normal", "Full" or "Extra"; "Full" when not given).
    void ClearParams();
    void SetParam(const QString& name, const QString& value);
    QString Param(const QString& name) const;

    // Opens the file (created empty when missing), attaches the key and sets the pragmas.
    // Throws TDbError; the connection stays closed on failure.
    void Open();
    void Close();
    bool Connected() const { return FDb != nullptr; }
    sqlite3* Handle() const { return FDb; }

    // Runs one statement without result rows; opens the connection first when it is closed. Each
    // parameter name must be one of the statement's (":name"), or TDbError is thrown.
    void ExecSQL(const QString& sql, const std::map<QString, QVariant>& params = {});

    // The key text formed from "Encrypt" and "Password".
    static QByteArray KeyText(const QString& encrypt, const QString& password);
    // Throws the error of the last failed engine call: the cipher's stored error when there is one.
    [[noreturn]] void RaiseError(int engineCode) const;

private:
    std::map<QString, QString> FParams;
    sqlite3* FDb = nullptr;
};

// A query: SQL text with named parameters (":name"), opened for rows or executed.
class TDbQuery {
public:
    explicit TDbQuery(TDbConnection* connection = nullptr) : FConnection(connection) {}
    ~TDbQuery();
    TDbQuery(const TDbQuery&) = delete;
    TDbQuery& operator=(const TDbQuery&) = delete;

    void SetConnection(TDbConnection* connection);
    TDbConnection* Connection() const { return FConnection; }
    // Replaces the statement text as a whole; closes an open result and clears the parameters.
    void SetSQL(const QString& sql);
    QString SQL() const { return FSQL; }
    // The value of ":name"; running a statement without that parameter throws TDbError.
    void ParamByName(const QString& name, const QVariant& value);

    // Runs a statement that returns rows and stands on the first row.
    void Open();
    // Runs a statement without rows.
    void ExecSQL();
    void Close();
    bool Active() const { return FStmt != nullptr; }
    bool Eof() const { return FEof; }
    void Next();

    int FieldCount() const { return FFieldNames.size(); }
    QVariant Field(int index) const;
    QVariant FieldByName(const QString& name) const;

private:
    void Prepare();
    void Step();

    TDbConnection* FConnection;
    QString FSQL;
    std::map<QString, QVariant> FParams;
    sqlite3_stmt* FStmt = nullptr;
    QStringList FFieldNames;
    QVector<QVariant> FRow;
    bool FEof = true;
};

// Runs the statements of one handler as a whole: either all of them take effect or, when one
// throws, none, and the exception goes on. Savepoints, so that one whole may hold another.
void RunInTransaction(TDbQuery& query, const std::function<void()>& statements);

// A table component: the rows of one table in rowid order, with a current record, edited through
// Append/Edit, field values and Post, and Delete.
class TDbTable {
public:
    explicit TDbTable(TDbConnection* connection = nullptr) : FConnection(connection) {}

    void SetConnection(TDbConnection* connection) { FConnection = connection; }
    // The table name: letters, digits and "_" only.
    void SetTableName(const QString& name);
    QString TableName() const { return FTableName; }
    // Optional column by which the rows are ordered (rowid when empty).
    void SetIndexFieldNames(const QString& column);

    void Open();
    void Close();
    void Refresh();
    bool Active() const { return FActive; }

    int RecordCount() const { return FRows.size(); }
    int RecNo() const { return FCurrent; } // 0-based; -1 on an empty table
    bool Eof() const { return FEof; }
    void First();
    void Last();
    void Next();
    void MoveTo(int index);

    // The engine's rowid of the row at index: it stays with the row while the table is reloaded and
    // its rows reordered. 0 outside the rows.
    qint64 RowIdAt(int index) const { return index >= 0 && index < FRowIds.size() ? FRowIds[index] : 0; }

    QStringList FieldNames() const { return FColumns; }
    QVariant FieldValue(const QString& column) const;
    void SetFieldValue(const QString& column, const QVariant& value);

    void Append(); // starts a new record; Post inserts it
    void Edit();   // starts editing the current record; Post updates it
    void Post();
    void Cancel();
    void Delete(); // deletes the current record
    bool Editing() const { return FState != State::Browse; }

private:
    enum class State { Browse, Inserting, Editing };
    void Load();
    // A row just inserted that sorts after every row held is added without reading the table
    // again, so appending rows one by one costs the same for the first and the ten-thousandth.
    // False when the row belongs elsewhere; the caller then reloads.
    bool AppendInserted(qint64 rowId);
    bool SortsAfterLast(const QVector<QVariant>& row, qint64 rowId) const;
    int ColumnIndex(const QString& column) const;

    TDbConnection* FConnection;
    QString FTableName;
    QString FIndexFieldNames;
    QStringList FColumns;
    QVector<qint64> FRowIds;
    QVector<QVector<QVariant>> FRows;
    QVector<QVariant> FBuffer;
    int FCurrent = -1;
    bool FEof = true;
    bool FActive = false;
    State FState = State::Browse;
};
