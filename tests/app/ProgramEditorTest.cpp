// The program editor on the real window with the sample databases: opening, rows, the save checks,
// closing, and program files.
#include "AppFixture.h"

#include "core/MessageLists.h"
#include "library/EditProgramForm.h"
#include "library/ExchangeFile.h"
#include "library/ProgramTree.h"
#include "platform/base/CodePage.h"
#include "tests/fixtures/QueryRows.h"

#include "ui_EditProgramForm.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <sqlite3.h>

#include <optional>
#include <ostream>

#include <sys/stat.h>

namespace {

// Builds the text from UTF-16, so non-Latin test text does not depend on how the source file's
// narrow literals are encoded.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Three rows under a default of 300: 7.83 for 300 s, 10 overridden to 600 s, 20 for 300 s; 300 +
// 600 + 300 = 1200 s in all.
const QString RelaxText = "[300] 7.83; (600) 10; 20;.";

// A program file written as the format says, with the offset of the product settings in use.
QByteArray ProgramFile(const QByteArray& content) {
    // The scrambler offset is read from the product.ini of the build's bin folder.
    const int offset =
        TIniFile(QString(KAVREL_BIN_DIR) + "/product.ini").ReadInteger("Product", "ProgramFileOffset");
    // The offset is cast to quint8, so only its low byte reaches the scrambler; the content is
    // encoded through windows-1251, giving the bytes an export is expected to write.
    return EncodeExchangeFile(content, TProgramFileScrambler(static_cast<quint8>(offset)),
                              TCodePage("windows-1251"));
}

// Main window plus one program editor, with helpers that read the editor's working table, its grid
// and the stored user programs.
class ProgramEditorWindow : public AppTest {
protected:
    void TearDown() override {
        // Editor is reset before the main window that parents it.
        Editor.reset(); // before the main window that parents it
        AppTest::TearDown();
    }

    // The main window on the Complex page with the user programs listed, and the editor made.
    void StartEditor() {
        Start();
        Form->show();
        // The Complex page is entered before the section is chosen.
        QTest::mouseClick(Ui().gbtnCreateComplex, Qt::LeftButton);
        // With the user-programs section chosen, the tree lists the user programs.
        Ui().cboxListOfSections->setCurrentIndex(UserProgramsSection);
        // The editor is built after the window, from its product settings.
        Editor = std::make_unique<TEditProgramForm>(Form.get(), Form->Product());
        // Wires the editor to the main window, through which saves and exports go.
        Form->ConnectEditor(*Editor);
        // Boxes from the start are dropped, so each test counts only its own.
        Dialogs->Shown.clear();
    }

    void OpenNew() {
        // Prepares the editor for a new program before it is shown.
        Editor->CreateNewProgram();
        Editor->show();
    }
    void OpenStored(const QString& name, const QString& text) {
        // Prepares the stored program's rows; showing it after does not prepare again (see
        // PreparedOncePerOpening).
        Editor->EditMyProgram(name, text);
        Editor->show();
    }

    Ui::TEditProgramForm& Ed() { return *Editor->Form(); }
    QAbstractItemModel* Grid() { return Ed().DBGrid->model(); }

    // The working table as "ID|Frequency|Duration", in ID order.
    QStringList TableRows() {
        // FDConnection3 is the editor's working database.
        TDbQuery query(&Editor->FDConnection3);
        // rowid breaks ties, so rows with equal IDs keep the order they were added in.
        query.SetSQL("SELECT ID, Frequency, Duration FROM UserFrequencies ORDER BY ID, rowid");
        query.Open();
        QStringList rows;
        for (; !query.Eof(); query.Next())
            rows << query.Field(0).toString() + "|" + query.Field(1).toString() + "|" +
                        query.Field(2).toString();
        return rows;
    }

    // What the grid shows, in the same form.
    QStringList GridRows() {
        // Differs from TableRows where a refused text is still shown in a cell.
        QStringList rows;
        for (int row = 0; row < Grid()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < Grid()->columnCount(); ++column)
                cells << Grid()->index(row, column).data().toString();
            rows << cells.join("|");
        }
        return rows;
    }

    QStringList UserRows() {
        // Rows come out as "number|name|text|count|seconds", ordered by fNumber.
        return QueryRows(Form->FDConnection2,
                         "SELECT fNumber, fName, fFrequencies, fQuantityFreq, fDuration FROM "
                         "UserPrograms ORDER BY fNumber");
    }

    void SetCell(int row, const QString& column, const QVariant& value) {
        const int columnIndex = ColumnOf(column);
        // Asserted so a typo in a caption fails here and not at the index below.
        ASSERT_GE(columnIndex, 0) << column.toStdString();
        // setData must succeed; tests that expect a refusal call setData themselves.
        ASSERT_TRUE(Grid()->setData(Grid()->index(row, columnIndex), value));
    }
    int ColumnOf(const QString& column) {
        // Looks the column up by header caption; -1 when no caption matches.
        for (int i = 0; i < Grid()->columnCount(); ++i)
            if (Grid()->headerData(i, Qt::Horizontal).toString() == column)
                return i;
        return -1;
    }
    // Column 1 is used only to put the current row there.
    void SelectRow(int row) { Ed().DBGrid->setCurrentIndex(Grid()->index(row, 1)); }

    // The rows of a program as the user would type them: a new program, then each frequency.
    void TypeProgram(const QString& name, const QString& defaultTime,
                     const QList<std::pair<QString, QVariant>>& rows) {
        // Set first: the new program's row takes its duration from this field.
        Ed().DefaultTimeEdit->setText(defaultTime);
        Ed().btnNewProgram->click();
        // The new program's one row is deleted, so the typed rows start at ID 1.
        Ed().btnDeleteFrequency->click();
        for (int i = 0; i < rows.size(); ++i) {
            // Each new row gets the next ID, so row i of the list lands at grid row i.
            Ed().btnNewFrequency->click();
            SetCell(i, "Frequency", rows[i].first);
            SetCell(i, "Duration", rows[i].second);
        }
        // The name is set last, after the rows.
        Ed().ProgramNameEdit->setText(name);
    }

