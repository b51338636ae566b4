#pragma once
// The work of kavrel-db: making the three database files of a working folder, and running one
// statement on a database file. The files' names, keys and tables are the program's own (core/).
#include <QString>
#include <QTextStream>

#include <stdexcept>

class TDbConnection;

namespace MakeDb {

class TMakeDbError : public std::runtime_error {
public:
    explicit TMakeDbError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

struct TCreateOptions {
    QString WorkDir;           // gets db/, flash/ and base/
    QString ProductFile;       // product.ini with the two database passwords
    int SyntheticPrograms = 0; // 0: the sample library; otherwise this many programs per section table
};

struct TCreateSummary {
    int SectionTables = 0;
    int ProgramsPerLanguage = 0; // programs of the three sections of one language
};

// Creates the three database files and the empty folders flash/ and base/. Refuses, before
// writing anything, when one of the database files exists already. Throws TMakeDbError; a failure
// part-way removes the database files made so far.
TCreateSummary CreateDatabases(const TCreateOptions& options);

// The empty tables of the user database.
void FillUserDatabase(TDbConnection& connection);
// The empty working table of the editor's database.
void FillEditorDatabase(TDbConnection& connection);

// Runs one statement on an existing database file opened with the key text as it is (empty for a
// plain file); writes the result rows to `out`, one a line, values separated by tabs, NULL as
// empty. Returns 0, or 1 after writing the error to `err`.
int RunSql(const QString& file, const QString& keyText, const QString& statement, QTextStream& out,
           QTextStream& err);

} // namespace MakeDb
