// The current complex and the user complexes on the real main window, with the sample databases of
// the database tool.
#include "AppFixture.h"

#include "complexes/ComplexDropTarget.h"
#include "complexes/CurrentComplex.h"
#include "complexes/UserComplexes.h"
#include "library/FrequencyText.h"
#include "library/ProgramDescription.h"
#include "library/ProgramTree.h"
#include "platform/database/DbConnection.h"
#include "tests/fixtures/QueryRows.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QTest>
#include <QTreeWidget>

#include <cstring>
#include <functional>
#include <ostream>

#include <sqlite3.h>

// Readable values in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// gtest prints a failed comparison with a PrintTo overload found for the value's type, so lists
// show as braces around comma-joined text, e.g. {A, B}, and not as raw bytes.
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{" << list.join(", ").toStdString() << "}";
}

namespace {

// Indexes of the message lists.
constexpr int erID6 = 5, erID7 = 6, erID8 = 7, erID23 = 22, erID26 = 25, erID27 = 26, erID28 = 27,
              erID29 = 28, erID30 = 29, erID31 = 30, erID36 = 35;
// Like the erID values above, each wID constant is its list index, one below the number in its
// name, so wID16 reads WarningMessageList entry 15.
constexpr int wID8 = 7, wID9 = 8, wID14 = 13, wID15 = 14, wID16 = 15, wID18 = 17;

// Each recorded dialog text has a kind prefix, so expected texts are built the same way.
// QList::value yields an empty string for an index outside the list rather than failing.
QString Message(int error) {
    return "message: " + ErrorMessageList.value(error);
}
QString Warning(int warning) {
    return "message: " + WarningMessageList.value(warning);
}
// Questions take their text from WarningMessageList too; only the prefix tells a yes/no box from a
// plain warning.
QString Question(int warning) {
    return "question: " + WarningMessageList.value(warning);
}

// What the buttons beside the current complex do.
enum class TAction { Up, Down, Remove };

// Drives the real main window on its complex page. The using-declarations make the protected
// AppTest members public, so the parameterized cases' lambdas, which receive a ComplexesWindow&,
// can reach Form, Ui, Dialogs and WorkPath.
class ComplexesWindow : public AppTest {
public:
    using AppTest::Dialogs;
    using AppTest::Form;
    using AppTest::Ui;
    using AppTest::WorkPath;

    // Clicking the create-complex page button must switch PageControl to page 1; if it does not,
    // ASSERT_EQ ends this helper early. Clearing Shown afterwards leaves only the dialogs raised
    // by each case's own steps.
    void StartOnComplexPage() {
        Start();
        Form->show();
        QTest::mouseClick(Ui().gbtnCreateComplex, Qt::LeftButton);
        ASSERT_EQ(Ui().PageControl->currentIndex(), 1);
        Dialogs->Shown.clear();
    }

    QTreeWidget* Tree() { return Ui().DBTreeView; }
    QTreeWidget* Current() { return Ui().lvCurrentComplex; }
    QListWidget* UserList() { return Ui().lvT2UserComplexes; }
    // FDConnection2 holds the user database: CurrentComplex, AllComplexes, DeviceComplexes,
    // UserPrograms and the ComplexN tables. The protected-program case reads the sample sections
    // through FDConnection1 instead.
    TDbConnection& UserDb() { return Form->FDConnection2; }

    // SQL run here bypasses the window, so the widgets show nothing of it until a handler or
    // Refresh refills them.
    void Exec(const QString& sql, const std::map<QString, QVariant>& params = {}) {
        UserDb().ExecSQL(sql, params);
    }

    // User programs shown as the flat list of the fourth section.
    void AddUserPrograms(const std::vector<std::pair<QString, QString>>& programs) {
        // Programs get numbers 1, 2, ... in the given order; the two trailing zeros fill the
        // remaining columns. Switching the section afterwards is what makes the tree list the
        // inserted rows.
        int number = 1;
        for (const auto& [name, text] : programs)
            Exec("INSERT INTO UserPrograms VALUES (:number, :name, :text, 0, 0)",
                 {{"number", number++}, {"name", name}, {"text", text}});
        Ui().cboxListOfSections->setCurrentIndex(UserProgramsSection);
    }

    QTreeWidgetItem* TreeItem(const QString& text) {
        // Exact, recursive match; with duplicate captions the first found wins, and an unknown
        // caption gives nullptr.
        const QList<QTreeWidgetItem*> items = Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }

