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

QString FocusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString("<none>");
}

// The names the focus visits with the key pressed again and again, until it comes back to where it
// started (at most limit presses).
QStringList Round(int key, Qt::KeyboardModifiers modifiers, int limit = 40) {
    const QString start = FocusName();
    QStringList visited;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        if (FocusName() == start)
            break;
        visited << FocusName();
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
    ASSERT_EQ(FocusName(), button->objectName());
    EXPECT_EQ(Round(Qt::Key_Tab, Qt::NoModifier), c.Stops);
    EXPECT_EQ(FocusName(), button->objectName());
    EXPECT_EQ(Round(Qt::Key_Backtab, Qt::ShiftModifier), Reversed(c.Stops));
    // From any button of the side bar Tab enters the page shown.
    Ui().gbtnHelp->setFocus();
    QTest::keyClick(Ui().gbtnHelp, Qt::Key_Tab);
    EXPECT_EQ(FocusName(), c.Stops.first());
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
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(FocusName(), "gbtnCreateComplex");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(FocusName(), "gbtnHelp") << "the round goes on from the first button to the last";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(Ui().PageControl->currentIndex(), 1);
    // Typing on the page reaches its controls.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(FocusName(), "SearchDBEdit");
    QTest::keyClicks(QApplication::focusWidget(), "abc");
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
        Editor = std::make_unique<TEditProgramForm>(Form.get());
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
    EXPECT_EQ(FocusName(), "DBGrid");
    QStringList round{"DBGrid"};
    round << Round(Qt::Key_Tab, Qt::ControlModifier);
    // The round from the grid, in the order of the layout.
    const qsizetype grid = EditorStops.indexOf("DBGrid");
    EXPECT_EQ(round, EditorStops.mid(grid) + EditorStops.mid(0, grid));
    // Backwards out of the grid.
    QTest::keyClick(Ed().DBGrid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(FocusName(), "btnExportFrequencies");
}

TEST_F(EditorKeyboard, TabInTheGridMovesBetweenCells) {
    OpenNewProgram();
    Ed().btnNewFrequency->click();
    Ed().DBGrid->setCurrentIndex(Ed().DBGrid->model()->index(0, 0));
    Ed().DBGrid->setFocus();
    QTest::keyClick(Ed().DBGrid, Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "DBGrid");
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
        auto* cellEditor = Ed().DBGrid->viewport()->findChild<QLineEdit*>();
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
