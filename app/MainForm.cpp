/*
 * Runs the main window. A side bar of four buttons switches the pages of a tab widget whose tabs
 * are hidden, and UpdateActivePage fills the chosen page afresh on every switch. Most handlers
 * only gather the widgets, queries and settings they need into a view struct (ProgramLibraryView,
 * ComplexesView, DeviceComplexesView, DeviceLinkView) and pass it to functions in the
 * ProgramLibrary, Complexes, DeviceComplexes, DeviceDiscovery and DeviceUploads namespaces.
 * FDQuery1 serves the program database and FDQuery2 the user database. The constructor loads the
 * product settings, wires each signal through Guarded or RunGuarded, and ends with FormCreate,
 * which reads the language before it opens the databases and fills the section list.
 */
#include "app/MainForm.h"

#include "app/AboutForm.h"
#include "app/UpdateCheck.h"
#include "complexes/ComplexDropTarget.h"
#include "complexes/ComplexFile.h"
#include "complexes/CurrentComplex.h"
#include "complexes/UserComplexes.h"
#include "core/AppPaths.h"
#include "core/DatabaseConnections.h"
#include "core/LanguageTexts.h"
#include "core/Languages.h"
#include "core/ProductSettings.h"
#include "core/UnitGlobals.h"
#include "core/widgets/MessageBoxes.h"
#include "core/widgets/WindowTexts.h"
#include "device/DeviceComplexes.h"
#include "device/DeviceDiscovery.h"
#include "device/DeviceLinkScreen.h"
#include "library/EditProgramForm.h"
#include "library/ExchangeFile.h"
#include "library/ProgramDescription.h"
#include "library/ProgramTree.h"
#include "library/UserPrograms.h"
#include "platform/base/IniFile.h"
#include "platform/base/VersionInfo.h"
#include "platform/widgets/AccessibleNames.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDropFilter.h"
#include "platform/widgets/GridLines.h"
#include "platform/widgets/Handlers.h"
#include "platform/widgets/IconTexts.h"
#include "platform/widgets/ItemKeys.h"
#include "platform/widgets/PlainText.h"
#include "platform/widgets/Styles.h"

#include "ui_MainForm.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>
#include <QUrl>

#include <utility>

namespace {
// The side bar is 240 pixels wide with captions and 60 with icons only. FormResize opens it when
// the window is wider than 640 pixels, so a width of 641 opens it and a width of 640 makes it
// compact.
constexpr int SplitViewOpenedWidth = 240;
constexpr int SplitViewCompactWidth = 60;
constexpr int SplitViewOpenAbove = 640;
// The style given to the navigation button of the current page; UpdateActivePage gives the other
// buttons an empty style name.
constexpr const char* ActiveButtonStyle = "Tablet Light";
// The pages in the order of the side bar's buttons, whose "Tag" is the page.
enum : int { DevicePage = 0, ComplexPage = 1, SettingsPage = 2, HelpPage = 3 };
// This is the whole height of a side-bar button. StyleNavigationButton subtracts the focus frame
// above and below, so the sheet asks for 150 − 2·2 = 146 pixels.
constexpr int NavigationButtonHeight = 150;
// The side-bar styles keep a border of this width above and below each button for its focus frame.
constexpr int NavigationFocusFrameWidth = 2;
// A complex's caption in the icon lists wraps at this width: a few words a line, and the narrowest
// list at the minimum window size still holds one whole item.
constexpr int IconTextWidth = 140;
// Small enough to leave the complex information above it room for its rows at the minimum height.
constexpr QSize DevicePictureSize(160, 118);
} // namespace