    void DoubleClick(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        // Scrolling first keeps the item's rectangle inside the viewport, so the synthesized
        // clicks land on the item. The single click makes it current before the double click
        // reaches the handler.
        Tree()->scrollToItem(item);
        const QPoint at = Tree()->visualItemRect(item).center();
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    void Append(const QString& program) {
        // Calls the double-click handler directly, skipping the mouse; the handler reads the
        // tree's current item. An unknown name sets no current item, so the handler finds no node.
        Tree()->setCurrentItem(TreeItem(program));
        Form->DBTreeViewDblClick();
    }

    // "position|hidden|name|text|count|seconds" of every row of a complex table in position order.
    QStringList Rows(const QString& table = "CurrentComplex") {
        // Rows come back in position order, for example "0|0|Sleep|[300] 1.5; 2;.|2|600" for a
        // program at position 0.
        return QueryRows(UserDb(),
                         "SELECT fProgram, fHidden, fName, fFrequencies, fQuantityFreq, fDuration FROM " +
                             table + " ORDER BY fProgram");
    }

    QStringList Names(const QString& table = "CurrentComplex") {
        // Field 2 of each row is fName, so the result is the names in position order.
        QStringList names;
        for (const QString& row : Rows(table))
            names << row.section('|', 2, 2);
        return names;
    }

    // "number|id|name|programs|seconds" of AllComplexes, or with the size of DeviceComplexes.
    QStringList ListRows(const QString& table) {
        // SELECT * relies on the tables' column order, which the expected strings spell out.
        return QueryRows(UserDb(), "SELECT * FROM " + table + " ORDER BY fNumber");
    }

    QStringList ComplexTables() {
        TDbQuery query(&UserDb());
        // LIKE is case-insensitive for ASCII in SQLite, so a lower-case "complex6" also matches.
        // substr(name, 8) is the text after the seven letters "Complex", cast so that Complex10
        // sorts after Complex9.
        query.SetSQL("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'Complex%' ORDER BY "
                     "CAST(substr(name, 8) AS INTEGER)");
        query.Open();
        QStringList names;
        for (; !query.Eof(); query.Next())
            names << query.Field(0).toString();
        return names;
    }

    // The list's items as "name|count|duration".
    QStringList Items() {
        // One entry per visible list item, from columns 0 to 2. Rows without frequency text have
        // no item, so this can be shorter than Rows().
        QStringList items;
        for (int i = 0; i < Current()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = Current()->topLevelItem(i);
            items << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
        }
        return items;
    }

    QStringList Captions(QListWidget* list) {
        QStringList captions;
        for (int i = 0; i < list->count(); ++i)
            captions << list->item(i)->text();
        return captions;
    }

    int SelectedRow() {
        const QList<QTreeWidgetItem*> selected = Current()->selectedItems();
        // Returns -1 when nothing is selected, otherwise the top-level index of the first selected
        // item.
        return selected.isEmpty() ? -1 : Current()->indexOfTopLevelItem(selected.first());
    }

    void Select(int row) {
        // Both the current item and the selection are set, because the buttons act on the
        // selection. Row -1 leaves nothing selected, which the "NoneSelected" cases rely on.
        Current()->clearSelection();
        if (row >= 0) {
            Current()->setCurrentItem(Current()->topLevelItem(row));
            Current()->topLevelItem(row)->setSelected(true);
        }
    }

    void SelectUserComplex(int row) {
        // Row -1 only clears the selection, giving the handlers no selected complex to act on.
        UserList()->clearSelection();
        if (row >= 0)
            UserList()->setCurrentRow(row);
    }

    // Expected labels use the window's own formatter with the same text list, so they do not
    // depend on the display format.
    QString Duration(qint64 seconds) { return FormatDuration(seconds, AuxTextList); }

    // The current complex made of the given user programs, saved under name.
    void SaveComplex(const QString& name, const QStringList& programs) {
        // Emptying the current complex first means each saved complex holds exactly the listed
        // programs. Every save of a new name adds a ComplexN table and an AllComplexes row.
        Ui().btnCreateComplex->click();
        for (const QString& program : programs)
            Append(program);
        Ui().ComplexNameEdit->setText(name);
        Ui().btnSaveComplex->click();
    }

    void Refresh() {
        // Refills the active page's lists from the database, e.g. after rows were changed through
        // Exec, and drops any dialogs recorded so far.
        Form->UpdateActivePage();
        Dialogs->Shown.clear();
    }

    void ClickButtonOf(TAction action) {
        switch (action) {
        case TAction::Up:
            Ui().btnMoveProgramInComplexUp->click();
            break;
        case TAction::Down:
            Ui().btnMoveProgramInComplexDown->click();
            break;
        case TAction::Remove:
            Ui().btnDeleteProgramFromComplex->click();
            break;
        }
    }
};

// ---- adding programs ----

TEST_F(ComplexesWindow, DoubleClickAppendsTheProgramWithItsCountAndDuration) {
    // The expected seconds follow from the texts: two frequencies at 300 give 600. In the second
    // text, (10) sets its next frequency to 10 seconds while the other keeps 60, giving 70. The
    // label sums all three rows: 600 + 70 + 600 = 1270.
    StartOnComplexPage();
    AddUserPrograms({{"Sleep", "[300] 1.5; 2;."}, {"Don't stop", "[60] (10) 5; 6;."}});
    DoubleClick(TreeItem("Sleep"));
    DoubleClick(TreeItem("Don't stop"));
    DoubleClick(TreeItem("Sleep"));
    EXPECT_EQ(Rows(), (QStringList{"0|0|Sleep|[300] 1.5; 2;.|2|600", "1|0|Don't stop|[60] (10) 5; 6;.|2|70",
                                   "2|0|Sleep|[300] 1.5; 2;.|2|600"}))
        << "repeats are allowed; the apostrophe is kept";
    EXPECT_EQ(Items(), (QStringList{"Sleep|2|" + Duration(600), "Don't stop|2|" + Duration(70),
                                    "Sleep|2|" + Duration(600)}));
    EXPECT_EQ(Ui().lblT2ComplexDuration->text(), Duration(1270));
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ComplexesWindow, ProtectedProgramsKeepTheirHiddenFlag) {
    StartOnComplexPage();
    // Reads the sample sections directly to find a protected program, one with a non-zero fHidden
    // at level 3 or deeper, without depending on its name.
    TDbQuery query(&Form->FDConnection1);
    query.SetSQL("SELECT fNumber, fName, fHidden FROM Section3En WHERE fLevel >= 3 AND fHidden <> 0 LIMIT 1");
    query.Open();
    ASSERT_FALSE(query.Eof()) << "the sample has protected programs";
    const QString hiddenName = query.Field(1).toString();
    const QString hiddenFlag = query.Field(2).toString();
    query.Close();

    // Section index 2 is the one whose rows were just queried, so the program's caption can be
    // found in the tree.
    Ui().cboxListOfSections->setCurrentIndex(2);
    Append(hiddenName);
    ASSERT_EQ(Rows().size(), 1);
    // The row keeps the section's fHidden value, not 0, next to the program's name.
    EXPECT_EQ(Rows()[0].section('|', 1, 2), hiddenFlag + "|" + hiddenName);

    Ui().cboxListOfSections->setCurrentIndex(0);
    // The first top-level node of section 0 is a program (NodeData has a value), appended with
    // hidden flag 0 at position 1.
    QTreeWidgetItem* program = Tree()->topLevelItem(0);
    ASSERT_TRUE(NodeData(program).has_value());
    Append(program->text(0));
    ASSERT_EQ(Rows().size(), 2);
    EXPECT_EQ(Rows()[1].section('|', 0, 2), "1|0|" + program->text(0));

    Current()->setCurrentItem(Current()->topLevelItem(0));
    QTest::mouseClick(Current()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Current()->visualItemRect(Current()->topLevelItem(0)).center());
    // Clicking the protected program's item describes it; the third line of the description
    // carries the protection note.
    EXPECT_EQ(Ui().ProgramInfoMemo->toPlainText().split('\n').value(2),
              AuxTextList.value(0) + ":  Protected by patent");
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

// Second is the frequency text of the program appended after "Long"; Added says whether it must
// enter the complex.
struct TLimitCase {
    const char* Name;
    QString Second;
    bool Added;
};

void PrintTo(const TLimitCase& c, std::ostream* os) {
    *os << c.Name;
}

class ComplexDurationLimit : public ComplexesWindow, public testing::WithParamInterface<TLimitCase> {};

// "Long" takes 129000 seconds. The Note row's 100000 seconds are ignored, so only the second
// program decides whether the 129600-second limit is passed.
TEST_P(ComplexDurationLimit, ThirtySixHoursAtMost) {
    StartOnComplexPage();
    AddUserPrograms({{"Long", "[129000] 1;."}, {"Second", GetParam().Second}});
    // A row without frequency text is no program: its seconds do not count.
    Exec("INSERT INTO CurrentComplex VALUES (50, 0, 'Note', '', 0, 100000)");
    Append("Long");
    const QStringList before = Rows();
    Append("Second");
    if (GetParam().Added) {
        EXPECT_EQ(Rows().size(), before.size() + 1);
        EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
        // Exactly at the limit is allowed: 129000 + 300 + 300 = 129600 equals MaxComplexDuration,
        // and Note's seconds stay out of the label.
        EXPECT_EQ(Ui().lblT2ComplexDuration->text(), Duration(MaxComplexDuration));
    } else {
        EXPECT_EQ(Rows(), before);
        EXPECT_EQ(Dialogs->Texts(), QStringList{Warning(wID16)});
        // A refused program leaves the table and the list as they were; only the wID16 warning is
        // shown.
        EXPECT_EQ(Items(), QStringList{"Long|1|" + Duration(129000)});
    }
}

// "Over129600" passes the limit by one second (129000 + 300 + 301 = 129601). "FarOver" adds 100000
// seconds to the 129000.
INSTANTIATE_TEST_SUITE_P(Seconds, ComplexDurationLimit,
                         testing::Values(TLimitCase{"Exactly129600", "[300] 1; (300) 2;.", true},
                                         TLimitCase{"Over129600", "[300] 1; (301) 2;.", false},
                                         TLimitCase{"FarOver", "[100000] 1;.", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComplexesWindow, RowsWithoutProgramAddNothing) {
    StartOnComplexPage();
    // "[5]." has four characters, so it is skipped silently, while "[5] 1;." is appended.
    AddUserPrograms({{"Short", "[5]."}, {"Fine", "[5] 1;."}});
    Append("Fine");
    Append("Short");
    EXPECT_EQ(Names(), QStringList{"Fine"}) << "fewer than five characters";

    // The count node and no node: no row to read.
    Tree()->setCurrentItem(Tree()->topLevelItem(Tree()->topLevelItemCount() - 1));
    Form->DBTreeViewDblClick();
    Tree()->clearSelection();
    // With nothing selected the handler has no node to read; neither this call nor the one above
    // it may add a row or show a box.
    Form->DBTreeViewDblClick();

    // A group row of a section has no frequency text.
    Ui().cboxListOfSections->setCurrentIndex(0);
    QTreeWidgetItem* group = Tree()->topLevelItem(0);
    // Walks down the visible rows until one with children, which is a group node rather than a
    // program.
    while (group && group->childCount() == 0)
        group = Tree()->itemBelow(group);
    ASSERT_NE(group, nullptr);
    Tree()->setCurrentItem(group);
    Form->DBTreeViewDblClick();
    EXPECT_EQ(Names(), QStringList{"Fine"});
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ComplexesWindow, UnreadableFrequencyTextIsReported) {
    StartOnComplexPage();
    // A duration that is not a number makes the text unreadable: exactly one erID23 box, and
    // neither the table nor the list gains a row.
    AddUserPrograms({{"Broken", "[abc] 1; 2;."}});
    Append("Broken");
    EXPECT_EQ(Dialogs->Texts(), QStringList{Message(erID23)});
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(Current()->topLevelItemCount(), 0);
}

// ---- moving and removing ----

struct TEditCase {
    const char* Name;
    TAction Action;
    // Selected and SelectedAfter are list rows, with -1 for none. Order is the expected program
    // names from top to bottom.
    int Selected;
    QStringList Order;
    int SelectedAfter;
};

void PrintTo(const TEditCase& c, std::ostream* os) {
    *os << c.Name;
}

class CurrentComplexEdits : public ComplexesWindow, public testing::WithParamInterface<TEditCase> {};

TEST_P(CurrentComplexEdits, PositionsStayDenseAndEqualTheListOrder) {
    StartOnComplexPage();
    // A, B and C last 10, 1×... 20×2 = 40 and 30×3 = 90 seconds, so each order's duration is their
    // sum, 140 when all three remain.
    AddUserPrograms({{"A", "[10] 1;."}, {"B", "[20] 1; 2;."}, {"C", "[30] 1; 2; 3;."}});
    for (const char* name : {"A", "B", "C"})
        Append(name);
    // Values leave out the position; it is prepended from the expected index, so the positions
    // must come out dense, 0, 1, 2.
    const QStringList values = {"0|A|[10] 1;.|1|10", "0|B|[20] 1; 2;.|2|40", "0|C|[30] 1; 2; 3;.|3|90"};
    Select(GetParam().Selected);
    const TEditCase& c = GetParam();
    ClickButtonOf(c.Action);
    QStringList expected;
    qint64 seconds = 0;
    for (int i = 0; i < c.Order.size(); ++i) {
        // The letter picks its row: 'A' gives 0, 'B' 1, 'C' 2. For "RemoveFirst" the rows become
        // "0|B..." and "1|C..." and the label shows 40 + 90 = 130.
        const QString value = values[c.Order[i][0].unicode() - u'A'];
        expected << QString::number(i) + "|" + value;
        seconds += value.section('|', -1).toLongLong();
    }
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(Names(), c.Order);
    QStringList shown;
    for (const QString& item : Items())
        shown << item.section('|', 0, 0);
    EXPECT_EQ(shown, c.Order);
    EXPECT_EQ(SelectedRow(), c.SelectedAfter);
    EXPECT_EQ(Ui().lblT2ComplexDuration->text(), Duration(seconds));
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

// Moving the first item up or the last down changes nothing and keeps the selection. A move
// carries the selection with the program, e.g. "DownFirst" leaves A selected at row 1. Removal
// leaves nothing selected.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentComplexEdits,
    testing::Values(TEditCase{"UpSecond", TAction::Up, 1, {"B", "A", "C"}, 0},
                    TEditCase{"UpLast", TAction::Up, 2, {"A", "C", "B"}, 1},
                    TEditCase{"UpFirst", TAction::Up, 0, {"A", "B", "C"}, 0},
                    TEditCase{"UpNoneSelected", TAction::Up, -1, {"A", "B", "C"}, -1},
                    TEditCase{"DownFirst", TAction::Down, 0, {"B", "A", "C"}, 1},
                    TEditCase{"DownLast", TAction::Down, 2, {"A", "B", "C"}, 2},
                    TEditCase{"DownNoneSelected", TAction::Down, -1, {"A", "B", "C"}, -1},
                    TEditCase{"RemoveFirst", TAction::Remove, 0, {"B", "C"}, -1},
                    TEditCase{"RemoveMiddle", TAction::Remove, 1, {"A", "C"}, -1},
                    TEditCase{"RemoveLast", TAction::Remove, 2, {"A", "B"}, -1},
                    TEditCase{"RemoveNoneSelected", TAction::Remove, -1, {"A", "B", "C"}, -1}),
    [](const auto& info) { return std::string(info.param.Name); });

// A loaded user complex can hold a row without a frequency text, kept from an earlier version: it is
// not listed, so the items' indexes are not the rows' positions.
class LoadedComplexWithAnUnlistedRow : public ComplexesWindow {
public:
    // Builds Complex0 by hand so that position 0 holds a row with empty frequency text. The
    // AllComplexes row's second column, 0, is the table number. The queued answer accepts the
    // question asked before loading, and only the three programs become items.
    void LoadIt() {
        StartOnComplexPage();
        Exec("CREATE TABLE Complex0 (fProgram INTEGER NOT NULL UNIQUE, fHidden INTEGER, fName VARCHAR(300), "
             "fFrequencies VARCHAR(5000), fQuantityFreq INTEGER, fDuration INTEGER)");
        Exec("INSERT INTO Complex0 VALUES (0, 0, 'Note', '', 0, 0), (1, 0, 'First', '[10] 1;.', 1, 10), "
             "(2, 0, 'Second', '[20] 1;.', 1, 20), (3, 0, 'Third', '[30] 1;.', 1, 30)");
        Exec("INSERT INTO AllComplexes VALUES (0, 0, 'Loaded', 3, 60)");
        Refresh();
        SelectUserComplex(0);
        Dialogs->Answers.enqueue(true);
        Form->lvT2UserComplexesDblClick();
        ASSERT_EQ(Items().size(), 3);
        Dialogs->Shown.clear();
    }

    // "position|name" of every row.
    QStringList Positions() {
        QStringList positions;
        for (const QString& row : Rows())
            positions << row.section('|', 0, 0) + "|" + row.section('|', 2, 2);
        return positions;
    }

    void SelectNamed(const QString& name) {
        // An empty name matches no item, leaving nothing selected. If several items shared a name,
        // all would be selected and the last would be current.
        Current()->clearSelection();
        for (int i = 0; i < Current()->topLevelItemCount(); ++i)
            if (Current()->topLevelItem(i)->text(0) == name) {
                Current()->setCurrentItem(Current()->topLevelItem(i));
                Current()->topLevelItem(i)->setSelected(true);
            }
    }

    QString SelectedName() {
        const QList<QTreeWidgetItem*> selected = Current()->selectedItems();
        // Returns an empty QString when nothing is selected, which compares equal to the "" of the
        // cases.
        return selected.isEmpty() ? QString() : selected.first()->text(0);
    }
};

struct TUnlistedRowCase {
    // Positions lists "position|name" of every row after the action; "0|Note" always stays first.
    const char* Name;
    TAction Action;
    const char* Selected; // "": none
    QStringList Positions;
    const char* SelectedAfter;
};

void PrintTo(const TUnlistedRowCase& c, std::ostream* os) {
    *os << c.Name;
}

class UnlistedRowEdits : public LoadedComplexWithAnUnlistedRow,
                         public testing::WithParamInterface<TUnlistedRowCase> {};

TEST_P(UnlistedRowEdits, ActOnTheProgramSelected) {
    const TUnlistedRowCase& c = GetParam();
    LoadIt();
    SelectNamed(c.Selected);
    ClickButtonOf(c.Action);
    EXPECT_EQ(Positions(), c.Positions);
    // Note has no list item, so the items expected are the programs of the positions other than
    // "0|Note".
    QStringList listed;
    for (const QString& row : c.Positions)
        if (row != "0|Note")
            listed << row.section('|', 1, 1);
    QStringList shown;
    for (const QString& item : Items())
        shown << item.section('|', 0, 0);
    EXPECT_EQ(shown, listed);
    EXPECT_EQ(SelectedName(), c.SelectedAfter);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

// Removing renumbers the programs densely after Note, e.g. removing Second leaves Third at 2.
// "UpFirst" does not swap First with the unlisted Note above it, and "DownLast" keeps Third at 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnlistedRowEdits,
    testing::Values(
        TUnlistedRowCase{"RemoveSecond", TAction::Remove, "Second", {"0|Note", "1|First", "2|Third"}, ""},
        TUnlistedRowCase{"RemoveFirst", TAction::Remove, "First", {"0|Note", "1|Second", "2|Third"}, ""},
        TUnlistedRowCase{
            "RemoveNoneSelected", TAction::Remove, "", {"0|Note", "1|First", "2|Second", "3|Third"}, ""},
        TUnlistedRowCase{
            "UpSecond", TAction::Up, "Second", {"0|Note", "1|Second", "2|First", "3|Third"}, "Second"},
        TUnlistedRowCase{
            "UpFirst", TAction::Up, "First", {"0|Note", "1|First", "2|Second", "3|Third"}, "First"},
        TUnlistedRowCase{
            "DownFirst", TAction::Down, "First", {"0|Note", "1|Second", "2|First", "3|Third"}, "First"},
        TUnlistedRowCase{
            "DownNoneSelected", TAction::Down, "", {"0|Note", "1|First", "2|Second", "3|Third"}, ""},
        TUnlistedRowCase{
            "DownLast", TAction::Down, "Third", {"0|Note", "1|First", "2|Second", "3|Third"}, "Third"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LoadedComplexWithAnUnlistedRow, ClickDescribesAndAppendingGoesAfterTheLastRow) {
    LoadIt();
    // Item 1 is the program at position 2, because Note at position 0 has no item; the description
    // must be Second's.
    QTreeWidgetItem* second = Current()->topLevelItem(1);
    QTest::mouseClick(Current()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Current()->visualItemRect(second).center());
    EXPECT_EQ(Ui().ProgramInfoMemo->toPlainText(),
              ProgramDescriptionLines("Second", "[20] 1;.", false, AuxTextList).join('\n'));

    AddUserPrograms({{"Fourth", "[40] 1;."}});
    Append("Fourth");
    // The new program goes to position 4, after the last row, not to position 3 as the count of
    // items would give.
    EXPECT_EQ(Positions(), (QStringList{"0|Note", "1|First", "2|Second", "3|Third", "4|Fourth"}));
    EXPECT_EQ(Items().size(), 4);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ComplexesWindow, CreateComplexEmptiesTableListAndName) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    Append("A");
    Append("A");
    Ui().ComplexNameEdit->setText("Evening");
    // Creating a complex empties the table, the list, the duration label and the name, without a
    // question.
    Ui().btnCreateComplex->click();
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(Current()->topLevelItemCount(), 0);
    EXPECT_EQ(Ui().lblT2ComplexDuration->text(), Duration(0));
    EXPECT_EQ(Ui().ComplexNameEdit->text(), "");
    EXPECT_TRUE(Dialogs->Shown.isEmpty());

    // Kept between runs: the page refresh shows the table again.
    Append("A");
    // The list and label are made stale on purpose. The page refresh rebuilds both from
    // CurrentComplex, which keeps its rows across runs.
    Current()->clear();
    Ui().lblT2ComplexDuration->setText("stale");
    Refresh();
    EXPECT_EQ(Items(), QStringList{"A|1|" + Duration(10)});
    EXPECT_EQ(Ui().lblT2ComplexDuration->text(), Duration(10));
}

TEST_F(ComplexesWindow, ClickDescribesTheProgramAtThatPosition) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}, {"B", "[20] (5) 7; 8;."}});
    Append("A");
    Append("B");
    QTreeWidgetItem* second = Current()->topLevelItem(1);
    QTest::mouseClick(Current()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Current()->visualItemRect(second).center());
    EXPECT_EQ(Ui().ProgramInfoMemo->toPlainText(),
              ProgramDescriptionLines("B", "[20] (5) 7; 8;.", false, AuxTextList).join('\n'));

    // The marker text shows whether the click handler with nothing selected writes anything to the
    // memo.
    Ui().ProgramInfoMemo->setPlainText("kept");
    Current()->clearSelection();
    Form->lvCurrentComplexClick();
    EXPECT_EQ(Ui().ProgramInfoMemo->toPlainText(), "kept") << "nothing selected: nothing to read";
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

struct TFailureCase {
    const char* Name;
    // Run calls one handler on the fixture; Error is the message-list index its single box must
    // show.
    std::function<void(ComplexesWindow&)> Run;
    int Error;
};

void PrintTo(const TFailureCase& c, std::ostream* os) {
    *os << c.Name;
}

class CurrentComplexFailures : public ComplexesWindow, public testing::WithParamInterface<TFailureCase> {};

TEST_P(CurrentComplexFailures, EachHandlerReportsItsOwnEntry) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}, {"B", "[20] 1;."}});
    Append("A");
    Append("B");
    Select(1);
    // With CurrentComplex dropped, every handler's statement fails. Each must report its own
    // message once, not a shared one or several.
    Exec("DROP TABLE CurrentComplex");
    GetParam().Run(*this);
    EXPECT_EQ(Dialogs->Texts(), QStringList{Message(GetParam().Error)});
}

