#pragma once
// An ini file: read with empty defaults; writing a key keeps the rest of the file as it was.
#include <QString>
#include <QStringList>

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    QString FileName() const { return FFileName; }
    bool SectionExists(const QString& section) const;
    QStringList ReadSection(const QString& section) const; // key names in file order
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue = 0) const;
    // Writes the key and saves the file at once; other lines stay as they were.
    void WriteString(const QString& section, const QString& key, const QString& value);

private:
    void Load();
    void Save() const;
    int FindSection(const QString& section) const;
    int FindKey(int sectionLine, const QString& key) const;

    QString FFileName;
    QStringList FLines;
};