// Both InitApplication and the main window constructor call this. The static local's initializer
// runs only on the first call, so the resources are registered once per process.
void InitProgramResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()) {
    UseProductSettings(TProductSettings::Load());
    InitProgramResources();
    ui->setupUi(this);
    ShowLabelsAsPlainText(this);
    ShowToolTipsAsPlainText();
    // Pages change only through the side-bar buttons, each of which carries its page index in its
    // "Tag" property.
    ui->PageControl->tabBar()->hide();
    // The window manager draws the title bar here; an empty panel of our own would only be a band.
    ui->TitleBarPanel1->hide();
    SetControlStyle(ui->SplitView, "Light");
    // Each side-bar button gets an icon named after its object name, a guarded click handler and
    // this window's event filter.
    for (QPushButton* button : NavigationButtons()) {
        button->setIcon(ButtonIcon(button->objectName()));
        button->setIconSize(QSize(32, 32));
        connect(button, &QPushButton::clicked, this,
                Guarded([this, button] { DashboardButtonClick(button); }));
        button->installEventFilter(this); // the arrow keys move between the buttons
    }
    // Tool buttons that already have an icon from the form keep it. The others get one looked up
    // by their object name.
    for (QToolButton* button : findChildren<QToolButton*>())
        if (button->icon().isNull())
            button->setIcon(ButtonIcon(button->objectName()));
    NameIconButtonsByToolTip(this);
    ui->MenuVirtualImage->setPixmap(QIcon(":/images/menu.svg").pixmap(32, 32));
    // The menu image is not a button. eventFilter turns a mouse release on it into a toggle of the
    // side bar.
    ui->MenuVirtualImage->installEventFilter(this);
    ui->SearchVirtualImage->setPixmap(QIcon(":/images/search.svg").pixmap(24, 24));
    // Watched so that eventFilter can swallow typed keys on the style combo.
    ui->VCLStylesCB->installEventFilter(this);
    ui->DBTreeView->setIconSize(QSize(16, 16));
    // Every node is one line with a 16-pixel icon; the view then lays out thousands of rows without
    // measuring each.
    ui->DBTreeView->setUniformRowHeights(true);
    ui->SearchDBEdit->setMaxLength(SearchTextMaxLength);
    // Long group names are read whole: the column is as wide as its texts and scrolls sideways.
    ui->DBTreeView->header()->setStretchLastSection(false);
    ui->DBTreeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ShowAsGrid(ui->lvCurrentComplex);
    ShowAsGrid(ui->lvComplexInfo);
    // The three complex lists wrap captions at IconTextWidth, which keeps one whole item visible
    // at the minimum window size.
    for (QListView* list : {ui->lvT1UserComplexes, ui->lvDeviceComplexes, ui->lvT2UserComplexes})
        WrapIconTexts(list, IconTextWidth);

    // Each action is named "PopupMenuItem" followed by its text, so "Rename" becomes
    // "PopupMenuItemRename". The findChild lookups further down rely on these names.
    PopupMenuUserComplexes = new QMenu(this);
    PopupMenuUserComplexes->setObjectName("PopupMenuUserComplexes");
    for (const char* item : {"Rename", "Edit", "Delete", "Export"})
        PopupMenuUserComplexes->addAction(item)->setObjectName(QString("PopupMenuItem") + item);

    // A page change moves the focus to that page's side-bar button. FormCreate sets the first page
    // with signals blocked, so this does not run at start.
    connect(ui->PageControl, &QTabWidget::currentChanged, this,
            [this](int index) { RunGuarded([&] { PageControlChange(index); }); });
    // textActivated is emitted only for a choice the user makes, not for a change made in code.
    connect(ui->VCLStylesCB, &QComboBox::textActivated, this,
            [this](const QString& text) { RunGuarded([&] { VCLStylesCBChange(text); }); });
    // Every edit of the search text rebuilds the program tree. UpdateActivePage blocks this signal
    // while it empties the field.
    connect(ui->SearchDBEdit, &QLineEdit::textChanged, this, Guarded([this] { SearchDBEditChange(); }));
    connect(ui->btnSaveSettings, &QPushButton::clicked, this, Guarded([this] { btnSaveSettingsClick(); }));
    connect(ui->btnAbout, &QPushButton::clicked, this, Guarded([this] { btnAboutClick(); }));
    connect(ui->btnSettingsTestButton, &QPushButton::clicked, this,
            Guarded([this] { btnSettingsTestButtonClick(); }));

    connect(ui->btnDownloadUpdate, &QPushButton::clicked, this,
            Guarded([this] { btnDownloadUpdateClick(); }));
    connect(ui->btnInstallUpdate, &QPushButton::clicked, this, Guarded([this] { btnInstallUpdateClick(); }));

    connect(ui->btnFindDevice, &QPushButton::clicked, this, Guarded([this] { btnFindDeviceClick(); }));
    connect(ui->btnUpdateFirmware, &QPushButton::clicked, this,
            Guarded([this] { btnUpdateFirmwareClick(); }));
    connect(ui->btnUpdateBase, &QPushButton::clicked, this, Guarded([this] { btnUpdateBaseClick(); }));

    // Program library. Key presses reach the tree's handlers through eventFilter.
    connect(ui->cboxListOfSections, &QComboBox::currentIndexChanged, this,
            Guarded([this] { cboxListOfSectionsChange(); }));
    // Return adds the program as a double-click does. Watched before the window's own filter is
    // installed, so that filter sees the key first and describes the program as for any key.
    WatchItemKeys(ui->DBTreeView, {.Activated = Guarded([this] { DBTreeViewDblClick(); })});
    // Clicks reach the tree's click handler through eventFilter too.
    ui->DBTreeView->installEventFilter(this);
    // Mouse events of an item view arrive at its viewport, not at the view itself, so clicks are
    // watched here.
    ui->DBTreeView->viewport()->installEventFilter(this);
    connect(ui->btnCreateProgramInDB, &QToolButton::clicked, this,
            Guarded([this] { btnCreateProgramInDBClick(); }));
    connect(ui->btnEditProgramInDB, &QToolButton::clicked, this,
            Guarded([this] { btnEditProgramInDBClick(); }));
    connect(ui->btnDeleteProgramFromDB, &QToolButton::clicked, this,
            Guarded([this] { btnDeleteProgramFromDBClick(); }));

    // A double-click on a program in the tree appends it to the current complex.
    connect(ui->DBTreeView, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { DBTreeViewDblClick(); }));
    connect(ui->btnCreateComplex, &QToolButton::clicked, this, Guarded([this] { btnCreateComplexClick(); }));
    // A click and the keyboard's click on the current complex list both describe the selected
    // program.
    connect(ui->lvCurrentComplex, &QTreeWidget::itemClicked, this,
            Guarded([this] { lvCurrentComplexClick(); }));
    WatchItemKeys(ui->lvCurrentComplex, {.Clicked = Guarded([this] { lvCurrentComplexClick(); }),
                                         .Activated = Guarded([this] { lvCurrentComplexClick(); })});
    connect(ui->btnMoveProgramInComplexUp, &QToolButton::clicked, this,
            Guarded([this] { btnMoveProgramInComplexUpClick(); }));
    connect(ui->btnMoveProgramInComplexDown, &QToolButton::clicked, this,
            Guarded([this] { btnMoveProgramInComplexDownClick(); }));
    connect(ui->btnDeleteProgramFromComplex, &QToolButton::clicked, this,
            Guarded([this] { btnDeleteProgramFromComplexClick(); }));
    // The first callback tells whether a drag from the source may drop here. The second callback
    // handles the drop, guarded.
    new TComplexDropTarget(
        ui->lvCurrentComplex, [this](QObject* source) { return lvCurrentComplexDragOver(source); },
        [this](QObject* source) { RunGuarded([&] { lvCurrentComplexDragDrop(source); }); });
    connect(ui->btnSaveComplex, &QToolButton::clicked, this, Guarded([this] { btnSaveComplexClick(); }));
    connect(ui->lvT2UserComplexes, &QListWidget::itemDoubleClicked, this,
            Guarded([this] { lvT2UserComplexesDblClick(); }));
    // An edit of a user complex's caption in place goes to lvT2UserComplexesEdited, which renames
    // that complex.
    WatchCaptionEdits(ui->lvT2UserComplexes, [this](QListWidgetItem* item, const QString& text) {
        RunGuarded([&] { lvT2UserComplexesEdited(item, text); });
    });
    // customContextMenuRequested gives the position in the viewport's coordinates for a scroll
    // area, so the position is mapped from the viewport to the screen.
    ui->lvT2UserComplexes->setContextMenuPolicy(Qt::CustomContextMenu);
    // The mouse's menu opens where it was asked for; the keyboard's (below) at the current item.
    connect(ui->lvT2UserComplexes, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        RunGuarded(
            [&] { lvT2UserComplexesContextPopup(ui->lvT2UserComplexes->viewport()->mapToGlobal(pos)); });
    });
    // Activating an item loads it like a double-click does. The rename, delete and menu keys reach
    // the same handlers as the popup menu and the delete button.
    WatchItemKeys(ui->lvT2UserComplexes, {.Activated = Guarded([this] { lvT2UserComplexesDblClick(); }),
                                          .Rename = Guarded([this] { popupUserComplexesRenameClick(); }),
                                          .Delete = Guarded([this] { btnDeleteUserComplexClick(); }),
                                          .ContextMenu = [this](const QPoint& pos) {
                                              RunGuarded([&] { lvT2UserComplexesContextPopup(pos); });
                                          }});
    // The separator goes before Export and so sets it apart from Rename, Edit and Delete.
    if (QAction* item = PopupMenuUserComplexes->findChild<QAction*>("PopupMenuItemExport"))
        PopupMenuUserComplexes->insertSeparator(item);
    // These three actions are connected through pointers to member functions. An action that is
    // not found by its name is skipped without error.
    const std::pair<const char*, void (TMainForm::*)()> menuItems[] = {
        {"PopupMenuItemRename", &TMainForm::popupUserComplexesRenameClick},
        {"PopupMenuItemEdit", &TMainForm::popupUserComplexesEditClick},
        {"PopupMenuItemDelete", &TMainForm::popupUserComplexesDeleteClick}};
    for (const auto& [name, handler] : menuItems)
        if (QAction* item = PopupMenuUserComplexes->findChild<QAction*>(name))
            connect(item, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    if (QAction* item = PopupMenuUserComplexes->findChild<QAction*>("PopupMenuItemExport"))
        connect(item, &QAction::triggered, this, Guarded([this] { popupUserComplexesExportClick(); }));
    connect(ui->btnExportUserComplexes, &QToolButton::clicked, this,
            Guarded([this] { btnExportUserComplexesClick(); }));
    connect(ui->btnImportUserComplex, &QToolButton::clicked, this,
            Guarded([this] { btnImportUserComplexClick(); }));
    connect(ui->btnDeleteUserComplex, &QToolButton::clicked, this,
            Guarded([this] { btnDeleteUserComplexClick(); }));
    connect(ui->btnPrintUserComplex, &QToolButton::clicked, this,
            Guarded([this] { btnPrintUserComplexClick(); }));

    connect(ui->lvT1UserComplexes, &QListWidget::itemClicked, this,
            Guarded([this] { lvT1UserComplexesClick(); }));
    WatchItemKeys(ui->lvT1UserComplexes, {.Clicked = Guarded([this] { lvT1UserComplexesClick(); }),
                                          .Activated = Guarded([this] { lvT1UserComplexesDblClick(); })});
    // A click is all the lists below have: Return does what it does.
    WatchItemKeys(ui->lvDeviceComplexes, {.Clicked = Guarded([this] { lvDeviceComplexesClick(); }),
                                          .Activated = Guarded([this] { lvDeviceComplexesClick(); })});
    connect(ui->lvT1UserComplexes, &QListWidget::itemDoubleClicked, this,
            Guarded([this] { lvT1UserComplexesDblClick(); }));
    connect(ui->lvDeviceComplexes, &QListWidget::itemClicked, this,
            Guarded([this] { lvDeviceComplexesClick(); }));
    new TComplexDropTarget(
        ui->lvDeviceComplexes, [this](QObject* source) { return lvDeviceComplexesDragOver(source); },
        [this](QObject* source) { RunGuarded([&] { lvDeviceComplexesDragDrop(source); }); });
    connect(ui->btnDeviceComplexMoveUp, &QToolButton::clicked, this,
            Guarded([this] { btnDeviceComplexMoveUpClick(); }));
    connect(ui->btnDeviceComplexMoveDown, &QToolButton::clicked, this,
            Guarded([this] { btnDeviceComplexMoveDownClick(); }));
    connect(ui->btnDeviceComplexDelete, &QToolButton::clicked, this,
            Guarded([this] { btnDeviceComplexDeleteClick(); }));
    connect(ui->btnDeviceClearComplexes, &QToolButton::clicked, this,
            Guarded([this] { btnDeviceClearComplexesClick(); }));
    connect(ui->btnDeviceReadComplexes, &QToolButton::clicked, this,
            Guarded([this] { btnDeviceReadComplexesClick(); }));
    connect(ui->btnDeviceWriteComplexes, &QToolButton::clicked, this,
            Guarded([this] { btnDeviceWriteComplexesClick(); }));
    // Handed to WriteComplexesToDevice. Each call uploads one image through a device link built at
    // that moment.
    ImageUploader = [this](const TDeviceInfo& device, const QByteArray& image) {
        return UploadComplexImage(device, image);
    };

    // Guarded, so a failure while the window is filled reaches the exception box instead of
    // leaving the constructor.
    RunGuarded([this] { FormCreate(); });
}