// Append reports the same erID23 as an unreadable text; filling the page, creating, describing,
// moving up, moving down and removing each have their own entry.
INSTANTIATE_TEST_SUITE_P(
    MissingTable, CurrentComplexFailures,
    testing::Values(
        TFailureCase{"Append", [](auto& t) { t.Append("A"); }, erID23},
        TFailureCase{"Fill", [](auto& t) { t.Form->UpdateActivePage(); }, erID7},
        TFailureCase{"Create", [](auto& t) { t.Ui().btnCreateComplex->click(); }, erID26},
        TFailureCase{"Describe", [](auto& t) { t.Form->lvCurrentComplexClick(); }, erID6},
        TFailureCase{"MoveUp", [](auto& t) { t.Ui().btnMoveProgramInComplexUp->click(); }, erID28},
        TFailureCase{"MoveDown", [](auto& t) { t.Ui().btnMoveProgramInComplexDown->click(); }, erID29},
        TFailureCase{"Remove", [](auto& t) { t.Ui().btnDeleteProgramFromComplex->click(); }, erID30}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComplexesWindow, FailedClearLeavesTheListEmptyAndTheName) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    Append("A");
    Ui().ComplexNameEdit->setText("Kept");
    Exec("DROP TABLE CurrentComplex");
    // Even though clearing the table fails, the list is emptied while the typed name stays.
    Ui().btnCreateComplex->click();
    EXPECT_EQ(Current()->topLevelItemCount(), 0);
    EXPECT_EQ(Ui().ComplexNameEdit->text(), "Kept");
}

