#pragma once
// The program editor window, shown modally when the user creates or edits a program. Its rows live
// in the working table UserFrequencies of its own plain database; saving hands the program to the
// main window.
#include "library/FrequencyText.h"
#include "library/ProgramFile.h"
#include "platform/DbConnection.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDataSource;

// What the next opening of the editor works on: a new program, or the stored one named here.
extern bool IsNewProgram;
extern QString EditedProgramName;
extern QString EditedProgramText;
// erepID1..erepID10 and wepID1..wepID3 of the language file; index = key number - 1.
extern QStringList EditorErrorMessageList;
extern QStringList EditorWarningMessageList;

inline constexpr int EditorErrorMessageCount = 10;
inline constexpr int EditorWarningMessageCount = 3;
inline constexpr const char* EditorTableName = "UserFrequencies";

namespace Ui {
class TEditProgramForm;
}

class TEditProgramForm : public QDialog {
    Q_OBJECT

public:
    explicit TEditProgramForm(QWidget* parent = nullptr);
    ~TEditProgramForm() override;
    Ui::TEditProgramForm* Form() const { return ui.get(); }

    // Set up the editor before it is shown: for a new program, or for a stored program's name and
    // frequency text.
    void CreateNewProgram();
    void EditMyProgram(const QString& name, const QString& frequencyText);

    // Handlers.
    void FormActivate();
    void FormClose();
    void btnNewProgramClick();
    void btnSaveProgramClick();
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

private:
    void FormCreate();
    void ReadLanguage();
    int DefaultDuration() const;
    void ClearRows();
    void AppendRow(int id, const QString& frequency, int duration);
    // Stores the rows that the reader hands over, in one transaction, and shows them in the grid
    // once at the end. The rows before a failure of the reader stay, and the failure is passed on.
    void AppendRows(const std::function<void(const TFrequencyRowSink&)>& read);
    void PostRow(const TFrequencyRow& row);
    void RollBackRows();
    // Posts a cell that is still being typed in the grid.
    void PostGridEdit();
    // The rows in ascending ID; throws when the table is closed or a duration is no integer.
    std::vector<TFrequencyEntry> ReadRows();
    void CloseDataset();
    void ShowGridCurrent();

    std::unique_ptr<Ui::TEditProgramForm> ui;
    TProgramFileFormat FProgramFileFormat;
    bool FOpeningPrepared = false;
};
