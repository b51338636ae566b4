#include "platform/database/DbConnection.h"

#include "crypto/Codec.h"
#include "crypto/CodecEngine.h"

#include <sqlite3.h>

#include <QRegularExpression>

namespace {

// The synchronous level of "Synchronous"; FULL when it is not given, so that a power cut leaves a
// database as it was before or after its last transaction.
const char* SynchronousLevel(const QString& param) {
    // Matching ignores case and returns the canonical literal: "normal" gives "NORMAL".
    if (param.isEmpty())
        return "FULL";
    for (const char* level : {"OFF", "NORMAL", "FULL", "EXTRA"}) {
        if (param.compare(QLatin1String(level), Qt::CaseInsensitive) == 0)
            return level;
    }
    // Any other text, such as "Half", throws here. Open calls this before sqlite3_open_v2, so a
    // bad value leaves nothing to close.
    throw TDbError(QString("Unknown synchronous level '%1'").arg(param), SQLITE_MISUSE);
}

bool IsCodecFailure(int engineCode) {
    // Masks an extended code down to its primary code. For example, SQLITE_IOERR_READ (266) & 0xff
    // gives SQLITE_IOERR (10).
    switch (engineCode & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

void BindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    // An invalid or null QVariant binds SQL NULL.
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Bool and every integer type are bound as 64-bit integers, so a bool comes back from
        // ColumnValue as a qlonglong 0 or 1.
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes; this is needed because bytes is destroyed
        // when this case ends.
        sqlite3_bind_blob64(stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
        break;
    }
    default: {
        // Every other type, QString included, is converted with toString and bound as UTF-8 text.
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    }
}

// Maps the storage class of a column in the current row to a QVariant. Integers come back as
// qlonglong and NULL as an invalid QVariant.
QVariant ColumnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default:
        return QVariant();
    }
}

// A name the statement does not have is an error, and so is a parameter of the statement that is
// given no value: SQLite would store NULL in its place without a word.
void BindAll(sqlite3_stmt* stmt, const std::map<QString, QVariant>& params) {
    for (const auto& [name, value] : params) {
        // Keys in params are written without the colon: "rowid" is looked up as ":rowid".
        const int index = sqlite3_bind_parameter_index(stmt, (":" + name).toUtf8().constData());
        if (index <= 0)
            throw TDbError(QString("The statement has no parameter :%1").arg(name), SQLITE_RANGE);
        BindValue(stmt, index, value);
    }
    // This second pass rejects any parameter the map does not cover. That includes anonymous "?"
    // parameters and names written with "@" or "$", because they have no name or do not start with
    // ':'.
    for (int index = 1; index <= sqlite3_bind_parameter_count(stmt); ++index) {
        const char* name = sqlite3_bind_parameter_name(stmt, index);
        if (!name || name[0] != ':' || !params.contains(QString::fromUtf8(name + 1)))
            throw TDbError(QString("The statement's parameter %1 is given no value").arg(name ? name : "?"),
                           SQLITE_RANGE);
    }
}

// Wraps the name in double quotes and doubles each quote inside it: a"b becomes "a""b".
QString QuoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace

// ---- TDbConnection ---------------------------------------------------------------------------

TDbConnection::~TDbConnection() {
    Close();
}

void TDbConnection::ClearParams() {
    FParams.clear();
}

void TDbConnection::SetParam(const QString& name, const QString& value) {
    FParams[name] = value;
}

QString TDbConnection::Param(const QString& name) const {
    auto it = FParams.find(name);
    return it == FParams.end() ? QString() : it->second;
}

// The mode prefix is added only when encrypt is set, is not "No", and the password is non-empty
// and has no colon. Encrypt "M" with password "pw" gives "M:pw". A password "a:b" is used as it
// stands. An empty password gives an empty key, so Open attaches none.
QByteArray TDbConnection::KeyText(const QString& encrypt, const QString& password) {
    const bool withMode = !encrypt.isEmpty() && encrypt.compare("No", Qt::CaseInsensitive) != 0 &&
                          !password.isEmpty() && !password.contains(':');
    return (withMode ? encrypt + ':' + password : password).toUtf8();
}