TMainForm::~TMainForm() = default;

// The order matches the page enum, so button i opens page i. UpdateActivePage, PageControlChange,
// PageFocusStops and eventFilter depend on this.
QList<QPushButton*> TMainForm::NavigationButtons() const {
    return {ui->gbtnControlDevice, ui->gbtnCreateComplex, ui->gbtnSettings, ui->gbtnHelp};
}

// The first page is set with signals blocked and UpdateActivePage fills it at the end.
// ReadLanguage must come before FillSectionList, which reads titles in CurrentLanguage and appends
// an AuxText entry. OpenDatabases must also come first, because the titles come from FDQuery1.
void TMainForm::FormCreate() {
    ui->PageControl->blockSignals(true);
    ui->PageControl->setCurrentIndex(DevicePage);
    ui->PageControl->blockSignals(false);
    ui->DeviceTabMemo->clear();
    ui->ProgramInfoMemo->clear();
    ui->cboxListOfSections->clear();
    ui->lblDeviceName->setText(QString());
    // This generic picture stays until DeviceLinkView's ShowPicture replaces it with the picture
    // of a found device.
    ui->BackgroundVirtualImage->setPixmap(BackgroundImageCollection.Picture("Background", DevicePictureSize));
    DeviceInfo.Found = false;

    ShowVersionText();
    ReadLanguage();
    OpenDatabases();
    FillSectionList();
    CurrentSectionTable = SectionTableName(1, CurrentLanguage);

    // Complex files dropped from the desktop on the user complex list.
    new TFileDropFilter(ui->lvT2UserComplexes,
                        [this](const QStringList& files) { AcceptDroppedFiles(files); });

    InitNavigationButtons();
    UpdateActivePage();
}

