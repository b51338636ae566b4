/*
 * Stores, edits and deletes the user's own programs through the view's user query, then reports
 * each failure as a numbered error message. Editing and deleting act only when the user-programs
 * section is shown and a program node is selected; otherwise they return without doing anything.
 * Storing looks up a slot by name first, so a repeated name overwrites that row rather than adding
 * a second one.
 */
#include "library/UserPrograms.h"

#include "core/UnitGlobals.h"
#include "core/UserDatabase.h"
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

bool StoreUserProgram(TDbQuery& userQuery, const QString& name, const QString& frequencyText,
                      int frequencyCount, int seconds) {
    try {
        const TUserProgramSlot slot = FindUserProgramSlot(userQuery, name);
        // The row takes the same-name program's number when there is one, else the next free
        // number.
        const TUserProgramRow row{slot.SameName.value_or(slot.Next), name, frequencyText, frequencyCount,
                                  seconds};
        if (slot.SameName) {
            // Declining leaves the database untouched and reports false, as a failure does.
            if (!TDialogs::Instance().Confirm(WarningMessageList.value(wID13)))
                return false;
            UpdateUserProgram(userQuery, row);
        } else {
            InsertUserProgram(userQuery, row);
        }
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
    // Name and frequencies are copied out inside the try, so the editor opens only after a
    // successful read.
    try {
        view.Tree->setFocus();
        const std::optional<TUserProgramRow> row = ReadUserProgram(*view.UserQuery, data->ProgramNumber);
        // A row deleted behind the list's back cannot be edited either.
        if (!row)
            throw std::runtime_error("the program's row is gone");
        name = row->Name;
        frequencies = row->Frequencies;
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
        DeleteUserProgram(*view.UserQuery, data->ProgramNumber);
    } catch (...) {
        ShowErrorMessage(erID25);
        return;
    }
    // The tree is rebuilt only after a successful delete; on failure the list stays as shown.
    FillUserProgramTree(view);
}

} // namespace ProgramLibrary