    // Shown and made the window that has the keyboard, as the user finds it.
    void OpenNewActive() {
        OpenNew();
        Editor->activateWindow();
        // Key events and cell editors need the editor to be the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    }

    QLineEdit* OpenCellEditor() {
        // The cell editor is the one visible line edit on the grid's viewport.
        for (auto* line : Ed().DBGrid->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible())
                return line;
        return nullptr;
    }
    // Key by key, letters of any script included.
    static void TypeKeys(QWidget* widget, const QString& text) {
        for (const QChar ch : text) {
            // Upper case gives the Qt::Key code for Latin letters; the character itself travels as
            // the event text, so any script arrives as typed.
            const auto key = Qt::Key(ch.toUpper().unicode());
            // Press and release are sent as two events.
            QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
        }
    }
    // Typed as the user types into a cell: the first key on the grid opens the cell's editor on a
    // fresh text, the others go to that editor. The cell is left open.
    void TypeIntoCell(int row, const QString& column, const QString& text) {
        ASSERT_GE(ColumnOf(column), 0) << column.toStdString();
        Ed().DBGrid->setFocus();
        Ed().DBGrid->setCurrentIndex(Grid()->index(row, ColumnOf(column)));
        // The first key goes to the grid, which opens the cell's editor with this key as its text.
        TypeKeys(Ed().DBGrid, text.left(1));
        QLineEdit* cellEditor = OpenCellEditor();
        ASSERT_NE(cellEditor, nullptr);
        // The rest of the text is typed into that editor.
        TypeKeys(cellEditor, text.mid(1));
        // The whole text must have reached the editor, so nothing was lost on the way.
        ASSERT_EQ(cellEditor->text(), text);
    }
    QString Cell(int row, const QString& column) {
        return Grid()->index(row, ColumnOf(column)).data().toString();
    }

    QString Error(int index, const QStringList& arguments = {}) {
        // Fills the arguments into the editor error message at that index.
        return MessageText(EditorErrorMessageList.value(index), arguments);
    }
    QString ReplaceQuestion(const QString& fileName) {
        // The question asked before an existing file is replaced, naming only the file.
        return "question: " + MessageText(WarningMessageList.value(wID19), {fileName});
    }
    QString Warning(int index) { return EditorWarningMessageList.value(index); }
    // A message that names what it is about, filled in.
    static QString Warned(TEditorWarningMessage id, const QStringList& a) {
        // Fills the named values into the editor warning.
        return MessageText(EditorWarningMessageList.value(id), a);
    }
    QStringList Shown() { return Dialogs->Texts(); }

    QStringList TreeNames() {
        QStringList names;
        QTreeWidget* tree = Ui().DBTreeView;
        // Every top-level item but the last, which is the count node.
        for (int i = 0; i + 1 < tree->topLevelItemCount(); ++i)
            names << tree->topLevelItem(i)->text(0);
        return names;
    }

    void WriteFile(const QString& path, const QByteArray& data) {
        QFile file(path);
        // Asserted so a write into a missing folder fails the test here.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    QByteArray ReadFile(const QString& path) {
        QFile file(path);
        // "<missing>" marks a file that could not be opened, so it never matches expected content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Made by StartEditor or by a test; reset in TearDown before the main window.
    std::unique_ptr<TEditProgramForm> Editor;
};

// ---- creating and opening ----

TEST_F(ProgramEditorWindow, CreationReadsItsLanguageKeys) {
    // The Russian file is used, so the texts checked differ from the designed English.
    WriteSettings("Russian");
    StartEditor();
    const QString file = ExePath("languages/russian.ini");
    EXPECT_EQ(Ed().lblFrequencies->text(), Text(file, "Labels", "lepID1"));
    EXPECT_EQ(Ed().lblProgramName->text(), Text(file, "Labels", "lepID2"));
    EXPECT_EQ(Ed().lblDefaultTime->text(), Text(file, "Labels", "lepID3"));
    EXPECT_EQ(Ed().btnNewProgram->toolTip(), Text(file, "Hints", "hepID1"));
    EXPECT_EQ(Ed().btnMoveFrequencyUp->toolTip(), Text(file, "Hints", "hepID5"));
    EXPECT_EQ(Ed().btnExportFrequencies->toolTip(), Text(file, "Hints", "hepID8"));
    // The message lists have their full lengths as soon as the editor is built.
    ASSERT_EQ(EditorErrorMessageList.size(), EditorErrorMessageCount);
    ASSERT_EQ(EditorWarningMessageList.size(), EditorWarningMessageCount);
    // Index 0 is erepID1 and index 9 erepID10: the lists are in key order from 0.
    EXPECT_EQ(Error(0), Text(file, "ErrorMessages", "erepID1"));
    EXPECT_EQ(Error(9), Text(file, "ErrorMessages", "erepID10"));
    EXPECT_EQ(Error(erepID16), Text(file, "ErrorMessages", "erepID16"));
    EXPECT_EQ(Warning(wepID3), Text(file, "WarningMessages", "wepID3"));
    EXPECT_EQ(Warning(wepID8), Text(file, "WarningMessages", "wepID8"));
    EXPECT_FALSE(Error(9).isEmpty());
    // The window title and the OK caption are not read from the language file.
    EXPECT_EQ(Editor->windowTitle(), "Edit Program") << "not translated";
    EXPECT_EQ(Ed().btnOk->text(), "OK");
    // The working database is connected once the editor is built.
    EXPECT_TRUE(Editor->FDConnection3.Connected());
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
}

TEST_F(ProgramEditorWindow, AnUnknownLanguageIsEnglish) {
    // A language name with no language file.
    WriteSettings("Klingon");
    StartEditor();
    // The editor falls back to the English file for its texts.
    EXPECT_EQ(Ed().lblDefaultTime->text(), Text(ExePath("languages/english.ini"), "Labels", "lepID3"));
    EXPECT_EQ(Warning(0), Text(ExePath("languages/english.ini"), "WarningMessages", "wepID1"));
}

TEST_F(ProgramEditorWindow, NewProgramHasOneRowAndNoName) {
    StartEditor();
    // A left-over row with ID 7 is put into the working table before the opening.
    Editor->FDConnection3.ExecSQL("INSERT INTO UserFrequencies VALUES (7, 'left over', 60)");
    // A name and a default typed before the opening.
    Ed().ProgramNameEdit->setText("old name");
    Ed().DefaultTimeEdit->setText("120");
    OpenNew();
    // The opening empties the table and adds one row, ID 1, with no frequency and the field's 120
    // as its duration.
    EXPECT_EQ(TableRows(), QStringList{"1||120"});
    EXPECT_EQ(GridRows(), QStringList{"1||120"});
    EXPECT_EQ(Grid()->headerData(1, Qt::Horizontal).toString(), "Frequency");
    // The name is cleared; the default field keeps what it held.
    EXPECT_EQ(Ed().ProgramNameEdit->text(), "");
    EXPECT_EQ(Ed().DefaultTimeEdit->text(), "120");
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
}

TEST_F(ProgramEditorWindow, StoredProgramIsReadIntoRows) {
    StartEditor();
    Ed().DefaultTimeEdit->setText("120");
    OpenStored("Relax", "[300] 7.83; (600) 10;.");
    // "[300]" is the default; "(600)" overrides only the second row: 7.83 for 300 s, 10 for 600 s.
    EXPECT_EQ(TableRows(), (QStringList{"1|7.83|300", "2|10|600"}));
    EXPECT_EQ(GridRows(), TableRows());
    EXPECT_EQ(Ed().ProgramNameEdit->text(), "Relax");
    EXPECT_EQ(Ed().DefaultTimeEdit->text(), "120") << "the program's default only fills the durations";
    // IsNewProgram is false after a stored program is opened, so a save replaces it.
    EXPECT_FALSE(IsNewProgram);

    // Saved unchanged: the same durations under the field's default.
    Ed().btnSaveProgram->click();
    // Saved under the field's 120, both rows differ from it and get an override: "[120] (300)
    // 7.83; (600) 10;.", 2 rows, 300 + 600 = 900 s.
    EXPECT_EQ(UserRows(), QStringList{"1|Relax|[120] (300) 7.83; (600) 10;.|2|900"});
}

TEST_F(ProgramEditorWindow, StoredTextWithABadDurationKeepsTheRowsBefore) {
    StartEditor();
    // The second row's override "(x)" is no integer.
    OpenStored("Broken", U(u"[300] Ы; (x) 2; 3;."));
    // Reading stops at the bad row; only the first row is kept.
    EXPECT_EQ(TableRows(), QStringList{U(u"1|Ы|300")});
    // One exception box, and the editor is still shown.
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Kind, "exception");
    EXPECT_TRUE(Editor->isVisible());
}

// A stored program whose text breaks off is shown as far as it reads; the user is told what of it
// would be lost before that part replaces it, and says whether it does.
TEST_F(ProgramEditorWindow, AProgramReadInPartReplacesTheStoredOneOnlyWhenTheUserSaysSo) {
    // The third row's "(Schumann)" cannot be read as a row, so only two of the four rows are read.
    const QString text = "[300] 7.83; 10; 12 (Schumann); 20;.";
    // Four rows and 1200 s as stored: what would be lost beside what is shown.
    const QString stored = "1|Earth|" + text + "|4|1200";
    StartEditor();
    // The question names the program, the 2 rows read, the 4 stored, and the unread rest of the
    // text.
    const QString question = "question: " + Warned(wepID7, {"Earth", "2", "4", "12 (Schumann); 20;."});
    // The question asked before a stored program of the same name is replaced.
    const QString replace = "question: " + WarningMessageList.value(wID13);
    // Stored through the main window before the editor opens it.
    Form->SaveMyProgram("Earth", text, 4, 1200);
    OpenStored("Earth", text);
    // Both read rows take the default of 300.
    EXPECT_EQ(TableRows(), (QStringList{"1|7.83|300", "2|10|300"}));
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Kind, "exception");

    // No: nothing is stored and OK keeps the editor open.
    Dialogs->Shown.clear();
    Dialogs->Answers.enqueue(false);
    QTest::mouseClick(Ed().btnOk, Qt::LeftButton);
    // Only the loss question; the No ends the save before the replace question.
    EXPECT_EQ(Shown(), QStringList{question});
    // The stored program is unchanged.
    EXPECT_EQ(UserRows(), QStringList{stored});
    EXPECT_TRUE(Editor->isVisible());

    // Under another name the stored program is not touched: nothing to ask.
    Dialogs->Shown.clear();
    Ed().ProgramNameEdit->setText("Earth, short");
    QTest::mouseClick(Ed().btnSaveProgram, Qt::LeftButton);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
    // Saved as a new program, row 2: "[300] 7.83; 10;.", 2 rows, 600 s.
    EXPECT_EQ(UserRows(), (QStringList{stored, "2|Earth, short|[300] 7.83; 10;.|2|600"}));

    // Yes, and yes to replacing the program of that name: the rows shown are stored.
    Dialogs->Shown.clear();
    Ed().ProgramNameEdit->setText("Earth");
    Dialogs->Answers.enqueue(true);
    Dialogs->Answers.enqueue(true);
    QTest::mouseClick(Ed().btnSaveProgram, Qt::LeftButton);
    // The loss question first, then the replace question.
    EXPECT_EQ(Shown(), (QStringList{question, replace}));
    // Row 1 now holds what the editor shows, under its own number.
    EXPECT_EQ(UserRows(),
              (QStringList{"1|Earth|[300] 7.83; 10;.|2|600", "2|Earth, short|[300] 7.83; 10;.|2|600"}));

    // Once replaced, nothing of it is left to lose.
    Dialogs->Shown.clear();
    Dialogs->Answers.enqueue(true);
    QTest::mouseClick(Ed().btnOk, Qt::LeftButton);
    // The loss question is no longer asked, only the replace one.
    EXPECT_EQ(Shown(), QStringList{replace});
    // The Yes saves, and OK then closes the editor.
    EXPECT_FALSE(Editor->isVisible());
}

TEST_F(ProgramEditorWindow, PreparedOncePerOpening) {
    StartEditor();
    OpenNew();
    // A second row with the default 300.
    Ed().btnNewFrequency->click();
    // Shown again while open (the window system activates it again): the rows stay.
    Editor->hide();
    Editor->show();
    // The hide and show keep both rows.
    EXPECT_EQ(TableRows(), (QStringList{"1||300", "2||300"}));
    Editor->close();
    OpenStored("A", "[60] 1;.");
    // The next opening starts from the stored text alone.
    EXPECT_EQ(TableRows(), QStringList{"1|1|60"}) << "the next opening prepares again";
}

// ---- rows ----

TEST_F(ProgramEditorWindow, RowsAreAddedAfterTheLastIdAndDeletedWithoutRenumbering) {
    StartEditor();
    OpenNew();
    // The new program's one row is deleted; the table is empty.
    Ed().btnDeleteFrequency->click();
    EXPECT_EQ(TableRows(), QStringList{});
    Ed().DefaultTimeEdit->setText("45");
    Ed().btnNewFrequency->click();
    // The first row gets ID 1 and the typed default of 45.
    EXPECT_EQ(TableRows(), QStringList{"1||45"}) << "an empty table starts at 1";
    // A default that is no integer gives rows of 300.
    Ed().DefaultTimeEdit->setText("abc");
    Ed().btnNewFrequency->click();
    Ed().btnNewFrequency->click();
    EXPECT_EQ(TableRows(), (QStringList{"1||45", "2||300", "3||300"}));

    SelectRow(1);
    // Deletes the row with ID 2.
    Ed().btnDeleteFrequency->click();
    Ed().btnNewFrequency->click();
    // The next ID is the largest plus one, 3 + 1 = 4, not the row count; the gap at 2 stays.
    EXPECT_EQ(TableRows(), (QStringList{"1||45", "3||300", "4||300"}));
    // The grid shows the same rows as the table.
    EXPECT_EQ(GridRows(), TableRows());

    // The move buttons do nothing.
    SelectRow(2);
    Ed().btnMoveFrequencyUp->click();
    Ed().btnMoveFrequencyDown->click();
    EXPECT_EQ(TableRows(), (QStringList{"1||45", "3||300", "4||300"}));
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
}

