/*
 * Sets up SQLite connection parameters and names the section tables by language.
 * ConfigureEditorConnection adds one parameter on top of ConfigureConnection, which must run first
 * because it clears every parameter. ReadSectionTitles reuses one query, opening and closing it
 * once per section table.
 */
#include "core/DatabaseConnections.h"

#include "core/Languages.h"
#include "platform/database/DbConnection.h"

void ConfigureConnection(TDbConnection& connection, const QString& file, const QString& password) {
    // Without this, parameters of an earlier database, a password among them, would stay on a
    // reused connection.
    connection.ClearParams();
    connection.SetParam("DriverID", "SQLite");
    connection.SetParam("Database", file);
    if (!password.isEmpty()) {
        connection.SetParam("Encrypt", DatabaseCipherMode);
        connection.SetParam("Password", password);
    }
    connection.SetParam("ServerCharSet", "UTF8");
    connection.SetParam("StringFormat", "Unicode");
}

void ConfigureEditorConnection(TDbConnection& connection, const QString& file) {
    ConfigureConnection(connection, file);
    connection.SetParam("Synchronous", "Off");
}

QString LanguageSuffix(const QString& language) {
    return LanguageNamed(language).TableSuffix;
}

QString SectionTableName(int section, const QString& language) {
    // Section 2 in "Ukrainian" gives "Section2Ua"; an unknown language falls back to English and
    // gives "Section2En".
    return QString("Section%1%2").arg(section).arg(LanguageSuffix(language));
}

void CreateEditorTable(TDbConnection& connection) {
    connection.ExecSQL(QString("CREATE TABLE IF NOT EXISTS ") + EditorTableName +
                       " (ID INTEGER, Frequency TEXT, Duration INTEGER)");
}

void ReadSectionTitles(TDbQuery& query, const QString& language, QStringList& titles) {
    for (int section = 1; section <= SectionCount; ++section) {
        // The table name comes from the fixed names above only.
        query.SetSQL("SELECT fLevel, fName FROM " + SectionTableName(section, language) +
                     " WHERE fLevel = 0");
        query.Open();
        // A table without a title row still adds an entry, so titles grows by exactly SectionCount
        // on each call that does not throw.
        titles << (query.Eof() ? QString() : query.FieldByName("fName").toString());
        query.Close();
    }
}
