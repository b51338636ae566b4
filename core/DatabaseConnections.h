#pragma once
// Configuration of the database connections and the section titles of the program database.
#include <QString>
#include <QStringList>

class TDbConnection;
class TDbQuery;

constexpr const char* ProgramDatabaseFile = "db/KavrelDB.edb";
constexpr const char* UserDatabaseFile = "db/userDB.edb";
constexpr const char* EditorDatabaseFile = "db/programDB.db";
constexpr const char* DatabaseCipherMode = "aes-256";

// Clears the previous parameters and sets those of one database; no password means no cipher.
// Every commit is synced, so a power cut keeps the last transaction or the one before.
void ConfigureConnection(TDbConnection& connection, const QString& file, const QString& password = QString());
// The editor's working database: plain, and written without syncs. It holds only the rows of the
// program in the editor, emptied whenever the editor opens, imports or starts a program, so a power
// cut there loses nothing the user keeps; a sync per row edit would cost more than the edit.
void ConfigureEditorConnection(TDbConnection& connection, const QString& file = EditorDatabaseFile);

// "Ua" for "Ukrainian", "Ru" for "Russian", "En" for "English" and any other value.
QString LanguageSuffix(const QString& language);
// "Section1".."Section3" with the suffix of the language.
QString SectionTableName(int section, const QString& language);

// Appends the title of each of the three section tables to titles (an empty title for a table
// without title row); throws TDbError at the first table that cannot be read.
void ReadSectionTitles(TDbQuery& query, const QString& language, QStringList& titles);
