/*
 * Does the work of kavrel-db. CreateDatabases reads the two passwords, refuses when any of the
 * three database files exists, makes the db, flash and base folders, then writes each file in a
 * single transaction through a job that pairs its path, key and fill function. A failure removes
 * every database file made so far. The program database gets one table per section and language,
 * filled from the sample plans or from generated blocks. RunSql opens an existing file and either
 * executes one statement or prints its rows, choosing by the column count that SQLite reports for
 * it.
 */
#include "tools/MakeDb.h"

#include "core/DatabaseConnections.h"
#include "core/Languages.h"
#include "core/ProductSettings.h"
#include "core/UserDatabase.h"
#include "platform/database/DbConnection.h"
#include "tools/SampleLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>

namespace MakeDb {

namespace {

// A missing settings file or an empty password throws here, before the working folder is touched,
// because the program and user databases are both written with a key.
TProductSettings ReadPasswords(const QString& productFile) {
    if (!QFileInfo(productFile).isFile())
        throw TMakeDbError("product settings file not found: " + productFile);
    const TProductSettings product = TProductSettings::LoadFrom(productFile);
    if (product.ProgramDatabasePassword.isEmpty())
        throw TMakeDbError("ProgramDatabasePassword is missing in " + productFile);
    if (product.UserDatabasePassword.isEmpty())
        throw TMakeDbError("UserDatabasePassword is missing in " + productFile);
    return product;
}

// Only the protected section gets the extra fHidden column; every other section has the same five
// columns.
QString SectionColumns(int section) {
    QString columns = "fNumber INTEGER, fParent INTEGER, fLevel INTEGER, fName TEXT, fFrequencies TEXT";
    if (section == ProtectedSection)
        columns += ", fHidden INTEGER";
    return columns;
}

void WriteSectionTable(TDbConnection& connection, int section, const TLanguageFacts& language,
                       const QVector<TSectionRow>& rows) {
    const QString table = SectionTableName(section, language.Name); // built from fixed names and a number
    connection.ExecSQL("CREATE TABLE " + table + " (" + SectionColumns(section) + ")");
    // The INSERT's column list follows the same rule as SectionColumns, so it names fHidden
    // exactly when the table has that column.
    const bool withHidden = section == ProtectedSection;
    // The statement is set once per table and only its parameters change from row to row.
    TDbQuery query(&connection);
    query.SetSQL("INSERT INTO " + table + " (fNumber, fParent, fLevel, fName, fFrequencies" +
                 (withHidden ? ", fHidden" : "") + ") VALUES (:number, :parent, :level, :name, :frequencies" +
                 (withHidden ? ", :hidden" : "") + ")");
    for (const TSectionRow& row : rows) {
        query.ParamByName("number", row.Number);
        query.ParamByName("parent", row.Parent);
        query.ParamByName("level", row.Level);
        query.ParamByName("name", row.Name);
        query.ParamByName("frequencies", row.Frequencies);
        if (withHidden)
            query.ParamByName("hidden", row.Hidden);
        query.ExecSQL();
    }
}

// Uses the same test that TSectionBuilder uses to give a row frequencies, so it counts exactly the
// rows that carry a frequency text.
int CountPrograms(const QVector<TSectionRow>& rows) {
    int programs = 0;
    for (const TSectionRow& row : rows)
        programs += row.Level >= TopProgramLevel ? 1 : 0;
    return programs;
}

// SectionTables ends as SectionCount times the number of languages. ProgramsPerLanguage sums the
// programs of every section for the first language only; with syntheticPrograms N > 0 each section
// adds N.
void FillProgramDatabase(TDbConnection& connection, int syntheticPrograms, TCreateSummary& summary) {
    for (int section = 1; section <= SectionCount; ++section) {
        for (const TLanguageFacts& language : Languages()) {
            const QVector<TSectionRow> rows = syntheticPrograms > 0
                                                  ? SyntheticSectionRows(section, language, syntheticPrograms)
                                                  : SampleSectionRows(section, language);
            WriteSectionTable(connection, section, language, rows);
            ++summary.SectionTables;
            if (&language == &Languages().front()) // every language has the same programs
                summary.ProgramsPerLanguage += CountPrograms(rows);
        }
    }
}

struct TDatabaseJob {
    QString Path;
    QString Password; // empty for the plain file
    std::function<void(TDbConnection&)> Fill;
};

void RemoveDatabaseFile(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + "-journal");
}

} // namespace

void FillUserDatabase(TDbConnection& connection) {
    CreateUserTables(connection);
}

void FillEditorDatabase(TDbConnection& connection) {
    CreateEditorTable(connection);
}

