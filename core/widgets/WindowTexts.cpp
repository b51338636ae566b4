/*
 * Sets the form's captions, tool tips and list columns from a language's text file, and sets the
 * dialog locale and Qt translation of a chosen language. ApplyLanguageTexts walks a fixed table,
 * from top to bottom, that maps a section and key of the text file to a control name and a kind of
 * target. A row whose control is not on the form is skipped. Column rows append a column after
 * those the list already has. InstallQtTranslations keeps the one translator it installed in a
 * static and removes it before it installs another.
 */
#include "core/widgets/WindowTexts.h"

#include "core/Languages.h"
#include "platform/base/IniFile.h"
#include "platform/widgets/FileDialog.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QTreeWidget>

#include <memory>

namespace {

// How a key's text is used: as the control's visible text, as its tool tip, or as the caption of a
// new list column.
enum class TTarget { Caption, Hint, Column };

// ColumnWidth and ColumnAutoSize are read only for Column rows; the other rows leave them at their
// defaults.
struct TKeyRow {
    const char* Section;
    const char* Key;
    const char* Control;
    TTarget Target;
    int ColumnWidth = 0;
    bool ColumnAutoSize = false;
};

// Which key sets which control, in the order the texts are read.
const TKeyRow KeyTable[] = {
    {"Labels", "lID1", "lblDeviceComplexes", TTarget::Caption},
    {"Labels", "lID2", "lblT1UserComplexes", TTarget::Caption},
    {"Labels", "lID3", "lblDeviceControl", TTarget::Caption},
    {"Labels", "lID4", "lblComplexInfo", TTarget::Caption},
    {"Labels", "lID5", "lvComplexInfo", TTarget::Column, 265, true},
    {"Labels", "lID6", "lvComplexInfo", TTarget::Column, 100, false},
    {"Labels", "lID7", "lblProgramsInComplex", TTarget::Caption},
    {"Labels", "lID8", "lblT1ComplexDuration", TTarget::Caption},
    {"Labels", "lID9", "lblDBPrograms", TTarget::Caption},
    {"Labels", "lID10", "lblProgramDescription", TTarget::Caption},
    {"Labels", "lID11", "lblNewComplex", TTarget::Caption},
    {"Labels", "lID12", "lblComplexName", TTarget::Caption},
    {"Labels", "lID13", "lblProgramInComplex", TTarget::Caption},
    {"Labels", "lID14", "lvCurrentComplex", TTarget::Column, 200, true},
    {"Labels", "lID15", "lvCurrentComplex", TTarget::Column, 80, false},
    {"Labels", "lID16", "lvCurrentComplex", TTarget::Column, 80, false},
    {"Labels", "lID18", "lblComplexTime", TTarget::Caption},
    {"Labels", "lID19", "lblT2UserComplexes", TTarget::Caption},
    {"Labels", "lID21", "lblSettingsLanguage", TTarget::Caption},
    {"Labels", "lID24", "lblCyclicSetting", TTarget::Caption},
    {"Labels", "lID25", "lblSoundSetting", TTarget::Caption},
    {"Buttons", "bID1", "gbtnControlDevice", TTarget::Hint},
    {"Buttons", "bID2", "gbtnCreateComplex", TTarget::Hint},
    {"Buttons", "bID3", "gbtnSettings", TTarget::Hint},
    {"Buttons", "bID4", "gbtnHelp", TTarget::Hint},
    {"Buttons", "bID5", "btnFindDevice", TTarget::Caption},
    {"Buttons", "bID6", "btnUpdateFirmware", TTarget::Caption},
    {"Buttons", "bID7", "btnUpdateBase", TTarget::Caption},
    {"Buttons", "bID8", "btnSaveSettings", TTarget::Caption},
    {"Buttons", "bID9", "btnApplySettings", TTarget::Caption},
    {"Buttons", "bID10", "btnDownloadUpdate", TTarget::Caption},
    {"Buttons", "bID11", "btnInstallUpdate", TTarget::Caption},
    {"Buttons", "bID12", "btnAbout", TTarget::Caption},
    {"Hints", "hID1", "btnDeviceWriteComplexes", TTarget::Hint},
    {"Hints", "hID2", "btnDeviceReadComplexes", TTarget::Hint},
    {"Hints", "hID3", "btnDeviceComplexMoveUp", TTarget::Hint},
    {"Hints", "hID4", "btnDeviceComplexMoveDown", TTarget::Hint},
    {"Hints", "hID5", "btnDeviceComplexDelete", TTarget::Hint},
    {"Hints", "hID6", "btnUpdateFirmware", TTarget::Hint},
    {"Hints", "hID7", "btnUpdateBase", TTarget::Hint},
    {"Hints", "hID8", "btnCreateProgramInDB", TTarget::Hint},
    {"Hints", "hID9", "btnEditProgramInDB", TTarget::Hint},
    {"Hints", "hID10", "btnDeleteProgramFromDB", TTarget::Hint},
    {"Hints", "hID11", "btnCreateComplex", TTarget::Hint},
    {"Hints", "hID12", "btnSaveComplex", TTarget::Hint},
    {"Hints", "hID13", "btnMoveProgramInComplexUp", TTarget::Hint},
    {"Hints", "hID14", "btnMoveProgramInComplexDown", TTarget::Hint},
    {"Hints", "hID15", "btnDeleteProgramFromComplex", TTarget::Hint},
    {"Hints", "hID16", "btnImportUserComplex", TTarget::Hint},
    {"Hints", "hID17", "btnExportUserComplexes", TTarget::Hint},
    {"Hints", "hID18", "btnDeleteUserComplex", TTarget::Hint},
    {"Hints", "hID19", "btnPrintUserComplex", TTarget::Hint},
    {"Hints", "hID20", "btnDeviceClearComplexes", TTarget::Hint},
};

// Only labels, buttons and group boxes take a caption. A control of another kind named in a
// Caption row keeps its text.
void SetCaption(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(text);
}

// A control that is not a tree list is left alone. Because the new column's index is the current
// count, columns follow table order: an empty lvCurrentComplex gets columns 0, 1 and 2 from lID14
// to lID16, with widths 200, 80 and 80, and column 0 stretching.
void AddColumn(QWidget* control, const QString& caption, int width, bool autoSize) {
    auto* list = qobject_cast<QTreeWidget*>(control);
    if (!list)
        return;
    const int column = list->columnCount();
    list->setColumnCount(column + 1);
    list->headerItem()->setText(column, caption);
    list->setColumnWidth(column, width);
    // An auto-sized column takes the room the other columns leave; the others are as wide as their
    // caption and texts, which are longer in some languages than the designed width.
    list->header()->setSectionResizeMode(column,
                                         autoSize ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // With the last section not stretching, the last column keeps its content width, and the spare
    // room goes only to the Stretch column.
    list->header()->setStretchLastSection(false);
}

} // namespace

void ApplyLanguageTexts(QWidget* form, const TIniFile& texts) {
    for (const TKeyRow& row : KeyTable) {
        const QString text = texts.ReadString(row.Section, row.Key);
        // findChild searches every descendant by object name, so a control on any page of the form
        // is found.
        QWidget* control = form->findChild<QWidget*>(row.Control);
        if (!control)
            continue;
        switch (row.Target) {
        case TTarget::Caption:
            SetCaption(control, text);
            break;
        case TTarget::Hint:
            control->setToolTip(text);
            break;
        case TTarget::Column:
            AddColumn(control, text, row.ColumnWidth, row.ColumnAutoSize);
            break;
        }
    }
}

// itemIndex selects the language item. An index without a language falls back to English, so a
// locale is always set.
void InstallQtTranslations(int itemIndex) {
    // Qt holds only a pointer to an installed translator, so the static keeps it alive until it is
    // replaced.
    static std::unique_ptr<QTranslator> installed;
    // The old translator is removed before the new language is handled. A language without a Qt
    // translation, or a failed load, then leaves Qt's own untranslated texts rather than those of
    // the previous language.
    if (installed)
        QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    const TLanguageFacts* language = LanguageOfItem(itemIndex);
    if (!language)
        language = &LanguageNamed("English");
    // The dialogs write dates and sizes in the language's locale; the default locale, and so every
    // number the program writes, stays as it is.
    SetDialogLocale(QLocale(language->Locale, language->Country));
    // A null QtTranslation means there is no Qt translation file to load; the dialog locale has
    // been set already.
    if (!language->QtTranslation)
        return;
    auto translator = std::make_unique<QTranslator>();
    // A QtTranslation of "de", for example, loads qtbase_de from Qt's translations folder; load
    // tries the .qm suffix itself.
    if (translator->load(QString("qtbase_") + language->QtTranslation,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        // The translator moves into the static only after it is installed. One that fails to load
        // is destroyed when the function returns.
        installed = std::move(translator);
    }
}
