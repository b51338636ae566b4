#pragma once
// The texts a language gives the main window's controls, and Qt's own texts of the boxes and dialogs.
class QWidget;
class TIniFile;

// Qt's own texts (standard buttons of the boxes, file and print dialogs) in the language of an item of
// the program language list; English needs none. Replaces the translation installed before.
void InstallQtTranslations(int itemIndex);

// Sets the captions, hints and list columns of the main window from the file, in table order.
void ApplyLanguageTexts(QWidget* form, const TIniFile& texts);
