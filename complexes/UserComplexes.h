#pragma once
// The user complexes: one AllComplexes row and one table Complex<N> each, shown in the user complex
// lists of the Complex and Device pages. Saving the current complex, loading one back, renaming in
// place and deleting (with its entries in the device list).
#include "core/MessageLists.h"
#include "core/UserDatabase.h"

#include <QString>

#include <functional>
#include <optional>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QPoint;
class TDbQuery;
class TImageList;
struct TComplexesView;

// Characters that a complex name may not contain.
inline constexpr const char16_t* ComplexNameForbiddenChars = u":;!@#$%^&*";
// Image of a user complex item in the icon lists.
inline constexpr int UserComplexImage = 13;

bool HasForbiddenChar(const QString& name);
// A name that a rename or an import may give a complex: wID18 refuses a forbidden character, then
// wID8 an empty name.
bool AcceptComplexName(const QString& name);
// The warning that refuses the name (wID18, then wID8), or none for a name a complex may have.
std::optional<TWarningMessage> ComplexNameRefusal(const QString& name);
// True when nothing is left after removing leading and trailing blanks and control characters.
bool IsBlankName(const QString& name);

// Lets a list edit its captions in place and reports each edit that ends with a text:
// onEdited(item, text). IsEditingCaption tells whether an edit is under way.
void WatchCaptionEdits(QListWidget* list, std::function<void(QListWidgetItem*, const QString&)> onEdited);
bool IsEditingCaption(const QListWidget* list);

namespace Complexes {

// Appends one item per AllComplexes row in list order, each with its row's key; erID8 on failure.
void FillUserComplexes(TDbQuery& query, QListWidget* list, const TImageList& icons);

// Saves the current complex under the name in the name edit: a new complex in the first free table,
// or, after wID15, over the last complex of that name. wID18, wID8, wID14 refuse; erID27 on failure.
void SaveCurrentComplex(const TComplexesView& view);
// After wID9, replaces the current complex and its name by the selected user complex; erID36, also
// for a complex that is gone.
void LoadSelectedUserComplex(const TComplexesView& view);
// Starts editing the selected item's caption unless an edit is under way.
void StartRenaming(QListWidget* list);
// Stores the edited caption as the name of the item's complex; wID18 and wID8 refuse, and a complex
// that is gone shows an empty box. A caption not stored gives way to the stored name again.
void RenameUserComplex(const TComplexesView& view, QListWidgetItem* item, const QString& text);
// Deletes the selected user complex, its table and its device list entries, and refills both lists;
// nothing with nothing selected; erID31 on failure, also for a complex that is gone.
void DeleteSelectedUserComplex(const TComplexesView& view);
// Opens the menu at globalPos when an item with a caption is selected; true when it opened.
bool PopUpUserComplexMenu(const QListWidget* list, QMenu* menu, const QPoint& globalPos);

} // namespace Complexes
