#include "library/UserPrograms.h"

#include "core/UnitGlobals.h"
#include "core/widgets/MessageBoxes.h"
#include "library/EditProgramForm.h"
#include "library/ProgramTree.h"
#include "platform/database/DbConnection.h"
#include "platform/widgets/Dialogs.h"

#include <QComboBox>
#include <QTreeWidget>

#include <stdexcept>

namespace {

// The selected user program, when the user programs are shown and a program node is selected.
std::optional<TProgramNodeData> SelectedUserProgram(const TProgramLibraryView& view) {
    if (view.Sections->currentIndex() != UserProgramsSection)
        return std::nullopt;
    return SelectedNodeData(view.Tree);
}

} // namespace

namespace ProgramLibrary {

bool SaveMyProgram(TDbQuery& userQuery, const QString& name, const QString& frequencyText, int frequencyCount,
                   int seconds) {
    try {
        userQuery.SetSQL("SELECT fNumber, fName FROM UserPrograms ORDER BY fNumber");
        userQuery.Open();
        int last = 0;
        std::optional<int> foundNumber;
        for (; !userQuery.Eof(); userQuery.Next()) {
            last = userQuery.Field(0).toInt();
            if (userQuery.Field(1).toString() == name)
                foundNumber = last; // the last row of that name wins
        }
        userQuery.Close();

        if (foundNumber) {
            if (!TDialogs::Instance().Confirm(WarningMessageList.value(wID13)))
                return false;
            userQuery.SetSQL("UPDATE UserPrograms SET fName = :name, fFrequencies = :frequencies, "
                             "fQuantityFreq = :count, fDuration = :seconds WHERE fNumber = :number");
            userQuery.ParamByName("number", *foundNumber);
        } else {
            userQuery.SetSQL(
                "INSERT INTO UserPrograms (fNumber, fName, fFrequencies, fQuantityFreq, fDuration) "
                "VALUES (:number, :name, :frequencies, :count, :seconds)");
            userQuery.ParamByName("number", last + 1);
        }
        userQuery.ParamByName("name", name);
        userQuery.ParamByName("frequencies", frequencyText);
        userQuery.ParamByName("count", frequencyCount);
        userQuery.ParamByName("seconds", seconds);
        userQuery.ExecSQL();
    } catch (...) {
        ShowErrorMessage(erID10);
        return false;
    }
    return true;
}

void CreateUserProgram(TEditProgramForm& editor) {
    editor.CreateNewProgram();
    editor.exec();
}

void EditSelectedUserProgram(const TProgramLibraryView& view, TEditProgramForm& editor) {
    const std::optional<TProgramNodeData> data = SelectedUserProgram(view);
    if (!data)
        return;
    QString name;
    QString frequencies;
    try {
        view.Tree->setFocus();
        view.UserQuery->SetSQL("SELECT fName, fFrequencies FROM UserPrograms WHERE fNumber = :number");
        view.UserQuery->ParamByName("number", data->ProgramNumber);
        view.UserQuery->Open();
        // A row deleted behind the list's back cannot be edited either.
        if (view.UserQuery->Eof())
            throw std::runtime_error("the program's row is gone");
        name = view.UserQuery->Field(0).toString();
        frequencies = view.UserQuery->Field(1).toString();
        view.UserQuery->Close();
    } catch (...) {
        ShowErrorMessage(erID24);
        return;
    }
    editor.EditMyProgram(name, frequencies);
    editor.exec();
}

void DeleteSelectedUserProgram(const TProgramLibraryView& view) {
    const std::optional<TProgramNodeData> data = SelectedUserProgram(view);
    if (!data)
        return;
    try {
        view.Tree->setFocus();
        view.UserQuery->SetSQL("DELETE FROM UserPrograms WHERE fNumber = :number");
        view.UserQuery->ParamByName("number", data->ProgramNumber);
        view.UserQuery->ExecSQL();
    } catch (...) {
        ShowErrorMessage(erID25);
        return;
    }
    ShowMyProgramsSearchResults(view);
}

} // namespace ProgramLibrary