// The width is the larger of 50 and the text width plus 12. A text 30 pixels wide gives max(50,
// 42) = 50, and a text 60 pixels wide gives 72. Without version information the panel is left
// unchanged.
void TMainForm::ShowVersionText() {
    try {
        if (const auto version = ReadFileVersion(ExecutableFilePath())) {
            QLabel* panel = ui->DeviceStatusBarPanel3;
            panel->setText("v" + version->ToText());
            // The panel is 50 pixels wide by design, but never narrower than its text.
            panel->setFixedWidth(qMax(50, panel->fontMetrics().horizontalAdvance(panel->text()) + 12));
        }
    } catch (...) {
        // The panel keeps its text.
    }
}

// The same list item chooses the language file, the program language combo entry and Qt's
// translations, so all three agree. ReadMessageList always returns the full count, so a lookup by
// message index finds an empty text where the file lacks a key.
void TMainForm::ReadLanguage() {
    CurrentLanguage = ReadLanguageSetting(BesideExecutable("settings.ini"));
    const TLanguageChoice choice = ChooseLanguageFile(CurrentLanguage);
    ui->cboxProgramLanguage->setCurrentIndex(choice.ItemIndex);
    InstallQtTranslations(choice.ItemIndex);
    const TIniFile texts(BesideExecutable(choice.FileName));
    ApplyLanguageTexts(this, texts);
    AuxTextList = ReadMessageList(texts, "AuxText", "atID", AuxTextCount);
    ErrorMessageList = ReadMessageList(texts, "ErrorMessages", "erID", ErrorMessageCount);
    WarningMessageList = ReadMessageList(texts, "WarningMessages", "wID", WarningMessageCount);
}

void TMainForm::UseProductSettings(const TProductSettings& product) {
    FProduct = product;
    // The device link is given where sysfs and the device nodes are, and the STM boards, from these.
    FDeviceLinkSettings.Platform = {product.SysfsRoot, product.DeviceNodeRoot, product.CodePage};
    FDeviceLinkSettings.SerialModels = DeviceDiscovery::ParseSerialModelTable(product.StmSerialNumbers);
}

// The two connections are opened independently. If one fails, a line is written to the device memo
// and an error message is shown, and the other connection is still tried. Each query's SQL is
// reset either way.
void TMainForm::OpenDatabases() {
    ConfigureConnection(FDConnection1, ProgramDatabaseFile, FProduct.ProgramDatabasePassword);
    try {
        FDConnection1.Open();
    } catch (const TDbError&) {
        ui->DeviceTabMemo->appendPlainText("Error has occurred - connection problem");
        ShowErrorMessage(erID1);
    }
    FDQuery1.SetSQL(QString());

    ConfigureConnection(FDConnection2, UserDatabaseFile, FProduct.UserDatabasePassword);
    try {
        FDConnection2.Open();
    } catch (const TDbError&) {
        ui->DeviceTabMemo->appendPlainText("Error occurred with file userDB.db");
        ShowErrorMessage(erID2);
    }
    FDQuery2.SetSQL(QString());
}

void TMainForm::FillSectionList() {
    // Neither filling nor selecting the first entry here runs the list's change handler, also when
    // the list stays incomplete.
    const QSignalBlocker quiet(ui->cboxListOfSections);
    QStringList titles;
    bool complete = true;
    try {
        ReadSectionTitles(FDQuery1, CurrentLanguage, titles);
        // The user-programs entry comes after all section titles and is added only if every title
        // was read.
        titles << AuxTextList.value(atID7);
    } catch (const TDbError&) {
        complete = false; // the titles read so far stay, without the user-programs entry
    }
    ui->cboxListOfSections->addItems(titles);
    if (!complete)
        ShowErrorMessage(erID3);
    ui->cboxListOfSections->setCurrentIndex(0);
}

// Complex files: dropped complex files are imported one after the other.
void TMainForm::AcceptDroppedFiles(const QStringList& files) {
    // Called from the drop filter rather than from a connected signal, so it is guarded here. The
    // files are imported in the format the product settings give.
    RunGuarded([&] {
        Complexes::ImportDroppedFiles(ComplexesView(), files, TComplexFileFormat::FromProduct(FProduct));
    });
}

void TMainForm::InitNavigationButtons() {
    for (QPushButton* button : NavigationButtons()) {
        // Must be set before StyleNavigationButton, which reads it to add left alignment and
        // padding.
        button->setProperty("LeftAligned", true);
        StyleNavigationButton(button, ControlStyleName(button));
        button->setText(button->toolTip());
        // The compact side bar shows the icons alone.
        button->setAccessibleName(button->toolTip());
    }
}

void TMainForm::StyleNavigationButton(QPushButton* button, const QString& styleName) {
    SetControlStyle(button, styleName);
    // A style sheet's own heights replace the button's: the side-bar height is set in the sheet too,
    // without vertical padding and less the focus frame's borders, which add to it.
    QString rules =
        QString("QPushButton { padding-top: 0; padding-bottom: 0; min-height: %1px; max-height: %1px; }")
            .arg(NavigationButtonHeight - 2 * NavigationFocusFrameWidth);
    if (button->property("LeftAligned").toBool())
        rules += "\nQPushButton { text-align: left; padding-left: 12px; }";
    // The rules are appended after the sheet SetControlStyle produced, so for the same properties
    // they take precedence.
    button->setStyleSheet(button->styleSheet() + "\n" + rules);
}