// ---- dragging ----

TEST_F(ComplexesWindow, DragsComeFromTheTreeAndTheUserComplexListOnly) {
    StartOnComplexPage();
    // Only the program tree and the complex page's user complex list are accepted as drag sources;
    // the device page's list, the target itself and a null source are refused.
    EXPECT_TRUE(Form->lvCurrentComplexDragOver(Tree()));
    EXPECT_TRUE(Form->lvCurrentComplexDragOver(UserList()));
    EXPECT_FALSE(Form->lvCurrentComplexDragOver(Ui().lvT1UserComplexes));
    EXPECT_FALSE(Form->lvCurrentComplexDragOver(Current()));
    EXPECT_FALSE(Form->lvCurrentComplexDragOver(nullptr));

    AddUserPrograms({{"A", "[10] 1;."}, {"B", "[20] 1;."}});
    Tree()->setCurrentItem(TreeItem("B"));
    // A drop from the tree appends the tree's current item. A drop from the other user complex
    // list adds nothing.
    Form->lvCurrentComplexDragDrop(Tree());
    EXPECT_EQ(Names(), QStringList{"B"});
    Form->lvCurrentComplexDragDrop(Ui().lvT1UserComplexes);
    EXPECT_EQ(Names(), QStringList{"B"});

    SaveComplex("Saved", {"A"});
    Ui().btnCreateComplex->click();
    SelectUserComplex(0);
    Dialogs->Shown.clear();
    // A drop from the user complex list loads the selected complex, like a double click, after the
    // same wID9 question: the current B is replaced by A and the name becomes "Saved".
    Dialogs->Answers.enqueue(true);
    Form->lvCurrentComplexDragDrop(UserList());
    EXPECT_EQ(Dialogs->Texts(), QStringList{Question(wID9)});
    EXPECT_EQ(Names(), QStringList{"A"});
    EXPECT_EQ(Ui().ComplexNameEdit->text(), "Saved");
}

// Synthesized drag events are not delivered outside a real drag, so the filters are called directly.
TEST_F(ComplexesWindow, TheListTakesNoDropWithoutAKnownSource) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    Tree()->setCurrentItem(TreeItem("A"));
    std::unique_ptr<QMimeData> data(Tree()->model()->mimeData({Tree()->currentIndex()}));
    ASSERT_NE(data, nullptr);
    QWidget* viewport = Current()->viewport();
    // The drop filter is a child of the current complex list; the filter is called directly with
    // the viewport as the watched object.
    auto* filter = Current()->findChild<TComplexDropTarget*>();
    ASSERT_NE(filter, nullptr);
    const QPoint at = viewport->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Outside a real drag the events have no source, so the filter consumes them without
    // accepting; nothing is inserted and no row is written.
    EXPECT_TRUE(filter->eventFilter(viewport, &enter));
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(filter->eventFilter(viewport, &drop)) << "taken from the list, so it inserts nothing itself";
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(Current()->topLevelItemCount(), 0);
    EXPECT_TRUE(Rows().isEmpty());
}

struct TDropCase {
    const char* Name;
    bool Accepted;
};

void PrintTo(const TDropCase& c, std::ostream* os) {
    *os << c.Name;
}

// Tests TComplexDropTarget alone, on two plain tree widgets with a predicate and a drop callback
// supplied here.
class ComplexDropTargetFilter : public testing::TestWithParam<TDropCase> {};

TEST_P(ComplexDropTargetFilter, AcceptedDropsAreCopiesAndReachTheHandlerOnly) {
    QTreeWidget target;
    target.setColumnCount(1);
    QTreeWidget source;
    source.addTopLevelItem(new QTreeWidgetItem(QStringList{"node"}));
    int drops = 0;
    // Starting with the target makes the later check meaningful: asked becomes nullptr only if the
    // predicate is called with the event's source, which is null here.
    QObject* asked = &target;
    auto* filter = new TComplexDropTarget(
        &target,
        [&](QObject* from) {
            asked = from;
            return GetParam().Accepted;
        },
        [&](QObject*) { ++drops; });
    std::unique_ptr<QMimeData> data(source.model()->mimeData({source.model()->index(0, 0)}));
    QWidget* viewport = target.viewport();
    const QPoint at = viewport->rect().center();
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The events ask for a move; an accepted drop is expected to come back as a copy.
    move.setDropAction(Qt::MoveAction);
    EXPECT_TRUE(filter->eventFilter(viewport, &move));
    EXPECT_EQ(asked, nullptr) << "the drag's source is asked about";
    EXPECT_EQ(move.isAccepted(), GetParam().Accepted);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    EXPECT_TRUE(filter->eventFilter(viewport, &drop));
    // The drop callback runs once for an accepted source and never for a refused one. The filter
    // consumes both events either way.
    EXPECT_EQ(drops, GetParam().Accepted ? 1 : 0);
    EXPECT_EQ(drop.isAccepted(), GetParam().Accepted);
    if (GetParam().Accepted) {
        // A move would make the source view remove the dragged node.
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    }
    // A resize is not a drag event, so the filter returns false and the event goes on to the
    // viewport.
    QResizeEvent other(QSize(10, 10), QSize(5, 5));
    EXPECT_FALSE(filter->eventFilter(viewport, &other)) << "other events pass";
}

INSTANTIATE_TEST_SUITE_P(Sources, ComplexDropTargetFilter,
                         testing::Values(TDropCase{"Accepted", true}, TDropCase{"Refused", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- saving ----

TEST_F(ComplexesWindow, SaveMakesATableAndARowPerComplex) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}, {"B", "[20] 1; 2;."}});
    // Morning: A (10 s) and B (2 × 20 = 40 s) in Complex0.
    SaveComplex("Morning", {"A", "B"});
    // Rows without frequency text are copied but not counted.
    Exec("INSERT INTO CurrentComplex VALUES (7, 0, 'Note', '', 0, 1000)");
    Ui().ComplexNameEdit->setText("Evening");
    // Evening copies all three rows, Note included, to Complex1. AllComplexes counts only the two
    // programs and their 50 seconds, not Note's 1000.
    Ui().btnSaveComplex->click();
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();

    EXPECT_EQ(ComplexTables(), (QStringList{"Complex0", "Complex1"}));
    EXPECT_EQ(Rows("Complex0"), (QStringList{"0|0|A|[10] 1;.|1|10", "1|0|B|[20] 1; 2;.|2|40"}));
    EXPECT_EQ(Rows("Complex1"), Rows());
    EXPECT_EQ(Rows("Complex1").size(), 3);
    EXPECT_EQ(ListRows("AllComplexes"), (QStringList{"0|0|Morning|2|50", "1|1|Evening|2|50"}));
    EXPECT_EQ(Captions(UserList()), (QStringList{"Morning", "Evening"}));
    // New items can be edited in place, which is how renaming starts.
    EXPECT_TRUE(UserList()->item(1)->flags() & Qt::ItemIsEditable);
    // Nothing is refilled: the current complex and its name stay.
    EXPECT_EQ(Ui().ComplexNameEdit->text(), "Evening");
    EXPECT_EQ(Current()->topLevelItemCount(), 2);

    // The declared columns of the new table are those of the current complex.
    TDbQuery query(&UserDb());
    query.SetSQL("SELECT name, type, \"notnull\" FROM pragma_table_info('Complex1') ORDER BY cid");
    query.Open();
    QStringList columns;
    for (; !query.Eof(); query.Next())
        columns << query.Field(0).toString() + " " + query.Field(1).toString() + " " +
                       query.Field(2).toString();
    EXPECT_EQ(columns, (QStringList{"fProgram INTEGER 1", "fHidden INTEGER 0", "fName VARCHAR(300) 0",
                                    "fFrequencies VARCHAR(5000) 0", "fQuantityFreq INTEGER 0",
                                    "fDuration INTEGER 0"}));
}

