// The user complex lists of the Complex and Device pages on the real main window, over AllComplexes
// rows whose positions are not 0, 1, ... (a gap, a repeated position, rows stored out of order, as
// a delete that stopped half-way or an older program leaves them): every handler acts on the
// complex of the item chosen, and a new complex goes after the last one.
#include "AppFixture.h"

#include "complexes/ComplexFile.h"
#include "core/ProductSettings.h"
#include "library/ExchangeFile.h"
#include "library/FrequencyText.h"
#include "platform/database/DbConnection.h"
#include "tests/fixtures/QueryRows.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <ostream>
#include <vector>

// Tests drive the real main window through a fake dialog layer and check the database and the
// lists afterwards. UserComplexWindow builds every scene: it fills AllComplexes, one Complex<Id>
// table per complex and DeviceComplexes from a layout, then opens the wanted page. Each test
// clicks items and buttons, then compares query rows, written as fields joined by '|', with rows
// rebuilt from the same layout. Queued file names and answers must be enqueued on Dialogs before
// the click that asks for them, and Dialogs->Shown is cleared first so only the texts of the
// handler under test are compared. The gone-complex and nothing-selected suites snapshot State()
// before acting and require it unchanged after.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// gtest calls these overloads to print QString and QStringList values in failure messages instead
// of raw bytes.
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{" << list.join(", ").toStdString() << "}";
}

namespace {

// Indexes of the message lists.
constexpr int erID31 = 30, erID32 = 31, erID36 = 35;
// Each index is one less than the number in its name, e.g. erID31 is 30.
constexpr int wID9 = 8, wID18 = 17;

// Builds the text the fake dialogs record for a message box; QStringList::value gives an empty
// string for an index out of range, so the text is then just "message: ".
QString Message(int error) {
    return "message: " + ErrorMessageList.value(error);
}
QString Warning(int warning) {
    return "message: " + WarningMessageList.value(warning);
}

// One AllComplexes row as old data may hold it; its table Complex<Id> holds one program of its own.
struct TStoredComplex {
    // Stored as fNumber in AllComplexes; the layouts use it to make gaps, repeats and disorder.
    int Position;
    // Names the table Complex<Id> and fills fComplexID; each layout numbers its rows 0, 1, ... in
    // stored order, which the new-complex test relies on.
    int Id;
    QString Name;
};

// One test parameter: the rows to store, what the list must show, and the item to act on.
struct TLayout {
    const char* Name;
    std::vector<TStoredComplex> Rows; // in the order stored
    // Ordered by position, then by stored order for ties, e.g. OutOfOrder stores C at 7, A at 2
    // and B at 5, so A, B, C.
    QStringList Listed;               // the list's captions, in position order
    // Must be a Name in Rows, or Of reports a failure.
    QString Chosen;                   // the complex the user picks
};

// Lets gtest name a failing parameter by its layout name.
void PrintTo(const TLayout& layout, std::ostream* os) {
    *os << layout.Name;
}

// The program of a complex: its name, frequency text and seconds differ from every other's.
QString ProgramName(const QString& complex) {
    return complex + " program";
}
QString ProgramText(int id) {
    // For id 2 this gives "[30] 1002;.", so each complex's program is told apart by its text.
    return QString("[%1] %2;.").arg(10 * (id + 1)).arg(1000 + id);
}
int ProgramSeconds(int id) {
    // Id 2 gives 30 seconds, also stored as the complex's total in AllComplexes.
    return 10 * (id + 1);
}

const TLayout Layouts[] = {
    // The list's index 2 is the position of B.
    {"GapLastChosen", {{0, 0, "A"}, {2, 1, "B"}, {3, 2, "C"}}, {"A", "B", "C"}, "C"},
    // No row holds the list's index 1.
    {"GapMiddleChosen", {{0, 0, "A"}, {2, 1, "B"}, {3, 2, "C"}}, {"A", "B", "C"}, "B"},
    {"StartsAtOneFirstChosen", {{1, 0, "A"}, {2, 1, "B"}, {3, 2, "C"}}, {"A", "B", "C"}, "A"},
    // Two rows at position 1; the list's index 2 is the position of D.
    {"RepeatedPositionChosen",
     {{0, 0, "A"}, {1, 1, "B"}, {1, 2, "C"}, {2, 3, "D"}},
     {"A", "B", "C", "D"},
     "C"},
    {"RepeatedPositionLastChosen",
     {{0, 0, "A"}, {1, 1, "B"}, {1, 2, "C"}, {2, 3, "D"}},
     {"A", "B", "C", "D"},
     "D"},
    // Stored out of order; the list's index 2 is the position of A.
    {"OutOfOrderLastChosen", {{7, 0, "C"}, {2, 1, "A"}, {5, 2, "B"}}, {"A", "B", "C"}, "C"},
    {"OutOfOrderFirstChosen", {{7, 0, "C"}, {2, 1, "A"}, {5, 2, "B"}}, {"A", "B", "C"}, "A"},
};

// The using declarations make AppTest's protected members public, so the case lambdas below, which
// only get a UserComplexWindow&, can reach Ui, Dialogs and Form.
class UserComplexWindow : public AppTest {
public:
    using AppTest::Dialogs;
    using AppTest::Form;
    using AppTest::Ui;
    using AppTest::WorkPath;