// IDs are 32 bits: a row follows the largest but one, none follows the largest.
TEST_F(ProgramEditorWindow, NoRowIsAddedAfterTheLargestId) {
    StartEditor();
    OpenNewActive();
    Ed().ProgramNameEdit->setText("Top");
    // The first row's ID is typed as the largest 32-bit ID but one.
    TypeIntoCell(0, "ID", "2147483646");
    QTest::mouseClick(Ed().btnNewFrequency, Qt::LeftButton);
    // The next row takes 2147483646 + 1 = 2147483647, the largest ID.
    EXPECT_EQ(TableRows(), (QStringList{"2147483646||300", "2147483647||300"}));
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();

    QTest::mouseClick(Ed().btnNewFrequency, Qt::LeftButton);
    // wepID8 names the largest ID as the one no row can follow.
    EXPECT_EQ(Shown(), QStringList{"message: " + Warned(wepID8, {"2147483647"})});
    EXPECT_EQ(TableRows(), (QStringList{"2147483646||300", "2147483647||300"})) << "no row is added";
    EXPECT_EQ(GridRows(), TableRows());

    // The program is stored as it is.
    Dialogs->Shown.clear();
    QTest::mouseClick(Ed().btnOk, Qt::LeftButton);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
    // IDs are not part of the stored text: two rows without frequencies give "[300] ; ;.", 2 rows,
    // 600 s.
    EXPECT_EQ(UserRows(), QStringList{"1|Top|[300] ; ;.|2|600"});
    EXPECT_FALSE(Editor->isVisible());
}

TEST_F(ProgramEditorWindow, DeletingFromAnEmptyTableReachesTheExceptionBox) {
    StartEditor();
    OpenNew();
    // Deleting the one row empties the table without a box.
    Ed().btnDeleteFrequency->click();
    EXPECT_TRUE(Dialogs->Shown.isEmpty());
    // A delete on the empty table throws, and the throw ends in the exception box.
    Ed().btnDeleteFrequency->click();
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Kind, "exception");
}

TEST_F(ProgramEditorWindow, GridCellsAreStoredAtOnce) {
    StartEditor();
    OpenNew();
    // The edit reaches the working table at once, before any save.
    SetCell(0, "Frequency", U(u"7.83 Гц"));
    SetCell(0, "Duration", "600");
    EXPECT_EQ(TableRows(), QStringList{U(u"1|7.83 Гц|600")});
    // A duration that is no integer is not stored; the cell shows what was typed until it is typed over.
    EXPECT_FALSE(Grid()->setData(Grid()->index(0, ColumnOf("Duration")), "ten"));
    EXPECT_EQ(TableRows(), QStringList{U(u"1|7.83 Гц|600")});
    EXPECT_EQ(GridRows(), QStringList{U(u"1|7.83 Гц|ten")});
    // An empty duration is stored as NULL and shows empty in both.
    SetCell(0, "Duration", "");
    EXPECT_EQ(TableRows(), QStringList{U(u"1|7.83 Гц|")});
    EXPECT_EQ(GridRows(), TableRows());
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
}

struct TTypedIntegerCase {
    const char* Name;
    const char* Language;
    const char* Column;
};

void PrintTo(const TTypedIntegerCase& c, std::ostream* os) {
    *os << c.Name;
}

class ProgramEditorTypedInteger : public ProgramEditorWindow,
                                  public testing::WithParamInterface<TTypedIntegerCase> {};

