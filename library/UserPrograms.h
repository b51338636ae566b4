#pragma once
// The user's own programs in UserPrograms: storing a program from the editor, and the create, edit
// and delete buttons above the program tree.
#include <QString>

struct TProgramLibraryView;
class TDbQuery;
class TEditProgramForm;

namespace ProgramLibrary {

// Inserts the program as the largest fNumber + 1, or, after the user agrees (wID13), overwrites the
// last row of the same name (compared exactly, letter case included); erID10 on failure. True when
// the program was stored.
bool StoreUserProgram(TDbQuery& userQuery, const QString& name, const QString& frequencyText,
                      int frequencyCount, int seconds);

// Opens the editor on a new program; works in every section.
void CreateUserProgram(TEditProgramForm& editor);
// With the user programs shown, opens the editor on the selected program; erID24 when its row cannot
// be read, and the editor stays closed.
void EditSelectedUserProgram(const TProgramLibraryView& view, TEditProgramForm& editor);
// With the user programs shown, deletes the selected program at once and rebuilds the list; erID25
// on failure, and the list is left as it is.
void DeleteSelectedUserProgram(const TProgramLibraryView& view);

} // namespace ProgramLibrary