    void Exec(const QString& sql, const std::map<QString, QVariant>& params = {}) {
        // Parameters are bound by name; the map keys omit the leading colon used in the SQL.
        Form->FDConnection2.ExecSQL(sql, params);
    }
    QStringList Query(const QString& sql) { return QueryRows(Form->FDConnection2, sql); }

    // The window on the given page (0 Device, 1 Complex) with the layout's complexes, each also in
    // the device list once, in list order.
    void StartWith(const TLayout& layout, int page) {
        // Start must come before any SQL, since Exec goes through Form's connection.
        Start();
        for (const TStoredComplex& row : layout.Rows) {
            const QString table = "Complex" + QString::number(row.Id);
            Exec("CREATE TABLE " + table +
                 " (fProgram INTEGER NOT NULL UNIQUE, fHidden INTEGER, fName VARCHAR(300), "
                 "fFrequencies VARCHAR(5000), fQuantityFreq INTEGER, fDuration INTEGER)");
            // The single program sits at fProgram 0 with the count 1 that AllComplexes records for
            // it.
            Exec("INSERT INTO " + table + " VALUES (0, 0, :name, :text, 1, :seconds)",
                 {{"name", ProgramName(row.Name)},
                  {"text", ProgramText(row.Id)},
                  {"seconds", ProgramSeconds(row.Id)}});
            Exec("INSERT INTO AllComplexes VALUES (:number, :id, :name, 1, :seconds)",
                 {{"number", row.Position},
                  {"id", row.Id},
                  {"name", row.Name},
                  {"seconds", ProgramSeconds(row.Id)}});
        }
        // The device list gets dense positions 0, 1, ... in Listed order, whatever positions
        // AllComplexes holds.
        for (int i = 0; i < layout.Listed.size(); ++i)
            Exec("INSERT INTO DeviceComplexes VALUES (:number, :id, :name, 1, 0, 0)",
                 {{"number", i}, {"id", Of(layout, layout.Listed[i]).Id}, {"name", layout.Listed[i]}});
        Form->show();
        // The Complex page is reached through its button; UpdateActivePage then fills the lists of
        // whichever page is active.
        if (page == 1)
            Ui().gbtnCreateComplex->click();
        Form->UpdateActivePage();
        ASSERT_EQ(Ui().PageControl->currentIndex(), page);
        QApplication::processEvents(); // lays the icons out
        // Clears what start-up showed, so a test sees only the dialogs of its own actions.
        Dialogs->Shown.clear();
    }

