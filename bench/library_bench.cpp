// The program library at scale on the real windows, offscreen, with the program's own icons: a
// keystroke in the search of a large section, importing the largest program file the format allows
// and opening a long stored program in the editor. Each figure is printed on a line of its own.
#include "RecordingReporter.h"
#include "app/BesideExecutable.h"
#include "app/ScriptedDialogs.h"

#include "app/Application.h"
#include "app/MainForm.h"
#include "core/AppPaths.h"
#include "core/ProductSettings.h"
#include "core/UnitGlobals.h"
#include "library/EditProgramForm.h"
#include "library/ExchangeFile.h"
#include "library/ProgramFile.h"
#include "platform/base/CodePage.h"
#include "platform/base/IniFile.h"
#include "tools/MakeDb.h"

#include "ui_EditProgramForm.h"
#include "ui_MainForm.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The largest program file: a one-letter name, a default and one byte per row fill the 20,448
// content bytes of a frame.
constexpr int LargestImportRows = 20439;

int ImportRows() {
    return ShortBenchRun ? 200 : LargestImportRows;
}
int StoredProgramRows() {
    return ShortBenchRun ? 200 : 20000;
}
// The section sizes of the keystroke.
std::vector<int> KeystrokePrograms() {
    return ShortBenchRun ? std::vector<int>{100, 200} : std::vector<int>{10000, 20000};
}

// The executable folder with the files the build puts beside the program, and one working folder
// per section size, each with its databases.
class TBenchFolders {
public:
    TBenchFolders() {
        if (!FExeDir.isValid())
            throw std::runtime_error("no temporary folder");
        CopyFilesBesideExecutable(QDir(FExeDir.path()));
        SetExecutableFilePath(FExeDir.filePath("KavrelUtility"));
    }

    // A working folder whose sections hold this many programs each; made once.
    QString WorkDir(int programs) {
        auto found = FWorkDirs.find(programs);
        if (found == FWorkDirs.end()) {
            auto dir = std::make_unique<QTemporaryDir>();
            MakeDb::CreateDatabases({dir->path(), FExeDir.filePath("product.ini"), programs});
            found = FWorkDirs.emplace(programs, std::move(dir)).first;
        }
        return found->second->path();
    }

    QString ExePath(const QString& relative) const { return FExeDir.filePath(relative); }

private:
    QTemporaryDir FExeDir;
    std::map<int, std::unique_ptr<QTemporaryDir>> FWorkDirs;
};

TBenchFolders& Folders() {
    static TBenchFolders folders;
    return folders;
}

// The main window started in a working folder, shown on the Complex page, with scripted dialogs.
class TStartedWindow {
public:
    explicit TStartedWindow(int programs) {
        QDir::setCurrent(Folders().WorkDir(programs));
        auto dialogs = std::make_unique<TScriptedDialogs>();
        Dialogs = dialogs.get();
        TDialogs::Install(std::move(dialogs));
        InitMainUnit();
        Form = std::make_unique<TMainForm>();
        Form->resize(1029, 725);
        Form->show();
        QTest::mouseClick(Form->Form()->gbtnCreateComplex, Qt::LeftButton);
        QApplication::processEvents();
    }
    ~TStartedWindow() {
        Editor.reset();
        Form.reset();
        TDialogs::Install(nullptr);
    }

    TEditProgramForm& MakeEditor() {
        Editor = std::make_unique<TEditProgramForm>(Form.get(), Form->Product());
        return *Editor;
    }

    // What a failed step showed; empty when nothing was.
    std::string Failure() const {
        return Dialogs->Shown.isEmpty() ? std::string() : Dialogs->Texts().join("; ").toStdString();
    }

    TScriptedDialogs* Dialogs = nullptr;
    std::unique_ptr<TMainForm> Form;
    std::unique_ptr<TEditProgramForm> Editor;
};

// The tree as drawn: pending layout done and the visible rows painted.
void PaintTree(QTreeWidget* tree) {
    QApplication::processEvents();
    tree->viewport()->repaint();
}

