// The main window and the program editor driven from the keyboard alone: the round of Tab through
// each page and the editor, the grid's keys, and the mark of the control the keyboard is on.
#include "AppFixture.h"

#include "app/AboutForm.h"
#include "library/EditProgramForm.h"
#include "tests/fixtures/QueryRows.h"

#include "ui_EditProgramForm.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

namespace {

// The control of the window that has the keyboard.
QWidget* Focus(QWidget* window) {
    // focusWidget gives the child that last took the focus inside this window. The answer
    // therefore holds even while another top-level window is active. It is null before any child
    // has taken the focus.
    return window->focusWidget();
}
QString FocusName(QWidget* window) {
    QWidget* focus = Focus(window);
    return focus ? focus->objectName() : QString("<none>");
}

// The names the focus visits with the key pressed again and again, until it comes back to where it
// started (at most limit presses).
QStringList Round(QWidget* window, int key, Qt::KeyboardModifiers modifiers, int limit = 40) {
    // Takes the start name once and stops on the first press that comes back to it, so the list
    // holds each stop after the start, in order, and not the start itself. Example: with stops A
    // (start), B and C, Tab gives B, C, then A, so the result is {B, C}. If the focus never comes
    // back, the list holds limit names, repeats included, and a comparison against it fails with
    // the whole path shown.
    const QString start = FocusName(window);
    QStringList visited;
    for (int i = 0; i < limit; ++i) {
        // Each press goes to whatever control holds the focus at that moment, so the key is
        // handled as a user's key on that control and not by the window.
        QTest::keyClick(Focus(window), Qt::Key(key), modifiers);
        if (FocusName(window) == start)
            break;
        visited << FocusName(window);
    }
    return visited;
}

// Takes the list by value, so the caller's list is left as it was. Backtab is expected to visit
// the same stops as Tab in the opposite order.
QStringList Reversed(QStringList list) {
    std::reverse(list.begin(), list.end());
    return list;
}

class Keyboard : public AppTest {
protected:
    // Keys are sent only after the window is shown and active, since focus moves and Tab handling
    // follow the active window. The assert stops at the point where the offscreen platform fails
    // to activate it.
    void StartShown() {
        Start();
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
};

// One page of the main window: a name for test output and a pointer to the page's side-bar button
// as a member of the generated Ui class. The pointer lets one test body reach each page's button.
struct TPageCase {
    const char* Name;
    QPushButton* Ui::TMainForm::*Button;
    QStringList Stops; // the page's controls in the order of its layout
};

// gtest prints parameters through this overload in test names and failure messages. Printing the
// case name alone avoids a dump of the struct's bytes.
void PrintTo(const TPageCase& c, std::ostream* os) {
    *os << c.Name;
}

class PageFocusOrder : public Keyboard, public testing::WithParamInterface<TPageCase> {};

// Clicking the side-bar button both shows the page and gives the button the focus. Tab must then
// visit exactly the page's stops and return to that button, so no other side-bar button lies on
// the round. Backtab must visit the same stops in reverse.
TEST_P(PageFocusOrder, TabGoesFromTheSideBarThroughThePageAndBack) {
    const TPageCase& c = GetParam();
    StartShown();
    // Applies the member pointer to this fixture's generated interface to reach the page's button.
    QPushButton* button = Ui().*c.Button;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(FocusName(Form.get()), button->objectName());
    EXPECT_EQ(Round(Form.get(), Qt::Key_Tab, Qt::NoModifier), c.Stops);
    EXPECT_EQ(FocusName(Form.get()), button->objectName());
    // Shift+Tab reaches widgets as Key_Backtab with Shift held, so the backward round is sent that
    // way.
    EXPECT_EQ(Round(Form.get(), Qt::Key_Backtab, Qt::ShiftModifier), Reversed(c.Stops));
    // From any button of the side bar Tab enters the page shown.
    Ui().gbtnHelp->setFocus();
    // gbtnHelp has the focus here while another page is shown. Tab must land on the first stop of
    // the page shown, not on the first stop of the Help page.
    QTest::keyClick(Ui().gbtnHelp, Qt::Key_Tab);
    EXPECT_EQ(FocusName(Form.get()), c.Stops.first());
}

// The last argument names each instance after its case, for example PageFocusOrder/Device. gtest
// accepts only letters, digits and underscores there, and these names keep to that.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageFocusOrder,
    testing::Values(
        TPageCase{"Device",
                  &Ui::TMainForm::gbtnControlDevice,
                  {"lvT1UserComplexes", "lvComplexInfo", "btnDeviceWriteComplexes", "btnDeviceComplexMoveUp",
                   "btnDeviceComplexMoveDown", "btnDeviceComplexDelete", "btnDeviceClearComplexes",
                   "lvDeviceComplexes", "btnFindDevice", "cboxFirmwareLanguage", "btnUpdateFirmware",
                   "btnUpdateBase", "DeviceTabMemo"}},
        TPageCase{"Complex",
                  &Ui::TMainForm::gbtnCreateComplex,
                  {"cboxListOfSections", "SearchDBEdit", "btnCreateProgramInDB", "btnEditProgramInDB",
                   "btnDeleteProgramFromDB", "DBTreeView", "ProgramInfoMemo", "btnCreateComplex",
                   "btnSaveComplex", "btnMoveProgramInComplexUp", "btnMoveProgramInComplexDown",
                   "btnDeleteProgramFromComplex", "lvCurrentComplex", "ComplexNameEdit",
                   "btnImportUserComplex", "btnExportUserComplexes", "btnDeleteUserComplex",
                   "btnPrintUserComplex", "lvT2UserComplexes"}},
        TPageCase{
            "Settings",
            &Ui::TMainForm::gbtnSettings,
            {"cboxProgramLanguage", "btnSaveSettings", "btnDownloadUpdate", "btnAbout", "SettingsMemo"}},
        TPageCase{"Help", &Ui::TMainForm::gbtnHelp, {"WebBrowser"}}),
    [](const testing::TestParamInfo<TPageCase>& info) { return std::string(info.param.Name); });

// Trace: Device, then Down to CreateComplex, then Down to the third button. Three Ups go back
// through CreateComplex and Device and wrap round to Help. Two Downs wrap to Device and then reach
// CreateComplex, and Space presses it. Page 1 is expected to be shown. On that page two Tabs reach
// SearchDBEdit, the second stop in the Complex case above.
TEST_F(Keyboard, ArrowKeysMoveBetweenTheSideBarButtonsAndSpaceOpensThePage) {
    StartShown();
    QTest::mouseClick(Ui().gbtnControlDevice, Qt::LeftButton);
    QTest::keyClick(Focus(Form.get()), Qt::Key_Down);
    EXPECT_EQ(FocusName(Form.get()), "gbtnCreateComplex");
    QTest::keyClick(Focus(Form.get()), Qt::Key_Down);
    QTest::keyClick(Focus(Form.get()), Qt::Key_Up);
    QTest::keyClick(Focus(Form.get()), Qt::Key_Up);
    QTest::keyClick(Focus(Form.get()), Qt::Key_Up);
    EXPECT_EQ(FocusName(Form.get()), "gbtnHelp") << "the round goes on from the first button to the last";
    QTest::keyClick(Focus(Form.get()), Qt::Key_Down);
    QTest::keyClick(Focus(Form.get()), Qt::Key_Down);
    QTest::keyClick(Focus(Form.get()), Qt::Key_Space);
    EXPECT_EQ(Ui().PageControl->currentIndex(), 1);
    // Typing on the page reaches its controls.
    QTest::keyClick(Focus(Form.get()), Qt::Key_Tab);
    QTest::keyClick(Focus(Form.get()), Qt::Key_Tab);
    ASSERT_EQ(FocusName(Form.get()), "SearchDBEdit");
    QTest::keyClicks(Focus(Form.get()), "abc");
    EXPECT_EQ(Ui().SearchDBEdit->text(), "abc");
}

// ---- the program editor ----

class EditorKeyboard : public Keyboard {
protected:
    // The editor is a child of Form. If Form were destroyed first, Qt would delete the editor
    // along with it, and the unique_ptr would then delete it a second time. Resetting first
    // removes it from Form's children.
    void TearDown() override {
        Editor.reset(); // before the main window that parents it
        Keyboard::TearDown();
    }
    // The editor is connected to the main window before a new program is made in it and before it
    // is shown. It must be active, as the main window must be in StartShown, before keys are sent.
    void OpenNewProgram() {
        StartShown();
        Editor = std::make_unique<TEditProgramForm>(Form.get(), Form->Product());
        Form->ConnectEditor(*Editor);
        Editor->CreateNewProgram();
        Editor->show();
        Editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    }
    Ui::TEditProgramForm& Ed() { return *Editor->Form(); }
    // Reads the display text through the grid's model, so it shows what the model holds after an
    // edit is committed, not what an open cell editor shows.
    QString Cell(int row, int column) { return Ed().DBGrid->model()->index(row, column).data().toString(); }