struct TNameCase {
    const char* Name;
    QString ComplexName;
    bool WithPrograms;
    // Also ComplexName is the typed name and WithPrograms whether "A" is appended first.
    int Warning; // index into WarningMessageList; -1: nothing shown
};

void PrintTo(const TNameCase& c, std::ostream* os) {
    *os << c.Name;
}

class SaveNameChecks : public ComplexesWindow, public testing::WithParamInterface<TNameCase> {};

// Whatever the warning, a refused save adds no AllComplexes row, no ComplexN table and no list
// item.
TEST_P(SaveNameChecks, RefusedNamesSaveNothing) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    if (GetParam().WithPrograms)
        Append("A");
    Ui().ComplexNameEdit->setText(GetParam().ComplexName);
    Ui().btnSaveComplex->click();
    const QStringList expected =
        GetParam().Warning < 0 ? QStringList() : QStringList{Warning(GetParam().Warning)};
    EXPECT_EQ(Dialogs->Texts(), expected);
    EXPECT_TRUE(ListRows("AllComplexes").isEmpty());
    EXPECT_TRUE(ComplexTables().isEmpty());
    EXPECT_EQ(UserList()->count(), 0);
}

std::vector<TNameCase> NameCases() {
    // The order of the checks shows in these cases: an empty name gives wID8 first; a forbidden
    // character gives wID18 even for an empty complex, before wID14. A name of only blanks with
    // programs is refused without any box.
    std::vector<TNameCase> cases = {
        {"EmptyNameEmptyComplex", "", false, wID8},     {"EmptyName", "", true, wID8},
        {"BlankNameEmptyComplex", "   ", false, wID14}, {"BlankNameWithPrograms", " \t ", true, -1},
        {"NameEmptyComplex", "A", false, wID14},        {"ForbiddenBeforeEmptyComplex", "a:b", false, wID18},
    };
    // One label per forbidden character: the loop reads names[i] for every character, so
    // ComplexNameForbiddenChars may hold at most ten.
    static const char* const names[] = {"Colon",  "Semicolon", "Exclamation", "At",        "Hash",
                                        "Dollar", "Percent",   "Caret",       "Ampersand", "Star"};
    const QString forbidden = QString::fromUtf16(ComplexNameForbiddenChars);
    for (int i = 0; i < forbidden.size(); ++i)
        cases.push_back({names[i], "Day " + QString(forbidden[i]) + " 2", true, wID18});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Names, SaveNameChecks, testing::ValuesIn(NameCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComplexesWindow, NamesAreStoredAsTypedAndComparedExactly) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    // Leading and trailing blanks and letter case make the four names distinct: four complexes, no
    // overwrite question, and the names stored unchanged.
    for (const char* name : {" A", "A", "a", "A "})
        SaveComplex(name, {"A"});
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    EXPECT_EQ(ListRows("AllComplexes"),
              (QStringList{"0|0| A|1|10", "1|1|A|1|10", "2|2|a|1|10", "3|3|A |1|10"}));
}

struct TOverwriteCase {
    const char* Name;
    bool Answer;
};

void PrintTo(const TOverwriteCase& c, std::ostream* os) {
    *os << c.Name;
}

class SaveOverwrite : public ComplexesWindow, public testing::WithParamInterface<TOverwriteCase> {};

TEST_P(SaveOverwrite, SameNameAsksBeforeReplacingThePrograms) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}, {"B", "[20] 1; 2;."}, {"C", "[30] 1;."}});
    // Sleep holds A and B in Complex0; Calm holds C in Complex1.
    SaveComplex("Sleep", {"A", "B"});
    SaveComplex("Calm", {"C"});
    const QStringList tableBefore = Rows("Complex0");
    const QStringList listBefore = ListRows("AllComplexes");

    Ui().btnCreateComplex->click();
    Append("C");
    Append("C");
    Append("C");
    Ui().ComplexNameEdit->setText("Sleep");
    Dialogs->Answers.enqueue(GetParam().Answer);
    // Saving three C programs (3 × 30 = 90 seconds) under the existing name Sleep asks wID15. No
    // new table or item is made whatever the answer.
    Ui().btnSaveComplex->click();
    EXPECT_EQ(Dialogs->Texts(), QStringList{Question(wID15)});
    EXPECT_EQ(ComplexTables(), (QStringList{"Complex0", "Complex1"}));
    EXPECT_EQ(Captions(UserList()), (QStringList{"Sleep", "Calm"})) << "no item added";
    if (GetParam().Answer) {
        EXPECT_EQ(Rows("Complex0"), Rows());
        // Yes replaces Complex0's rows with the current ones and updates Sleep's row in place to 3
        // programs and 90 seconds, keeping its number 0 and table 0.
        EXPECT_EQ(ListRows("AllComplexes"), (QStringList{"0|0|Sleep|3|90", "1|1|Calm|1|30"}));
    } else {
        EXPECT_EQ(Rows("Complex0"), tableBefore);
        EXPECT_EQ(ListRows("AllComplexes"), listBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SaveOverwrite,
                         testing::Values(TOverwriteCase{"No", false}, TOverwriteCase{"Yes", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComplexesWindow, OfTwoComplexesWithTheNameTheLaterIsReplaced) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}, {"B", "[20] 1;."}});
    SaveComplex("First", {"A"});
    SaveComplex("Second", {"A"});
    // Renaming does not check names: two complexes may share one.
    Exec("UPDATE AllComplexes SET fName = 'Twin'");
    Ui().btnCreateComplex->click();
    Append("B");
    Ui().ComplexNameEdit->setText("Twin");
    Dialogs->Answers.enqueue(true);
    Ui().btnSaveComplex->click();
    // Only the later Twin, table 1, gets B; table 0 keeps A.
    EXPECT_EQ(Names("Complex0"), QStringList{"A"});
    EXPECT_EQ(Names("Complex1"), QStringList{"B"});
    EXPECT_EQ(ListRows("AllComplexes"), (QStringList{"0|0|Twin|1|10", "1|1|Twin|1|20"}));
}

TEST_F(ComplexesWindow, NewComplexesTakeTheFirstFreeTableNumber) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    // Six saves make Complex0 to Complex5 with numbers and table numbers 0 to 5.
    for (int i = 0; i < 6; ++i)
        SaveComplex("C" + QString::number(i), {"A"});
    ASSERT_EQ(ComplexTables().size(), 6);
    Refresh();
    SelectUserComplex(3);
    // Deleting list row 3 drops Complex3 and frees table number 3.
    Ui().btnDeleteUserComplex->click();
    EXPECT_EQ(ComplexTables(), (QStringList{"Complex0", "Complex1", "Complex2", "Complex4", "Complex5"}));
    SaveComplex("New", {"A"});
    // The new complex takes the lowest free table number, 3, while its list number is 5, after the
    // five remaining rows.
    EXPECT_EQ(ListRows("AllComplexes").last(), "5|3|New|1|10");
    // With tables 0 to 5 all taken, the first free number is 6.
    EXPECT_EQ(FindFreeComplexNumber(Form->FDQuery2), 6);
    // A table of another letter case takes the number too: the engine would refuse the name.
    Exec("CREATE TABLE complex6 (x INTEGER)");
    EXPECT_EQ(FindFreeComplexNumber(Form->FDQuery2), 7);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ComplexesWindow, WithEveryTableNumberTakenANewComplexIsRefused) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}, {"B", "[20] 1;."}});
    SaveComplex("Kept", {"A"});
    // Together with Kept's Complex0, tables 0 to MaxComplexTableNumber all exist, so
    // FindFreeComplexNumber returns one past the maximum to mean none is free.
    for (int n = 1; n <= MaxComplexTableNumber; ++n)
        Exec("CREATE TABLE Complex" + QString::number(n) +
             " (fProgram INTEGER NOT NULL UNIQUE, fHidden "
             "INTEGER, fName VARCHAR(300), fFrequencies VARCHAR(5000), fQuantityFreq INTEGER, fDuration "
             "INTEGER)");
    EXPECT_EQ(FindFreeComplexNumber(Form->FDQuery2), MaxComplexTableNumber + 1);
    Ui().ComplexNameEdit->setText("One too many");
    // A new name then fails with erID27, and the table count, AllComplexes and the list stay as
    // they were.
    Ui().btnSaveComplex->click();
    EXPECT_EQ(Dialogs->Texts(), QStringList{Message(erID27)});
    EXPECT_EQ(ComplexTables().size(), MaxComplexTableNumber + 1);
    EXPECT_EQ(ListRows("AllComplexes"), QStringList{"0|0|Kept|1|10"});
    EXPECT_EQ(Captions(UserList()), QStringList{"Kept"});

    // Saving over an existing complex needs no new table.
    Dialogs->Shown.clear();
    Ui().btnCreateComplex->click();
    Append("B");
    Ui().ComplexNameEdit->setText("Kept");
    Dialogs->Answers.enqueue(true);
    Ui().btnSaveComplex->click();
    EXPECT_EQ(Dialogs->Texts(), QStringList{Question(wID15)});
    // The replace writes into Kept's existing table: one program of 20 seconds.
    EXPECT_EQ(ListRows("AllComplexes"), QStringList{"0|0|Kept|1|20"});
}

