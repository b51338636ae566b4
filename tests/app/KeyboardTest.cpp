// The main window and the program editor driven from the keyboard alone: the round of Tab through
// each page and the editor, the grid's keys, and the mark of the control the keyboard is on.
#include "AppFixture.h"

#include "library/EditProgramForm.h"

#include "ui_EditProgramForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <ostream>

namespace {

// The control of the window that has the keyboard.
QWidget* Focus(QWidget* window) {
    return window->focusWidget();
}
QString FocusName(QWidget* window) {
    QWidget* focus = Focus(window);
    return focus ? focus->objectName() : QString("<none>");
}

// The names the focus visits with the key pressed again and again, until it comes back to where it
// started (at most limit presses).
QStringList Round(QWidget* window, int key, Qt::KeyboardModifiers modifiers, int limit = 40) {
    const QString start = FocusName(window);
    QStringList visited;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(Focus(window), Qt::Key(key), modifiers);
        if (FocusName(window) == start)
            break;
        visited << FocusName(window);
    }
    return visited;
}

QStringList Reversed(QStringList list) {
    std::reverse(list.begin(), list.end());
    return list;
}

class Keyboard : public AppTest {
protected:
    void StartShown() {
        Start();
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
};

struct TPageCase {
    const char* Name;
    QPushButton* Ui::TMainForm::*Button;
    QStringList Stops; // the page's controls in the order of its layout
};

void PrintTo(const TPageCase& c, std::ostream* os) {
    *os << c.Name;
}

class PageFocusOrder : public Keyboard, public testing::WithParamInterface<TPageCase> {};

TEST_P(PageFocusOrder, TabGoesFromTheSideBarThroughThePageAndBack) {
    const TPageCase& c = GetParam();
    StartShown();
    QPushButton* button = Ui().*c.Button;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(FocusName(Form.get()), button->objectName());
    EXPECT_EQ(Round(Form.get(), Qt::Key_Tab, Qt::NoModifier), c.Stops);
    EXPECT_EQ(FocusName(Form.get()), button->objectName());
    EXPECT_EQ(Round(Form.get(), Qt::Key_Backtab, Qt::ShiftModifier), Reversed(c.Stops));
    // From any button of the side bar Tab enters the page shown.
    Ui().gbtnHelp->setFocus();
    QTest::keyClick(Ui().gbtnHelp, Qt::Key_Tab);
    EXPECT_EQ(FocusName(Form.get()), c.Stops.first());
}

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
    void TearDown() override {
        Editor.reset(); // before the main window that parents it
        Keyboard::TearDown();
    }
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
    QString Cell(int row, int column) { return Ed().DBGrid->model()->index(row, column).data().toString(); }

    std::unique_ptr<TEditProgramForm> Editor;
};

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

TEST_F(EditorKeyboard, StartsInTheGridAndCtrlTabGoesRoundTheLayout) {
    OpenNewProgram();
    EXPECT_EQ(FocusName(Editor.get()), "DBGrid");
    // Ctrl+Tab leaves the grid, Tab goes on from the other controls, in the order of the layout.
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        QWidget* focus = Focus(Editor.get());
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
    EXPECT_EQ(press(Qt::ShiftModifier), "btnExportFrequencies") << "backwards out of the grid";
}

TEST_F(EditorKeyboard, TabInTheGridMovesBetweenCells) {
    OpenNewProgram();
    Ed().btnNewFrequency->click();
    Ed().DBGrid->setCurrentIndex(Ed().DBGrid->model()->index(0, 0));
    Ed().DBGrid->setFocus();
    QTest::keyClick(Ed().DBGrid, Qt::Key_Tab);
    EXPECT_EQ(FocusName(Editor.get()), "DBGrid");
    EXPECT_EQ(Ed().DBGrid->currentIndex(), Ed().DBGrid->model()->index(0, 1));
}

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
        for (auto* line : Ed().DBGrid->viewport()->findChildren<QLineEdit*>())
            cellEditor = line->isVisible() ? line : cellEditor;
        ASSERT_NE(cellEditor, nullptr);
        EXPECT_EQ(cellEditor->text(), before);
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
        Ed().DBGrid->setFocus();
        QCoreApplication::processEvents();
        const QImage plain = button->grab().toImage();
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