    std::unique_ptr<TEditProgramForm> Editor;
};

// The editor's controls in the order of its layout. The grid sits in the middle at index 8, so a
// round that starts in the grid is this list rotated.
const QStringList EditorStops{"btnNewProgram",
                              "btnSaveProgram",
                              "btnNewFrequency",
                              "btnDeleteFrequency",
                              "btnMoveFrequencyUp",
                              "btnMoveFrequencyDown",
                              "btnImportFrequencies",
                              "btnExportFrequencies",
                              "DBGrid",
                              "ProgramNameEdit",
                              "DefaultTimeEdit",
                              "btnOk",
                              "btnCancel"};

// In the grid, plain Tab moves between cells (see the next test), so the press helper adds Ctrl
// whenever the grid has the focus. The loop allows at most 40 presses and stops once the round is
// longer than the stops, so a focus that never returns cannot loop forever. The expected round is
// mid(8), DBGrid to btnCancel, followed by mid(0, 8), btnNewProgram to btnExportFrequencies. Tab
// from btnCancel therefore wraps to btnNewProgram.
TEST_F(EditorKeyboard, StartsInTheGridAndCtrlTabGoesRoundTheLayout) {
    OpenNewProgram();
    EXPECT_EQ(FocusName(Editor.get()), "DBGrid");
    // Ctrl+Tab leaves the grid, Tab goes on from the other controls, in the order of the layout.
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        QWidget* focus = Focus(Editor.get());
        // Shift picks Backtab, as Qt delivers it; Ctrl is added only while the grid holds the
        // focus.
        QTest::keyClick(focus, modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab,
                        focus == Ed().DBGrid ? modifiers | Qt::ControlModifier : modifiers);
        return FocusName(Editor.get());
    };
    QStringList round{"DBGrid"};
    for (int i = 0; i < 40 && round.size() <= EditorStops.size(); ++i)
        if (const QString name = press(Qt::NoModifier); name != "DBGrid")
            round << name;
        else
            break;
    const qsizetype grid = EditorStops.indexOf("DBGrid");
    EXPECT_EQ(round, EditorStops.mid(grid) + EditorStops.mid(0, grid));
    EXPECT_EQ(FocusName(Editor.get()), "DBGrid");
    // Ctrl+Shift+Tab from the grid goes to the stop just before the grid in the layout.
    EXPECT_EQ(press(Qt::ShiftModifier), "btnExportFrequencies") << "backwards out of the grid";
}

