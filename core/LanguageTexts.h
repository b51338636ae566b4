#pragma once
// The language named in settings.ini, its language file, and the message lists read from it.
#include <QString>
#include <QStringList>

class TIniFile;

struct TLanguageChoice {
    QString FileName;  // relative to the executable's folder
    int ItemIndex = 1; // item of the program language list
};

// The "Language" value of settings.ini, empty when the file, section or key is missing.
QString ReadLanguageSetting(const QString& settingsFile);
// Exact, case-sensitive names; anything else is English.
TLanguageChoice ChooseLanguageFile(const QString& language);

// The language name saved for an item of the program language list; empty for another index.
QString LanguageNameOfItem(int itemIndex);

// The texts of keys prefix1..prefixN of a section: always N entries, empty where a key is missing.
QStringList ReadMessageList(const TIniFile& texts, const QString& section, const QString& prefix, int count);