// The checks run in a fixed order. First come the codec's refusal for SQLITE_AUTH and its WAL
// refusal for SQLITE_CANTOPEN, then the cipher's stored error for I/O, memory, corruption and
// not-a-database codes. After that comes the connection's own message, and last the generic text
// of the code.
void TDbConnection::RaiseError(int engineCode) const {
    // A statement that the codec refused carries the codec's own reason.
    if (FDb && (engineCode & 0xff) == SQLITE_AUTH) {
        // When a refusal is returned, its first member becomes the error code and its second the
        // message.
        if (auto refusal = EngineTakeError(FDb))
            throw TDbError(QString::fromStdString(refusal->second), refusal->first);
    }
    // The engine reports a refused WAL file only as a file it could not open.
    if (FDb && (engineCode & 0xff) == SQLITE_CANTOPEN) {
        if (auto refusal = EngineTakeWalRefusal(FDb))
            throw TDbError(QString::fromStdString(*refusal), erCipherAlgorithm);
    }
    if (FDb && IsCodecFailure(engineCode)) {
        const char* text = nullptr;
        int length = 0, code = 0;
        // A return of 1 means text, length and code were filled; the text is read as Latin-1 of
        // that length.
        if (ad_sqlite3GetEncryptionError(FDb, &text, &length, &code) == 1)
            throw TDbError(QString::fromLatin1(text, length), code);
    }
    if (FDb)
        throw TDbError(QString::fromUtf8(sqlite3_errmsg(FDb)), sqlite3_extended_errcode(FDb));
    // Reached only with no handle. sqlite3_errstr gives the engine's generic text for the code.
    throw TDbError(QString::fromUtf8(sqlite3_errstr(engineCode)), engineCode);
}

void TDbConnection::Open() {
    // Opening an open connection does nothing, so ExecSQL and Prepare can call Open freely.
    if (FDb)
        return;
    const QString database = Param("Database");
    if (database.isEmpty())
        throw TDbError("No database file is given", SQLITE_CANTOPEN);
    const char* const synchronous = SynchronousLevel(Param("Synchronous"));
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(database.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, CodecVfsName());
    // The handle is kept even when rc failed. SQLite usually returns a handle then, RaiseError
    // reads its message, and the Close in the catch block releases it.
    FDb = db;
    try {
        if (rc != SQLITE_OK)
            RaiseError(rc);
        const QByteArray key = KeyText(Param("Encrypt"), Param("Password"));
        if (!key.isEmpty()) {
            // A refused key is reported with the codec's error when it has one, else with code 1.
            if (sqlite3_key(FDb, key.constData(), key.size()) != 0) {
                auto error = EngineTakeError(FDb);
                throw TDbError(error ? QString::fromStdString(error->second) : "Cipher: key refused",
                               error ? error->first : 1);
            }
            // Attaching the key has kept temporary data in memory.
        }
        // Applied on every open, in this order.
        ExecSQL("PRAGMA cache_size = 10000");
        // In exclusive mode the file lock, once taken, stays with this connection until it closes.
        ExecSQL("PRAGMA locking_mode = EXCLUSIVE");
        ExecSQL(QString("PRAGMA synchronous = ") + synchronous);
        ExecSQL("PRAGMA journal_mode = DELETE");
        ExecSQL("PRAGMA foreign_keys = ON");
        // Reading the schema reads page 1, so a wrong key shows here and not at a later statement.
        ExecSQL("SELECT count(*) FROM sqlite_master");
    } catch (...) {
        // Close resets FDb, so a failed Open leaves the connection closed and a later call opens
        // it afresh.
        Close();
        throw;
    }
}