// A new frequency row gives the grid a row 0 to move in. Tab from cell (0, 0) must go to (0, 1),
// and the focus must stay in the grid.
TEST_F(EditorKeyboard, TabInTheGridMovesBetweenCells) {
    OpenNewProgram();
    Ed().btnNewFrequency->click();
    Ed().DBGrid->setCurrentIndex(Ed().DBGrid->model()->index(0, 0));
    Ed().DBGrid->setFocus();
    QTest::keyClick(Ed().DBGrid, Qt::Key_Tab);
    EXPECT_EQ(FocusName(Editor.get()), "DBGrid");
    EXPECT_EQ(Ed().DBGrid->currentIndex(), Ed().DBGrid->model()->index(0, 1));
}

// Columns 0 and 2 of the first row are checked in turn. Column 0 reads "1" for a new program, so
// the cell is not blank to begin with.
TEST_F(EditorKeyboard, NoKeyBlanksACellByItself) {
    OpenNewProgram();
    ASSERT_EQ(Cell(0, 0), "1");
    for (int column : {0, 2}) {
        SCOPED_TRACE(column);
        Ed().DBGrid->setCurrentIndex(Ed().DBGrid->model()->index(0, column));
        const QString before = Cell(0, column);
        QTest::keyClick(Ed().DBGrid, Qt::Key_Space);
        // Space opens the cell on its text; leaving the editor keeps it.
        QLineEdit* cellEditor = nullptr;
        // Keeps the last visible line edit in the viewport. Hidden editors left over from earlier
        // edits are passed over.
        for (auto* line : Ed().DBGrid->viewport()->findChildren<QLineEdit*>())
            cellEditor = line->isVisible() ? line : cellEditor;
        ASSERT_NE(cellEditor, nullptr);
        EXPECT_EQ(cellEditor->text(), before);
        // Return closes the cell editor and commits its text. The cell must then read as it did
        // before Space.
        QTest::keyClick(cellEditor, Qt::Key_Return);
        EXPECT_EQ(Cell(0, column), before);
    }
}

// A focused tool button is drawn otherwise than the same button without the focus: the style draws
// a mark on it.
TEST_F(EditorKeyboard, FocusedToolButtonsAreMarked) {
    OpenNewProgram();
    for (QToolButton* button : {Ed().btnNewProgram, Ed().btnExportFrequencies}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The grid takes the focus first, so the button's plain picture is drawn without the
        // focus. processEvents lets the focus change and the repaint go through before the grab.
        Ed().DBGrid->setFocus();
        QCoreApplication::processEvents();
        const QImage plain = button->grab().toImage();
        // The Tab reason gives the focus as the Tab key does, which Qt treats as a keyboard focus
        // change when styles draw focus marks.
        button->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(button->hasFocus());
        const QImage focused = button->grab().toImage();
        ASSERT_EQ(plain.size(), focused.size());
        // The mark is a frame: it shows on the button's edge, the icon in the middle stays.
        EXPECT_NE(plain.pixel(0, plain.height() / 2), focused.pixel(0, focused.height() / 2));
        EXPECT_EQ(plain.pixel(plain.width() / 2, plain.height() / 2),
                  focused.pixel(focused.width() / 2, focused.height() / 2));
    }
}

} // namespace

