#pragma once
// The languages of the window: one row of facts for each, the list item, the name settings.ini keeps,
// the language file, the section tables, Qt's own texts and the help page.
#include <QLocale>
#include <QString>

#include <span>

struct TLanguageFacts {
    int ItemIndex;             // item of the program language list
    const char* Name;          // the "Language" value of settings.ini
    const char* File;          // language file, relative to the executable's folder
    const char* TableSuffix;   // of the section tables of the program database
    const char* QtTranslation; // Qt's translation code; nullptr: Qt's texts are English already
    QLocale::Language Locale;
    QLocale::Country Country;
    const char* HelpPage; // relative to the executable's folder
};

// In the order of the program language list.
std::span<const TLanguageFacts> Languages();
// The language of an exact, case-sensitive name; English for any other value.
const TLanguageFacts& LanguageNamed(const QString& name);
// The language of an item of the program language list; nullptr for another index.
const TLanguageFacts* LanguageOfItem(int itemIndex);