TEST_F(ComplexesWindow, ProgramCountIsKeptInSixteenBits) {
    StartOnComplexPage();
    // The recursive query makes 65537 rows (i from 0 to 65536), each one second long.
    Exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 65536) "
         "INSERT INTO CurrentComplex SELECT i, 0, 'P', '[1] 1;.', 1, 1 FROM n");
    // The save counts the list's items only to see that there is something to save.
    Current()->addTopLevelItem(new QTreeWidgetItem(QStringList{"P"}));
    Ui().ComplexNameEdit->setText("Huge");
    Ui().btnSaveComplex->click();
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    // The program count wraps to 65537 − 65536 = 1, while the duration keeps all 65537 seconds.
    EXPECT_EQ(ListRows("AllComplexes"), QStringList{"0|0|Huge|1|65537"});
}

TEST_F(ComplexesWindow, SaveFailureAfterTheChecks) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    Append("A");
    // With AllComplexes gone the save fails after its checks have passed: erID27, and no ComplexN
    // table is left behind.
    Exec("DROP TABLE AllComplexes");
    Ui().ComplexNameEdit->setText("Morning");
    Ui().btnSaveComplex->click();
    EXPECT_EQ(Dialogs->Texts(), QStringList{Message(erID27)});
    EXPECT_TRUE(ComplexTables().isEmpty());
}

// ---- loading back ----

TEST_F(ComplexesWindow, LoadingReplacesTheCurrentComplexAndItsName) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}, {"B", "[20] 1; 2;."}, {"C", "[30] 1;."}});
    SaveComplex("Morning", {"A", "B"});
    SaveComplex("Evening", {"C"});
    // Copied as stored, not recomputed.
    Exec("UPDATE Complex0 SET fHidden = 1, fQuantityFreq = 9, fDuration = 77 WHERE fProgram = 1");
    Ui().ComplexNameEdit->setText("Unsaved");
    const QStringList currentBefore = Rows();

    SelectUserComplex(0);
    // Answering no to the question leaves the current complex and the typed name untouched.
    Dialogs->Answers.enqueue(false);
    Form->lvT2UserComplexesDblClick();
    EXPECT_EQ(Rows(), currentBefore);
    EXPECT_EQ(Ui().ComplexNameEdit->text(), "Unsaved");

    SelectUserComplex(-1);
    // Even with no complex selected the question is asked first; answering yes then loads nothing.
    Dialogs->Answers.enqueue(true);
    Form->lvT2UserComplexesDblClick();
    EXPECT_EQ(Rows(), currentBefore) << "no complex selected";
    EXPECT_EQ(Dialogs->Texts(), (QStringList{Question(wID9), Question(wID9)}));

    SelectUserComplex(0);
    Dialogs->Answers.enqueue(true);
    QApplication::processEvents(); // lays the icons out
    const QPoint at = UserList()->visualItemRect(UserList()->item(0)).center();
    QTest::mouseClick(UserList()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(UserList()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(Rows(), Rows("Complex0"));
    // B arrives with hidden 1, count 9 and 77 seconds, as stored, and the label sums 10 + 77 = 87.
    EXPECT_EQ(Rows().value(1), "1|1|B|[20] 1; 2;.|9|77");
    EXPECT_EQ(Ui().ComplexNameEdit->text(), "Morning");
    EXPECT_EQ(Items(), (QStringList{"A|1|" + Duration(10), "B|9|" + Duration(77)}));
    EXPECT_EQ(Ui().lblT2ComplexDuration->text(), Duration(87));
    // One wID9 question per load attempt: three in all.
    EXPECT_EQ(Dialogs->Texts().size(), 3);
}

TEST_F(ComplexesWindow, LoadFailureKeepsTheCurrentComplex) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}, {"B", "[20] 1;."}});
    SaveComplex("Morning", {"A"});
    Ui().btnCreateComplex->click();
    Append("B");
    Ui().ComplexNameEdit->setText("Mine");
    // Morning's row and item remain but its table is gone, so loading it must fail.
    Exec("DROP TABLE Complex0");
    SelectUserComplex(0);
    Dialogs->Answers.enqueue(true);
    Form->lvT2UserComplexesDblClick();
    // The question comes before the failure, then erID36. The current complex and its name survive
    // because the source is read before the current rows are removed.
    EXPECT_EQ(Dialogs->Texts(), (QStringList{Question(wID9), Message(erID36)}));
    EXPECT_EQ(Names(), QStringList{"B"}) << "the source is read before the current complex goes";
    EXPECT_EQ(Ui().ComplexNameEdit->text(), "Mine");

    // An item without its row (the list outlived the table's rows) loads nothing else instead.
    Dialogs->Shown.clear();
    SaveComplex("Evening", {"A"});
    // With AllComplexes emptied, list item 1 (Evening) has no row, so the load reports erID36
    // instead of reading another complex.
    Exec("DELETE FROM AllComplexes");
    SelectUserComplex(1);
    Dialogs->Answers.enqueue(true);
    Form->lvT2UserComplexesDblClick();
    EXPECT_EQ(Dialogs->Texts(), (QStringList{Question(wID9), Message(erID36)}));
    EXPECT_EQ(Names(), QStringList{"A"});
}

// ---- renaming ----

struct TRenameCase {
    const char* Name;
    // Typed is the text the editor leaves, Selected whether item 1 is selected, and Stored the
    // name expected in the row and on the item afterwards.
    QString Typed;
    bool Selected;
    QString Stored;
    int Warning;
};

void PrintTo(const TRenameCase& c, std::ostream* os) {
    *os << c.Name;
}

class RenameChecks : public ComplexesWindow, public testing::WithParamInterface<TRenameCase> {};

TEST_P(RenameChecks, OnlyGoodNamesAreStoredAndTheItemShowsTheStoredName) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    SaveComplex("First", {"A"});
    SaveComplex("Second", {"A"});
    Refresh();
    const TRenameCase& c = GetParam();
    SelectUserComplex(c.Selected ? 1 : -1);
    QListWidgetItem* item = UserList()->item(1);
    // The handler is called the way the in-place editor would leave it: the item already shows the
    // typed text.
    item->setText(c.Typed); // what the in-place editor leaves in the list
    Form->lvT2UserComplexesEdited(item, c.Typed);
    // Blanks alone are stored on rename. A forbidden character gives wID18, an empty name wID8,
    // and with nothing selected even a good name gives wID8; each refusal puts "Second" back on
    // the item.
    EXPECT_EQ(Dialogs->Texts(), c.Warning < 0 ? QStringList() : QStringList{Warning(c.Warning)});
    EXPECT_EQ(ListRows("AllComplexes"), (QStringList{"0|0|First|1|10", "1|1|" + c.Stored + "|1|10"}));
    EXPECT_EQ(UserList()->item(1)->text(), c.Stored);
    EXPECT_EQ(ComplexTables(), (QStringList{"Complex0", "Complex1"}));
}

INSTANTIATE_TEST_SUITE_P(Names, RenameChecks,
                         testing::Values(TRenameCase{"NewName", "Night rest", true, "Night rest", -1},
                                         TRenameCase{"Blanks", "   ", true, "   ", -1},
                                         TRenameCase{"Forbidden", "Night: rest", true, "Second", wID18},
                                         TRenameCase{"Empty", "", true, "Second", wID8},
                                         TRenameCase{"NothingSelected", "Night rest", false, "Second", wID8}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComplexesWindow, RenameFromTheMenuEditsTheCaptionInPlace) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    SaveComplex("First", {"A"});
    Refresh();
    SelectUserComplex(0);
    QAction* rename = Form->PopupMenuUserComplexes->findChild<QAction*>("PopupMenuItemRename");
    ASSERT_NE(rename, nullptr);
    // The menu's Rename action must open an editor in the list's viewport.
    rename->trigger();
    auto* editor = UserList()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(IsEditingCaption(UserList()));
    rename->trigger(); // a second start while editing does nothing
    EXPECT_EQ(UserList()->viewport()->findChildren<QLineEdit*>().size(), 1);
    editor->selectAll();
    QTest::keyClicks(editor, "Day rest");
    // Return commits the edit; the handler stores the new caption in AllComplexes and the list
    // leaves edit mode.
    QTest::keyClick(editor, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) // the edit ends through queued calls
        QApplication::processEvents();
    EXPECT_EQ(UserList()->item(0)->text(), "Day rest");
    EXPECT_EQ(ListRows("AllComplexes"), QStringList{"0|0|Day rest|1|10"});
    EXPECT_FALSE(IsEditingCaption(UserList()));
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ComplexesWindow, RenameFailureShowsAnEmptyBox) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    SaveComplex("First", {"A"});
    SelectUserComplex(0);
    Exec("DROP TABLE AllComplexes");
    // With AllComplexes gone the rename fails; its box carries no message text, only the prefix.
    Form->lvT2UserComplexesEdited(UserList()->item(0), "Other");
    EXPECT_EQ(Dialogs->Texts(), QStringList{"message: "});
}