// The third letter typed into the search edit of a section of range(0) programs; "pro" matches every
// program, so the tree is rebuilt whole and shown expanded.
void BM_Keystroke(benchmark::State& state) {
    TStartedWindow window(static_cast<int>(state.range(0)));
    QLineEdit* search = window.Form->Form()->SearchDBEdit;
    QTreeWidget* tree = window.Form->Form()->DBTreeView;
    search->setFocus();
    QTest::keyClicks(search, "pr");
    PaintTree(tree);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(search, Qt::Key_O);
        PaintTree(tree);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        QTest::keyClick(search, Qt::Key_Backspace);
        PaintTree(tree);
    }
    QTest::keyClick(search, Qt::Key_O);
    state.counters["top level nodes"] = tree->topLevelItemCount();
    if (!window.Failure().empty() || search->text() != "pro")
        state.SkipWithError(("the search did not run: " + window.Failure()).c_str());
}

// A program file whose content fills the frame: "P: [300]", one ";" per row, ".".
QString WriteLargestProgramFile() {
    QByteArray content = "P: [300]" + QByteArray(ImportRows(), ';') + ".";
    if (!ShortBenchRun && content.size() != ExchangeContentLimit)
        throw std::logic_error("the program file does not fill its frame");
    const TProgramFileFormat format = TProgramFileFormat::FromProduct(TProductSettings::Load());
    const QString path = Folders().WorkDir(1) + "/Largest.kvp";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(EncodeExchangeFile(content, format.Scrambler, format.CodePage)) < 0)
        throw std::runtime_error("cannot write the program file");
    return path;
}

void BM_ImportProgramFile(benchmark::State& state) {
    TStartedWindow window(1);
    const QString path = WriteLargestProgramFile();
    TEditProgramForm& editor = window.MakeEditor();
    editor.CreateNewProgram();
    editor.show();
    for (auto _ : state) {
        window.Dialogs->FileNames.enqueue(path);
        QElapsedTimer timer;
        timer.start();
        editor.Form()->btnImportFrequencies->click();
        QApplication::processEvents();
        editor.Form()->DBGrid->viewport()->repaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    const int rows = editor.Form()->DBGrid->model()->rowCount();
    state.counters["rows"] = rows;
    if (!window.Failure().empty() || rows != ImportRows())
        state.SkipWithError(("the import did not give its rows: " + window.Failure()).c_str());
    editor.done(QDialog::Rejected);
}

QString StoredProgramText() {
    QString text = "[300]";
    for (int i = 1; i <= StoredProgramRows(); ++i)
        text += (i % 7 == 0 ? " (60) " : " ") + QString::number(i) + ".5;";
    return text + ".";
}

void BM_OpenStoredProgram(benchmark::State& state) {
    TStartedWindow window(1);
    const QString text = StoredProgramText();
    TEditProgramForm& editor = window.MakeEditor();
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        editor.EditMyProgram("Long", text);
        editor.show();
        QApplication::processEvents();
        editor.Form()->DBGrid->viewport()->repaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        rows = editor.Form()->DBGrid->model()->rowCount();
        editor.done(QDialog::Rejected);
    }
    state.counters["rows"] = rows;
    if (!window.Failure().empty() || rows != StoredProgramRows())
        state.SkipWithError(("the program did not open with its rows: " + window.Failure()).c_str());
}

// The sizes depend on the kind of run, known once the command line is read.
void RegisterBenchmarks() {
    auto* keystroke = benchmark::RegisterBenchmark("BM_Keystroke", BM_Keystroke);
    for (int programs : KeystrokePrograms())
        keystroke->Arg(programs);
    keystroke->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ImportProgramFile", BM_ImportProgramFile)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OpenStoredProgram", BM_OpenStoredProgram)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void PrintTime(const TRecordingReporter& reporter, const std::string& key, const std::string& line) {
    const double time = reporter.Time(key);
    if (time >= 0)
        PrintFigure("%s: %.0f ms", line.c_str(), time);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    InitProgramResources();
    std::vector<char*> args = BenchmarkArguments(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RegisterBenchmarks();
    TRecordingReporter reporter;
    if (!RunBenchmarks(reporter, "library_bench"))
        return 1;

    for (int programs : KeystrokePrograms())
        PrintTime(reporter, "BM_Keystroke/" + std::to_string(programs),
                  "keystroke, " + std::to_string(programs) + " programs");
    PrintTime(reporter, "BM_ImportProgramFile/",
              "import program file, " + std::to_string(ImportRows()) + " rows");
    PrintTime(reporter, "BM_OpenStoredProgram/",
              "open stored program, " + std::to_string(StoredProgramRows()) + " rows");
    return 0;
}