TCreateSummary CreateDatabases(const TCreateOptions& options) {
    const TProductSettings product = ReadPasswords(options.ProductFile);
    const QDir work(options.WorkDir);
    TCreateSummary summary;
    // Writing follows this order. The first lambda captures summary by reference, so the program
    // database's counts end up in the summary returned below.
    const TDatabaseJob jobs[] = {
        {work.filePath(ProgramDatabaseFile), product.ProgramDatabasePassword,
         [&](TDbConnection& c) { FillProgramDatabase(c, options.SyntheticPrograms, summary); }},
        {work.filePath(UserDatabaseFile), product.UserDatabasePassword, FillUserDatabase},
        {work.filePath(EditorDatabaseFile), QString(), FillEditorDatabase},
    };
    // Check all three first, so that a refusal leaves the folder exactly as it was.
    for (const TDatabaseJob& job : jobs) {
        if (QFileInfo::exists(job.Path))
            throw TMakeDbError("refusing to overwrite the existing file " + job.Path);
    }
    // mkpath also succeeds when the folder already exists, so on a second run only existing
    // database files cause a refusal.
    for (const char* folder : {"db", "flash", "base"}) {
        if (!work.mkpath(folder))
            throw TMakeDbError("cannot create the folder " + work.filePath(folder));
    }

    QStringList made;
    for (const TDatabaseJob& job : jobs) {
        try {
            TDbConnection connection;
            ConfigureConnection(connection, job.Path, job.Password);
            // The path is recorded before Open, so a file that Open created and then failed on is
            // removed as well.
            made.append(job.Path);
            connection.Open();
            // One transaction per file: a large library is written in seconds instead of minutes.
            connection.ExecSQL("BEGIN");
            job.Fill(connection);
            connection.ExecSQL("COMMIT");
            connection.Close();
        } catch (const std::exception& e) {
            // Files finished by earlier jobs are removed together with the failing one; the
            // folders made above remain.
            for (const QString& path : made)
                RemoveDatabaseFile(path);
            throw TMakeDbError("cannot write " + job.Path + ": " + QString::fromUtf8(e.what()));
        }
    }
    return summary;
}

int RunSql(const QString& file, const QString& keyText, const QString& statement, QTextStream& out,
           QTextStream& err) {
    // Opening a connection would create a missing file; a typo must not leave an empty database behind.
    if (!QFileInfo(file).isFile()) {
        err << "no such database file: " << file << "\n";
        return 1;
    }
    try {
        TDbConnection connection;
        ConfigureConnection(connection, file);
        if (!keyText.isEmpty())
            connection.SetParam("Password", keyText); // without "Encrypt" the key text is used as it is
        connection.Open();

        // Statements without result columns (UPDATE, CREATE ...) are executed, all others opened.
        int columns = -1;
        // Preparing the text once directly with SQLite yields its column count before the query
        // runs it. probe stays null when the text holds no statement, only blanks or comments,
        // which counts as zero columns. A prepare error leaves columns at -1, so the statement
        // goes to Open below, and the query reports the error there.
        sqlite3_stmt* probe = nullptr;
        const QByteArray sql = statement.toUtf8();
        if (sqlite3_prepare_v2(connection.Handle(), sql.constData(), static_cast<int>(sql.size()), &probe,
                               nullptr) == SQLITE_OK)
            columns = probe != nullptr ? sqlite3_column_count(probe) : 0;
        // sqlite3_finalize accepts a null statement, so this call is also correct after a failed
        // prepare.
        sqlite3_finalize(probe);

        TDbQuery query(&connection);
        query.SetSQL(statement);
        // Only a count of exactly zero is executed; -1 and any positive count are opened and
        // printed.
        if (columns == 0) {
            query.ExecSQL();
            return 0;
        }
        // The rows are printed once the statement has run to its end: the engine may give rows
        // of a statement that fails after them (a journal mode change refused at its commit).
        QString rows;
        query.Open(); // also reports a statement that failed to prepare above
        for (; !query.Eof(); query.Next()) {
            QStringList values;
            for (int i = 0; i < query.FieldCount(); ++i) {
                const QVariant value = query.Field(i);
                // A NULL and an empty text both print as an empty field.
                values.append(value.isNull() ? QString() : value.toString());
            }
            rows += values.join('\t') + "\n";
        }
        out << rows;
        out.flush();
        return 0;
    } catch (const TDbError& e) {
        // Flushing out first keeps anything already written ahead of the error text on the
        // terminal.
        out.flush();
        err << e.Message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        out.flush();
        err << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
}

} // namespace MakeDb
