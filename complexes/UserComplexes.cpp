/*
 * Keeps the user complexes in the database and shows them as editable items in a QListWidget, each
 * item carrying its row's key so that lookups never go by caption. FillUserComplexes builds the
 * items, SaveCurrentComplex adds an item only once the complex is stored, and
 * DeleteSelectedUserComplex rebuilds the user and device lists from the tables. Renaming runs
 * through TCaptionDelegate: WatchCaptionEdits installs it, StartRenaming opens the editor, and the
 * delegate passes the finished text to the callback (RenameUserComplex) after the editor is gone.
 * Name checks are shared by saving and renaming.
 */
#include "complexes/UserComplexes.h"

#include "complexes/CurrentComplex.h"
#include "core/UnitGlobals.h"
#include "core/widgets/UserComplexItems.h"
#include "core/UserDatabase.h"
#include "core/widgets/ImageCollections.h"
#include "core/widgets/MessageBoxes.h"
#include "platform/database/DbConnection.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/IconTexts.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The editable flag is what lets editItem open an in-place editor, and the row data stored on the
// item gives later calls the row's key.
QListWidgetItem* AppendComplexItem(QListWidget* list, const TUserComplexRow& row, const TImageList& icons) {
    auto* item = new QListWidgetItem(icons.Icon(UserComplexImage), row.Name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    SetUserComplexRow(item, row);
    list->addItem(item);
    return item;
}

// The last complex in list order whose name equals name exactly.
std::optional<TUserComplexKey> FindByName(TDbQuery& query, const QString& name) {
    // The loop never stops early, so with two rows of the same name the later one wins; with no
    // match the result stays empty.
    std::optional<TUserComplexKey> found;
    for (const TUserComplexRow& row : ReadUserComplexes(query))
        if (row.Name == name)
            found = TUserComplexKey{row.Position, row.ComplexId};
    return found;
}

// Calls back when an in-place edit ends with a text, once the editor is gone, so that a message box
// shown by the callback cannot end the same edit a second time.
// Its captions wrap as the list's did before.
class TCaptionDelegate : public TIconTextDelegate {
public:
    TCaptionDelegate(QListWidget* list, std::function<void(QListWidgetItem*, const QString&)> onEdited)
        : TIconTextDelegate(IconTextWrapWidth(list), list), FList(list), FOnEdited(std::move(onEdited)) {}

    // FEditors counts the editors created and not yet destroyed, so a value above zero means an
    // edit is under way.
    bool Editing() const { return FEditors > 0; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        ++FEditors;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        --FEditors;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QStyledItemDelegate::setModelData(editor, model, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        // The persistent index follows row moves and turns invalid if the row is removed before
        // the posted call runs. The text is copied now because the editor will be destroyed by
        // then.
        const QPersistentModelIndex edited(index);
        const QString text = line->text();
        // A zero delay posts the call to the event loop, so it runs after this edit has ended.
        // With FList as context, the call is dropped if the list is destroyed first.
        QTimer::singleShot(0, FList, [this, edited, text] {
            if (edited.isValid())
                FOnEdited(FList->item(edited.row()), text);
        });
    }

private:
    QListWidget* FList;
    std::function<void(QListWidgetItem*, const QString&)> FOnEdited;
    // Mutable because createEditor and destroyEditor are const overrides that must still update
    // the count.
    mutable int FEditors = 0;
};

} // namespace

bool HasForbiddenChar(const QString& name) {
    // Walks the zero-terminated UTF-16 list one character at a time.
    for (const char16_t* c = ComplexNameForbiddenChars; *c; ++c)
        if (name.contains(QChar(*c)))
            return true;
    return false;
}

std::optional<TWarningMessage> ComplexNameRefusal(const QString& name) {
    // The forbidden characters are checked first. An empty name contains none of them, so it
    // always reaches wID8, while ":" gets wID18.
    if (HasForbiddenChar(name))
        return wID18;
    if (name.isEmpty())
        return wID8;
    return std::nullopt;
}

bool AcceptComplexName(const QString& name) {
    const std::optional<TWarningMessage> refusal = ComplexNameRefusal(name);
    if (refusal)
        ShowWarningMessage(*refusal);
    return !refusal;
}

bool IsBlankName(const QString& name) {
    // Any character with a code at or below the space counts as blank, so " \t" is blank and " a"
    // is not.
    for (const QChar c : name)
        if (c.unicode() > u' ')
            return false;
    return true;
}

void WatchCaptionEdits(QListWidget* list, std::function<void(QListWidgetItem*, const QString&)> onEdited) {
    list->setItemDelegate(new TCaptionDelegate(list, std::move(onEdited)));
}

bool IsEditingCaption(const QListWidget* list) {
    const auto* delegate = dynamic_cast<const TCaptionDelegate*>(list->itemDelegate());
    return delegate && delegate->Editing();
}

namespace Complexes {

void FillUserComplexes(TDbQuery& query, QListWidget* list, const TImageList& icons) {
    try {
        for (const TUserComplexRow& row : ReadUserComplexes(query))
            AppendComplexItem(list, row, icons);
    } catch (...) {
        ShowErrorMessage(erID8);
    }
}

void SaveCurrentComplex(const TComplexesView& view) {
    const QString name = view.NameEdit->text();
    if (HasForbiddenChar(name)) {
        ShowWarningMessage(wID18);
        return;
    }
    try {
        const int count = view.CurrentList->topLevelItemCount();
        if (count == 0 || IsBlankName(name)) {
            if (name.isEmpty())
                ShowWarningMessage(wID8);
            else if (count == 0)
                ShowWarningMessage(wID14);
            return;
        }
        TDbQuery& query = *view.UserQuery;
        const std::optional<TUserComplexKey> existing = FindByName(query, name);
        // A free table number above MaxComplexTableNumber refuses only a new complex; overwriting
        // an existing one needs no new table.
        const int freeNumber = FindFreeComplexNumber(query);
        if (existing) {
            if (!TDialogs::Instance().Confirm(WarningMessageList.value(wID15)))
                return;
        } else if (freeNumber > MaxComplexTableNumber) {
            // Every table number is taken: refuse before anything changes.
            ShowErrorMessage(erID27);
            return;
        }
        const TUserComplexRow added = SaveCurrentComplexAs(query, name, existing, freeNumber);
        // The item only once its complex is stored.
        if (!existing)
            AppendComplexItem(view.UserList, added, *view.Icons);
    } catch (...) {
        ShowErrorMessage(erID27);
    }
}

void LoadSelectedUserComplex(const TComplexesView& view) {
    if (!TDialogs::Instance().Confirm(WarningMessageList.value(wID9)))
        return;
    const QListWidgetItem* item = SelectedListItem(view.UserList);
    if (!item)
        return;
    // The caption is copied before the load, so the name edit shows the name the item had when it
    // was chosen.
    const QString caption = item->text();
    try {
        TDbQuery& query = *view.UserQuery;
        LoadCurrentComplexFrom(query, UserComplexOfItem(query, item).ComplexId);
    } catch (...) {
        ShowErrorMessage(erID36);
        return;
    }
    // The list and the name change only after a successful load; on failure the current complex
    // stays as shown.
    view.CurrentList->clear();
    view.NameEdit->setText(caption);
    FillCurrentComplex(view);
}

void StartRenaming(QListWidget* list) {
    if (IsEditingCaption(list))
        return;
    if (QListWidgetItem* item = SelectedListItem(list))
        list->editItem(item);
}

void RenameUserComplex(const TComplexesView& view, QListWidgetItem* item, const QString& text) {
    if (!item)
        return;
    // Whatever is not stored, the item shows the name its row keeps.
    const QString stored = StoredUserComplexName(item);
    // With no item selected the name becomes empty, so AcceptComplexName refuses it with wID8 and
    // the caption reverts.
    const QString name = view.UserList->selectedItems().isEmpty() ? QString() : text;
    if (!AcceptComplexName(name)) {
        item->setText(stored);
        return;
    }
    try {
        const std::optional<TUserComplexKey> key = UserComplexKeyOf(item);
        // A rename that reports false takes the same path as an exception: the caption reverts and
        // a message box is shown.
        if (!key || !RenameUserComplexRow(*view.UserQuery, *key, name))
            throw std::runtime_error("the complex of this item is gone");
    } catch (...) {
        item->setText(stored);
        TDialogs::Instance().ShowMessage(QString());
        return;
    }
    // The stored name changes only after the database accepted it, so later reverts show the new
    // name.
    item->setData(UserComplexNameRole, name);
}

void DeleteSelectedUserComplex(const TComplexesView& view) {
    // Nothing selected, nothing deleted: no question is asked, so a guess would lose a complex.
    const QListWidgetItem* item = SelectedListItem(view.UserList);
    if (!item)
        return;
    try {
        TDbQuery& query = *view.UserQuery;
        const TUserComplexRow row = UserComplexOfItem(query, item);
        DeleteUserComplex(query, {row.Position, row.ComplexId});
    } catch (...) {
        ShowErrorMessage(erID31);
        return;
    }
    // Deleting also removes the complex's device list entries, so both lists are cleared and
    // rebuilt; FillDeviceList may be unset.
    view.UserList->clear();
    view.DeviceList->clear();
    FillUserComplexes(*view.UserQuery, view.UserList, *view.Icons);
    if (view.FillDeviceList)
        view.FillDeviceList();
}

bool PopUpUserComplexMenu(const QListWidget* list, QMenu* menu, const QPoint& globalPos) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // An empty list, no selection, or a selected item with an empty caption opens no menu.
    if (list->count() == 0 || selected.isEmpty() || selected.first()->text().isEmpty())
        return false;
    menu->popup(globalPos);
    return true;
}

} // namespace Complexes
