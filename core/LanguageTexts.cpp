/*
 * Reads the language setting, maps it through the language table to a file and a list item, and
 * reads numbered keys from a language file.
 */
#include "core/LanguageTexts.h"

#include "core/Languages.h"
#include "platform/base/IniFile.h"

QString ReadLanguageSetting(const QString& settingsFile) {
    return TIniFile(settingsFile).ReadString("Settings", "Language");
}

TLanguageChoice ChooseLanguageFile(const QString& language) {
    const TLanguageFacts& chosen = LanguageNamed(language);
    return {chosen.File, chosen.ItemIndex};
}

QString LanguageNameOfItem(int itemIndex) {
    const TLanguageFacts* language = LanguageOfItem(itemIndex);
    return language ? QString(language->Name) : QString();
}

// Keys count from 1, so count 3 with prefix "erID" reads erID1, erID2 and erID3, in that order.
QStringList ReadMessageList(const TIniFile& texts, const QString& section, const QString& prefix, int count) {
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << texts.ReadString(section, prefix + QString::number(i));
    return list;
}