void TDbConnection::Close() {
    if (!FDb)
        return;
    // The codec's per-connection state is dropped while the handle is still valid.
    EngineForgetConnection(FDb);
    // sqlite3_close_v2 does not fail on statements still unfinalized; it defers the close until
    // they are finalized.
    sqlite3_close_v2(FDb);
    FDb = nullptr;
}

void TDbConnection::ExecSQL(const QString& sql, const std::map<QString, QVariant>& params) {
    if (!FDb)
        Open();
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // Only the first statement in the text is compiled; the tail is ignored, so any further
    // statements are not run.
    int rc = sqlite3_prepare_v2(FDb, text.constData(), text.size(), &stmt, nullptr);
    if (rc != SQLITE_OK)
        RaiseError(rc);
    try {
        BindAll(stmt, params);
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    // Result rows are stepped through and discarded.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    // The statement is finalized before RaiseError, because RaiseError throws and the statement
    // would otherwise leak.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        RaiseError(rc);
}

// SQLite resolves ROLLBACK TO and RELEASE to the most recent savepoint of a name. That lets nested
// calls all use "handler" and each undo only its own statements.
void RunInTransaction(TDbQuery& query, const std::function<void()>& statements) {
    TDbConnection* connection = query.Connection();
    if (!connection)
        throw TDbError("The query has no connection", SQLITE_MISUSE);
    connection->ExecSQL("SAVEPOINT handler");
    try {
        statements();
        connection->ExecSQL("RELEASE handler");
    } catch (...) {
        try {
            // The query's statement is finalized first, so none of its statements is still
            // mid-step across the rollback.
            query.Close();
            connection->ExecSQL("ROLLBACK TO handler");
            // ROLLBACK TO keeps the savepoint on the stack; this RELEASE removes it.
            connection->ExecSQL("RELEASE handler");
        } catch (...) {
            // The failure that brought us here is the one to report.
        }
        throw;
    }
}

// ---- TDbQuery --------------------------------------------------------------------------------

TDbQuery::~TDbQuery() {
    Close();
}

// The statement belongs to the old connection, so it is finalized before the pointer changes.
void TDbQuery::SetConnection(TDbConnection* connection) {
    Close();
    FConnection = connection;
}

void TDbQuery::SetSQL(const QString& sql) {
    Close();
    FSQL = sql;
    FParams.clear();
}

void TDbQuery::ParamByName(const QString& name, const QVariant& value) {
    FParams[name] = value;
}

void TDbQuery::Prepare() {
    // Finalizes any earlier statement, so a query can be opened again with new parameters.
    Close();
    if (!FConnection)
        throw TDbError("The query has no connection", SQLITE_MISUSE);
    if (!FConnection->Connected())
        FConnection->Open();
    const QByteArray text = FSQL.toUtf8();
    const int rc = sqlite3_prepare_v2(FConnection->Handle(), text.constData(), text.size(), &FStmt, nullptr);
    if (rc != SQLITE_OK) {
        // The handle is cleared before RaiseError throws, so Close does not finalize an unset
        // pointer.
        FStmt = nullptr;
        FConnection->RaiseError(rc);
    }
    // Text that is empty or holds only comments prepares successfully but yields no statement.
    if (!FStmt)
        throw TDbError("The statement text is empty", SQLITE_MISUSE);
    try {
        // Parameters are bound here, so a ParamByName call after Open takes effect only at the
        // next Open or ExecSQL.
        BindAll(FStmt, FParams);
    } catch (...) {
        Close();
        throw;
    }
    FFieldNames.clear();
    // With duplicate column names, FieldByName finds the first one.
    for (int i = 0; i < sqlite3_column_count(FStmt); ++i)
        FFieldNames << QString::fromUtf8(sqlite3_column_name(FStmt, i));
}

void TDbQuery::Step() {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) {
        FEof = false;
        // The row is copied out, so field values stay readable however the statement moves on.
        FRow.resize(FFieldNames.size());
        for (int i = 0; i < FFieldNames.size(); ++i)
            FRow[i] = ColumnValue(FStmt, i);
        return;
    }
    FEof = true;
    FRow.clear();
    if (rc != SQLITE_DONE) {
        const int code = rc;
        // The failed statement is finalized, and Eof is already true, so Next does nothing
        // afterwards.
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
        FConnection->RaiseError(code);
    }
}

