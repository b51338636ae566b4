#pragma once
// The language named in settings.ini, its language file, and the texts it gives the main window.
#include <QString>
#include <QStringList>

class QWidget;
class TIniFile;

constexpr int AuxTextCount = 7;
constexpr int ErrorMessageCount = 38;
constexpr int WarningMessageCount = 18;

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

// Qt's own texts (standard buttons of the boxes, file and print dialogs) in the language of an item of
// the program language list; English needs none. Replaces the translation installed before.
void InstallQtTranslations(int itemIndex);

// Sets the captions, hints and list columns of the main window from the file, in table order.
void ApplyLanguageTexts(QWidget* form, const TIniFile& texts);
// The texts of keys prefix1..prefixN of a section: always N entries, empty where a key is missing.
QStringList ReadMessageList(const TIniFile& texts, const QString& section, const QString& prefix, int count);