void TMainForm::DashboardButtonClick(QPushButton* button) {
    // A button without a "Tag" converts to 0 and opens the device page. UpdateActivePage is called
    // directly because it is not connected to the tab widget's change signal.
    ui->PageControl->setCurrentIndex(button->property("Tag").toInt());
    UpdateActivePage();
}

void TMainForm::UpdateActivePage() {
    // Emptying the search text rebuilds the program tree, like any change of it; the Complex page
    // rebuilds it with its own lists below, so that the tree is filled once per switch.
    ui->SearchDBEdit->blockSignals(true);
    ui->SearchDBEdit->clear();
    ui->SearchDBEdit->blockSignals(false);
    const int page = ui->PageControl->currentIndex();
    // The other pages rebuild the tree from the now empty search at once.
    if (page != ComplexPage)
        SearchDBEditChange();

    // An index outside the four pages, such as -1, stops after the search reset.
    if (page < DevicePage || page > HelpPage)
        return;
    const QList<QPushButton*> buttons = NavigationButtons();
    for (int i = 0; i < buttons.size(); ++i)
        StyleNavigationButton(buttons[i], i == page ? ActiveButtonStyle : QString());

    switch (page) {
    // The two complex lists are emptied and refilled on every visit. The program count and
    // duration labels restart at "0", the duration followed by the AuxText unit text atID5.
    case DevicePage:
        ui->lvT1UserComplexes->clear();
        ui->lvDeviceComplexes->clear();
        ui->lvComplexInfo->clear();
        FillUserComplexes(ui->lvT1UserComplexes);
        FillDeviceComplexes();
        // The gauge has no box of its own: its failure reaches the exception box, and the page
        // is still refreshed to its end.
        RunGuarded([this] { UpdateDeviceMemoryUsage(); });
        ui->lblProgramsQuantityValue->setText("0");
        ui->lblT1ComplexDurationValue->setText("0" + AuxTextList.value(atID5));
        break;
    case ComplexPage:
        ui->lvCurrentComplex->clear();
        ui->lvT2UserComplexes->clear();
        FillCurrentComplex();
        // The user-programs entry of the section list shows the user's own programs. Any other
        // entry shows the database search results.
        if (ui->cboxListOfSections->currentIndex() == UserProgramsSection)
            ShowMyProgramsSearchResults();
        else
            ShowDBProgramsSearchResults();
        FillUserComplexes(ui->lvT2UserComplexes);
        break;
    case SettingsPage:
        // Disabled on every visit to the page. CheckForUpdate is handed this button.
        ui->btnInstallUpdate->setEnabled(false);
        break;
    case HelpPage:
        OpenHelpPage();
        break;
    }
}

void TMainForm::OpenHelpPage() {
    // The help file comes from the current language's entry and is read from beside the
    // executable. Clearing the history keeps the back navigation from reaching pages of earlier
    // visits.
    const QString file = LanguageNamed(CurrentLanguage).HelpPage;
    // Opened afresh on every visit, so an edited page shows at once.
    ui->WebBrowser->clearHistory();
    ui->WebBrowser->setSource(QUrl());
    ui->WebBrowser->setSource(QUrl::fromLocalFile(BesideExecutable(file)));
    ui->WebBrowser->reload();
}