void TDbQuery::Open() {
    Prepare();
    // One step positions the query on the first row; an empty result gives Eof at once.
    Step();
}

void TDbQuery::ExecSQL() {
    Prepare();
    int rc;
    while ((rc = sqlite3_step(FStmt)) == SQLITE_ROW) {
    }
    sqlite3_finalize(FStmt);
    FStmt = nullptr;
    if (rc != SQLITE_DONE)
        FConnection->RaiseError(rc);
}

void TDbQuery::Close() {
    if (FStmt)
        sqlite3_finalize(FStmt);
    FStmt = nullptr;
    FEof = true;
    FRow.clear();
}

// Does nothing once the end is reached or the query is closed.
void TDbQuery::Next() {
    if (FStmt && !FEof)
        Step();
}

QVariant TDbQuery::Field(int index) const {
    // Reading a field after the last row throws, as does an index outside the row.
    if (FEof || index < 0 || index >= FRow.size())
        throw TDbError(QString("Field %1 not found").arg(index), SQLITE_RANGE);
    return FRow[index];
}

QVariant TDbQuery::FieldByName(const QString& name) const {
    const int index = FFieldNames.indexOf(name);
    if (index < 0)
        throw TDbError(QString("Field '%1' not found").arg(name), SQLITE_RANGE);
    return Field(index);
}

// ---- TDbTable --------------------------------------------------------------------------------

void TDbTable::SetTableName(const QString& name) {
    // Only plain identifiers pass: "Orders_2" is accepted, while "my table" or "t;x" is rejected.
    static const QRegularExpression plainName("^[A-Za-z_][A-Za-z0-9_]*$");
    if (!plainName.match(name).hasMatch())
        throw TDbError(QString("Invalid table name '%1'").arg(name), SQLITE_MISUSE);
    // Changing the name drops the held rows; the table must be opened again.
    Close();
    FTableName = name;
}

void TDbTable::SetIndexFieldNames(const QString& column) {
    FIndexFieldNames = column;
    if (FActive)
        Refresh();
}

void TDbTable::Open() {
    if (!FConnection || FTableName.isEmpty())
        throw TDbError("The table has no connection or name", SQLITE_MISUSE);
    // Load runs before FActive is set, so a missing table or index column leaves the table
    // inactive.
    Load();
    FActive = true;
    First();
}

void TDbTable::Close() {
    FActive = false;
    FColumns.clear();
    FRowIds.clear();
    FRows.clear();
    FCurrent = -1;
    FEof = true;
    FState = State::Browse;
}

void TDbTable::Refresh() {
    // Keeps the position by index, not by row. At index 7 with 5 rows left, the current index
    // becomes 4. From -1 with 3 rows, qMin gives -1 and MoveTo clamps it to 0.
    const int keep = FCurrent;
    Load();
    MoveTo(qMin(keep, static_cast<int>(FRows.size()) - 1));
}