// ---- deleting ----

TEST_F(ComplexesWindow, DeleteRemovesTheTableTheRowAndTheDeviceEntries) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    // X, Y and Z take tables 0, 1 and 2.
    for (const char* name : {"X", "Y", "Z"})
        SaveComplex(name, {"A"});
    // Y (table 1) stands three times in the device list.
    int position = 0;
    // Device rows get positions 0 to 4 and table numbers 1, 0, 1, 2, 1; the name is the letter at
    // that table number in "XYZ".
    for (int id : {1, 0, 1, 2, 1})
        Exec("INSERT INTO DeviceComplexes VALUES (:n, :id, :name, 1, 10, 20)",
             {{"n", position++}, {"id", id}, {"name", QString("XYZ"[id])}});
    Refresh();
    // A stray device item shows whether the device list is emptied before being refilled.
    Ui().lvDeviceComplexes->addItem("stale");
    SelectUserComplex(1);
    // Deleting Y asks nothing. Its table, its AllComplexes row and its three device rows go, and
    // the rows left are renumbered densely while keeping their table numbers, e.g. Z becomes
    // number 1 with table 2.
    Ui().btnDeleteUserComplex->click();
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << "no question";
    EXPECT_EQ(ComplexTables(), (QStringList{"Complex0", "Complex2"}));
    EXPECT_EQ(ListRows("AllComplexes"), (QStringList{"0|0|X|1|10", "1|2|Z|1|10"}));
    EXPECT_EQ(ListRows("DeviceComplexes"), (QStringList{"0|0|X|1|10|20", "1|2|Z|1|10|20"}));
    EXPECT_EQ(Captions(UserList()), (QStringList{"X", "Z"}));
    EXPECT_EQ(Captions(Ui().lvDeviceComplexes), (QStringList{"X", "Z"})) << "emptied and refilled";

    // A complex whose table is gone can still be deleted.
    Exec("DROP TABLE Complex2");
    SelectUserComplex(1);
    // The popup's Delete works the same, and a missing table does not stop the rows from being
    // removed.
    Form->popupUserComplexesDeleteClick();
    EXPECT_EQ(ListRows("AllComplexes"), (QStringList{"0|0|X|1|10"}));
    EXPECT_EQ(ListRows("DeviceComplexes"), (QStringList{"0|0|X|1|10|20"}));
    EXPECT_EQ(Captions(UserList()), QStringList{"X"});
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ComplexesWindow, DeleteFailures) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    SaveComplex("X", {"A"});
    SaveComplex("Y", {"A"});
    Refresh();

    // An item without its row: no other complex's table is dropped in its place.
    Exec("DELETE FROM AllComplexes WHERE fNumber = 1");
    SelectUserComplex(1);
    Ui().btnDeleteUserComplex->click();
    EXPECT_EQ(Dialogs->Texts(), QStringList{Message(erID31)});
    EXPECT_EQ(ComplexTables(), (QStringList{"Complex0", "Complex1"}));
    EXPECT_EQ(Captions(UserList()), (QStringList{"X", "Y"})) << "not refilled";

    Dialogs->Shown.clear();
    // Without DeviceComplexes the delete of X fails part way; Complex0 is still there afterwards,
    // so the table drop is undone.
    Exec("DROP TABLE DeviceComplexes");
    SelectUserComplex(0);
    Ui().btnDeleteUserComplex->click();
    EXPECT_EQ(Dialogs->Texts(), QStringList{Message(erID31)});
    EXPECT_EQ(ComplexTables(), (QStringList{"Complex0", "Complex1"})) << "nothing of the delete stays";
    EXPECT_EQ(Captions(UserList()), (QStringList{"X", "Y"}));
}

TEST_F(ComplexesWindow, FillFailureShowsItsEntry) {
    StartOnComplexPage();
    Exec("DROP TABLE AllComplexes");
    // Filling the page reads AllComplexes, so its absence gives erID8.
    Form->UpdateActivePage();
    EXPECT_EQ(Dialogs->Texts(), QStringList{Message(erID8)});
}

TEST_F(ComplexesWindow, PrintShowsTheDialogAndChangesNothing) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    SaveComplex("X", {"A"});
    Dialogs->Shown.clear();
    const QStringList before = ListRows("AllComplexes");
    SelectUserComplex(0);
    // Printing shows the print dialog, recorded with empty text, and writes nothing.
    Ui().btnPrintUserComplex->click();
    EXPECT_EQ(Dialogs->Texts(), QStringList{"print dialog: "});
    EXPECT_EQ(ListRows("AllComplexes"), before);
    EXPECT_EQ(Names("Complex0"), QStringList{"A"});
}

// ---- the menu ----

TEST_F(ComplexesWindow, MenuOpensOnlyOverASelectedNamedComplex) {
    StartOnComplexPage();
    QMenu* menu = Form->PopupMenuUserComplexes;
    const QList<QAction*> actions = menu->actions();
    // The menu holds five actions; the fourth is a separator and the fifth the export action.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->objectName(), "PopupMenuItemExport");

    // The menu opens only when the list has a selected item with a non-empty caption; each missing
    // condition is tried in turn.
    Form->lvT2UserComplexesContextPopup(QPoint(10, 10));
    EXPECT_FALSE(menu->isVisible()) << "empty list";

    AddUserPrograms({{"A", "[10] 1;."}});
    SaveComplex("X", {"A"});
    Refresh();
    SelectUserComplex(-1);
    Form->lvT2UserComplexesContextPopup(QPoint(10, 10));
    EXPECT_FALSE(menu->isVisible()) << "nothing selected";

    SelectUserComplex(0);
    UserList()->item(0)->setText("");
    Form->lvT2UserComplexesContextPopup(QPoint(10, 10));
    EXPECT_FALSE(menu->isVisible()) << "no caption";

    UserList()->item(0)->setText("X");
    Form->lvT2UserComplexesContextPopup(QPoint(10, 10));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    // Edit loads, Delete deletes.
    Ui().btnCreateComplex->click();
    // Edit loads the selected complex after the usual wID9 question. Delete then removes it with
    // no further question, so wID9 is the only text recorded.
    Dialogs->Answers.enqueue(true);
    menu->findChild<QAction*>("PopupMenuItemEdit")->trigger();
    EXPECT_EQ(Ui().ComplexNameEdit->text(), "X");
    EXPECT_EQ(Names(), QStringList{"A"});
    menu->findChild<QAction*>("PopupMenuItemDelete")->trigger();
    EXPECT_TRUE(ListRows("AllComplexes").isEmpty());
    EXPECT_EQ(Dialogs->Texts(), QStringList{Question(wID9)});
}

} // namespace

// ---- whole or not at all ----

namespace {

// Makes the n-th statement that writes (an insert, update or delete of a table, a create or drop of
// a table) fail as it is prepared, and counts those statements. A statement counts once however
// many of its parts the engine asks about; its first step ends it.
class TFailingStatement {
public:
    // The authorizer is consulted while each statement is prepared, and the STMT trace fires when
    // a prepared statement starts running. SQLite keeps one authorizer per connection, so this one
    // replaces any other until the destructor removes both.
    TFailingStatement(sqlite3* db, int failAt) : FDb(db), FFailAt(failAt) {
        sqlite3_set_authorizer(FDb, &Authorize, this);
        sqlite3_trace_v2(FDb, SQLITE_TRACE_STMT, &Trace, this);
    }
    ~TFailingStatement() {
        sqlite3_set_authorizer(FDb, nullptr, nullptr);
        sqlite3_trace_v2(FDb, 0, nullptr, nullptr);
    }
    int Writes() const { return FWrites; }

private:
    // Row writes to the engine's own sqlite_ tables are ignored, so a CREATE TABLE counts once, as
    // a table write. With failAt 2: the first write statement makes FWrites 1 and passes; once the
    // trace clears FCounted, the next write statement makes it 2 and is denied, which makes its
    // prepare fail.
    static int Authorize(void* self, int action, const char* table, const char*, const char*, const char*) {
        auto& failing = *static_cast<TFailingStatement*>(self);
        const bool rowWrite =
            (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && table &&
            std::strncmp(table, "sqlite_", 7) != 0;
        const bool tableWrite = action == SQLITE_CREATE_TABLE || action == SQLITE_DROP_TABLE;
        // Reads and further authorizations of a statement already counted pass without touching
        // the count.
        if (!(rowWrite || tableWrite) || failing.FCounted)
            return SQLITE_OK;
        failing.FCounted = true;
        return ++failing.FWrites == failing.FFailAt ? SQLITE_DENY : SQLITE_OK;
    }
    // Any statement starting to run, a read included, ends the current statement's counting so the
    // next write statement is counted anew.
    static int Trace(unsigned, void* self, void*, void*) {
        static_cast<TFailingStatement*>(self)->FCounted = false;
        return 0;
    }

    sqlite3* FDb;
    int FFailAt;
    // Number of write statements seen so far. FCounted stays true from a statement's first write
    // authorization until the trace clears it.
    int FWrites = 0;
    bool FCounted = false;
};

struct TWholeCase {
    const char* Name;
    // Act performs one user action on the fixture; it is repeated once per statement until it runs
    // through.
    std::function<void(ComplexesWindow&)> Act;
};

void PrintTo(const TWholeCase& c, std::ostream* os) {
    *os << c.Name;
}

class WholeOrNothing : public ComplexesWindow, public testing::WithParamInterface<TWholeCase> {
public:
    // Every table of the user database with its definition and its rows.
    QStringList Database() {
        // Both the schema text and every row go in, so a created or dropped table shows as a
        // difference as well as a changed row. NULL is written as "NULL" so that it differs from
        // an empty string.
        QStringList dump;
        TDbQuery tables(&UserDb());
        tables.SetSQL("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name");
        tables.Open();
        QStringList names;
        for (; !tables.Eof(); tables.Next()) {
            names << tables.Field(0).toString();
            dump << tables.Field(1).toString();
        }
        // The table list is closed before the per-table queries run on the same connection.
        tables.Close();
        for (const QString& name : names)
            for (const QString& row :
                 QueryRows(UserDb(), "SELECT * FROM " + name + " ORDER BY rowid", "NULL"))
                dump << name + "|" + row;
        return dump;
    }