namespace {

// ---- the keys of the lists and the program tree ----

struct TStep {
    // Not explicit, so a key alone or a key with modifiers converts in brace lists such as
    // {Qt::Key_Right}. The text constructor is explicit and sets Key to 0.
    TStep(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) : Key(key), Modifiers(modifiers) {}
    explicit TStep(const char* text) : Key(0), Text(text) {}
    int Key;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    QString Text; // typed instead of a key when not empty
};

// Two user complexes, both on the device list, and two programs in the complex being built.
class ListKeys : public Keyboard {
public:
    using AppTest::Dialogs;
    using AppTest::Ui;

protected:
    // StartShown runs before the rows exist. Morning (id 4) gets two programs and Evening (id 7)
    // one. Both are put on the device list as numbers 0 and 1, and Alpha and Beta are put in the
    // complex being built.
    void SetUp() override {
        Keyboard::SetUp();
        StartShown();
        AddUserComplex(0, 4, "Morning", {"Alpha", "Beta"});
        AddUserComplex(1, 7, "Evening", {"Gamma"});
        Exec("INSERT INTO DeviceComplexes VALUES (0, 4, 'Morning', 2, 20, 40)");
        Exec("INSERT INTO DeviceComplexes VALUES (1, 7, 'Evening', 1, 10, 20)");
        Exec("INSERT INTO CurrentComplex VALUES (0, 0, 'Alpha', '[10] 100;.', 1, 10)");
        Exec("INSERT INTO CurrentComplex VALUES (1, 0, 'Beta', '[10] 200;.', 1, 10)");
    }

public:
    // Runs the statement on the main window's connection with no bound values.
    void Exec(const QString& sql) { Form->FDConnection2.ExecSQL(sql, {}); }

    // Each complex gets its own table, named Complex plus its id, so id 7 gives Complex7. Programs
    // are numbered from 0 in that table. The AllComplexes row then takes the number, id, name,
    // program count and ten times that count: Morning gets 2 and 20, the same pair as its device
    // row in SetUp.
    void AddUserComplex(int number, int id, const QString& name, const QStringList& programs) {
        const QString table = "Complex" + QString::number(id);
        Exec("CREATE TABLE " + table +
             " (fProgram INTEGER NOT NULL UNIQUE, fHidden INTEGER, fName VARCHAR(300), fFrequencies "
             "VARCHAR(5000), fQuantityFreq INTEGER, fDuration INTEGER)");
        for (int i = 0; i < programs.size(); ++i)
            Exec(QString("INSERT INTO %1 VALUES (%2, 0, '%3', '[10] 100;.', 1, 10)")
                     .arg(table)
                     .arg(i)
                     .arg(programs[i]));
        Exec(QString("INSERT INTO AllComplexes VALUES (%1, %2, '%3', %4, %5)")
                 .arg(number)
                 .arg(id)
                 .arg(name)
                 .arg(programs.size())
                 .arg(10 * programs.size()));
    }

    // One string per result row, so the device query, which joins its columns with ':', gives for
    // example "0:4:Morning".
    QStringList Rows(const QString& sql) { return QueryRows(Form->FDConnection2, sql); }
    // The first-column texts of the top-level items, in the order the info list shows them.
    QStringList InfoNames() {
        QStringList names;
        for (int i = 0; i < Ui().lvComplexInfo->topLevelItemCount(); ++i)
            names << Ui().lvComplexInfo->topLevelItem(i)->text(0);
        return names;
    }
    // The first line of the description memo, which the cases compare with a program's name.
    QString DescribedName() { return Ui().ProgramInfoMemo->toPlainText().section('\n', 0, 0); }

    // Enters the page by its side-bar button and gives the view the focus as Tab does: its first item
    // is then the current one, not yet selected.
    void Enter(QPushButton* page, QAbstractItemView* view) {
        QTest::mouseClick(page, Qt::LeftButton);
        view->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(view->hasFocus());
        // Drops the dialogs recorded while starting and while switching pages, so each case sees
        // only those its own keys raise.
        Dialogs->Shown.clear();
    }

