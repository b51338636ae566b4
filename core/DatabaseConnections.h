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
void ConfigureConnection(TDbConnection& connection, const QString& file, const QString& password = QString());

// "Ua" for "Ukrainian", "Ru" for "Russian", "En" for "English" and any other value.
QString LanguageSuffix(const QString& language);
// "Section1".."Section3" with the suffix of the language.
QString SectionTableName(int section, const QString& language);

// Appends the title of each of the three section tables to titles (an empty title for a table
// without title row); throws TDbError at the first table that cannot be read.
void ReadSectionTitles(TDbQuery& query, const QString& language, QStringList& titles);
