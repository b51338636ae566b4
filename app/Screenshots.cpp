// Draws the pictures of the README from the program as it is: the main window at its design size
// on the Complex page with a program described and a complex built and saved, and on the Device page
// with that complex on the list for the device.
// Run it as the program runs, with the working folder as current folder:
//   kavrel-screenshots OUTPUT_FOLDER
// It writes OUTPUT_FOLDER/main-window.png and OUTPUT_FOLDER/complex-page.png. The program's files
// (languages, help pages, product.ini, the executable for its version) come from the folder of this
// tool; the pictures are always in English, whatever language was saved there.
#include "app/AboutForm.h"
#include "app/Application.h"
#include "app/MainForm.h"
#include "core/AppPaths.h"
#include "core/UnitGlobals.h"
#include "library/EditProgramForm.h"
#include "platform/base/IniFile.h"

#include "ui_MainForm.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

constexpr QSize DesignSize(1029, 725);

void Settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

bool Save(QWidget& window, const QString& file) {
    Settle();
    if (window.grab().save(file, "PNG"))
        return true;
    std::fprintf(stderr, "kavrel-screenshots: cannot write %s\n", qPrintable(file));
    return false;
}

// The first few programs of the tree into the current complex; the last one stays described.
void BuildAComplex(Ui::TMainForm& ui, TMainForm& window) {
    QTreeWidget* tree = ui.DBTreeView;
    tree->expandAll();
    int added = 0;
    for (QTreeWidgetItemIterator it(tree); *it && added < 4; ++it) {
        if ((*it)->childCount() > 0)
            continue;
        tree->setCurrentItem(*it);
        window.DBTreeViewDblClick();
        window.DBTreeViewClick();
        ++added;
    }
    ui.ComplexNameEdit->setText("Evening");
}

// A folder of the program's own files with settings of its own: the saved settings.ini is neither
// read nor changed.
bool PrepareProgramFolder(const QDir& from, const QDir& to) {
    bool ok = QFile::copy(from.filePath("product.ini"), to.filePath("product.ini"));
    for (const QString& folder : {QString("languages"), QString("help")}) {
        ok = to.mkpath(folder) && ok;
        const QDir source(from.filePath(folder));
        for (const QString& file : source.entryList(QDir::Files))
            ok = QFile::copy(source.filePath(file), to.filePath(folder + "/" + file)) && ok;
    }
    // The executable only tells its version.
    QFile::link(from.absoluteFilePath("KavrelUtility"), to.filePath("KavrelUtility"));
    TIniFile(to.filePath("settings.ini")).WriteString("Settings", "Language", "English");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    InitMainUnit();
    TApplication application(argc, argv);
    InitApplication();
    if (argc != 2) {
        std::fprintf(stderr, "usage: kavrel-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    const QDir programFiles(QCoreApplication::applicationDirPath());
    const QTemporaryDir programFolder;
    if (!programFolder.isValid() || !PrepareProgramFolder(programFiles, QDir(programFolder.path()))) {
        std::fprintf(stderr, "kavrel-screenshots: cannot copy the program's files from %s\n",
                     qPrintable(programFiles.path()));
        return 1;
    }
    // The program's own executable: its version shows in the status bar.
    SetExecutableFilePath(QDir(programFolder.path()).filePath("KavrelUtility"));
    TMainForm window;
    TAboutForm about(&window, window.Product());
    TEditProgramForm editor(&window, window.Product());
    window.ConnectEditor(editor);
    window.resize(DesignSize);
    window.show();
    Ui::TMainForm& ui = *window.Form();
    ui.gbtnCreateComplex->click();
    BuildAComplex(ui, window);
    window.btnSaveComplexClick();
    if (!Save(window, output.filePath("complex-page.png")))
        return 1;
    // The saved complex on the list for the device, its programs shown.
    ui.gbtnControlDevice->click();
    ui.lvT1UserComplexes->setCurrentRow(0);
    window.lvT1UserComplexesDblClick();
    window.lvT1UserComplexesClick();
    return Save(window, output.filePath("main-window.png")) ? 0 : 1;
}