    // Each step goes to the widget that has the focus when the step is sent, since steps can move
    // it. F2, for example, opens an in-place editor, and the typed name goes there.
    void Press(const QList<TStep>& steps) {
        for (const TStep& step : steps) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (step.Text.isEmpty())
                QTest::keyClick(focus, Qt::Key(step.Key), step.Modifiers);
            else
                QTest::keyClicks(focus, step.Text);
        }
        for (int i = 0; i < 3; ++i) // an edit ends through queued calls
            QCoreApplication::processEvents();
    }
};

// One list key case: the side-bar button of the page, the object name of the view (looked up with
// findChild), the steps, and the checks run against the fixture afterwards.
struct TListKeyCase {
    const char* Name;
    QPushButton* Ui::TMainForm::*Page;
    const char* View; // the list's or tree's name
    QList<TStep> Steps;
    std::function<void(ListKeys&)> Expect;
    QList<bool> Answers = {}; // to the questions asked
};

void PrintTo(const TListKeyCase& c, std::ostream* os) {
    *os << c.Name;
}

class ListKeyTest : public ListKeys, public testing::WithParamInterface<TListKeyCase> {};

TEST_P(ListKeyTest, DoesWhatTheMouseDoes) {
    const TListKeyCase& c = GetParam();
    Enter(Ui().*c.Page, Form->findChild<QAbstractItemView*>(c.View));
    // The answers must be in place before Press, because a question can be asked during a key
    // press.
    for (bool answer : c.Answers)
        Dialogs->Answers.enqueue(answer);
    Press(c.Steps);
    c.Expect(*this);
}

// Each query returns its rows in a fixed order, so whole lists can be compared. DeviceNames gives
// "number:id:name" per row.
const QString AllNames = "SELECT fName FROM AllComplexes ORDER BY fNumber";
const QString DeviceNames =
    "SELECT fNumber || ':' || fComplexID || ':' || fName FROM DeviceComplexes ORDER BY fNumber";
const QString CurrentNames = "SELECT fName FROM CurrentComplex ORDER BY fProgram";

