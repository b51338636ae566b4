/*
 * Holds one fixed row of facts per window language and looks a row up by saved name or by list
 * item; an unknown name falls back to the English row, an unknown item gives nullptr.
 */
#include "core/Languages.h"

namespace {

// Each row's ItemIndex equals its place in the array, so Languages() comes out in list order and
// English sits at index 1.
constexpr TLanguageFacts Table[] = {
    {0, "Ukrainian", "languages/ukrainian.ini", "Ua", "uk", QLocale::Ukrainian, QLocale::Ukraine,
     "help/Quick_Guide_Ua.html"},
    {1, "English", "languages/english.ini", "En", nullptr, QLocale::English, QLocale::UnitedStates,
     "help/Quick_Guide_En.html"},
    {2, "Russian", "languages/russian.ini", "Ru", "ru", QLocale::Russian, QLocale::Russia,
     "help/Quick_Guide_Ru.html"},
};
constexpr const TLanguageFacts& English = Table[1];

} // namespace

std::span<const TLanguageFacts> Languages() {
    return Table;
}

const TLanguageFacts& LanguageNamed(const QString& name) {
    for (const TLanguageFacts& language : Table)
        if (name == QLatin1String(language.Name))
            return language;
    return English;
}

const TLanguageFacts* LanguageOfItem(int itemIndex) {
    for (const TLanguageFacts& language : Table)
        if (language.ItemIndex == itemIndex)
            return &language;
    return nullptr;
}
