// What one keystroke in the search edit costs in a section of 10,000 programs: the query, the walk
// over its rows and the building of the tree widget timed apart, then the whole rebuild as the
// search handler runs it. The section is a keyed database made by the database tool.
#include "app/MainForm.h"
#include "core/DatabaseConnections.h"
#include "core/UnitGlobals.h"
#include "core/widgets/ImageCollections.h"
#include "library/ProgramTree.h"
#include "platform/base/IniFile.h"
#include "platform/database/DbConnection.h"
#include "platform/widgets/Dialogs.h"
#include "tools/MakeDb.h"

#include "RecordingReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

int SectionPrograms() {
    return ShortBenchRun ? 200 : 10000;
}
const char* const SectionTable = "Section1En";

// Keystrokes as they come: the cleared edit, one letter (every program matches), three letters (every
// program matches, tree expanded), a number that narrows to about a hundred, and a miss.
const char* const SearchTexts[] = {"", "p", "pro", "program 12", "zzz"};

QString SearchText(const benchmark::State& state) {
    return SearchTexts[state.range(0)];
}

// A failed query would otherwise open a message box and wait for it.
class TRecordingDialogs : public TDialogs {
public:
    void ShowMessage(const QString& text) override { Messages << text; }
    QStringList Messages;
};

// One database for all benchmarks: making 90,000 rows takes longer than the measurements.
class TLibraryDatabase {
public:
    TLibraryDatabase() {
        if (!FDir.isValid())
            throw std::runtime_error("no temporary folder");
        const QString product = FDir.filePath("product.ini");
        TIniFile ini(product);
        ini.WriteString("Product", "ProgramDatabasePassword", "Bench5Program7Pass9x");
        ini.WriteString("Product", "UserDatabasePassword", "Bench5User7Password9");
        MakeDb::CreateDatabases({FDir.path(), product, SectionPrograms()});
        ConfigureConnection(Connection, FDir.filePath(ProgramDatabaseFile), "Bench5Program7Pass9x");
        Connection.Open();
    }

    TDbConnection Connection;
    TDbQuery Query{&Connection};

private:
    QTemporaryDir FDir;
};

TLibraryDatabase& Database() {
    static TLibraryDatabase database;
    return database;
}

void SetRowCounters(benchmark::State& state, const std::vector<TSectionTreeRow>& rows, int programs) {
    state.counters["rows"] = static_cast<double>(rows.size());
    state.counters["programs"] = programs;
}

void BM_SectionQuery(benchmark::State& state) {
    TLibraryDatabase& database = Database();
    const TSearchForms forms = SearchForms(SearchText(state));
    std::vector<TSectionTreeRow> rows;
    for (auto _ : state) {
        rows = QuerySectionRows(database.Query, SectionTable, forms);
        benchmark::DoNotOptimize(rows.data());
    }
    SetRowCounters(state, rows, WalkSectionRows(rows).ProgramCount);
}

void BM_SectionWalk(benchmark::State& state) {
    const std::vector<TSectionTreeRow> rows =
        QuerySectionRows(Database().Query, SectionTable, SearchForms(SearchText(state)));
    int programs = 0;
    for (auto _ : state) {
        const TTreeDescription tree = WalkSectionRows(rows);
        programs = tree.ProgramCount;
        benchmark::DoNotOptimize(tree.Nodes.data());
    }
    SetRowCounters(state, rows, programs);
}

void BM_TreeWidgetBuild(benchmark::State& state) {
    const TSearchForms forms = SearchForms(SearchText(state));
    const std::vector<TSectionTreeRow> rows = QuerySectionRows(Database().Query, SectionTable, forms);
    const TTreeDescription tree = WalkSectionRows(rows);
    const TImageList images(16);
    QTreeWidget widget;
    for (auto _ : state) {
        widget.clear();
        FillTreeWidget(&widget, tree, images);
        if (forms.Lower.size() >= ExpandFromSearchLength)
            widget.expandAll();
        else
            widget.collapseAll();
    }
    SetRowCounters(state, rows, tree.ProgramCount);
}

// The search handler's whole rebuild: clearing, query, walk, widget and expanding.
void BM_Keystroke(benchmark::State& state) {
    TLibraryDatabase& database = Database();
    auto dialogs = std::make_unique<TRecordingDialogs>();
    TRecordingDialogs* recorded = dialogs.get();
    TDialogs::Install(std::move(dialogs));
    QTreeWidget tree;
    QPlainTextEdit memo;
    QLineEdit search;
    QComboBox sections;
    sections.addItems({"1", "2", "3", "Mine"});
    const TImageList images(16);
    const TProgramLibraryView view{&tree,           &memo,           &search, &sections,
                                   &database.Query, &database.Query, &images};
    CurrentSectionTable = SectionTable;
    search.setText(SearchText(state));
    for (auto _ : state)
        ProgramLibrary::ShowDBProgramsSearchResults(view);
    if (!recorded->Messages.isEmpty())
        state.SkipWithError(recorded->Messages.first().toStdString().c_str());
    state.counters["nodes"] = tree.topLevelItemCount();
    TDialogs::Install(nullptr);
}

void SearchTextArguments(benchmark::internal::Benchmark* benchmark) {
    for (int i = 0; i < static_cast<int>(std::size(SearchTexts)); ++i)
        benchmark->Arg(i);
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SectionQuery)->Apply(SearchTextArguments);
BENCHMARK(BM_SectionWalk)->Apply(SearchTextArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeWidgetBuild)->Apply(SearchTextArguments);
BENCHMARK(BM_Keystroke)->Apply(SearchTextArguments);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitProgramResources(); // the tree's own icons, so building it costs what it does in the program
    std::vector<char*> args = BenchmarkArguments(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    std::printf(
        "Argument = search text: 0 \"\", 1 \"p\", 2 \"pro\", 3 \"program 12\", 4 \"zzz\"; %d programs\n",
        SectionPrograms());
    TRecordingReporter reporter;
    if (!RunBenchmarks(reporter, "tree_bench"))
        return 1;

    for (int i = 0; i < static_cast<int>(std::size(SearchTexts)); ++i) {
        const std::string arg = "/" + std::to_string(i);
        const double query = reporter.Time("BM_SectionQuery" + arg);
        const double walk = reporter.Time("BM_SectionWalk" + arg) / 1000; // microseconds
        const double build = reporter.Time("BM_TreeWidgetBuild" + arg);
        const double whole = reporter.Time("BM_Keystroke" + arg);
        if (query >= 0 && walk >= 0 && build >= 0 && whole >= 0)
            PrintFigure(
                "tree rebuild for one keystroke, %d programs, search \"%s\": query %.1f ms, walk %.2f ms, "
                "widget build %.1f ms, whole %.1f ms",
                SectionPrograms(), SearchTexts[i], query, walk, build, whole);
    }
    return 0;
}
