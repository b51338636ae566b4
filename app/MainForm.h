#pragma once
// The main window: side bar, four pages and the two database connections. The logic of each
// page lives in its subsystem; the form connects its controls to it.
#include "core/ProductSettings.h"
#include "core/widgets/ImageCollections.h"
#include "device/DeviceComplexes.h" // Device complexes.
#include "device/DeviceLink.h"
#include "library/EditProgramForm.h"
#include "platform/database/DbConnection.h"

#include <QMainWindow>
#include <QSet>

#include <memory>

namespace Ui {
class TMainForm;
}
class QListWidget;
class QMenu;
class QPushButton;
class TFileDropFilter;
struct TProgramLibraryView;
struct TComplexesView;
struct TDeviceLinkView;
class QListWidgetItem;
class QObject;
class QPoint;

// Registers the pictures, icons and styles compiled into the program.
void InitProgramResources();

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    Ui::TMainForm* Form() const { return ui.get(); }

    // product.ini as read once when the window is made; the About box, the editor and the update
    // check are given these.
    const TProductSettings& Product() const { return FProduct; }
    // Keeps the settings and the device link's part of them; the window's construction calls it
    // with product.ini's.
    void UseProductSettings(const TProductSettings& product);
    // The COM numbers that the device link gives out while the window lives.
    const TComPortTable& ComPorts() const { return FComPorts; }

    // Refreshes the page that the page control shows.
    void UpdateActivePage();

    // List fillers that others call too (the editor refreshes the user programs); each appends to its list.
    void FillDeviceComplexes();
    void FillCurrentComplex();
    void ShowMyProgramsSearchResults();

    TDbConnection FDConnection1; // program database
    TDbConnection FDConnection2; // user database
    TDbQuery FDQuery2{&FDConnection2};

    TImageCollection BackgroundImageCollection;
    TImageList vImageListIcons16px{16};
    QMenu* PopupMenuUserComplexes = nullptr;

    QByteArray FHexBuffer; // hexadecimal text of the last export

    void MenuVirtualImageClick();

    // Program library: the program tree, the description under it and the user's own programs.
    void ShowProgramDescription(const QString& name, const QString& frequencyText, bool isProtected);
    bool SaveMyProgram(const QString& name, const QString& frequencyText, int frequencyCount, int seconds);
    // Lets the program editor store the user's programs here, refresh their list and make its exports'
    // text in FHexBuffer.
    void ConnectEditor(TEditProgramForm& editor);
    void DBTreeViewClick();

    // Complex page: the complex being built and the user complexes.
    void DBTreeViewDblClick();
    void lvCurrentComplexClick();
    bool lvCurrentComplexDragOver(QObject* source);
    void lvCurrentComplexDragDrop(QObject* source);
    void btnSaveComplexClick();
    void lvT2UserComplexesDblClick();
    void lvT2UserComplexesEdited(QListWidgetItem* item, const QString& text);
    void popupUserComplexesDeleteClick();
    void lvT2UserComplexesContextPopup(const QPoint& globalPos);

    // Device page: the complexes meant for the device, and their writing into it.
    void lvT1UserComplexesClick();
    void lvT1UserComplexesDblClick();
    bool lvDeviceComplexesDragOver(QObject* source);
    void lvDeviceComplexesDragDrop(QObject* source);
    void btnDeviceComplexMoveUpClick();
    void btnDeviceComplexMoveDownClick();
    void btnDeviceComplexDeleteClick();
    void btnDeviceClearComplexesClick();
    // Sends the compiled complex image over the serial link; tests may put a recorder in its place.
    TImageUploader ImageUploader;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The side bar is one stop of the keyboard's round, like a tab bar: Tab goes from it into the
    // page shown, through the page in the order of its layout and back to the page's button.
    bool focusNextPrevChild(bool next) override;

private:
    // The window's own handlers and members, reached through the signals connected when it is made.
    TDbQuery FDQuery1{&FDConnection1};
    TImageList vImageListIcons32px{32};

    // List fillers of the pages; each appends to its list.
    void FillUserComplexes(QListWidget* list);
    void UpdateDeviceMemoryUsage();
    void ShowDBProgramsSearchResults();

    // Exchange files: the hexadecimal text of data, kept in FHexBuffer until the next one; no bytes
    // give the empty text and leave the buffer as it is.
    QByteArray BytesToHex(QByteArrayView data);

    // Complex files: a user complex written to a file and read back from one.
    void btnExportUserComplexesClick();
    void popupUserComplexesExportClick();
    void btnImportUserComplexClick();
    void ImportComplexFromFile(const QString& fileName);

    // Handlers of the frame.
    void DashboardButtonClick(QPushButton* button);
    void PageControlChange(int index);
    void SplitViewOpening();
    void SplitViewClosing();
    void VCLStylesCBChange(const QString& text);
    void SearchDBEditChange();

    // Handlers of the Settings page.
    void btnSaveSettingsClick();
    void btnAboutClick();
    void btnSettingsTestButtonClick();

    // Update check. The form has no HTTP client of its own and so no work handlers: none of its
    // requests would ever run them. The check's own client reports no progress: its progress bar
    // only runs without end while the request is out.
    void btnDownloadUpdateClick();
    void btnInstallUpdateClick();

    // Device page: finding the device and the uploads of its firmware and database.
    void btnFindDeviceClick();
    void btnUpdateFirmwareClick();
    void btnUpdateBaseClick();

    // Program library, complexes and the device list.
    void cboxListOfSectionsChange();
    void DBTreeViewKeyDown();
    void DBTreeViewKeyUp();
    void btnCreateProgramInDBClick();
    void btnEditProgramInDBClick();
    void btnDeleteProgramFromDBClick();
    void btnCreateComplexClick();
    void btnMoveProgramInComplexUpClick();
    void btnMoveProgramInComplexDownClick();
    void btnDeleteProgramFromComplexClick();
    void popupUserComplexesEditClick();
    void popupUserComplexesRenameClick();
    void btnDeleteUserComplexClick();
    void btnPrintUserComplexClick();
    void lvDeviceComplexesClick();
    void btnDeviceReadComplexesClick();
    void btnDeviceWriteComplexesClick();
    quint32 UploadComplexImage(const TDeviceInfo& device, const QByteArray& image);

    TProductSettings FProduct;
    TDeviceLinkSettings FDeviceLinkSettings; // the language is the combo's, at each use
    TComPortTable FComPorts;

    void FormCreate();
    void FormResize();
    void FormClose();
    void InitNavigationButtons();
    void ShowVersionText();
    void ReadLanguage();
    void OpenDatabases();
    void FillSectionList();
    void AcceptDroppedFiles(const QStringList& files);
    void OpenHelpPage();
    void SetSplitViewOpened(bool opened);
    void StyleNavigationButton(QPushButton* button, const QString& styleName);
    QList<QPushButton*> NavigationButtons() const;
    QList<QWidget*> PageFocusStops() const; // the button of the page shown, then the page's controls
    TProgramLibraryView ProgramLibraryView();
    TComplexesView ComplexesView();
    TDeviceComplexesView DeviceComplexesView();
    TDeviceLinkView DeviceLinkView();
    TDeviceLink DeviceLink(const TDeviceLinkView& view);

    std::unique_ptr<Ui::TMainForm> ui;
    bool FSplitViewOpened = true;
    QSet<int> FTreeKeysDown;         // keys pressed in the program tree and not yet released
    bool FTreeDoubleClicked = false; // until the mouse button of a double click in the tree is released
};