    static TStoredComplex Of(const TLayout& layout, const QString& name) {
        for (const TStoredComplex& row : layout.Rows)
            if (row.Name == name)
                return row;
        // On a missing name the test is marked failed but goes on with a zero-initialized row.
        ADD_FAILURE() << "no complex " << name.toStdString();
        return {};
    }

    // "position|id|name|programs|seconds" of the complexes in the given order, at 0, 1, ...
    static QStringList DenseRows(const TLayout& layout, const QStringList& names) {
        QStringList rows;
        for (int i = 0; i < names.size(); ++i) {
            const TStoredComplex row = Of(layout, names[i]);
            rows << QString("%1|%2|%3|1|%4").arg(i).arg(row.Id).arg(row.Name).arg(ProgramSeconds(row.Id));
        }
        return rows;
    }
    // The same rows at the positions the layout stored them at, renamed as given.
    static QStringList StoredRows(const TLayout& layout, const QString& renamed = QString(),
                                  const QString& to = QString()) {
        QStringList rows;
        for (const TStoredComplex& row : layout.Rows)
            rows << QString("%1|%2|%3|1|%4")
                        .arg(row.Position)
                        .arg(row.Id)
                        .arg(row.Name == renamed ? to : row.Name)
                        .arg(ProgramSeconds(row.Id));
        // Sorted as text, to compare with SortedAllComplexes without depending on how ties or gaps
        // order the rows.
        rows.sort();
        return rows;
    }