    QStringList Lists() {
        // The four list widgets, each joined to one string, show whether the window's state also
        // came back after a failure.
        return {Captions(UserList()).join(','), Items().join(','), Captions(Ui().lvDeviceComplexes).join(','),
                Captions(Ui().lvT1UserComplexes).join(',')};
    }
};

TEST_P(WholeOrNothing, AFailureAtAnyStatementLeavesEverythingAsItWas) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}, {"B", "[20] 1; 2;."}, {"C", "[30] 1; 2; 3;."}});
    // X, Y and Z take tables 0 to 2; device rows refer to tables 1, 0, 1 and 2. Current then saves
    // A, B, C, which also stay as the current complex.
    SaveComplex("X", {"A", "B"});
    SaveComplex("Y", {"B", "C", "A"});
    SaveComplex("Z", {"C"});
    int position = 0;
    for (int id : {1, 0, 1, 2})
        Exec("INSERT INTO DeviceComplexes VALUES (:n, :id, :name, 1, 10, 20)",
             {{"n", position++}, {"id", id}, {"name", QString("XYZ"[id])}});
    SaveComplex("Current", {"A", "B", "C"});
    // The Device page's lists, then back to the Complex page with its own.
    Ui().gbtnControlDevice->click();
    Ui().gbtnCreateComplex->click();
    Ui().cboxListOfSections->setCurrentIndex(UserProgramsSection);
    // The queued name answers the export's file dialog; the exported file appears as Y.kvc, which
    // the import case reads.
    Dialogs->FileNames.enqueue(WorkPath("Y"));
    UserList()->setCurrentRow(1);
    Ui().btnExportUserComplexes->click();
    ASSERT_TRUE(QFile::exists(WorkPath("Y.kvc")));
    Dialogs->Shown.clear();

    int statements = 0;
    // Each pass denies the failAt-th write statement of the action, starting again from an
    // unchanged database. The pass in which no statement is denied is the action's full run.
    for (int failAt = 1;; ++failAt) {
        const QStringList database = Database();
        const QStringList lists = Lists();
        Dialogs->Shown.clear();
        int writes = 0;
        {
            // Scoping the failing object removes the authorizer and trace before Database() reads
            // the result.
            TFailingStatement failing(UserDb().Handle(), failAt);
            GetParam().Act(*this);
            writes = failing.Writes();
        }
        // Fewer writes than failAt means the denial never happened; the action completed and must
        // have changed the database.
        if (writes < failAt) {
            // No statement failed: the handler ran to its end and changed the database.
            statements = writes;
            EXPECT_NE(Database(), database);
            break;
        }
        EXPECT_EQ(Database(), database) << "statement " << failAt;
        EXPECT_EQ(Lists(), lists) << "statement " << failAt;
        // Stops after 50 passes, so an action that kept writing cannot loop for ever.
        ASSERT_LT(failAt, 50) << "the handler never ends";
    }
    // Every action must write at least once, or the failure passes above proved nothing.
    EXPECT_GE(statements, 1);
}

void SelectItem(QListWidget* list, int row) {
    // Clearing first leaves only the given row selected in lists that allow several.
    list->clearSelection();
    list->setCurrentRow(row);
}

// Each action writes several statements, so every one must leave the database and the lists whole
// if any of its statements fails.
INSTANTIATE_TEST_SUITE_P(Handlers, WholeOrNothing,
                         testing::Values(TWholeCase{"SaveANewComplex",
                                                    [](ComplexesWindow& w) {
                                                        w.Ui().ComplexNameEdit->setText("New");
                                                        w.Ui().btnSaveComplex->click();
                                                    }},
                                         TWholeCase{"SaveOverAComplex",
                                                    [](ComplexesWindow& w) {
                                                        w.Ui().ComplexNameEdit->setText("Y");
                                                        w.Dialogs->Answers.enqueue(true);
                                                        w.Ui().btnSaveComplex->click();
                                                    }},
                                         TWholeCase{"Load",
                                                    [](ComplexesWindow& w) {
                                                        SelectItem(w.UserList(), 2);
                                                        w.Dialogs->Answers.enqueue(true);
                                                        w.Form->lvT2UserComplexesDblClick();
                                                    }},
                                         TWholeCase{"DeleteWithTheDeviceEntries",
                                                    [](ComplexesWindow& w) {
                                                        SelectItem(w.UserList(), 1);
                                                        w.Ui().btnDeleteUserComplex->click();
                                                    }},
                                         TWholeCase{"AddToTheCurrentComplex",
                                                    [](ComplexesWindow& w) { w.Append("B"); }},
                                         TWholeCase{"MoveUp",
                                                    [](ComplexesWindow& w) {
                                                        w.Select(1);
                                                        w.Ui().btnMoveProgramInComplexUp->click();
                                                    }},
                                         TWholeCase{"MoveDown",
                                                    [](ComplexesWindow& w) {
                                                        w.Select(1);
                                                        w.Ui().btnMoveProgramInComplexDown->click();
                                                    }},
                                         TWholeCase{"RemoveFromTheCurrentComplex",
                                                    [](ComplexesWindow& w) {
                                                        w.Select(0);
                                                        w.Ui().btnDeleteProgramFromComplex->click();
                                                    }},
                                         TWholeCase{"ImportAComplexFile",
                                                    [](ComplexesWindow& w) {
                                                        w.Dialogs->FileNames.enqueue(w.WorkPath("Y.kvc"));
                                                        w.Ui().btnImportUserComplex->click();
                                                    }},
                                         TWholeCase{"AddToTheDeviceList",
                                                    [](ComplexesWindow& w) {
                                                        SelectItem(w.Ui().lvT1UserComplexes, 2);
                                                        w.Form->lvT1UserComplexesDblClick();
                                                    }},
                                         TWholeCase{"RemoveFromTheDeviceList",
                                                    [](ComplexesWindow& w) {
                                                        SelectItem(w.Ui().lvDeviceComplexes, 1);
                                                        w.Form->btnDeviceComplexDeleteClick();
                                                    }}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A device list row without a position cannot keep the delete going for ever.
TEST_F(ComplexesWindow, DeleteEndsWithADeviceRowWithoutPosition) {
    StartOnComplexPage();
    AddUserPrograms({{"A", "[10] 1;."}});
    SaveComplex("X", {"A"});
    SaveComplex("Y", {"A"});
    // Positions 0 and 1 are taken, and two rows have a NULL position, one for each complex.
    Exec("INSERT INTO DeviceComplexes VALUES (0, 1, 'Y', 1, 10, 20)");
    Exec("INSERT INTO DeviceComplexes VALUES (NULL, 1, 'Y', 1, 10, 20)");
    Exec("INSERT INTO DeviceComplexes VALUES (1, 0, 'X', 1, 10, 20)");
    Exec("INSERT INTO DeviceComplexes VALUES (NULL, 0, 'X', 1, 10, 20)");
    Refresh();
    SelectUserComplex(1);
    // Deleting Y removes both of its device rows, the one without a position included. X's two
    // rows are renumbered 0 and 1.
    Ui().btnDeleteUserComplex->click();
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    EXPECT_EQ(ListRows("DeviceComplexes"), (QStringList{"0|0|X|1|10|20", "1|0|X|1|10|20"}))
        << "the rows left take the positions 0, 1, ...";
    EXPECT_EQ(Captions(Ui().lvDeviceComplexes), (QStringList{"X", "X"}));
}

// A stored program with a negative duration does not enter the current complex.
TEST_F(ComplexesWindow, NegativeDurationsDoNotEnterTheComplex) {
    StartOnComplexPage();
    AddUserPrograms(
        {{"Long", "[129000] 1;."}, {"Negative", "[300] 1; (-100000) 2;."}, {"Fine", "[601] 1;."}});
    Append("Long");
    Append("Negative");
    // A negative total is reported like an unreadable text, with erID23, and is not stored.
    EXPECT_EQ(Dialogs->Texts(), QStringList{Message(erID23)});
    EXPECT_EQ(Names(), QStringList{"Long"});
    Dialogs->Shown.clear();
    Append("Fine");
    // Since the negative program was not counted, 129000 + 601 = 129601 passes the limit, and the
    // label still shows 129000.
    EXPECT_EQ(Dialogs->Texts(), QStringList{Warning(wID16)}) << "the limit holds";
    EXPECT_EQ(Ui().lblT2ComplexDuration->text(), Duration(129000));
}

} // namespace