void TMainForm::PageControlChange(int index) {
    const QList<QPushButton*> buttons = NavigationButtons();
    // Indexes outside the button list, such as -1 when no page is current, move no focus.
    if (index >= 0 && index < buttons.size())
        buttons[index]->setFocus();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize() {
    // Only a width that crosses the threshold changes the side bar. After the menu image toggles
    // it by hand, though, any resize that disagrees with the current state resets it: a compact
    // side bar in a window 800 pixels wide opens again on the next resize.
    const bool open = width() > SplitViewOpenAbove;
    if (open != FSplitViewOpened)
        SetSplitViewOpened(open);
}

void TMainForm::SetSplitViewOpened(bool opened) {
    if (opened)
        SplitViewOpening();
    else
        SplitViewClosing();
    // The state is stored before the width is fixed, so a resize that this width change triggers
    // finds the state already matching.
    FSplitViewOpened = opened;
    ui->SplitView->setFixedWidth(opened ? SplitViewOpenedWidth : SplitViewCompactWidth);
}

void TMainForm::SplitViewOpening() {
    // Captions come back from the tooltips, which hold the texts ApplyLanguageTexts set.
    for (QPushButton* button : NavigationButtons())
        button->setText(button->toolTip());
}

void TMainForm::SplitViewClosing() {
    for (QPushButton* button : NavigationButtons())
        button->setText(QString());
}

void TMainForm::MenuVirtualImageClick() {
    SetSplitViewOpened(!FSplitViewOpened);
}

void TMainForm::VCLStylesCBChange(const QString& text) {
    // The chosen name styles the whole application, not just this window.
    SetApplicationStyle(text);
}

QList<QWidget*> TMainForm::PageFocusStops() const {
    QList<QWidget*> stops;
    const int page = ui->PageControl->currentIndex();
    const QList<QPushButton*> buttons = NavigationButtons();
    // With no valid page there are no stops, and focusNextPrevChild falls back to Qt's default
    // order.
    if (page < 0 || page >= buttons.size())
        return stops;
    // The first stop is the page's own side-bar button. The page's controls follow if they take
    // Tab focus, are visible and enabled, and have no focus proxy.
    stops << buttons[page];
    const QWidget* pageWidget = ui->PageControl->currentWidget();
    // The focus chain holds the controls in the order of the form, which is the order of its layout.
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
        if (pageWidget->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
            w->isEnabled() && !w->focusProxy())
            stops << w;
    return stops;
}

bool TMainForm::focusNextPrevChild(bool next) {
    const QList<QWidget*> stops = PageFocusStops();
    QWidget* focus = focusWidget();
    // Any side-bar button counts as position 0, the current page's button. Focus outside the
    // stops, or fewer than two stops, uses Qt's own order.
    const int at = NavigationButtons().contains(focus) ? 0 : stops.indexOf(focus);
    if (at < 0 || stops.size() < 2)
        return QMainWindow::focusNextPrevChild(next);
    // Tab and Shift+Tab wrap around the stops. With four stops, Tab from position 3 gives (3+1) %
    // 4 = 0, back to the button. Shift+Tab from 0 gives (0+3) % 4 = 3, the last control.
    stops[(at + (next ? 1 : stops.size() - 1)) % stops.size()]->setFocus(next ? Qt::TabFocusReason
                                                                              : Qt::BacktabFocusReason);
    return true;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QList<QPushButton*> buttons = NavigationButtons();
    const int button = buttons.indexOf(qobject_cast<QPushButton*>(watched));
    if (event->type() == QEvent::KeyPress && button >= 0) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Up or Left moves back, Down or Right moves forward, and other keys pass through. From
        // the first button, Up gives (0−1+4) % 4 = 3, the Help button. Only the focus moves, not
        // the page.
        const int step = key == Qt::Key_Up || key == Qt::Key_Left      ? -1
                         : key == Qt::Key_Down || key == Qt::Key_Right ? 1
                                                                       : 0;
        if (step != 0) {
            buttons[(button + step + buttons.size()) % buttons.size()]->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // The image acts only while it is enabled, and the release is consumed.
    if (watched == ui->MenuVirtualImage && event->type() == QEvent::MouseButtonRelease &&
        ui->MenuVirtualImage->isEnabled()) {
        RunGuarded([this] { MenuVirtualImageClick(); });
        return true;
    }
    // The style combo can only be chosen from: typed keys are swallowed.
    if (watched == ui->VCLStylesCB && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Arrow and similar keys have empty text and still work. Tab has text too, which is why it
        // is let through explicitly.
        if (!static_cast<QKeyEvent*>(event)->text().isEmpty() && key != Qt::Key_Tab)
            return true;
    }
    // Program tree: every key down and every key up rewrites the description; the tree still gets
    // the key. A key-up counts only for a key whose press the tree received: the release of the key
    // that closed a message box would otherwise show that box again, for ever.
    if (watched == ui->DBTreeView) {
        switch (event->type()) {
        case QEvent::KeyPress:
            FTreeKeysDown.insert(static_cast<QKeyEvent*>(event)->key());
            RunGuarded([this] { DBTreeViewKeyDown(); });
            break;
        case QEvent::KeyRelease:
            // QSet::remove returns true only if the key was in the set, that is, if the tree saw
            // its press.
            if (FTreeKeysDown.remove(static_cast<QKeyEvent*>(event)->key()))
                RunGuarded([this] { DBTreeViewKeyUp(); });
            break;
        case QEvent::FocusOut:
            FTreeKeysDown.clear(); // keys held now are released elsewhere
            break;
        default:
            break;
        }
    }
    // A click anywhere in the tree, also on empty space or on an expander, which hit no item. The
    // release that ends a double click belongs to the double click.
    if (watched == ui->DBTreeView->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            FTreeDoubleClicked = false;
            break;
        case QEvent::MouseButtonDblClick:
            FTreeDoubleClicked = true;
            break;
        case QEvent::MouseButtonRelease:
            // Only a left-button release counts. std::exchange reads the flag and clears it in one
            // step, so the release ending a double-click is skipped and the next click counts
            // again.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                !std::exchange(FTreeDoubleClicked, false))
                RunGuarded([this] { DBTreeViewClick(); });
            break;
        default:
            break;
        }
    }
    // The tree's events are never consumed here: the tree still handles every key and click
    // itself.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::btnSaveSettingsClick() {
    // The name of the chosen list item is written to settings.ini. An item without a saved name
    // writes an empty name, which ChooseLanguageFile reads as English at the next start.
    TIniFile(BesideExecutable("settings.ini"))
        .WriteString("Settings", "Language", LanguageNameOfItem(ui->cboxProgramLanguage->currentIndex()));
    // The new language takes effect at the next start.
    if (TDialogs::Instance().Confirm(WarningMessageList.value(wID10)))
        QCoreApplication::quit();
}

void TMainForm::btnAboutClick() {
    // AboutForm is set only while the About box exists. exec shows it modally.
    if (AboutForm)
        AboutForm->exec();
}

void TMainForm::btnSettingsTestButtonClick() {
    ui->SettingsMemo->appendPlainText(ExecutableFilePath());
}

// ---- update check ----

void TMainForm::btnDownloadUpdateClick() {
    UpdateCheck::CheckForUpdate(FProduct, ui->SettingsMemo, ui->btnInstallUpdate,
                                ui->InstallUpdateProgressBar);
}

void TMainForm::btnInstallUpdateClick() {
    UpdateCheck::StartUpdater();
}

// FormClose runs first. The base handler then lets the window close.
void TMainForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
    // Nothing is saved on closing; the language is saved by the Settings page only.
}

void TMainForm::FillUserComplexes(QListWidget* list) {
    // User complexes are read through FDQuery2 and shown with the 32-pixel icons.
    Complexes::FillUserComplexes(FDQuery2, list, vImageListIcons32px); // Complexes.
}
void TMainForm::FillDeviceComplexes() {
    DeviceComplexes::FillDeviceComplexes(DeviceComplexesView()); // Device complexes.
}
void TMainForm::UpdateDeviceMemoryUsage() {
    DeviceComplexes::UpdateDeviceMemoryUsage(DeviceComplexesView()); // Device complexes.
}
void TMainForm::FillCurrentComplex() {
    Complexes::FillCurrentComplex(ComplexesView()); // Complexes.
}

// ---- program library ----

TProgramLibraryView TMainForm::ProgramLibraryView() {
    // The view is rebuilt on every call. It holds pointers to widgets and queries this window
    // owns, so it is valid only while the window lives.
    TProgramLibraryView view;
    view.Tree = ui->DBTreeView;
    view.InfoMemo = ui->ProgramInfoMemo;
    view.SearchEdit = ui->SearchDBEdit;
    view.Sections = ui->cboxListOfSections;
    view.ProgramQuery = &FDQuery1;
    view.UserQuery = &FDQuery2;
    view.Images = &vImageListIcons16px;
    return view;
}

void TMainForm::SearchDBEditChange() {
    ProgramLibrary::SearchTextChanged(ProgramLibraryView());
}

void TMainForm::cboxListOfSectionsChange() {
    ProgramLibrary::SectionChosen(ProgramLibraryView());
}