void TDbTable::Load() {
    TDbQuery info(FConnection);
    info.SetSQL("PRAGMA table_info(" + QuoteIdentifier(FTableName) + ")");
    info.Open();
    QStringList columns;
    for (; !info.Eof(); info.Next())
        columns << info.FieldByName("name").toString();
    if (columns.isEmpty())
        throw TDbError(QString("no such table: %1").arg(FTableName), SQLITE_ERROR);
    if (!FIndexFieldNames.isEmpty() && !columns.contains(FIndexFieldNames))
        throw TDbError(QString("Field '%1' not found").arg(FIndexFieldNames), SQLITE_RANGE);
    FColumns = columns;
    TDbQuery rows(FConnection);
    const QString order =
        FIndexFieldNames.isEmpty() ? "rowid" : QuoteIdentifier(FIndexFieldNames) + ", rowid";
    // Field 0 of each row is the rowid, so the table's columns start at field 1.
    rows.SetSQL("SELECT rowid, * FROM " + QuoteIdentifier(FTableName) + " ORDER BY " + order);
    rows.Open();
    FRowIds.clear();
    FRows.clear();
    for (; !rows.Eof(); rows.Next()) {
        FRowIds << rows.Field(0).toLongLong();
        QVector<QVariant> row;
        for (int i = 0; i < FColumns.size(); ++i)
            row << rows.Field(i + 1);
        FRows << row;
    }
    // Any insert or edit in progress falls back to Browse.
    FState = State::Browse;
}

void TDbTable::MoveTo(int index) {
    if (FRows.isEmpty()) {
        FCurrent = -1;
        FEof = true;
        return;
    }
    // The index is clamped into range: 10 with 4 rows gives 3, and -1 gives 0.
    FCurrent = qBound(0, index, static_cast<int>(FRows.size()) - 1);
    FEof = false;
}

void TDbTable::First() {
    MoveTo(0);
}

void TDbTable::Last() {
    MoveTo(static_cast<int>(FRows.size()) - 1);
}

void TDbTable::Next() {
    // At the last row, Eof is set and RecNo stays on that row.
    if (FCurrent + 1 >= FRows.size())
        FEof = true;
    else
        ++FCurrent;
}

int TDbTable::ColumnIndex(const QString& column) const {
    const int index = FColumns.indexOf(column);
    if (index < 0)
        throw TDbError(QString("Field '%1' not found").arg(column), SQLITE_RANGE);
    return index;
}

QVariant TDbTable::FieldValue(const QString& column) const {
    const int index = ColumnIndex(column);
    // While inserting or editing, reads come from the buffer, so they show the values set but not
    // yet posted.
    if (FState != State::Browse)
        return FBuffer[index];
    if (FCurrent < 0)
        return QVariant();
    return FRows[FCurrent][index];
}

void TDbTable::SetFieldValue(const QString& column, const QVariant& value) {
    const int index = ColumnIndex(column);
    // The first set on a browsed row starts editing it; on an empty table, Edit throws.
    if (FState == State::Browse)
        Edit();
    FBuffer[index] = value;
}

void TDbTable::Append() {
    if (!FActive)
        throw TDbError("The table is not open", SQLITE_MISUSE);
    // One invalid value per column, so a column left unset is posted as NULL.
    FBuffer = QVector<QVariant>(FColumns.size());
    FState = State::Inserting;
}

void TDbTable::Edit() {
    if (!FActive || FCurrent < 0)
        throw TDbError("There is no record to edit", SQLITE_MISUSE);
    // A second Edit keeps the changes already buffered, and an insert in progress stays an insert.
    if (FState == State::Browse) {
        FBuffer = FRows[FCurrent];
        FState = State::Editing;
    }
}