// Enter leaves the first item current, so Right makes the second one, Evening, current, as the
// checks show. Evening has the single program Gamma.
INSTANTIATE_TEST_SUITE_P(
    Keys, ListKeyTest,
    testing::Values(
        TListKeyCase{"DeviceUserComplexesArrowShowsTheComplex",
                     &Ui::TMainForm::gbtnControlDevice,
                     "lvT1UserComplexes",
                     {{Qt::Key_Right}},
                     [](ListKeys& t) {
                         EXPECT_EQ(t.InfoNames(), QStringList{"Gamma"});
                         EXPECT_EQ(t.Ui().lblProgramsQuantityValue->text(), "1");
                         // Moving the current item only shows the complex; the device table is
                         // unchanged.
                         EXPECT_EQ(t.Rows(DeviceNames), (QStringList{"0:4:Morning", "1:7:Evening"}));
                     }},
        TListKeyCase{
            "DeviceUserComplexesReturnAddsToTheDevice",
            &Ui::TMainForm::gbtnControlDevice,
            "lvT1UserComplexes",
            {{Qt::Key_Right}, {Qt::Key_Return}},
            [](ListKeys& t) {
                // Return appends Evening as the next device number, 2, after 0 and 1.
                EXPECT_EQ(t.Rows(DeviceNames), (QStringList{"0:4:Morning", "1:7:Evening", "2:7:Evening"}));
                EXPECT_EQ(t.Ui().lvDeviceComplexes->count(), 3);
            }},
        TListKeyCase{
            "DeviceUserComplexesKeypadEnterTakesTheCurrentOne",
            &Ui::TMainForm::gbtnControlDevice,
            "lvT1UserComplexes",
            {{Qt::Key_Enter, Qt::KeypadModifier}},
            [](ListKeys& t) {
                // Keypad Enter arrives with the keypad modifier. With no arrow pressed it takes
                // the first item, Morning, so the new row is "2:4:Morning" and the info shows
                // Morning's programs.
                EXPECT_EQ(t.Rows(DeviceNames), (QStringList{"0:4:Morning", "1:7:Evening", "2:4:Morning"}));
                EXPECT_EQ(t.InfoNames(), (QStringList{"Alpha", "Beta"}));
            }},
        TListKeyCase{"DeviceListArrowShowsTheComplex",
                     &Ui::TMainForm::gbtnControlDevice,
                     "lvDeviceComplexes",
                     {{Qt::Key_Right}},
                     [](ListKeys& t) {
                         // The device list shows the complex as the user list does. Its second
                         // item is Evening, with one program.
                         EXPECT_EQ(t.InfoNames(), QStringList{"Gamma"});
                         EXPECT_EQ(t.Ui().lblProgramsQuantityValue->text(), "1");
                     }},
        TListKeyCase{"ProgramsInComplexArrowShowsTheDescription",
                     &Ui::TMainForm::gbtnCreateComplex,
                     "lvCurrentComplex",
                     {{Qt::Key_Down}},
                     [](ListKeys& t) { EXPECT_EQ(t.DescribedName(), "Beta"); }},
        TListKeyCase{"UserComplexesReturnLoadsAfterTheQuestion",
                     &Ui::TMainForm::gbtnCreateComplex,
                     "lvT2UserComplexes",
                     {{Qt::Key_Right}, {Qt::Key_Return}},
                     [](ListKeys& t) {
                         // After the queued yes, the complex being built holds only Evening's
                         // program, and its name fills the name edit.
                         EXPECT_EQ(t.Rows(CurrentNames), QStringList{"Gamma"});
                         EXPECT_EQ(t.Ui().ComplexNameEdit->text(), "Evening");
                         ASSERT_EQ(t.Dialogs->Shown.size(), 1);
                         EXPECT_EQ(t.Dialogs->Shown[0].Kind, "question");
                         EXPECT_EQ(t.Dialogs->Shown[0].Text, WarningMessageList.value(8)); // wID9
                     },
                     {true}},
        TListKeyCase{"UserComplexesF2RenamesTheCurrentOne",
                     &Ui::TMainForm::gbtnCreateComplex,
                     "lvT2UserComplexes",
                     {{Qt::Key_F2}, {Qt::Key_A, Qt::ControlModifier}, TStep("Night"), {Qt::Key_Return}},
                     [](ListKeys& t) {
                         // F2 with no arrow renames the first item. Ctrl+A selects the old text,
                         // so the typed name replaces it, and Return commits. No dialog appears,
                         // and the focus goes back to the list.
                         EXPECT_EQ(t.Rows(AllNames), (QStringList{"Night", "Evening"}));
                         EXPECT_TRUE(t.Dialogs->Shown.isEmpty())
                             << t.Dialogs->Texts().join('\n').toStdString();
                         EXPECT_TRUE(t.Ui().lvT2UserComplexes->hasFocus());
                     }},
        TListKeyCase{"UserComplexesF2RenamesTheChosenOne",
                     &Ui::TMainForm::gbtnCreateComplex,
                     "lvT2UserComplexes",
                     {{Qt::Key_Right},
                      {Qt::Key_F2},
                      {Qt::Key_A, Qt::ControlModifier},
                      TStep("Night"),
                      {Qt::Key_Return}},
                     [](ListKeys& t) {
                         // After Right, F2 renames the second complex, and the first keeps its
                         // name.
                         EXPECT_EQ(t.Rows(AllNames), (QStringList{"Morning", "Night"}));
                     }},
        TListKeyCase{"UserComplexesDeleteDeletes",
                     &Ui::TMainForm::gbtnCreateComplex,
                     "lvT2UserComplexes",
                     {{Qt::Key_Right}, {Qt::Key_Delete}},
                     [](ListKeys& t) {
                         // Deleting Evening (id 7) removes its AllComplexes row, its device row
                         // and its table Complex7. Morning's rows stay.
                         EXPECT_EQ(t.Rows(AllNames), QStringList{"Morning"});
                         EXPECT_EQ(t.Rows(DeviceNames), QStringList{"0:4:Morning"});
                         EXPECT_TRUE(
                             t.Rows("SELECT name FROM sqlite_master WHERE name = 'Complex7'").isEmpty());
                     }}),
    [](const testing::TestParamInfo<TListKeyCase>& info) { return std::string(info.param.Name); });

// Return in the program tree adds the program the keyboard is on, as a double-click does.
TEST_F(ListKeys, ReturnInTheTreeAddsTheCurrentProgram) {
    // Takes the first leaf under a parent, that is, a program inside a section rather than a
    // section. expandAll makes it visible. NoUpdate makes it current without selecting it, as Tab
    // leaves the view.
    QTreeWidget* tree = Ui().DBTreeView;
    Enter(Ui().gbtnCreateComplex, tree);
    QTreeWidgetItem* program = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !program; ++it)
        if ((*it)->childCount() == 0 && (*it)->parent())
            program = *it;
    ASSERT_NE(program, nullptr);
    tree->expandAll();
    tree->selectionModel()->setCurrentIndex(tree->indexFromItem(program), QItemSelectionModel::NoUpdate);
    Press({{Qt::Key_Return}});
    // Return appends the program after the two already in the complex, so three items show.
    EXPECT_EQ(Rows(CurrentNames), (QStringList{"Alpha", "Beta", program->text(0)}));
    EXPECT_EQ(Ui().lvCurrentComplex->topLevelItemCount(), 3);
    EXPECT_EQ(DescribedName(), program->text(0)) << "the key describes the program as any key does";
}