void TMainForm::ShowDBProgramsSearchResults() {
    ProgramLibrary::ShowDBProgramsSearchResults(ProgramLibraryView());
}

void TMainForm::ShowMyProgramsSearchResults() {
    ProgramLibrary::FillUserProgramTree(ProgramLibraryView());
}

void TMainForm::DBTreeViewClick() {
    ProgramLibrary::DescribeSelectedNode(ProgramLibraryView());
}

void TMainForm::DBTreeViewKeyDown() {
    // Key presses and key releases both describe the node now selected, just as a click does.
    // eventFilter decides which of them reach here.
    DBTreeViewClick();
}

void TMainForm::DBTreeViewKeyUp() {
    DBTreeViewClick();
}

void TMainForm::ShowProgramDescription(const QString& name, const QString& frequencyText, bool isProtected) {
    ProgramLibrary::ShowProgramDescription(ui->ProgramInfoMemo, name, frequencyText, isProtected);
}

void TMainForm::ConnectEditor(TEditProgramForm& editor) {
    // The editor's callbacks capture this window. WinMain creates the editor after the window, so
    // the editor is destroyed before the window.
    editor.StoreProgram = [this](const QString& name, const QString& frequencyText, int frequencyCount,
                                 int seconds) {
        return SaveMyProgram(name, frequencyText, frequencyCount, seconds);
    };
    editor.RefreshUserPrograms = [this] { ShowMyProgramsSearchResults(); };
    // The result is FHexBuffer as BytesToHex leaves it, and the buffer keeps the last text made.
    editor.HexOfExport = [this](QByteArrayView data) { return BytesToHex(data); };
}

bool TMainForm::SaveMyProgram(const QString& name, const QString& frequencyText, int frequencyCount,
                              int seconds) {
    return ProgramLibrary::StoreUserProgram(FDQuery2, name, frequencyText, frequencyCount, seconds);
}

void TMainForm::btnCreateProgramInDBClick() {
    // Acts only while EditProgramForm is set.
    if (EditProgramForm)
        ProgramLibrary::CreateUserProgram(*EditProgramForm);
}

void TMainForm::btnEditProgramInDBClick() {
    if (EditProgramForm)
        ProgramLibrary::EditSelectedUserProgram(ProgramLibraryView(), *EditProgramForm);
}

void TMainForm::btnDeleteProgramFromDBClick() {
    ProgramLibrary::DeleteSelectedUserProgram(ProgramLibraryView());
}

// ---- complexes ----

TComplexesView TMainForm::ComplexesView() {
    TComplexesView view;
    view.Tree = ui->DBTreeView;
    view.Sections = ui->cboxListOfSections;
    view.InfoMemo = ui->ProgramInfoMemo;
    view.CurrentList = ui->lvCurrentComplex;
    view.DurationLabel = ui->lblT2ComplexDuration;
    view.NameEdit = ui->ComplexNameEdit;
    view.UserList = ui->lvT2UserComplexes;
    view.DeviceList = ui->lvDeviceComplexes;
    view.ProgramQuery = &FDQuery1;
    view.UserQuery = &FDQuery2;
    view.Icons = &vImageListIcons32px;
    // Lets the complexes code refresh the device page's list after a change.
    view.FillDeviceList = [this] { FillDeviceComplexes(); };
    return view;
}

void TMainForm::DBTreeViewDblClick() {
    Complexes::AppendSelectedProgram(ComplexesView());
}

void TMainForm::btnCreateComplexClick() {
    Complexes::EmptyCurrentComplex(ComplexesView());
}

void TMainForm::lvCurrentComplexClick() {
    Complexes::DescribeSelectedProgram(ComplexesView());
}

void TMainForm::btnMoveProgramInComplexUpClick() {
    Complexes::MoveSelectedProgramUp(ComplexesView());
}

void TMainForm::btnMoveProgramInComplexDownClick() {
    Complexes::MoveSelectedProgramDown(ComplexesView());
}

void TMainForm::btnDeleteProgramFromComplexClick() {
    Complexes::RemoveSelectedProgram(ComplexesView());
}

bool TMainForm::lvCurrentComplexDragOver(QObject* source) {
    return Complexes::AcceptsDrag(ComplexesView(), source);
}

void TMainForm::lvCurrentComplexDragDrop(QObject* source) {
    // Dropping from the tree appends the program, and dropping from the user list loads that
    // complex. Drops from any other source are ignored.
    if (source == ui->DBTreeView)
        DBTreeViewDblClick();
    else if (source == ui->lvT2UserComplexes)
        lvT2UserComplexesDblClick();
}

void TMainForm::btnSaveComplexClick() {
    Complexes::SaveCurrentComplex(ComplexesView());
}

void TMainForm::lvT2UserComplexesDblClick() {
    Complexes::LoadSelectedUserComplex(ComplexesView());
}

void TMainForm::popupUserComplexesEditClick() {
    // Edit from the popup menu loads the complex into the current complex, just as a double-click
    // does.
    lvT2UserComplexesDblClick();
}

void TMainForm::popupUserComplexesRenameClick() {
    Complexes::StartRenaming(ui->lvT2UserComplexes);
}

void TMainForm::lvT2UserComplexesEdited(QListWidgetItem* item, const QString& text) {
    Complexes::RenameUserComplex(ComplexesView(), item, text);
}

void TMainForm::btnDeleteUserComplexClick() {
    Complexes::DeleteSelectedUserComplex(ComplexesView());
}

void TMainForm::popupUserComplexesDeleteClick() {
    btnDeleteUserComplexClick();
}

void TMainForm::lvT2UserComplexesContextPopup(const QPoint& globalPos) {
    Complexes::PopUpUserComplexMenu(ui->lvT2UserComplexes, PopupMenuUserComplexes, globalPos);
}

void TMainForm::btnPrintUserComplexClick() {
    // There is no printout of a complex yet: the dialog is shown and its choice goes unused.
    TDialogs::Instance().ShowPrintDialog();
}

// ---- device complexes ----