void TDbTable::Post() {
    if (FState == State::Browse)
        return;
    const QString table = QuoteIdentifier(FTableName);
    std::map<QString, QVariant> params;
    QStringList names, values, assignments;
    for (int i = 0; i < FColumns.size(); ++i) {
        // Parameters are named by column position: columns (id, name) give :c0 and :c1.
        const QString param = QString("c%1").arg(i);
        params[param] = FBuffer[i];
        names << QuoteIdentifier(FColumns[i]);
        values << ":" + param;
        assignments << QuoteIdentifier(FColumns[i]) + " = :" + param;
    }
    qint64 rowId;
    if (FState == State::Inserting) {
        // Every column is named, so a column left unset is written as NULL rather than its
        // declared default.
        FConnection->ExecSQL("INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" +
                                 values.join(", ") + ")",
                             params);
        // Read straight after the INSERT on the same connection, before any other statement can
        // change it.
        rowId = sqlite3_last_insert_rowid(FConnection->Handle());
        FState = State::Browse;
        if (AppendInserted(rowId))
            return;
    } else {
        // Updating by rowid lets the row's own key columns be changed too.
        rowId = FRowIds[FCurrent];
        params["rowid"] = rowId;
        FConnection->ExecSQL("UPDATE " + table + " SET " + assignments.join(", ") + " WHERE rowid = :rowid",
                             params);
    }
    FState = State::Browse;
    Load();
    // If the row cannot be found after the reload, indexOf gives -1 and MoveTo clamps it to the
    // first row.
    MoveTo(static_cast<int>(FRowIds.indexOf(rowId)));
}

bool TDbTable::AppendInserted(qint64 rowId) {
    // The row is read back so its values are held as the engine stored them; for example, text "5"
    // in an INTEGER column comes back as 5.
    TDbQuery stored(FConnection);
    stored.SetSQL("SELECT rowid, * FROM " + QuoteIdentifier(FTableName) + " WHERE rowid = :rowid");
    stored.ParamByName("rowid", rowId);
    stored.Open();
    // A different field count means the columns changed since Load, so a full reload is needed.
    if (stored.Eof() || stored.FieldCount() != FColumns.size() + 1)
        return false;
    QVector<QVariant> row;
    row.reserve(FColumns.size());
    for (int i = 0; i < FColumns.size(); ++i)
        row << stored.Field(i + 1);
    if (!SortsAfterLast(row, rowId))
        return false;
    FRowIds << rowId;
    FRows << row;
    MoveTo(static_cast<int>(FRows.size()) - 1);
    return true;
}

bool TDbTable::SortsAfterLast(const QVector<QVariant>& row, qint64 rowId) const {
    if (FRows.isEmpty())
        return true;
    if (FIndexFieldNames.isEmpty())
        return rowId > FRowIds.last();
    // Only numbers are compared here; the engine's order of other values (collations, mixed types)
    // is left to the engine.
    const int key = ColumnIndex(FIndexFieldNames);
    const QVariant& last = FRows.last()[key];
    const QVariant& value = row[key];
    auto isNumber = [](const QVariant& v) {
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
    };
    // Text, blobs or NULL in the key make this return false, which forces a full reload.
    if (!isNumber(last) || !isNumber(value))
        return false;
    if (last.typeId() == QMetaType::LongLong && value.typeId() == QMetaType::LongLong) {
        const qint64 a = last.toLongLong(), b = value.toLongLong();
        // Equal keys are ordered by rowid, as in Load's ORDER BY. With a last key of 5 at rowid 9,
        // a new key of 5 at rowid 12 sorts after it.
        return b > a || (b == a && rowId > FRowIds.last());
    }
    // A mix of integer and real keys is compared as doubles: 2.5 after 3 gives false.
    const double a = last.toDouble(), b = value.toDouble();
    return b > a || (b == a && rowId > FRowIds.last());
}

void TDbTable::Cancel() {
    FState = State::Browse;
    FBuffer.clear();
}

void TDbTable::Delete() {
    if (FState != State::Browse) {
        // While inserting or editing, Delete only drops the pending record and leaves the database
        // unchanged.
        Cancel();
        return;
    }
    if (FCurrent < 0)
        throw TDbError("There is no record to delete", SQLITE_MISUSE);
    FConnection->ExecSQL("DELETE FROM " + QuoteIdentifier(FTableName) + " WHERE rowid = :rowid",
                         {{"rowid", FRowIds[FCurrent]}});
    // The position is kept by index, so the following row takes the deleted row's place, and
    // deleting the last row moves to the new last row.
    const int keep = FCurrent;
    Load();
    MoveTo(keep);
}
