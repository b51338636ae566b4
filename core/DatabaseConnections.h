#pragma once
// The database files and their connections; the section tables of the program database and the
// editor's working table. The program and the database tool both take these from here.
#include <QString>
#include <QStringList>

class TDbConnection;
class TDbQuery;

constexpr const char* ProgramDatabaseFile = "db/KavrelDB.edb";
constexpr const char* UserDatabaseFile = "db/userDB.edb";
constexpr const char* EditorDatabaseFile = "db/programDB.db";
constexpr const char* DatabaseCipherMode = "aes-256";

// The program database holds each section in one table per language.
constexpr int SectionCount = 3;
// Only the tables of this section have the column fHidden. Sections are numbered here as in the table
// names, from 1.
constexpr int ProtectedSection = 3;

// Row kinds of a section table by fLevel.
enum : int {
    TitleRowLevel = 0,
    TopGroupLevel = 1,
    SubGroupLevel = 2,
    TopProgramLevel = 3,
    GroupProgramLevel = 4,
    SubGroupProgramLevel = 5,
};

// The program editor's working table in the plain editor database.
constexpr const char* EditorTableName = "UserFrequencies";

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

// Creates the editor's working table unless it is there.
void CreateEditorTable(TDbConnection& connection);

// Appends the title of each of the three section tables to titles (an empty title for a table
// without title row); throws TDbError at the first table that cannot be read.
void ReadSectionTitles(TDbQuery& query, const QString& language, QStringList& titles);