TDeviceComplexesView TMainForm::DeviceComplexesView() {
    TDeviceComplexesView view;
    view.UserList = ui->lvT1UserComplexes;
    view.DeviceList = ui->lvDeviceComplexes;
    view.InfoList = ui->lvComplexInfo;
    view.ProgramsLabel = ui->lblProgramsQuantityValue;
    view.DurationLabel = ui->lblT1ComplexDurationValue;
    view.Gauge = ui->DeviceComplexesProgressBar;
    view.Memo = ui->DeviceTabMemo;
    view.UserQuery = &FDQuery2;
    view.Icons = &vImageListIcons32px;
    // The code page from the product settings, converted for the device complex code.
    view.CodePage = TCodePage(FProduct.CodePage);
    return view;
}

void TMainForm::lvT1UserComplexesClick() {
    DeviceComplexes::ShowUserComplexInfo(DeviceComplexesView());
}

void TMainForm::lvDeviceComplexesClick() {
    DeviceComplexes::ShowDeviceComplexInfo(DeviceComplexesView());
}

void TMainForm::lvT1UserComplexesDblClick() {
    // Adds the selected user complex to the device's list.
    DeviceComplexes::AddSelectedUserComplex(DeviceComplexesView());
}

bool TMainForm::lvDeviceComplexesDragOver(QObject* source) {
    return DeviceComplexes::AcceptsDrag(DeviceComplexesView(), source);
}

void TMainForm::lvDeviceComplexesDragDrop(QObject* source) {
    // Only drags from the device page's user complex list are handled.
    if (source == ui->lvT1UserComplexes)
        lvT1UserComplexesDblClick();
}

void TMainForm::btnDeviceComplexMoveUpClick() {
    DeviceComplexes::MoveSelectedUp(DeviceComplexesView());
}

void TMainForm::btnDeviceComplexMoveDownClick() {
    DeviceComplexes::MoveSelectedDown(DeviceComplexesView());
}

void TMainForm::btnDeviceComplexDeleteClick() {
    DeviceComplexes::RemoveSelected(DeviceComplexesView());
}

void TMainForm::btnDeviceClearComplexesClick() {
    DeviceComplexes::RemoveAll(DeviceComplexesView());
}

void TMainForm::btnDeviceReadComplexesClick() {
    // Reading the complexes back from the device is not offered; the button stays disabled.
}

void TMainForm::btnDeviceWriteComplexesClick() {
    // The write receives the product's DeviceWriteGuard and the ImageUploader made in the
    // constructor, which opens a device link of its own for each image.
    DeviceComplexes::WriteComplexesToDevice(DeviceComplexesView(), FProduct.DeviceWriteGuard, ImageUploader);
}

// ---- exchange files ----

QByteArray TMainForm::BytesToHex(QByteArrayView data) {
    // Empty input returns an empty array and leaves the previous contents of FHexBuffer in place.
    if (data.isEmpty())
        return QByteArray();
    // The buffer keeps this text until the next non-empty call. The returned array is a copy of
    // it.
    FHexBuffer = HexOfBytes(data);
    return FHexBuffer;
}

// ---- complex files ----

void TMainForm::btnExportUserComplexesClick() {
    // The file's text is made in FHexBuffer, as every export's is.
    Complexes::ExportSelectedUserComplex(ComplexesView(), TComplexFileFormat::FromProduct(FProduct),
                                         [this](QByteArrayView frame) { return BytesToHex(frame); });
}

void TMainForm::popupUserComplexesExportClick() {
    btnExportUserComplexesClick();
}

void TMainForm::btnImportUserComplexClick() {
    Complexes::ImportChosenComplexFile(ComplexesView(), TComplexFileFormat::FromProduct(FProduct));
}

void TMainForm::ImportComplexFromFile(const QString& fileName) {
    // Imports one named file in the format the product settings give.
    Complexes::ImportComplexFile(ComplexesView(), fileName, TComplexFileFormat::FromProduct(FProduct));
}

// ---- device link ----

TDeviceLinkView TMainForm::DeviceLinkView() {
    TDeviceLinkView view;
    view.Memo = ui->DeviceTabMemo;
    view.Progress = ui->DeviceProgressBar;
    view.FirmwareLanguage = ui->cboxFirmwareLanguage;
    view.Panels[0] = ui->DeviceStatusBarPanel0;
    view.Panels[1] = ui->DeviceStatusBarPanel1;
    view.Panels[2] = ui->DeviceStatusBarPanel2;
    view.DeviceName = ui->lblDeviceName;
    // The device code names a picture, and it replaces the background at the fixed
    // DevicePictureSize.
    view.ShowPicture = [this](const QString& name) {
        ui->BackgroundVirtualImage->setPixmap(BackgroundImageCollection.Picture(name, DevicePictureSize));
    };
    return view;
}

TDeviceLink TMainForm::DeviceLink(const TDeviceLinkView& view) {
    // A new link is made on every call from the view, the COM port state and the settings that
    // UseProductSettings derived.
    return DeviceLinkOf(view, FComPorts, FDeviceLinkSettings);
}

void TMainForm::btnFindDeviceClick() {
    // The same view goes to the link and to the handler, so both report into the same memo,
    // progress bar and status panels.
    const TDeviceLinkView view = DeviceLinkView();
    DeviceDiscovery::FindDeviceClick(view, DeviceLink(view), DeviceInfo);
}

void TMainForm::btnUpdateFirmwareClick() {
    const TDeviceLinkView view = DeviceLinkView();
    // Both message lists are passed so the upload code shows texts in the current language.
    DeviceUploads::UpdateFirmwareClick(view, DeviceLink(view), DeviceInfo,
                                       {ErrorMessageList, WarningMessageList});
}

void TMainForm::btnUpdateBaseClick() {
    const TDeviceLinkView view = DeviceLinkView();
    DeviceUploads::UpdateBaseClick(view, DeviceLink(view), DeviceInfo,
                                   {ErrorMessageList, WarningMessageList});
}

quint32 TMainForm::UploadComplexImage(const TDeviceInfo& device, const QByteArray& image) {
    // The image's bytes and size go to UploadDeviceData unchanged, and its result is returned as
    // it is.
    return DeviceLink(DeviceLinkView())
        .UploadDeviceData(device, reinterpret_cast<const uint8_t*>(image.constData()), false,
                          uint32_t(image.size()));
}
