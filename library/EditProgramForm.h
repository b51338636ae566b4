#pragma once
// The program editor window, shown modally when the user creates or edits a program. Its rows live
// in the working table UserFrequencies of its own plain database; saving hands the program to the
// main window.
#include "library/FrequencyText.h"
#include "library/ProgramFile.h"
#include "platform/database/DbConnection.h"

#include <QByteArrayView>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDataSource;

// What the next opening of the editor works on: a new program, or the stored one named here.
extern bool IsNewProgram;
extern QString EditedProgramName;
extern QString EditedProgramText;
// The editor's own entries of the language file, named by their keys: index = key number - 1.
enum TEditorErrorMessage : int {
    erepID1 = 0, // the working database does not open
    erepID2,     // the working table does not open
    erepID3,     // the rows cannot be cleared
    erepID4,     // a new program cannot be started
    erepID5,     // the rows cannot be read
    erepID6,     // a row cannot be added
    erepID7,     // a program file is damaged
    erepID8,     // a program file's rows cannot be read
    erepID9,     // a program file cannot be opened
    erepID10,    // a program file cannot be exported
    // Export refusals, each naming the program (%1) and the cause:
    erepID11, // the frequency of row %2 holds a character (%3) the code page lacks
    erepID12, // the frequency of row %2 holds a character (%3) read as a separator
    erepID13, // the name holds a character (%2) read as a separator after its colon
    erepID14, // a duration below 0
    erepID15, // larger than a program file holds (%2 bytes)
    erepID16, // import: the file (%1) cannot be read
};
enum TEditorWarningMessage : int {
    wepID1 = 0, // the program has no name
    wepID2,     // the program has no frequency
    wepID3,     // a duration is too short
    wepID4,     // a cell holds a text that is no integer: row, column, text
    wepID5,     // a duration below 0: row, duration
    wepID6,     // a frequency holds a separator: row, frequency, character
    wepID7,     // question: replace a stored program that was read only in part
    wepID8,     // no row can follow the last one's ID: that ID
};
extern QStringList EditorErrorMessageList;
extern QStringList EditorWarningMessageList;

inline constexpr int EditorErrorMessageCount = erepID16 + 1;
inline constexpr int EditorWarningMessageCount = wepID8 + 1;

namespace Ui {
class TEditProgramForm;
}

class TEditProgramForm : public QDialog {
    Q_OBJECT

public:
    TEditProgramForm(QWidget* parent, const TProductSettings& product);
    ~TEditProgramForm() override;
    Ui::TEditProgramForm* Form() const { return ui.get(); }

    // What the editor asks of the window that keeps the user's programs; that window sets them. Unset,
    // nothing is stored, nothing is refreshed and the editor makes the hexadecimal text itself.
    // True when the program was stored; false when the user kept the stored one or storing failed.
    std::function<bool(const QString& name, const QString& frequencyText, int frequencyCount, int seconds)>
        StoreProgram;
    std::function<void()> RefreshUserPrograms;
    // The hexadecimal text of an export, kept by the window until the next one.
    std::function<QByteArray(QByteArrayView data)> HexOfExport;

    // Set up the editor before it is shown: for a new program, or for a stored program's name and
    // frequency text.
    void CreateNewProgram();
    void EditMyProgram(const QString& name, const QString& frequencyText);

    // Handlers.
    void FormActivate();
    void FormClose();
    void btnNewProgramClick();
    // True when the program was stored; false when a check refused it or the main window did not
    // store it.
    bool btnSaveProgramClick();
    void btnNewFrequencyClick();
    void btnDeleteFrequencyClick();
    void btnMoveFrequencyUpClick();
    void btnMoveFrequencyDownClick();
    void btnOkClick();
    void btnCancelClick();
    void btnImportFrequenciesClick();
    void btnExportFrequenciesClick();

    // Every closing (OK, Cancel, the window's close box, Escape) ends the opening here.
    void done(int result) override;

    TDbConnection FDConnection3; // db/programDB.db, plain
    TDbTable FDTable{&FDConnection3};
    TDbQuery FDQuery3{&FDConnection3};
    TDataSource* DataSource = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // The grid's keys: Ctrl+Tab leaves it, a blank key opens a cell's editor without blanking it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const TProductSettings& product);
    void MakeWorkingTable();
    void ReadLanguage();
    int DefaultDuration() const;
    void ClearRows();
    void AppendRow(int id, const QString& frequency, int duration);
    // Stores the rows that the reader hands over, in one transaction, and shows them in the grid
    // once at the end. The rows before a failure of the reader stay, and the failure is passed on.
    void AppendRows(const std::function<void(const TFrequencyRowSink&)>& read);
    void PostRow(const TFrequencyRow& row);
    // The rows in place of all those before, in one transaction: on a failure the rows before stay
    // and the failure is passed on.
    void ReplaceRows(const std::vector<TFrequencyRow>& rows);
    void RollBackRows();
    // Posts a cell that is still being typed in the grid.
    void PostGridEdit();
    // The rows in ascending ID; throws when the table is closed or a duration is no integer.
    std::vector<TFrequencyEntry> ReadRows();
    void CloseDataset();
    void ShowGridCurrent();
    // Saving over the stored program that the opening read only in part goes on only when the user,
    // told what of it would be lost, says so.
    bool ConfirmReplacingPartlyRead(const QString& name) const;

    std::unique_ptr<Ui::TEditProgramForm> ui;
    TProgramFileFormat FProgramFileFormat;
    bool FOpeningPrepared = false;
    // The rows read of the stored program when its text broke off; none when it was read whole.
    std::optional<int> FStoredRowsRead;
};

extern TEditProgramForm* EditProgramForm; // the editor while it exists