// The menu of the user complexes opens at the item the keyboard is on, from either key.
TEST_F(ListKeys, MenuKeysOpenTheMenuAtTheCurrentItem) {
    // Both keys are tried. Each round re-enters the page and makes item 1 current with Right.
    const struct {
        const char* Name;
        TStep Key;
    } cases[] = {{"Menu", {Qt::Key_Menu}}, {"Shift+F10", {Qt::Key_F10, Qt::ShiftModifier}}};
    QListWidget* list = Ui().lvT2UserComplexes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Enter(Ui().gbtnCreateComplex, list);
        Press({{Qt::Key_Right}});
        QMenu* menu = Form->PopupMenuUserComplexes;
        ASSERT_FALSE(menu->isVisible());
        Press({c.Key});
        ASSERT_TRUE(menu->isVisible());
        // visualItemRect is in viewport coordinates; mapping its corner through the viewport gives
        // the item's rectangle on the screen, where the menu's position is.
        const QRect item(list->viewport()->mapToGlobal(list->visualItemRect(list->item(1)).topLeft()),
                         list->visualItemRect(list->item(1)).size());
        // Beside the item, or as near to it as the screen allows.
        const QRect screen = menu->screen()->geometry();
        // QRect's bottom is top + height - 1, so bottom + 1 still lets the menu begin on the line
        // just below the item.
        EXPECT_TRUE(menu->y() >= item.top() && menu->y() <= item.bottom() + 1) << menu->y();
        // The menu must start within the item's width, or else end on the screen's right edge
        // where it has been pushed back.
        EXPECT_TRUE((menu->x() >= item.left() && menu->x() <= item.right()) ||
                    menu->geometry().right() == screen.right())
            << "menu at " << menu->x() << "," << menu->y() << ", item at " << item.x() << "," << item.y();
        // Escape closes the menu, so the next round's check that it starts hidden holds.
        QTest::keyClick(menu, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

// ---- what the keyboard is on, and names for what shows only an icon ----

double Luminance(QRgb colour) {
    // Relative luminance of an sRGB colour: each channel is made linear and the three are
    // weighted. White gives 1.0 and black 0.0.
    const auto channel = [](int value) {
        const double s = value / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The ratio does not depend on the order of its arguments. White against black gives 1.05 /
    // 0.05 = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixels of the focused picture that stand out from what the same place shows without the focus
// at a contrast of 3:1 or more.
int MarkPixels(const QImage& plain, const QImage& focused) {
    // Each pixel at a contrast of 3 or more adds one to the count. Callers assert that both
    // pictures have the same size before calling.
    int marked = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            marked += Contrast(plain.pixel(x, y), focused.pixel(x, y)) >= 3.0;
    return marked;
}

TEST_F(Keyboard, TheFocusIsMarkedFromTheStartAtAContrastOfThreeToOne) {
    StartShown();
    // Each focused picture is grabbed first. Its plain picture is grabbed after the focus has
    // moved away: Down moves it off the start button, and the memo takes it from the second
    // button.
    ASSERT_EQ(FocusName(Form.get()), "gbtnControlDevice") << "the side bar has the keyboard at start";
    const auto grab = [](QWidget* widget) {
        QCoreApplication::processEvents();
        return widget->grab().toImage();
    };
    // The button of the page shown, as the window opens; another side-bar button, reached by the
    // arrow keys.
    const QImage startFocused = grab(Ui().gbtnControlDevice);
    QTest::keyClick(Ui().gbtnControlDevice, Qt::Key_Down);
    ASSERT_EQ(FocusName(Form.get()), "gbtnCreateComplex");
    const QImage otherFocused = grab(Ui().gbtnCreateComplex);
    const QImage startPlain = grab(Ui().gbtnControlDevice);
    Ui().DeviceTabMemo->setFocus(Qt::TabFocusReason);
    const QImage otherPlain = grab(Ui().gbtnCreateComplex);
    // A frame, not a dot: at least as many marked pixels as one side of the control is long.
    for (const auto& [name, plain, focused] :
         {std::tuple{"page button at start", startPlain, startFocused},
          std::tuple{"other side-bar button", otherPlain, otherFocused}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(plain.size(), focused.size());
        // Example: a 200 by 40 button needs at least 40 marked pixels.
        EXPECT_GE(MarkPixels(plain, focused), std::min(plain.width(), plain.height()));
    }
}

// Every kind of control the keyboard reaches on the pages is marked all round, each side at 3:1 or
// more against what the same place shows without the focus.
TEST_F(Keyboard, EveryKindOfControlIsMarkedAllRoundAtAContrastOfThreeToOne) {
    StartShown();
    const struct {
        const char* Kind;
        QPushButton* Ui::TMainForm::*Page;
        QWidget* Control;
    } cases[] = {
        {"push button", &Ui::TMainForm::gbtnControlDevice, Ui().btnFindDevice},
        {"tool button", &Ui::TMainForm::gbtnControlDevice, Ui().btnDeviceComplexMoveUp},
        {"list", &Ui::TMainForm::gbtnControlDevice, Ui().lvDeviceComplexes},
        {"tree", &Ui::TMainForm::gbtnCreateComplex, Ui().DBTreeView},
        {"edit", &Ui::TMainForm::gbtnCreateComplex, Ui().ComplexNameEdit},
        {"combo box", &Ui::TMainForm::gbtnCreateComplex, Ui().cboxListOfSections},
        {"settings push button", &Ui::TMainForm::gbtnSettings, Ui().btnSaveSettings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        // Showing the page makes the control visible, so it can take the focus and be grabbed.
        QTest::mouseClick(Ui().*c.Page, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.Control->isVisible());
        c.Control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.Control->hasFocus());
        const QImage focused = c.Control->grab().toImage();
        (Ui().*c.Page)->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage plain = c.Control->grab().toImage();
        ASSERT_EQ(plain.size(), focused.size());
        // Each of the four sides: the band of 3 pixels along it holds a marked line as long as the
        // side less its rounded corners.
        const int w = plain.width();
        const int h = plain.height();
        const struct {
            const char* Side;
            QRect Band;
            int Length;
        } sides[] = {{"top", {0, 0, w, 3}, w - 12},
                     {"bottom", {0, h - 3, w, 3}, w - 12},
                     {"left", {0, 0, 3, h}, h - 12},
                     {"right", {w - 3, 0, 3, h}, h - 12}};
        for (const auto& side : sides)
            EXPECT_GE(MarkPixels(plain.copy(side.Band), focused.copy(side.Band)), side.Length) << side.Side;
    }
}

TEST_F(Keyboard, IconButtonsAreNamedByTheirToolTips) {
    StartShown();
    // A stack object parented to Form. It is destroyed at the end of the test, before the fixture
    // destroys Form, and removes itself from Form's children as it goes.
    TEditProgramForm editor(Form.get(), Form->Product());
    int named = 0;
    for (QWidget* window : {static_cast<QWidget*>(Form.get()), static_cast<QWidget*>(&editor)})
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            // The program's own buttons; Qt's inside its controls (a line edit's clear button) are not.
            if (button->objectName().isEmpty() || button->icon().isNull() || !button->text().isEmpty())
                continue;
            SCOPED_TRACE(button->objectName().toStdString());
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(button->toolTip().isEmpty());
            EXPECT_EQ(accessible->text(QAccessible::Name), button->toolTip());
            ++named;
        }
    // At least 20 such buttons across both windows, so the check cannot pass by finding none.
    EXPECT_GE(named, 20);
    // The compact side bar shows the icons alone; the buttons keep their names.
    Form->MenuVirtualImageClick();
    ASSERT_TRUE(Ui().gbtnSettings->text().isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Ui().gbtnSettings)->text(QAccessible::Name),
              Ui().gbtnSettings->toolTip());
}

// Records the addresses the program asks the desktop to open.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    // A slot, because setUrlHandler calls the handler by its method name. This takes Q_OBJECT and
    // the moc include at the end of the file.
    void Open(const QUrl& url) { Opened << url; }
};

TEST_F(Keyboard, AboutBoxAddressIsReachedByTabAndOpensOnReturn) {
    StartShown();
    TUrlRecorder recorder;
    // Every https address the program asks to open comes here instead of going to a browser.
    QDesktopServices::setUrlHandler("https", &recorder, "Open");
    TAboutForm about(Form.get(), Form->Product());
    about.show();
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    // The round leaves the focus back where it began, so the loop below tabs up to five times to
    // reach the address label.
    const QStringList round = Round(&about, Qt::Key_Tab, Qt::NoModifier);
    EXPECT_TRUE(round.contains("LabelURL")) << round.join(", ").toStdString();
    for (int i = 0; i < 5 && FocusName(&about) != "LabelURL"; ++i)
        QTest::keyClick(Focus(&about), Qt::Key_Tab);
    ASSERT_EQ(FocusName(&about), "LabelURL");
    QTest::keyClick(Focus(&about), Qt::Key_Return);
    // The handler is removed as soon as Return has been handled, so what follows uses the default
    // again.
    QDesktopServices::unsetUrlHandler("https");
    // Exactly one address is opened: the product's maker address.
    EXPECT_EQ(recorder.Opened, QList<QUrl>{QUrl(Form->Product().MakerWebAddress)});
    EXPECT_TRUE(about.isVisible()) << "Return on the address opens it and leaves the box open";
}

} // namespace

#include "KeyboardTest.moc"