    // rowid breaks ties between repeated positions in insertion order.
    QStringList AllComplexes() { return Query("SELECT * FROM AllComplexes ORDER BY fNumber, rowid"); }
    QStringList SortedAllComplexes() {
        QStringList rows = AllComplexes();
        rows.sort();
        return rows;
    }
    QStringList Tables() {
        return Query(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'Complex%' ORDER BY name");
    }
    // An id no row has, such as -1, yields every table of the layout.
    QStringList TablesWithout(const TLayout& layout, int id) {
        QStringList tables;
        for (const TStoredComplex& row : layout.Rows)
            if (row.Id != id)
                tables << "Complex" + QString::number(row.Id);
        tables.sort();
        return tables;
    }

    static QStringList Captions(const QListWidget* list) {
        QStringList captions;
        for (int i = 0; i < list->count(); ++i)
            captions << list->item(i)->text();
        return captions;
    }
    static QListWidgetItem* Item(QListWidget* list, const QString& caption) {
        // Exact matching; with repeated captions the first item wins, and none gives null.
        const QList<QListWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // The click goes through the viewport at the item's centre, so selection and the click
    // handlers run as for a user; a failed ASSERT here only leaves this helper, the caller carries
    // on.
    static void Click(QListWidget* list, const QString& caption) {
        QListWidgetItem* item = Item(list, caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(item).center());
        ASSERT_TRUE(item->isSelected());
    }
    static void DoubleClick(QListWidget* list, const QString& caption) {
        QListWidgetItem* item = Item(list, caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        const QPoint at = list->visualItemRect(item).center();
        // The single click first makes the item current before the double click reaches it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Renames the selected complex through the menu's in-place editor.
    void RenameSelected(const QString& typed) {
        // The action is found by object name and triggered directly, without opening the popup
        // menu.
        QAction* rename = Form->PopupMenuUserComplexes->findChild<QAction*>("PopupMenuItemRename");
        ASSERT_NE(rename, nullptr);
        rename->trigger();
        auto* editor = Ui().lvT2UserComplexes->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Selecting all makes the typed text replace the caption rather than append to it.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        for (int i = 0; i < 3; ++i) // the edit ends through queued calls
            QApplication::processEvents();
    }

    // The content of an exported complex file, unscrambled; empty when the digest does not match.
    QByteArray ExportedContent(const QString& path) {
        // A missing file yields an empty result, which fails the comparison with any record.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        const TComplexFileFormat format = TComplexFileFormat::FromProduct(TProductSettings::Load());
        // The file holds hex text; it is turned to bytes and decoded with the scrambler and code
        // page of the loaded product settings.
        const TExchangeFileReading reading =
            DecodeExchangeFile(HexToBytes(file.readAll()), format.Scrambler, format.CodePage);
        return reading.Matches ? reading.Content : QByteArray();
    }

    static QByteArray RecordOf(const TStoredComplex& row) {
        // For C with id 2: "0C program: [30] 1002;.".
        return ("0" + ProgramName(row.Name) + ": " + ProgramText(row.Id)).toUtf8();
    }

    // Everything a handler could change.
    QStringList State() {
        // The three list captions are joined by ',' and appended with the name edit, so any change
        // in the tables or the shown lists makes two snapshots differ.
        return AllComplexes() + Tables() + Query("SELECT * FROM DeviceComplexes ORDER BY fNumber") +
               Query("SELECT * FROM CurrentComplex ORDER BY fProgram") +
               QStringList{Captions(Ui().lvT2UserComplexes).join(','),
                           Captions(Ui().lvT1UserComplexes).join(','),
                           Captions(Ui().lvDeviceComplexes).join(','), Ui().ComplexNameEdit->text()};
    }
};

class UserComplexLists : public UserComplexWindow, public testing::WithParamInterface<TLayout> {};

TEST_P(UserComplexLists, DeleteRemovesTheChosenComplexOnly) {
    const TLayout& layout = GetParam();
    StartWith(layout, 1);
    // Checks the lists follow position order before anything is acted on.
    ASSERT_EQ(Captions(Ui().lvT2UserComplexes), layout.Listed);
    const TStoredComplex chosen = Of(layout, layout.Chosen);
    Click(Ui().lvT2UserComplexes, layout.Chosen);
    Ui().btnDeleteUserComplex->click();

    QStringList left = layout.Listed;
    left.removeAll(layout.Chosen);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    // For RepeatedPositionChosen, deleting C leaves A, B and D at 0, 1 and 2.
    EXPECT_EQ(AllComplexes(), DenseRows(layout, left)) << "the rows left take the positions 0, 1, ...";
    // Only the chosen complex's own table is dropped.
    EXPECT_EQ(Tables(), TablesWithout(layout, chosen.Id));
    EXPECT_EQ(Captions(Ui().lvT2UserComplexes), left);
    QStringList device;
    // Each row keeps the fields StartWith inserted, renumbered densely, e.g. "0|0|A|1|0|0".
    for (int i = 0; i < left.size(); ++i)
        device << QString("%1|%2|%3|1|0|0").arg(i).arg(Of(layout, left[i]).Id).arg(left[i]);
    EXPECT_EQ(Query("SELECT * FROM DeviceComplexes ORDER BY fNumber"), device);
    EXPECT_EQ(Captions(Ui().lvDeviceComplexes), left);
}

TEST_P(UserComplexLists, ExportWritesTheChosenComplex) {
    const TLayout& layout = GetParam();
    StartWith(layout, 1);
    Click(Ui().lvT2UserComplexes, layout.Chosen);
    // The name given has no extension; the check below expects ".kvc" added to it.
    Dialogs->FileNames.enqueue(WorkPath(layout.Chosen));
    Ui().btnExportUserComplexes->click();
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    EXPECT_EQ(ExportedContent(WorkPath(layout.Chosen + ".kvc")), RecordOf(Of(layout, layout.Chosen)));
    // Exporting leaves every stored position as it was.
    EXPECT_EQ(SortedAllComplexes(), StoredRows(layout));
}

TEST_P(UserComplexLists, RenameStoresTheNameInTheChosenRowAndARefusedOneGivesWay) {
    const TLayout& layout = GetParam();
    StartWith(layout, 1);
    QListWidget* list = Ui().lvT2UserComplexes;
    Click(list, layout.Chosen);
    const int row = list->currentRow();

    // The ':' makes the name refused, with warning wID18, and the caption reverts to the stored
    // name.
    RenameSelected("Bad: name");
    EXPECT_EQ(Dialogs->Texts(), QStringList{Warning(wID18)});
    EXPECT_EQ(list->item(row)->text(), layout.Chosen) << "the stored name again";
    EXPECT_EQ(SortedAllComplexes(), StoredRows(layout));

    Dialogs->Shown.clear();
    // Selects the same row again so the second rename acts on the chosen item.
    list->setCurrentRow(row);
    RenameSelected("Renamed");
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    // Only the chosen row's name changes; the positions stay as stored, gaps and repeats included.
    EXPECT_EQ(SortedAllComplexes(), StoredRows(layout, layout.Chosen, "Renamed"));
    QStringList captions = layout.Listed;
    captions[row] = "Renamed";
    EXPECT_EQ(Captions(list), captions);
    // Refilling from the database shows the same captions, so the rename reached the row the item
    // names.
    Form->UpdateActivePage();
    EXPECT_EQ(Captions(list), captions) << "as stored";
}

TEST_P(UserComplexLists, LoadCopiesTheChosenComplex) {
    const TLayout& layout = GetParam();
    StartWith(layout, 1);
    const TStoredComplex chosen = Of(layout, layout.Chosen);
    // Answers yes to the question that loading asks before replacing the current complex.
    Dialogs->Answers.enqueue(true);
    DoubleClick(Ui().lvT2UserComplexes, layout.Chosen);
    EXPECT_EQ(Dialogs->Texts(), QStringList{"question: " + WarningMessageList.value(wID9)});
    // The chosen complex's one program is copied with its name, text and seconds; e.g. C gives
    // "0|0|C program|[30] 1002;.|1|30".
    EXPECT_EQ(Query("SELECT * FROM CurrentComplex ORDER BY fProgram"),
              QStringList{QString("0|0|%1|%2|1|%3")
                              .arg(ProgramName(chosen.Name), ProgramText(chosen.Id))
                              .arg(ProgramSeconds(chosen.Id))});
    EXPECT_EQ(Ui().ComplexNameEdit->text(), chosen.Name);
    ASSERT_EQ(Ui().lvCurrentComplex->topLevelItemCount(), 1);
    EXPECT_EQ(Ui().lvCurrentComplex->topLevelItem(0)->text(0), ProgramName(chosen.Name));
}

TEST_P(UserComplexLists, TheDevicePageAddsAndDescribesTheChosenComplex) {
    const TLayout& layout = GetParam();
    StartWith(layout, 0);
    // Emptying the device list makes the double click below add at position 0.
    Exec("DELETE FROM DeviceComplexes");
    Form->UpdateActivePage();
    QListWidget* list = Ui().lvT1UserComplexes;
    ASSERT_EQ(Captions(list), layout.Listed);
    const TStoredComplex chosen = Of(layout, layout.Chosen);

    Click(list, layout.Chosen);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    ASSERT_EQ(Ui().lvComplexInfo->topLevelItemCount(), 1);
    EXPECT_EQ(Ui().lvComplexInfo->topLevelItem(0)->text(0), ProgramName(chosen.Name));
    // A single click fills the information tree and the duration label from the chosen complex
    // alone.
    EXPECT_EQ(Ui().lblT1ComplexDurationValue->text(), FormatDuration(ProgramSeconds(chosen.Id), AuxTextList));

    DoubleClick(list, layout.Chosen);
    // Length of name, ": " and text; for C with id 2: 9 + 2 + 11 = 22.
    const int size = int(ProgramName(chosen.Name).size() + 2 + ProgramText(chosen.Id).size());
    EXPECT_EQ(Query("SELECT * FROM DeviceComplexes ORDER BY fNumber"),
              QStringList{QString("0|%1|%2|1|%3|%4")
                              .arg(chosen.Id)
                              .arg(chosen.Name)
                              .arg(ProgramSeconds(chosen.Id))
                              .arg(size)});
    EXPECT_EQ(Captions(Ui().lvDeviceComplexes), QStringList{chosen.Name});
    EXPECT_FALSE(Ui().DeviceTabMemo->toPlainText().contains("error"))
        << Ui().DeviceTabMemo->toPlainText().toStdString();
}

// A saved and an imported complex go after the last position, and each of them, and only it, is
// what its item then names.
TEST_P(UserComplexLists, NewComplexesGoAfterTheLastAndAreDeletedAlone) {
    const TLayout& layout = GetParam();
    StartWith(layout, 1);
    // The largest stored position, e.g. 7 for the OutOfOrder layouts, so the new complexes go to 8
    // and 9.
    int last = 0;
    for (const TStoredComplex& row : layout.Rows)
        last = qMax(last, row.Position);
    const TStoredComplex chosen = Of(layout, layout.Chosen);
    // A current complex to save.
    Exec("INSERT INTO CurrentComplex VALUES (0, 0, 'P', '[5] 1;.', 1, 5)");
    Form->UpdateActivePage();
    Click(Ui().lvT2UserComplexes, layout.Chosen);
    // Exports the chosen complex as "Imported", whose file the import below reads back.
    Dialogs->FileNames.enqueue(WorkPath("Imported"));
    Ui().btnExportUserComplexes->click();

    Dialogs->FileNames.enqueue(WorkPath("Imported.kvc"));
    Ui().btnImportUserComplex->click();
    // Saved without a refill after it: its item is the one the save appended.
    Ui().ComplexNameEdit->setText("Saved");
    Ui().btnSaveComplex->click();
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();

    // The layouts number ids 0 to n-1, so the imported complex gets n and the saved one n + 1.
    const int id = int(layout.Rows.size());
    QStringList rows = StoredRows(layout);
    // The imported copy keeps the chosen complex's seconds; the saved one has the 5 seconds of
    // program P.
    rows << QString("%1|%2|Imported|1|%3").arg(last + 1).arg(id).arg(ProgramSeconds(chosen.Id))
         << QString("%1|%2|Saved|1|5").arg(last + 2).arg(id + 1);
    rows.sort();
    EXPECT_EQ(SortedAllComplexes(), rows);
    EXPECT_EQ(Captions(Ui().lvT2UserComplexes), layout.Listed + QStringList({"Imported", "Saved"}));

    // Each item must delete its own new complex, not the one its list index would name among the
    // stored positions.
    for (const QString added : {"Imported", "Saved"}) {
        Click(Ui().lvT2UserComplexes, added);
        Ui().btnDeleteUserComplex->click();
    }
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    // After the two deletions the original rows are renumbered densely in list order.
    EXPECT_EQ(AllComplexes(), DenseRows(layout, layout.Listed));
    // -1 matches no id, so every original table must remain and the two new tables must be gone.
    EXPECT_EQ(Tables(), TablesWithout(layout, -1));
    EXPECT_EQ(Captions(Ui().lvT2UserComplexes), layout.Listed);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UserComplexLists, testing::ValuesIn(Layouts),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- an item whose complex is gone ----

struct TGoneCase {
    // Used as the printed and generated test name.
    const char* Name;
    // 0 for the Device page, 1 for the Complex page; it also picks the list clicked.
    int Page;
    std::function<void(UserComplexWindow&)> Act;
    // Called after Act, so it can read what Act left, such as the first shown box or the log.
    std::function<QStringList(UserComplexWindow&)> Report; // what the user is told
};

// Lets gtest name each case by Name.
void PrintTo(const TGoneCase& c, std::ostream* os) {
    *os << c.Name;
}

class GoneComplexHandlers : public UserComplexWindow, public testing::WithParamInterface<TGoneCase> {};

// The list still shows C, whose row went meanwhile; the list index of C is the position of B.
TEST_P(GoneComplexHandlers, ReportAndChangeNothing) {
    const TGoneCase& c = GetParam();
    // Layouts[0] stores A at 0, B at 2 and C at 3, with ids 0, 1 and 2.
    StartWith(Layouts[0], c.Page);
    // Only the AllComplexes row goes; the table Complex2, the device row and both lists stay as
    // they were.
    Exec("DELETE FROM AllComplexes WHERE fComplexID = 2");
    QListWidget* list = c.Page == 1 ? Ui().lvT2UserComplexes : Ui().lvT1UserComplexes;
    Click(list, "C");
    // On the Device page the click itself can already report, so the snapshot is taken after
    // clearing.
    Dialogs->Shown.clear();
    const QStringList before = State();
    // Queued for the export case; the file must never be written.
    Dialogs->FileNames.enqueue(WorkPath("C"));
    c.Act(*this);
    EXPECT_EQ(Dialogs->Texts(), c.Report(*this));
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(QFile::exists(WorkPath("C.kvc")));
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, GoneComplexHandlers,
    testing::Values(
        TGoneCase{"Delete", 1, [](UserComplexWindow& w) { w.Ui().btnDeleteUserComplex->click(); },
                  [](UserComplexWindow&) { return QStringList{Message(erID31)}; }},
        TGoneCase{"Export", 1, [](UserComplexWindow& w) { w.Ui().btnExportUserComplexes->click(); },
                  [](UserComplexWindow&) { return QStringList{Message(erID32)}; }},
        TGoneCase{"Load", 1,
                  [](UserComplexWindow& w) {
                      // Yes is queued so the load goes past its question to the point where the
                      // complex is missing.
                      w.Dialogs->Answers.enqueue(true);
                      w.Form->lvT2UserComplexesDblClick();
                  },
                  [](UserComplexWindow&) {
                      return QStringList{"question: " + WarningMessageList.value(wID9), Message(erID36)};
                  }},
        TGoneCase{"Rename", 1,
                  [](UserComplexWindow& w) {
                      QListWidgetItem* item = w.Ui().lvT2UserComplexes->currentItem();
                      item->setText("Renamed"); // what the in-place editor leaves
                      // Called directly with the text the editor would leave, instead of going
                      // through the popup action.
                      w.Form->lvT2UserComplexesEdited(item, "Renamed");
                  },
                  [](UserComplexWindow&) { return QStringList{"message: "}; }},
        TGoneCase{"AddToTheDeviceList", 0, [](UserComplexWindow& w) { w.Form->lvT1UserComplexesDblClick(); },
                  [](UserComplexWindow& w) {
                      // Only the log tells.
                      EXPECT_TRUE(w.Ui().DeviceTabMemo->toPlainText().endsWith(
                          "When adding complex error has occured"));
                      // No box is expected here; the log check above is the report.
                      return QStringList();
                  }},
        TGoneCase{"ComplexInformation", 0,
                  [](UserComplexWindow& w) {
                      // Cleared first so a leftover tree cannot pass the count check.
                      w.Ui().lvComplexInfo->clear();
                      UserComplexWindow::Click(w.Ui().lvT1UserComplexes, "C");
                      EXPECT_EQ(w.Ui().lvComplexInfo->topLevelItemCount(), 0);
                  },
                  [](UserComplexWindow& w) {
                      // The standard exception box, with whatever the failure says.
                      return QStringList{"exception: " + w.Dialogs->Shown.value(0).Text};
                  }}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- nothing selected ----

TEST_F(UserComplexWindow, WithNothingSelectedDeleteAndRemoveDoNothing) {
    // Two programs make the delete-program button have something it could wrongly remove.
    StartWith(Layouts[0], 1);
    Exec("INSERT INTO CurrentComplex VALUES (0, 0, 'P', '[5] 1;.', 1, 5), (1, 0, 'Q', '[6] 1;.', 1, 6)");
    Form->UpdateActivePage();
    Dialogs->Shown.clear();
    ASSERT_EQ(Ui().lvCurrentComplex->topLevelItemCount(), 2);
    Ui().lvT2UserComplexes->clearSelection();
    Ui().lvCurrentComplex->clearSelection();
    const QStringList before = State();

    Ui().btnDeleteUserComplex->click();
    // The popup's delete handler is called directly, as the menu would.
    Form->popupUserComplexesDeleteClick();
    Ui().btnDeleteProgramFromComplex->click();
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Ui().lvCurrentComplex->topLevelItemCount(), 2);
}

// Moving and removing act on the item chosen; with none chosen they change nothing, not the first.
struct TNothingSelectedCase {
    const char* Name;
    // StartWith opens this page, so the button's handler runs with that page's lists filled.
    int Page; // the page the button is on
    // Looked up by object name on the form.
    const char* Button;
};

void PrintTo(const TNothingSelectedCase& c, std::ostream* os) {
    *os << c.Name;
}

class NothingSelected : public UserComplexWindow, public testing::WithParamInterface<TNothingSelectedCase> {
public:
    // First-column texts of the top-level items, in tree order.
    QStringList CurrentCaptions() {
        QStringList captions;
        for (int i = 0; i < Ui().lvCurrentComplex->topLevelItemCount(); ++i)
            captions << Ui().lvCurrentComplex->topLevelItem(i)->text(0);
        return captions;
    }
};

TEST_P(NothingSelected, MoveAndRemoveChangeNothing) {
    const TNothingSelectedCase& c = GetParam();
    StartWith(Layouts[0], c.Page);
    // Three programs, so moving any one up or down would change the order.
    Exec("INSERT INTO CurrentComplex VALUES (0, 0, 'P', '[5] 1;.', 1, 5), (1, 0, 'Q', '[6] 1;.', 1, 6), "
         "(2, 0, 'R', '[7] 1;.', 1, 7)");
    Form->UpdateActivePage();
    Ui().lvCurrentComplex->clear();
    // Rebuilds the tree through FillCurrentComplex before its captions are checked.
    Form->FillCurrentComplex();
    Dialogs->Shown.clear();
    ASSERT_EQ(CurrentCaptions(), (QStringList{"P", "Q", "R"}));
    if (c.Page == 0) {
        ASSERT_EQ(Captions(Ui().lvDeviceComplexes), (QStringList{"A", "B", "C"}));
    }
    Ui().lvDeviceComplexes->clearSelection();
    Ui().lvCurrentComplex->clearSelection();
    const QStringList before = State();

    auto* button = Form->findChild<QAbstractButton*>(c.Button);
    ASSERT_NE(button, nullptr);
    // A disabled button ignores click(), which would pass the test without running the handler.
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(CurrentCaptions(), (QStringList{"P", "Q", "R"}));
    // Neither list may gain a selection, as it would if the handler fell back to the first item.
    EXPECT_TRUE(Ui().lvDeviceComplexes->selectedItems().isEmpty());
    EXPECT_TRUE(Ui().lvCurrentComplex->selectedItems().isEmpty());
}

// Device-list cases run on page 0, current-complex cases on page 1, matching each button's page.
INSTANTIATE_TEST_SUITE_P(
    Handlers, NothingSelected,
    testing::Values(TNothingSelectedCase{"DeviceListUp", 0, "btnDeviceComplexMoveUp"},
                    TNothingSelectedCase{"DeviceListDown", 0, "btnDeviceComplexMoveDown"},
                    TNothingSelectedCase{"DeviceListRemove", 0, "btnDeviceComplexDelete"},
                    TNothingSelectedCase{"CurrentComplexUp", 1, "btnMoveProgramInComplexUp"},
                    TNothingSelectedCase{"CurrentComplexDown", 1, "btnMoveProgramInComplexDown"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