// Text typed into an integer cell stays there, and what is said of it is said in the chosen language,
// never with a conversion text.
TEST_P(ProgramEditorTypedInteger, ShowsTheEditorsMessage) {
    const TTypedIntegerCase& c = GetParam();
    WriteSettings(c.Language);
    StartEditor();
    OpenNew();
    const QModelIndex cell = Grid()->index(0, ColumnOf(c.Column));
    Ed().DBGrid->setCurrentIndex(cell);
    // Opens the cell's editor directly.
    Ed().DBGrid->edit(cell);
    auto* cellEditor = Ed().DBGrid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(cellEditor, nullptr);
    // The cell's text is cleared, so only "qq" is typed.
    cellEditor->clear();
    QTest::keyClicks(cellEditor, "qq");
    QTest::keyClick(cellEditor, Qt::Key_Return);
    // The view commits a cell's text after the key has been handled.
    const QPointer<QLineEdit> typing(cellEditor);
    // QPointer turns null if the editor is deleted; the wait ends when it is gone or hidden, at
    // most 30 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !typing || !typing->isVisible(); }, 30000));
    EXPECT_EQ(cell.data().toString(), "qq") << "what was typed stays in the cell";
    // The table keeps the row's last value, 300.
    EXPECT_EQ(TableRows(), QStringList{"1||300"}) << "the table keeps its value";
    // The language file's name is the setting in lower case.
    const QString file = ExePath(QString("languages/%1.ini").arg(QString(c.Language).toLower()));
    // wepID4 is filled with the row "1", the column caption and the typed text.
    const QString message = Text(file, "WarningMessages", "wepID4").arg("1", c.Column, "qq");
    ASSERT_FALSE(message.isEmpty());
    // The message is the cell's tooltip while no box is shown.
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), message);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << "typing shows no box";

    Ed().ProgramNameEdit->setText("P");
    // The save shows the same message in a box.
    Ed().btnSaveProgram->click();
    EXPECT_EQ(Shown(), QStringList{"message: " + message});
    // No number-conversion text from the library leaks into the box.
    EXPECT_FALSE(Shown().join(" ").contains("valid integer"));
    // Nothing is stored.
    EXPECT_EQ(UserRows(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Cells, ProgramEditorTypedInteger,
                         testing::Values(TTypedIntegerCase{"DurationUkrainian", "Ukrainian", "Duration"},
                                         TTypedIntegerCase{"DurationRussian", "Russian", "Duration"},
                                         TTypedIntegerCase{"DurationEnglish", "English", "Duration"},
                                         TTypedIntegerCase{"IdUkrainian", "Ukrainian", "ID"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// What is typed into a cell of row 2 and then saved with Save or OK, by the keys and a click: a text
// that cannot be stored as it reads is refused by name and stays in front of the user, and nothing is
// saved until it is typed over.
struct TTypedCellCase {
    const char* Name;
    const char* Column;
    QString Typed;
    TEditorWarningMessage Message;
    // The values wepID4 names are row, column and text; wepID5 row and value; wepID6 row, text and
    // character.
    QStringList Named;  // what the message names
    QString KeptRow;    // row 2 of the working table meanwhile
    QString Corrected;  // typed over it next
    QString StoredText; // what is then saved
    // Total seconds of the saved program.
    int Seconds;
};

void PrintTo(const TTypedCellCase& c, std::ostream* os) {
    *os << c.Name;
}

class ProgramEditorTypedCell : public ProgramEditorWindow,
                               public testing::WithParamInterface<std::tuple<TTypedCellCase, bool>> {};

TEST_P(ProgramEditorTypedCell, IsKeptAndRefusedByNameOrStored) {
    const auto& [c, ok] = GetParam();
    StartEditor();
    OpenNewActive();
    QAbstractButton* const button = ok ? static_cast<QAbstractButton*>(Ed().btnOk) : Ed().btnSaveProgram;
    // Two rows: a for 300 s and b for 600 s, under a default of 300.
    TypeProgram("P", "300", {{"a", 300}, {"b", 600}});
    Dialogs->Shown.clear();

    // Row index 1 is the row with ID 2.
    TypeIntoCell(1, c.Column, c.Typed);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(Shown(), QStringList{"message: " + Warned(c.Message, c.Named)});
    EXPECT_EQ(UserRows(), QStringList{}) << "nothing is saved";
    EXPECT_TRUE(Editor->isVisible()) << "the editor stays open";
    EXPECT_EQ(Cell(1, c.Column), c.Typed) << "what was typed stays in front of the user";
    // Row 1 unchanged; row 2 as the table holds it meanwhile.
    EXPECT_EQ(TableRows(), (QStringList{"1|a|300", c.KeptRow}));

    Dialogs->Shown.clear();
    TypeIntoCell(1, c.Column, c.Corrected);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
    // With its text corrected, the program is saved as program 1 under the name P.
    EXPECT_EQ(UserRows(), QStringList{QString("1|P|%1|2|%2").arg(c.StoredText).arg(c.Seconds)});
    // OK closes after a save; Save leaves the editor open.
    EXPECT_EQ(Editor->isVisible(), !ok);
}

// Worked totals: "1O" ends in the letter O and is refused; 45 then gives "[300] a; (45) b;." and
// 300 + 45 = 345 s. A negative duration is an integer, so the table keeps -5 and the save refuses
// it; 0 gives "(0)" yet counts as the default, 300 + 300 = 600. An ID changes no text, so its
// total stays 300 + 600 = 900. Frequencies are text, so the table keeps a separator and the save
// names it.
const TTypedCellCase TypedCellCases[] = {
    TTypedCellCase{"DurationWithTheLetterO",
                   "Duration",
                   "1O",
                   wepID4,
                   {"2", "Duration", "1O"},
                   "2|b|600",
                   "45",
                   "[300] a; (45) b;.",
                   345},
    TTypedCellCase{"DurationWithAUnit",
                   "Duration",
                   "60s",
                   wepID4,
                   {"2", "Duration", "60s"},
                   "2|b|600",
                   "60",
                   "[300] a; (60) b;.",
                   360},
    TTypedCellCase{"DurationBeyond32Bits",
                   "Duration",
                   "9999999999",
                   wepID4,
                   {"2", "Duration", "9999999999"},
                   "2|b|600",
                   "3600",
                   "[300] a; (3600) b;.",
                   3900},
    TTypedCellCase{
        "DurationNegative", "Duration", "-5", wepID5, {"2", "-5"}, "2|b|-5", "0", "[300] a; (0) b;.", 600},
    TTypedCellCase{
        "IdLetter", "ID", "x", wepID4, {"2", "ID", "x"}, "2|b|600", "7", "[300] a; (600) b;.", 900},
    TTypedCellCase{"IdBeyond32Bits",
                   "ID",
                   "2147483648",
                   wepID4,
                   {"2", "ID", "2147483648"},
                   "2|b|600",
                   "2147483647",
                   "[300] a; (600) b;.",
                   900},
    TTypedCellCase{"FrequencySemicolon",
                   "Frequency",
                   "10;20",
                   wepID6,
                   {"2", "10;20", ";"},
                   "2|10;20|600",
                   "10.20",
                   "[300] a; (600) 10.20;.",
                   900},
    TTypedCellCase{"FrequencyBracket",
                   "Frequency",
                   "1]",
                   wepID6,
                   {"2", "1]", "]"},
                   "2|1]|600",
                   "1",
                   "[300] a; (600) 1;.",
                   900},
    TTypedCellCase{"FrequencyParentheses",
                   "Frequency",
                   U(u"Гц(7)"),
                   wepID6,
                   {"2", U(u"Гц(7)"), "("},
                   U(u"2|Гц(7)|600"),
                   U(u"Гц 7"),
                   U(u"[300] a; (600) Гц 7;."),
                   900}};

INSTANTIATE_TEST_SUITE_P(Texts, ProgramEditorTypedCell,
                         testing::Combine(testing::ValuesIn(TypedCellCases), testing::Bool()),
                         [](const auto& info) {
                             // The case name plus _Ok or _Save, by the button used.
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "_Ok" : "_Save");
                         });

// The same texts exported: one the table refused is refused by name before a file is chosen, and
// no file is written with the value it replaced.
std::vector<TTypedCellCase> RefusedByTheTable() {
    // Only wepID4 cases: texts the table did not store, so it still holds the earlier value.
    std::vector<TTypedCellCase> cases;
    for (const TTypedCellCase& c : TypedCellCases)
        if (c.Message == wepID4)
            cases.push_back(c);
    return cases;
}

class ProgramEditorTypedCellExport : public ProgramEditorWindow,
                                     public testing::WithParamInterface<TTypedCellCase> {};

TEST_P(ProgramEditorTypedCellExport, IsRefusedByNameAndWritesNoFile) {
    const TTypedCellCase& c = GetParam();
    StartEditor();
    OpenNewActive();
    TypeProgram("P", "300", {{"a", 300}, {"b", 600}});
    Dialogs->Shown.clear();

    TypeIntoCell(1, c.Column, c.Typed);
    // Queued without the extension; the export writes P.kvp.
    Dialogs->FileNames.enqueue(WorkPath("P"));
    QTest::mouseClick(Ed().btnExportFrequencies, Qt::LeftButton);
    EXPECT_EQ(Shown(), QStringList{"message: " + Warned(c.Message, c.Named)});
    EXPECT_FALSE(QFile::exists(WorkPath("P.kvp"))) << "no file is written";
    // The queued name is still there, so no file dialog was shown.
    EXPECT_EQ(Dialogs->FileNames.size(), 1) << "no file is asked for";
    // The refused text stays in the cell.
    EXPECT_EQ(Cell(1, c.Column), c.Typed) << "what was typed stays in front of the user";

    Dialogs->Shown.clear();
    TypeIntoCell(1, c.Column, c.Corrected);
    QTest::mouseClick(Ed().btnExportFrequencies, Qt::LeftButton);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
    // After the correction the file holds "P: " and the saved text, encoded as an export encodes
    // it.
    EXPECT_EQ(ReadFile(WorkPath("P.kvp")), ProgramFile(("P: " + c.StoredText).toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(Texts, ProgramEditorTypedCellExport, testing::ValuesIn(RefusedByTheTable()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProgramEditorWindow, ACellStillBeingTypedIsPartOfTheSave) {
    StartEditor();
    OpenNew();
    Ed().ProgramNameEdit->setText("Typed");
    const QModelIndex cell = Grid()->index(0, ColumnOf("Frequency"));
    Ed().DBGrid->setCurrentIndex(cell);
    // The cell's editor is opened directly and left open.
    Ed().DBGrid->edit(cell);
    auto* cellEditor = Ed().DBGrid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(cellEditor, nullptr);
    // Typed but not yet committed to the table.
    QTest::keyClicks(cellEditor, "7.83");
    Ed().btnSaveProgram->click();
    // The save takes the typed 7.83 in: "[300] 7.83;.", 1 row, 300 s.
    EXPECT_EQ(UserRows(), QStringList{"1|Typed|[300] 7.83;.|1|300"});
}

// ---- saving ----

struct TSaveCase {
    const char* Name;
    QString ProgramName;
    QString DefaultTime;
    QList<std::pair<QString, QVariant>> Rows;
    // Empty when the program is expected to be saved.
    std::optional<TEditorWarningMessage> Warning; // the warning shown, or the program is saved
    QString Text{};
    int Count = 0;
    // The saved program's total seconds.
    int Seconds = 0;
    // Filled into the warning.
    QStringList Named{}; // what the warning names
};

void PrintTo(const TSaveCase& c, std::ostream* os) {
    *os << c.Name;
}

class ProgramEditorSave : public ProgramEditorWindow, public testing::WithParamInterface<TSaveCase> {};

TEST_P(ProgramEditorSave, ChecksThenHandsTheProgramOver) {
    const TSaveCase& c = GetParam();
    StartEditor();
    OpenNew();
    // An empty row list leaves the table with no rows.
    TypeProgram(c.ProgramName, c.DefaultTime, c.Rows);
    Dialogs->Shown.clear();
    Ed().btnSaveProgram->click();
    if (c.Warning) {
        // One box with the filled warning, and nothing stored.
        EXPECT_EQ(Shown(), QStringList{"message: " + Warned(*c.Warning, c.Named)});
        EXPECT_EQ(UserRows(), QStringList{});
    } else {
        EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
        // Saved as program 1 with the expected text, row count and total seconds.
        EXPECT_EQ(
            UserRows(),
            QStringList{QString("1|%1|%2|%3|%4").arg(c.ProgramName, c.Text).arg(c.Count).arg(c.Seconds)});
    }
    EXPECT_TRUE(Editor->isVisible()) << "saving does not close the editor";
    // The table keeps as many rows as were typed.
    EXPECT_EQ(TableRows().size(), c.Rows.size()) << "nor change the rows";
}

// Worked cases: "  " is accepted as a name; "abc" and " 60" give defaults of 300 and 60. A default
// of 4 is refused, 5 accepted, and a first row of 4 is refused too, while a later row of 2 is
// saved: 300 + 2 = 302. An empty or zero later row is written "(0)" and counts 300. A negative
// first row gives wepID3, while a negative later row gives wepID5 naming the first such row, 3,
// and not row 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramEditorSave,
    testing::Values(
        TSaveCase{"NoName", "", "300", {{"1", 300}}, wepID1},
        TSaveCase{"BlanksAreAName", "  ", "300", {{"1", 300}}, std::nullopt, "[300] 1;.", 1, 300},
        TSaveCase{"DefaultNoIntegerIs300", "P", "abc", {{"1", 300}}, std::nullopt, "[300] 1;.", 1, 300},
        TSaveCase{"DefaultWithLeadingBlank", "P", " 60", {{"1", 60}}, std::nullopt, "[60] 1;.", 1, 60},
        TSaveCase{"Default4", "P", "4", {{"1", 300}}, wepID3},
        TSaveCase{"Default5", "P", "5", {{"1", 5}}, std::nullopt, "[5] 1;.", 1, 5},
        TSaveCase{"FirstRow4", "P", "300", {{"1", 4}, {"2", 300}}, wepID3},
        TSaveCase{"FirstRowEmpty", "P", "300", {{"1", QVariant()}}, wepID3},
        TSaveCase{"LaterRow2", "P", "300", {{"1", 300}, {"2", 2}}, std::nullopt, "[300] 1; (2) 2;.", 2, 302},
        TSaveCase{"LaterRowEmpty",
                  "P",
                  "300",
                  {{"1", 300}, {"2", QVariant()}},
                  std::nullopt,
                  "[300] 1; (0) 2;.",
                  2,
                  600},
        TSaveCase{"NoRows", "P", "300", {}, wepID3},
        TSaveCase{"LaterRowNegative",
                  "P",
                  "300",
                  {{"1", 300}, {"2", 60}, {"3", -100000}, {"4", -1}},
                  wepID5,
                  {},
                  0,
                  0,
                  {"3", "-100000"}},
        TSaveCase{
            "LaterRowZero", "P", "300", {{"1", 300}, {"2", 0}}, std::nullopt, "[300] 1; (0) 2;.", 2, 600},
        TSaveCase{"FirstRowNegative", "P", "300", {{"1", -300}}, wepID3},
        TSaveCase{"Relax",
                  "Relax",
                  "300",
                  {{"7.83", 300}, {"10", 600}, {"20", 300}},
                  std::nullopt,
                  "[300] 7.83; (600) 10; 20;.",
                  3,
                  1200}),
    [](const auto& info) { return std::string(info.param.Name); });

// A separator typed in a frequency would store a text that reopens as other rows: refused, naming the
// first row that holds one and the character.
TEST_F(ProgramEditorWindow, RowsThatWouldNotReadBackAreNotStored) {
    const struct {
        const char* Name;
        QList<std::pair<QString, QVariant>> Rows;
        // The values filled into wepID6.
        QStringList Named; // row, frequency, character
    } cases[] = {
        {"a bracket moves the durations", {{"10]", 300}, {"20", 300}}, {"1", "10]", "]"}},
        {"a semicolon makes two rows", {{"10;20", 300}}, {"1", "10;20", ";"}},
        {"a parenthesis reads a duration", {{"a)b", 300}}, {"1", "a)b", ")"}},
        {"an opening bracket", {{"1", 300}, {"[2", 60}, {"(3", 60}}, {"2", "[2", "["}},
    };
    StartEditor();
    OpenNew();
    for (const auto& c : cases) {
        // Each case begins from a new program with only its own rows.
        TypeProgram("P", "300", c.Rows);
        // What the grid shows before the save.
        const QStringList typed = GridRows();
        Dialogs->Shown.clear();
        Ed().btnSaveProgram->click();
        EXPECT_EQ(Shown(), QStringList{"message: " + Warned(wepID6, c.Named)}) << c.Name;
        EXPECT_EQ(UserRows(), QStringList{}) << c.Name;
        // The grid keeps what was typed.
        EXPECT_EQ(GridRows(), typed) << c.Name;
    }
    // What reads back is stored as before.
    TypeProgram("P", "300", {{U(u"7.83 Гц"), 300}, {"1:2", 60}});
    Dialogs->Shown.clear();
    Ed().btnSaveProgram->click();
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
    // 300 + 60 = 360 s over 2 rows.
    EXPECT_EQ(UserRows(), QStringList{U(u"1|P|[300] 7.83 Гц; (60) 1:2;.|2|360")});
}

TEST_F(ProgramEditorWindow, SavingTwiceAsksTheSecondTime) {
    StartEditor();
    OpenNew();
    TypeProgram("Twice", "300", {{"1", 300}});
    // The first save stores the program without a question.
    Ed().btnSaveProgram->click();
    SetCell(0, "Frequency", "2");
    // Yes to the question the second save asks.
    Dialogs->Answers.enqueue(true);
    Ed().btnSaveProgram->click();
    // Warning index 12 is asked because a program of that name is stored.
    EXPECT_EQ(Shown(), QStringList{"question: " + WarningMessageList.value(12)});
    // Replaced in place: still one row, now with frequency 2.
    EXPECT_EQ(UserRows(), QStringList{"1|Twice|[300] 2;.|1|300"});
}

TEST_F(ProgramEditorWindow, StoredProgramSavedUnderANewNameIsAFurtherProgram) {
    StartEditor();
    // Stored first, so the opening below reads a stored program.
    Form->SaveMyProgram("Old", "[300] 1;.", 1, 300);
    OpenStored("Old", "[300] 1;.");
    Ed().ProgramNameEdit->setText("New");
    Ed().btnSaveProgram->click();
    // The old program stays, and the new name adds program 2.
    EXPECT_EQ(UserRows(), (QStringList{"1|Old|[300] 1;.|1|300", "2|New|[300] 1;.|1|300"}));
    EXPECT_TRUE(Dialogs->Shown.isEmpty());
}

// ---- closing ----

TEST_F(ProgramEditorWindow, OkClosesOnlyAfterASave) {
    StartEditor();
    OpenNew();
    // Two rows, no name.
    TypeProgram("", "300", {{"1", 300}, {"2", 60}});
    Ed().btnOk->click();
    // Warning 0 is wepID1, the warning for a missing name.
    EXPECT_EQ(Shown(), QStringList{"message: " + Warning(0)});
    EXPECT_TRUE(Editor->isVisible()) << "a refused save keeps the editor open";
    EXPECT_EQ(GridRows(), (QStringList{"1|1|300", "2|2|60"})) << "with what was typed";
    EXPECT_EQ(UserRows(), QStringList{});

    Dialogs->Shown.clear();
    Ed().ProgramNameEdit->setText("Calm");
    // With a name the same OK saves and closes.
    Ed().btnOk->click();
    EXPECT_FALSE(Editor->isVisible());
    // FDTable, the dataset behind the grid, is closed.
    EXPECT_FALSE(Editor->FDTable.Active()) << "the dataset is closed";
    // 300 + 60 = 360 s over 2 rows.
    EXPECT_EQ(UserRows(), QStringList{"1|Calm|[300] 1; (60) 2;.|2|360"});
    // The tree lists the one stored program.
    EXPECT_EQ(TreeNames(), QStringList{"Calm"}) << "the user programs are listed again";
}

// OK through the main window's create button: the editor stays open with what was typed while the
// program is not stored.
struct TNotStoredCase {
    const char* Name;
    QString ProgramName;
    std::function<void(TMainForm&)> Prepare;
    // A function, because the message lists are filled only by Start, after the cases are built.
    std::function<QString()> Shown; // the one box the save shows
};

void PrintTo(const TNotStoredCase& c, std::ostream* os) {
    *os << c.Name;
}

class ProgramEditorNotStored : public ProgramEditorWindow,
                               public testing::WithParamInterface<TNotStoredCase> {};

TEST_P(ProgramEditorNotStored, OkKeepsTheEditorOpen) {
    const TNotStoredCase& c = GetParam();
    StartEditor();
    // A stored program named Calm, which the first case saves over.
    Form->SaveMyProgram("Calm", "[300] 9;.", 1, 300);
    // The case's preparation, run on the started window.
    c.Prepare(*Form);
    Dialogs->Shown.clear();
    bool openAfterOk = false;
    QStringList rowsAfterOk;
    // Runs inside the modal loop the create button starts: types, clicks OK, records what is
    // shown, then Cancel ends the loop.
    QTimer::singleShot(0, Editor.get(), [&] {
        TypeProgram(c.ProgramName, "300", {{"1", 300}, {"2", 60}});
        Ed().btnOk->click();
        openAfterOk = Editor->isVisible();
        rowsAfterOk = GridRows();
        Ed().btnCancel->click();
    });
    // Returns only after the editor has closed.
    Ui().btnCreateProgramInDB->click();
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(rowsAfterOk, (QStringList{"1|1|300", "2|2|60"}));
    EXPECT_EQ(Shown(), QStringList{c.Shown()});
    // The stored program is unchanged in either case.
    EXPECT_EQ(UserRows(), QStringList{"1|Calm|[300] 9;.|1|300"});
}

// NoToReplacing saves under the stored name and is not stored after the replace question;
// StoringFails uses a new name, and the trigger aborts the insert, giving error index 9.
INSTANTIATE_TEST_SUITE_P(
    Paths, ProgramEditorNotStored,
    testing::Values(TNotStoredCase{"NoToReplacing", "Calm", [](TMainForm&) {},
                                   [] { return "question: " + WarningMessageList.value(12); }},
                    TNotStoredCase{"StoringFails", "Quiet",
                                   [](TMainForm& form) {
                                       form.FDConnection2.ExecSQL(
                                           "CREATE TRIGGER refuse BEFORE INSERT ON UserPrograms "
                                           "BEGIN SELECT RAISE(ABORT, 'full'); END");
                                   },
                                   [] { return "message: " + ErrorMessageList.value(9); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProgramEditorWindow, CancelAndCloseSaveNothingAndRefreshTheList) {
    StartEditor();
    OpenNew();
    TypeProgram("Lost", "300", {{"1", 300}, {"2", 60}});
    // Added behind the list's back: it shows once the editor closes.
    Form->SaveMyProgram("Other", "[300] 9;.", 1, 300);
    // Cancel does not save the typed program.
    Ed().btnCancel->click();
    EXPECT_FALSE(Editor->isVisible());
    EXPECT_EQ(UserRows(), QStringList{"1|Other|[300] 9;.|1|300"});
    // The tree is read again when the editor closes, so the program saved behind its back shows.
    EXPECT_EQ(TreeNames(), QStringList{"Other"});
    // The working table is not emptied on closing.
    EXPECT_EQ(TableRows(), (QStringList{"1|1|300", "2|2|60"})) << "the rows stay until the next opening";

    OpenNew();
    Form->SaveMyProgram("Third", "[300] 3;.", 1, 300);
    // Closing the window acts like Cancel.
    Editor->close();
    EXPECT_FALSE(Editor->isVisible());
    EXPECT_EQ(TreeNames(), (QStringList{"Other", "Third"}));
    // The dialog reports Rejected.
    EXPECT_EQ(Editor->result(), QDialog::Rejected);
}

TEST_F(ProgramEditorWindow, MainWindowButtonsShowTheEditorModally) {
    StartEditor();
    // Stored with RelaxText: 3 rows, 1200 s.
    Form->SaveMyProgram("Mine", RelaxText, 3, 1200);
    // Lists the user programs in the tree.
    Form->ShowMyProgramsSearchResults();
    // The stored program is the tree's first item.
    Ui().DBTreeView->setCurrentItem(Ui().DBTreeView->topLevelItem(0));
    QStringList seenRows;
    QString seenName;
    // Runs inside the modal loop the edit button starts.
    QTimer::singleShot(0, Editor.get(), [&] {
        seenRows = TableRows();
        seenName = Ed().ProgramNameEdit->text();
        // The default changes to 600 before OK.
        Ed().DefaultTimeEdit->setText("600");
        // Yes to the replace question.
        Dialogs->Answers.enqueue(true);
        Ed().btnOk->click();
    });
    // Returns after the editor closes.
    Ui().btnEditProgramInDB->click();
    // The editor opened with the selected program's rows.
    EXPECT_EQ(seenRows, (QStringList{"1|7.83|300", "2|10|600", "3|20|300"}));
    EXPECT_EQ(seenName, "Mine");
    // Under the new default of 600 the second row needs no override, while the others keep theirs:
    // "[600] (300) 7.83; 10; (300) 20;.", still 1200 s.
    EXPECT_EQ(UserRows(), QStringList{"1|Mine|[600] (300) 7.83; 10; (300) 20;.|3|1200"});
    EXPECT_EQ(Shown(), QStringList{"question: " + WarningMessageList.value(12)});

    QTimer::singleShot(0, Editor.get(), [&] {
        seenRows = TableRows();
        Ed().btnCancel->click();
    });
    Ui().btnCreateProgramInDB->click();
    // A new program's row takes the default field, which still holds 600.
    EXPECT_EQ(seenRows, QStringList{"1||600"});
}

// Each user action rebuilds the program tree once.
class ProgramEditorTreeFills;
struct TTreeFillCase {
    const char* Name;
    // Runs before the spy, so its fills are not counted.
    std::function<void(ProgramEditorTreeFills&)> Prepare; // not counted
    std::function<void(ProgramEditorTreeFills&)> Act;
};

void PrintTo(const TTreeFillCase& c, std::ostream* os) {
    *os << c.Name;
}

// Public wrappers, so the case lambdas can reach the fixture's protected helpers.
class ProgramEditorTreeFills : public ProgramEditorWindow, public testing::WithParamInterface<TTreeFillCase> {
public:
    void OpenNewProgram() { OpenNew(); }
    void TypeCalm() { TypeProgram("Calm", "300", {{"1", 300}}); }
    void CloseEditor() { Editor->close(); }
    Ui::TEditProgramForm& EditorUi() { return Ed(); }
    Ui::TMainForm& MainUi() { return Ui(); }
};

TEST_P(ProgramEditorTreeFills, OneFillPerAction) {
    StartEditor();
    Form->SaveMyProgram("Mine", RelaxText, 3, 1200);
    Form->ShowMyProgramsSearchResults();
    GetParam().Prepare(*this);
    // Each rebuild of the tree resets its model once, so resets count fills.
    QSignalSpy fills(Ui().DBTreeView->model(), &QAbstractItemModel::modelReset);
    GetParam().Act(*this);
    // Exactly one fill: no action rebuilds the tree twice or not at all.
    EXPECT_EQ(fills.count(), 1);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
}

// Entering a page, typing a search letter, choosing a section, ending the editor in any of three
// ways, and deleting a user program each fill the tree once.
INSTANTIATE_TEST_SUITE_P(
    Actions, ProgramEditorTreeFills,
    testing::Values(
        TTreeFillCase{"EnteringTheComplexPage",
                      [](auto& t) { QTest::mouseClick(t.MainUi().gbtnControlDevice, Qt::LeftButton); },
                      [](auto& t) { QTest::mouseClick(t.MainUi().gbtnCreateComplex, Qt::LeftButton); }},
        TTreeFillCase{"EnteringTheDevicePage", [](auto&) {},
                      [](auto& t) { QTest::mouseClick(t.MainUi().gbtnControlDevice, Qt::LeftButton); }},
        TTreeFillCase{"TypingALetter", [](auto&) {},
                      [](auto& t) { QTest::keyClick(t.MainUi().SearchDBEdit, 'm'); }},
        TTreeFillCase{"ChoosingASection", [](auto&) {},
                      [](auto& t) { t.MainUi().cboxListOfSections->setCurrentIndex(0); }},
        TTreeFillCase{"EditorOk",
                      [](auto& t) {
                          t.OpenNewProgram();
                          t.TypeCalm();
                      },
                      [](auto& t) { t.EditorUi().btnOk->click(); }},
        TTreeFillCase{"EditorCancel", [](auto& t) { t.OpenNewProgram(); },
                      [](auto& t) { t.EditorUi().btnCancel->click(); }},
        TTreeFillCase{"EditorClosed", [](auto& t) { t.OpenNewProgram(); }, [](auto& t) { t.CloseEditor(); }},
        TTreeFillCase{"DeletingAUserProgram",
                      [](auto& t) {
                          QTreeWidget* tree = t.MainUi().DBTreeView;
                          tree->setCurrentItem(tree->topLevelItem(0));
                      },
                      [](auto& t) { t.MainUi().btnDeleteProgramFromDB->click(); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- failures ----

TEST_F(ProgramEditorWindow, WorkingDatabaseThatCannotBeOpened) {
    Start();
    // The working database file is replaced by a folder of that name, so it cannot be opened.
    QFile::remove(WorkPath("db/programDB.db"));
    QDir().mkpath(WorkPath("db/programDB.db"));
    Dialogs->Shown.clear();
    Editor = std::make_unique<TEditProgramForm>(Form.get(), Form->Product());
    Form->ConnectEditor(*Editor);
    // Building the editor shows error 0 only.
    EXPECT_EQ(Shown(), QStringList{"message: " + Error(0)});
    Dialogs->Shown.clear();
    OpenNew();
    // Opening then shows error 1 and error 3.
    EXPECT_EQ(Shown(), (QStringList{"message: " + Error(1), "message: " + Error(3)}));
    // The editor is shown all the same.
    EXPECT_TRUE(Editor->isVisible());
}

TEST_F(ProgramEditorWindow, WorkingTableMissingWhileOpen) {
    StartEditor();
    // The working table is dropped after the editor connected.
    Editor->FDConnection3.ExecSQL("DROP TABLE UserFrequencies");
    Editor->EditMyProgram("A", "[300] 1;.");
    // Preparing the stored program fails with error 2.
    EXPECT_EQ(Shown(), QStringList{"message: " + Error(2)});
    Dialogs->Shown.clear();
    Editor->show();
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << "the opening makes the table again";
    // The show makes the table again and reads the program's one row.
    EXPECT_EQ(GridRows(), QStringList{"1|1|300"});
}

class ProgramEditorWorkingFile : public ProgramEditorWindow, public testing::WithParamInterface<bool> {};

// Without its working file or its table the editor makes them and works as usual.
TEST_P(ProgramEditorWorkingFile, MissingAtStartIsMade) {
    const bool fileMissing = GetParam();
    Start();
    // The parameter chooses whether the whole file or only its table is missing.
    if (fileMissing) {
        ASSERT_TRUE(QFile::remove(WorkPath("db/programDB.db")));
    } else {
        // Opened with only a driver and a path.
        TDbConnection db;
        db.SetParam("DriverID", "SQLite");
        db.SetParam("Database", WorkPath("db/programDB.db"));
        db.ExecSQL("DROP TABLE UserFrequencies");
    }
    Dialogs->Shown.clear();
    Editor = std::make_unique<TEditProgramForm>(Form.get(), Form->Product());
    Form->ConnectEditor(*Editor);
    OpenNew();
    TypeProgram("P", "300", {{"1", 300}});
    Ed().btnOk->click();
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
    // Saved as usual, with no box.
    EXPECT_EQ(UserRows(), QStringList{"1|P|[300] 1;.|1|300"});
}

INSTANTIATE_TEST_SUITE_P(What, ProgramEditorWorkingFile, testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "File" : "Table"); });

TEST_F(ProgramEditorWindow, FailingRowOperationsShowTheirMessages) {
    StartEditor();
    OpenNew();
    // The table is dropped while the editor is open.
    Editor->FDConnection3.ExecSQL("DROP TABLE UserFrequencies");
    Ed().btnNewFrequency->click();
    Ed().btnNewProgram->click();
    // Adding a row gives error 5, then a new program error 3.
    EXPECT_EQ(Shown(), (QStringList{"message: " + Error(5), "message: " + Error(3)}));
}

TEST_F(ProgramEditorWindow, TheFirstRowIsCheckedBeforeTheOthersAreRead) {
    StartEditor();
    OpenNew();
    // A first row of 4, too short for a first row.
    TypeProgram("P", "300", {{"1", 4}, {"2", 300}});
    // The second row's duration is turned into text.
    Editor->FDConnection3.ExecSQL("UPDATE UserFrequencies SET Duration = 'long' WHERE ID = 2");
    Ed().btnNewFrequency->click(); // reads the table again
    Dialogs->Shown.clear();
    Ed().btnSaveProgram->click();
    // Warning index 2, wepID3, for the first row: it is checked before the second row's text would
    // fail to read.
    EXPECT_EQ(Shown(), QStringList{"message: " + Warning(2)});
    EXPECT_EQ(UserRows(), QStringList{});
}

TEST_F(ProgramEditorWindow, RowsThatCannotBeReadAreNotSaved) {
    StartEditor();
    OpenNew();
    Ed().btnNewFrequency->click();
    // Both rows now hold a duration that is no integer.
    Editor->FDConnection3.ExecSQL("UPDATE UserFrequencies SET Duration = 'long'");
    SelectRow(1);
    Ed().btnDeleteFrequency->click(); // reads the table again
    Ed().ProgramNameEdit->setText("P");
    Ed().btnSaveProgram->click();
    // Error 4: the rows could not be read, and nothing is stored.
    EXPECT_EQ(Shown(), QStringList{"message: " + Error(4)});
    EXPECT_EQ(UserRows(), QStringList{});
}

// ---- program files ----

TEST_F(ProgramEditorWindow, ExportedRelaxImportsBack) {
    StartEditor();
    OpenNew();
    TypeProgram("Relax", "300", {{"7.83", 300}, {"10", 600}, {"20", 300}});
    // Queued without the extension; the export writes Relax.kvp.
    Dialogs->FileNames.enqueue(WorkPath("Relax"));
    Ed().btnExportFrequencies->click();
    const QByteArray file = ReadFile(WorkPath("Relax.kvp"));
    // The exported file is 130 bytes long.
    EXPECT_EQ(file.size(), 130);
    EXPECT_EQ(file, ProgramFile("Relax: [300] 7.83; (600) 10; 20;."));
    // FHexBuffer holds the bytes of the last file written.
    EXPECT_EQ(Form->FHexBuffer, file) << "the main window keeps the text of the last export";
    EXPECT_EQ(TableRows().size(), 3) << "the export changes nothing";

    Ed().btnNewProgram->click();
    Ed().DefaultTimeEdit->setText("60");
    // Set false here, so the import is seen to set it back.
    IsNewProgram = false;
    Dialogs->FileNames.enqueue(WorkPath("Relax.kvp"));
    Ed().btnImportFrequencies->click();
    // The rows come back with their durations from the file.
    EXPECT_EQ(TableRows(), (QStringList{"1|7.83|300", "2|10|600", "3|20|300"}));
    EXPECT_EQ(GridRows(), TableRows());
    // The name comes from the file's name.
    EXPECT_EQ(Ed().ProgramNameEdit->text(), "Relax");
    // The default field keeps its 60; only the rows take the file's durations.
    EXPECT_EQ(Ed().DefaultTimeEdit->text(), "60");
    // After an import a save stores a new program.
    EXPECT_TRUE(IsNewProgram);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
}

// A program whose file would not give its rows back is refused with the cause, and nothing is written.
TEST_F(ProgramEditorWindow, ExportRefusesWhatWouldNotComeBack) {
    const struct {
        const char* Name;
        QString ProgramName;
        QList<std::pair<QString, QVariant>> Rows;
        int Error;
        QStringList Arguments;
    } cases[] = {
        {"letters the code page lacks",
         U(u"Вечір 漢方 – sleep"),
         {{"7.83", 300}, {U(u"Ω"), 60}, {U(u"€ ї ‰"), 300}, {U(u"ę"), 300}},
         erepID11,
         {U(u"Вечір 漢方 – sleep"), "2", U(u"Ω")}},
        {"a parenthesis in a frequency", "P", {{"6)", 300}}, erepID12, {"P", "1", ")"}},
        {"a bracket in a frequency", "P", {{"1", 300}, {U(u"з7]"), 60}}, erepID12, {"P", "2", "]"}},
        {"a semicolon in a frequency", "P", {{"1;2", 300}}, erepID12, {"P", "1", ";"}},
        {"a colon in a frequency", "P", {{"1:2", 300}}, erepID12, {"P", "1", ":"}},
        {"a parenthesis after a colon in the name",
         "Set: 1 (weak)",
         {{"1", 300}},
         erepID13,
         {"Set: 1 (weak)", "("}},
    };
    StartEditor();
    OpenNew();
    // An existing file the refused exports must leave as it is.
    WriteFile(WorkPath("Kept.kvp"), "kept");
    for (const auto& c : cases) {
        TypeProgram(c.ProgramName, "300", c.Rows);
        const QString message = "message: " + Error(c.Error, c.Arguments);
        Dialogs->Shown.clear();
        // A new file name: the refusal comes before any file is made.
        Dialogs->FileNames.enqueue(WorkPath("New"));
        Ed().btnExportFrequencies->click();
        EXPECT_EQ(Shown(), QStringList{message}) << c.Name;
        // No file appears for a refused program.
        EXPECT_FALSE(QFile::exists(WorkPath("New.kvp"))) << c.Name;

        Dialogs->Shown.clear();
        Dialogs->FileNames.enqueue(WorkPath("Kept"));
        // Yes to replacing the existing file.
        Dialogs->Answers.enqueue(true);
        Ed().btnExportFrequencies->click();
        // The replace question comes first, then the refusal as the second box.
        EXPECT_EQ(Shown().value(1), message) << c.Name;
        // Even after the Yes the file keeps "kept".
        EXPECT_EQ(ReadFile(WorkPath("Kept.kvp")), "kept") << c.Name;
    }
    // No export in the loop got as far as a written file.
    EXPECT_TRUE(Form->FHexBuffer.isEmpty());
}

// The import names the program after the file, so a name that the code page cannot hold is no
// reason to refuse: it is written through the code page, and the rows come back whole.
TEST_F(ProgramEditorWindow, NamesOutsideTheCodePageAreExported) {
    StartEditor();
    OpenNew();
    const struct {
        QString Name;
        QByteArray InTheFile;
    } cases[] = {{U(u"Café"), "Caf?"}, {U(u"Zürich"), "Z?rich"}, {U(u"漢方"), "??"}, {U(u"Ω"), "?"}};
    for (const auto& c : cases) {
        // The name holds letters the code page may lack; the rows hold letters it has.
        TypeProgram(c.Name, "300", {{"7.83", 300}, {U(u"Гц"), 60}});
        Dialogs->Shown.clear();
        Dialogs->FileNames.enqueue(WorkPath(c.Name));
        Ed().btnExportFrequencies->click();
        // No refusal for the name.
        EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
        // The name's unmapped letters are written as '?'.
        EXPECT_EQ(ReadFile(WorkPath(c.Name + ".kvp")),
                  ProgramFile(c.InTheFile + ": [300] 7.83; (60) \xC3\xF6;."));

        Ed().btnNewProgram->click();
        Dialogs->FileNames.enqueue(WorkPath(c.Name + ".kvp"));
        Ed().btnImportFrequencies->click();
        // The import names the program after the file, so the name comes back whole.
        EXPECT_EQ(Ed().ProgramNameEdit->text(), c.Name) << "named after the file";
        // The rows come back whole too.
        EXPECT_EQ(TableRows(), (QStringList{"1|7.83|300", U(u"2|Гц|60")}));
        EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
    }
}

TEST_F(ProgramEditorWindow, ExportWritesAsItIsAndImportNamesAfterTheFile) {
    StartEditor();
    OpenNew();
    // The only row is deleted, so the table is empty.
    Ed().btnDeleteFrequency->click();
    Dialogs->FileNames.enqueue(WorkPath("a"));
    Ed().btnExportFrequencies->click();
    // Nothing is refused for an empty name or for no rows.
    EXPECT_EQ(ReadFile(WorkPath("a.kvp")), ProgramFile(": [300]."))
        << "an empty name and an empty table are written as they are";
    // The program is named after the file, not after the name inside.
    Dialogs->FileNames.enqueue(WorkPath("a.kvp"));
    Ed().btnImportFrequencies->click();
    EXPECT_EQ(Ed().ProgramNameEdit->text(), "a");
    // The empty program reads back as no rows.
    EXPECT_EQ(TableRows(), QStringList{});
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Shown().join("; ").toStdString();
}

struct TExportNameCase {
    const char* Name;
    // Queued as the name chosen in the save dialog.
    QString Typed; // in the save dialog, beside an existing a.kvp
    // Queued as the answer to the replace question.
    bool Replace;  // the answer to the question
};

class ProgramFileExportName : public ProgramEditorWindow,
                              public testing::WithParamInterface<TExportNameCase> {};

TEST_P(ProgramFileExportName, TheQuestionNamesTheFileThatIsWritten) {
    const TExportNameCase& c = GetParam();
    StartEditor();
    OpenNew();
    TypeProgram("P", "300", {{"1", 300}});
    // An existing a.kvp that each case finds.
    WriteFile(WorkPath("a.kvp"), "keep");
    Dialogs->Shown.clear();
    Dialogs->FileNames.enqueue(WorkPath(c.Typed));
    Dialogs->Answers.enqueue(c.Replace);
    Ed().btnExportFrequencies->click();
    // Typed with or without the extension, the question names a.kvp.
    EXPECT_EQ(Shown(), QStringList{ReplaceQuestion("a.kvp")});
    // A No keeps the old file; a Yes writes the program.
    EXPECT_EQ(ReadFile(WorkPath("a.kvp")), c.Replace ? ProgramFile("P: [300] 1;.") : QByteArray("keep"));
    // An extension already typed is not added a second time.
    EXPECT_FALSE(QFile::exists(WorkPath("a.kvp.kvp")));
}

INSTANTIATE_TEST_SUITE_P(Names, ProgramFileExportName,
                         testing::Values(TExportNameCase{"WithTheExtensionReplaced", "a.kvp", true},
                                         TExportNameCase{"WithTheExtensionKept", "a.kvp", false},
                                         TExportNameCase{"WithoutTheExtensionReplaced", "a", true},
                                         TExportNameCase{"WithoutTheExtensionKept", "a", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProgramEditorWindow, CyrillicProgramRoundTrip) {
    StartEditor();
    OpenNew();
    // A Cyrillic name and a Cyrillic frequency.
    TypeProgram(U(u"Сон"), "300", {{U(u"Ы"), 300}, {"10", 60}});
    Dialogs->FileNames.enqueue(WorkPath("son"));
    Ed().btnExportFrequencies->click();
    EXPECT_EQ(ReadFile(WorkPath("son.kvp")), ProgramFile("\xD1\xEE\xED: [300] \xDB; (60) 10;."));
    Dialogs->FileNames.enqueue(WorkPath("son.kvp"));
    Ed().btnImportFrequencies->click();
    // Both rows come back as typed.
    EXPECT_EQ(TableRows(), (QStringList{U(u"1|Ы|300"), "2|10|60"}));
}

TEST_F(ProgramEditorWindow, ImportedDefaultOnlySetsTheRows) {
    StartEditor();
    OpenNew();
    // A line break after the file's text does not make it refused.
    WriteFile(WorkPath("Short.kvp"), ProgramFile("Anything: [120] 10;.") + "\r\n");
    Dialogs->FileNames.enqueue(WorkPath("Short.kvp"));
    Ed().btnImportFrequencies->click();
    // [120] in the file is the row's duration.
    EXPECT_EQ(TableRows(), QStringList{"1|10|120"});
    // The default field keeps its 300.
    EXPECT_EQ(Ed().DefaultTimeEdit->text(), "300");
    Ed().btnSaveProgram->click();
    // Saved under the field's 300, the row of 120 needs an override; the name is the file's,
    // "Short".
    EXPECT_EQ(UserRows(), QStringList{"1|Short|[300] (120) 10;.|1|120"});
}

TEST_F(ProgramEditorWindow, CancelledDialogsChangeNothing) {
    StartEditor();
    OpenNew();
    Ed().ProgramNameEdit->setText("Keep");
    // No file name is queued, so both file dialogs end without one.
    Ed().btnImportFrequencies->click();
    Ed().btnExportFrequencies->click();
    EXPECT_EQ(Ed().ProgramNameEdit->text(), "Keep");
    EXPECT_EQ(TableRows(), QStringList{"1||300"});
    EXPECT_TRUE(QDir(WorkPath("")).entryList({"*.kvp"}).isEmpty());
    EXPECT_TRUE(Form->FHexBuffer.isEmpty());
    // Nothing is written and no box is shown.
    EXPECT_TRUE(Dialogs->Shown.isEmpty());
}

struct TImportFailure {
    const char* Name;
    std::function<QByteArray(const QByteArray& good)> File;
    int Error;
    QStringList Arguments = {};
};

void PrintTo(const TImportFailure& c, std::ostream* os) {
    *os << c.Name;
}

class ProgramEditorImportFailure : public ProgramEditorWindow,
                                   public testing::WithParamInterface<TImportFailure> {};

// A file that is refused leaves the editor as it was: its name, its rows and whether a save stores
// a new program.
TEST_P(ProgramEditorImportFailure, ShowsItsMessageAndChangesNothing) {
    StartEditor();
    OpenStored("Mine", "[300] 7; (60) 8;.");
    Ed().ProgramNameEdit->setText("Typed");
    const QByteArray good = ProgramFile("P: [300] 1; 2;.");
    const QByteArray file = GetParam().File(good);
    // "pipe" marks the case that puts a named pipe in place of the file.
    if (file == "pipe")
        ASSERT_EQ(mkfifo(QFile::encodeName(WorkPath("In.kvp")).constData(), 0600), 0);
    else
        WriteFile(WorkPath("In.kvp"), file);
    Dialogs->FileNames.enqueue(WorkPath("In.kvp"));
    Ed().btnImportFrequencies->click();
    // One box with the case's error.
    EXPECT_EQ(Shown(), QStringList{"message: " + Error(GetParam().Error, GetParam().Arguments)});
    // The stored program's rows stay.
    EXPECT_EQ(TableRows(), (QStringList{"1|7|300", "2|8|60"}));
    EXPECT_EQ(GridRows(), TableRows());
    EXPECT_EQ(Ed().ProgramNameEdit->text(), "Typed");
    EXPECT_FALSE(IsNewProgram) << "a save still replaces the stored program";
}

// Files that fail their digest or hex form, or exceed ExchangeContentLimit, give erepID7; files
// that decode but whose text does not read as a program give erepID8; a pipe gives erepID16 naming
// the file.
INSTANTIATE_TEST_SUITE_P(
    Files, ProgramEditorImportFailure,
    testing::Values(
        TImportFailure{"ContentChanged",
                       [](const QByteArray& f) { return QByteArray(f).replace(70, 1, "0"); }, erepID7},
        TImportFailure{"DigestInLowerCase",
                       [](const QByteArray& f) {
                           // The first 32 decoded bytes are the digest; in lower case it is
                           // refused.
                           return HexOfBytes(HexToBytes(f).Bytes.left(32).toLower()) + f.mid(64);
                       },
                       erepID7},
        TImportFailure{"OddDigitCount", [](const QByteArray& f) { return f + "7"; }, erepID7},
        TImportFailure{"Truncated", [](const QByteArray& f) { return f.left(f.size() - 4); }, erepID7},
        TImportFailure{"BadHexInTheMiddle",
                       [](const QByteArray& f) { return QByteArray(f).replace(66, 1, "x"); }, erepID7},
        TImportFailure{"Empty", [](const QByteArray&) { return QByteArray(); }, erepID7},
        TImportFailure{"ShorterThanTheDigest", [](const QByteArray& f) { return f.left(40); }, erepID7},
        TImportFailure{"NotAProgramFile", [](const QByteArray&) { return QByteArray("Hello, world"); },
                       erepID7},
        TImportFailure{
            "BeyondTheBuffer",
            [](const QByteArray&) { return ProgramFile(QByteArray(ExchangeContentLimit, ';')) + "00"; },
            erepID7},
        TImportFailure{"ParenthesisInTheName",
                       [](const QByteArray&) { return ProgramFile("Set: 1 (weak): [300] 1;."); }, erepID8},
        TImportFailure{"BadOverrideAddsNoRows",
                       [](const QByteArray&) { return ProgramFile("P: [300] 1; (x) 2;."); }, erepID8},
        TImportFailure{"NegativeOverride",
                       [](const QByteArray&) { return ProgramFile("P: [300] 1; (-100000) 2;."); }, erepID8},
        TImportFailure{"NegativeDefault", [](const QByteArray&) { return ProgramFile("P: [-5] 1;."); },
                       erepID8},
        TImportFailure{"ControlCharacter", [](const QByteArray&) { return ProgramFile("P: [300] 1; \t2;."); },
                       erepID8},
        TImportFailure{
            "Nul", [](const QByteArray&) { return ProgramFile(QByteArray("P: [300] 1; 2") + '\0' + ";."); },
            erepID8},
        TImportFailure{"Pipe", [](const QByteArray&) { return QByteArray("pipe"); }, erepID16, {"In.kvp"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Long programs: each row stored and shown, the grid told of them a fixed number of times rather
// than once per row, and no transaction left open.
struct TLongProgramCase {
    const char* Name;
    bool Imported;
    bool BadLastRow; // the last row's override is no integer
};

void PrintTo(const TLongProgramCase& c, std::ostream* os) {
    *os << c.Name;
}

class ProgramEditorLongProgram : public ProgramEditorWindow,
                                 public testing::WithParamInterface<TLongProgramCase> {};

TEST_P(ProgramEditorLongProgram, AllRowsStoredAndShown) {
    const TLongProgramCase& c = GetParam();
    // 600 rows, enough to see whether the grid is reset per row.
    constexpr int rows = 600;
    QString text = "[300]";
    QStringList expected;
    for (int i = 1; i <= rows; ++i) {
        const bool bad = c.BadLastRow && i == rows;
        // Every third row overrides to 60; the bad last row's "(x)" is no integer.
        text += bad ? " (x) 9;" : i % 3 == 0 ? QString(" (60) %1;").arg(i) : QString(" %1;").arg(i);
        if (!bad)
            expected << QString("%1|%1|%2").arg(i).arg(i % 3 == 0 ? 60 : 300);
    }
    text += ".";
    StartEditor();
    if (c.Imported) {
        OpenNew();
        WriteFile(WorkPath("Long.kvp"), ProgramFile("Long: " + text.toLatin1()));
        Dialogs->FileNames.enqueue(WorkPath("Long.kvp"));
    }
    // Counts grid resets during the opening or import only.
    QSignalSpy resets(Grid(), &QAbstractItemModel::modelReset);
    if (c.Imported)
        Ed().btnImportFrequencies->click();
    else
        OpenStored("Long", text);
    // A refused file leaves the new program's row; a stored text keeps the rows before its failure.
    if (c.Imported && c.BadLastRow)
        expected = QStringList{"1||300"};
    // A bad stored text keeps the 599 rows before it.
    EXPECT_EQ(TableRows(), expected);
    EXPECT_EQ(GridRows(), expected);
    // At most two resets for 600 rows.
    EXPECT_LE(resets.count(), 2);
    // autocommit is on only when no transaction is open.
    EXPECT_TRUE(sqlite3_get_autocommit(Editor->FDConnection3.Handle())) << "the rows are committed";
    // The bad last row gives one box; a good program none.
    EXPECT_EQ(Dialogs->Shown.size(), c.BadLastRow ? 1 : 0) << Shown().join("; ").toStdString();
    // A refused import leaves the new program's empty name.
    EXPECT_EQ(Ed().ProgramNameEdit->text(), c.Imported && c.BadLastRow ? "" : "Long");
}

INSTANTIATE_TEST_SUITE_P(Openings, ProgramEditorLongProgram,
                         testing::Values(TLongProgramCase{"Stored", false, false},
                                         TLongProgramCase{"StoredWithABadLastRow", false, true},
                                         TLongProgramCase{"Imported", true, false},
                                         TLongProgramCase{"ImportedWithABadLastRow", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProgramEditorWindow, ImportOfAMissingFile) {
    StartEditor();
    OpenNew();
    Dialogs->FileNames.enqueue(WorkPath("Nowhere.kvp"));
    Ed().btnImportFrequencies->click();
    // erepID16 names the file without its folder.
    EXPECT_EQ(Shown(), QStringList{"message: " + Error(erepID16, {"Nowhere.kvp"})});
    // The table keeps the new program's row.
    EXPECT_EQ(TableRows(), QStringList{"1||300"}) << "nothing is read or emptied";
    EXPECT_EQ(Ed().ProgramNameEdit->text(), "");
    // IsNewProgram stays true after the failed import.
    EXPECT_TRUE(IsNewProgram);
}

TEST_F(ProgramEditorWindow, ExportFailures) {
    StartEditor();
    OpenNew();
    TypeProgram("P", "300", {{"1", 300}});
    // A folder that does not exist.
    Dialogs->FileNames.enqueue(WorkPath("no/such/folder/P"));
    Ed().btnExportFrequencies->click();
    // Error 8: the file could not be written.
    EXPECT_EQ(Shown(), QStringList{"message: " + Error(8)});

    // Too long for one exchange file: refused, and a file of that name stays as it was.
    Dialogs->Shown.clear();
    // A frequency of ExchangeContentLimit characters alone fills the file's content limit, so the
    // program is too large.
    SetCell(0, "Frequency", QString(ExchangeContentLimit, '1'));
    WriteFile(WorkPath("Long.kvp"), "kept");
    Dialogs->FileNames.enqueue(WorkPath("Long"));
    Dialogs->Answers.enqueue(true);
    Ed().btnExportFrequencies->click();
    // erepID15 names the program and the limit.
    const QString tooLarge = "message: " + Error(erepID15, {"P", QString::number(ExchangeContentLimit)});
    // The box after the replace question.
    EXPECT_EQ(Shown().last(), tooLarge);
    // The existing file keeps its content.
    EXPECT_EQ(ReadFile(WorkPath("Long.kvp")), "kept");
    // Nor is a new file made.
    Dialogs->Shown.clear();
    Dialogs->FileNames.enqueue(WorkPath("New"));
    Ed().btnExportFrequencies->click();
    // Refused with no question, since no file of that name exists.
    EXPECT_EQ(Shown(), QStringList{tooLarge});
    EXPECT_FALSE(QFile::exists(WorkPath("New.kvp")));
}

TEST_F(ProgramEditorWindow, ExportWithAnUnknownCodePageKeepsTheFile) {
    Start();
    // A code page name that cannot be found, written before the editor reads the product settings.
    WriteProduct("CodePage", "no-such-code-page");
    Editor = std::make_unique<TEditProgramForm>(Form.get(), Form->Product());
    Form->ConnectEditor(*Editor);
    OpenNew();
    TypeProgram("P", "300", {{"1", 300}});
    WriteFile(WorkPath("P.kvp"), "kept");
    Dialogs->Shown.clear();
    Dialogs->FileNames.enqueue(WorkPath("P"));
    Dialogs->Answers.enqueue(true);
    Ed().btnExportFrequencies->click();
    // Error 9 ends the export after the replace question.
    EXPECT_EQ(Shown().last(), "message: " + Error(9));
    EXPECT_EQ(ReadFile(WorkPath("P.kvp")), "kept");
}

} // namespace
