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

QListWidgetItem* AppendComplexItem(QListWidget* list, const TUserComplexRow& row, const TImageList& icons) {
    auto* item = new QListWidgetItem(icons.Icon(UserComplexImage), row.Name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    SetUserComplexRow(item, row);
    list->addItem(item);
    return item;
}

// Deletes the device list rows of a complex and gives the rows left the positions 0, 1, ... in
// their order, as deleting them one by one would.
void DeleteDeviceEntries(TDbQuery& query, int complexId) {
    ExecStatement(query, QString("DELETE FROM ") + DeviceComplexesTable + " WHERE fComplexID = :id",
                  {{"id", complexId}});
    RenumberPositions(query, DeviceListPositions);
}

// The last complex in list order whose name equals name exactly.
std::optional<TUserComplexKey> FindByName(TDbQuery& query, const QString& name) {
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
        const QPersistentModelIndex edited(index);
        const QString text = line->text();
        QTimer::singleShot(0, FList, [this, edited, text] {
            if (edited.isValid())
                FOnEdited(FList->item(edited.row()), text);
        });
    }

private:
    QListWidget* FList;
    std::function<void(QListWidgetItem*, const QString&)> FOnEdited;
    mutable int FEditors = 0;
};

} // namespace

TComplexTotals ReadComplexTotals(TDbQuery& query, const QString& table) {
    query.SetSQL("SELECT fFrequencies, fDuration FROM " + table + " ORDER BY fProgram ASC");
    query.Open();
    TComplexTotals totals;
    for (; !query.Eof(); query.Next()) {
        if (query.Field(0).toString().isEmpty())
            continue;
        ++totals.Programs;
        totals.Seconds += query.Field(1).toLongLong();
    }
    query.Close();
    return totals;
}

bool HasForbiddenChar(const QString& name) {
    for (const char16_t* c = ComplexNameForbiddenChars; *c; ++c)
        if (name.contains(QChar(*c)))
            return true;
    return false;
}

std::optional<TWarningMessage> ComplexNameRefusal(const QString& name) {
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
    for (const QChar c : name)
        if (c.unicode() > u' ')
            return false;
    return true;
}

int FindFreeComplexNumber(TDbQuery& query) {
    for (int number = 0; number <= MaxComplexTableNumber; ++number) {
        // Table names are compared without letter case, as the engine does.
        query.SetSQL("SELECT name FROM sqlite_master WHERE type = 'table' AND name = :name COLLATE NOCASE");
        query.ParamByName("name", ComplexTableName(number));
        query.Open();
        const bool exists = !query.Eof() && !query.Field(0).toString().isEmpty();
        query.Close();
        if (!exists)
            return number;
    }
    return MaxComplexTableNumber + 1;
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
        const int freeNumber = FindFreeComplexNumber(query);
        if (existing) {
            if (!TDialogs::Instance().Confirm(WarningMessageList.value(wID15)))
                return;
        } else if (freeNumber > MaxComplexTableNumber) {
            // Every table number is taken: refuse before anything changes.
            ShowErrorMessage(erID27);
            return;
        }
        // All or nothing: a failure leaves neither a table without its row nor an emptied table.
        TUserComplexRow added{0, freeNumber, name, 0, 0};
        RunInTransaction(query, [&] {
            const QString table = ComplexTableName(existing ? existing->ComplexId : freeNumber);
            if (existing)
                ExecStatement(query, "DELETE FROM " + table);
            else
                CreateComplexTable(query, table);
            // Whole rows: the two tables have the same columns in the same order.
            ExecStatement(query,
                          "INSERT INTO " + table + " SELECT * FROM CurrentComplex ORDER BY fProgram ASC");
            const TComplexTotals totals = ReadComplexTotals(query, table);
            if (existing) {
                if (!UpdateUserComplexTotals(query, *existing, int(totals.Programs), totals.Seconds))
                    throw std::runtime_error("the complex of this name is gone");
            } else {
                // After the last complex, whatever positions old data left.
                added.Position = NextPosition(query, UserComplexPositions);
                added.Programs = int(totals.Programs);
                added.Seconds = totals.Seconds;
                InsertUserComplex(query, added);
            }
        });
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
    const QString caption = item->text();
    try {
        TDbQuery& query = *view.UserQuery;
        const QString table = ComplexTableName(UserComplexOfItem(query, item).ComplexId);
        RunInTransaction(query, [&] {
            ExecStatement(query, "DELETE FROM CurrentComplex");
            ExecStatement(query,
                          "INSERT INTO CurrentComplex SELECT * FROM " + table + " ORDER BY fProgram ASC");
        });
    } catch (...) {
        ShowErrorMessage(erID36);
        return;
    }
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
    const QString name = view.UserList->selectedItems().isEmpty() ? QString() : text;
    if (!AcceptComplexName(name)) {
        item->setText(stored);
        return;
    }
    try {
        const std::optional<TUserComplexKey> key = UserComplexKeyOf(item);
        if (!key || !RenameUserComplexRow(*view.UserQuery, *key, name))
            throw std::runtime_error("the complex of this item is gone");
    } catch (...) {
        item->setText(stored);
        TDialogs::Instance().ShowMessage(QString());
        return;
    }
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
        RunInTransaction(query, [&] {
            // A complex whose table is gone can still be deleted.
            ExecStatement(query, "DROP TABLE IF EXISTS " + ComplexTableName(row.ComplexId));
            DeleteUserComplexRow(query, {row.Position, row.ComplexId});
            DeleteDeviceEntries(query, row.ComplexId);
        });
    } catch (...) {
        ShowErrorMessage(erID31);
        return;
    }
    view.UserList->clear();
    view.DeviceList->clear();
    FillUserComplexes(*view.UserQuery, view.UserList, *view.Icons);
    if (view.FillDeviceList)
        view.FillDeviceList();
}

bool PopUpUserComplexMenu(const QListWidget* list, QMenu* menu, const QPoint& globalPos) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (list->count() == 0 || selected.isEmpty() || selected.first()->text().isEmpty())
        return false;
    menu->popup(globalPos);
    return true;
}

} // namespace Complexes
