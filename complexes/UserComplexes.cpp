#include "complexes/UserComplexes.h"

#include "complexes/CurrentComplex.h"
#include "core/UnitGlobals.h"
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

QListWidgetItem* AppendComplexItem(QListWidget* list, const QString& name, const TImageList& icons) {
    auto* item = new QListWidgetItem(icons.Icon(UserComplexImage), name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    list->addItem(item);
    return item;
}

int RowCount(TDbQuery& query, const QString& table) {
    query.SetSQL("SELECT COUNT(*) FROM " + table);
    query.Open();
    const int count = query.Field(0).toInt();
    query.Close();
    return count;
}

// Deletes the device list rows of a complex and gives the rows left the positions 0, 1, ... in
// their order, as deleting them one by one would.
void DeleteDeviceEntries(TDbQuery& query, int complexId) {
    ExecStatement(query, QString("DELETE FROM ") + DeviceComplexesTable + " WHERE fComplexID = :id",
                  {{"id", complexId}});
    RenumberPositions(query, DeviceListPositions);
}

struct TNamedComplex {
    int Number = 0;
    int ComplexId = 0;
};

// The last complex in fNumber order whose name equals name exactly.
std::optional<TNamedComplex> FindByName(TDbQuery& query, const QString& name) {
    query.SetSQL("SELECT fNumber, fComplexID, fName FROM AllComplexes ORDER BY fNumber ASC");
    query.Open();
    std::optional<TNamedComplex> found;
    for (; !query.Eof(); query.Next())
        if (query.Field(2).toString() == name)
            found = TNamedComplex{query.Field(0).toInt(), query.Field(1).toInt()};
    query.Close();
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

int UserComplexCount(TDbQuery& query) {
    return RowCount(query, AllComplexesTable);
}

int SelectedListRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

bool HasForbiddenChar(const QString& name) {
    for (const char16_t* c = ComplexNameForbiddenChars; *c; ++c)
        if (name.contains(QChar(*c)))
            return true;
    return false;
}

bool AcceptComplexName(const QString& name) {
    if (HasForbiddenChar(name)) {
        ShowWarningMessage(wID18);
        return false;
    }
    if (name.isEmpty()) {
        ShowWarningMessage(wID8);
        return false;
    }
    return true;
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
        query.SetSQL("SELECT * FROM AllComplexes ORDER BY fNumber ASC");
        query.Open();
        for (; !query.Eof(); query.Next())
            AppendComplexItem(list, query.FieldByName("fName").toString(), icons);
        query.Close();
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
        const std::optional<TNamedComplex> existing = FindByName(query, name);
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
            if (existing)
                ExecStatement(query,
                              "UPDATE AllComplexes SET fQuantityPrograms = :programs, fDuration = :seconds "
                              "WHERE fNumber = :number",
                              {{"programs", int(totals.Programs)},
                               {"seconds", totals.Seconds},
                               {"number", existing->Number}});
            else
                InsertUserComplex(
                    query, {UserComplexCount(query), freeNumber, name, int(totals.Programs), totals.Seconds});
        });
        // The item only once its complex is stored.
        if (!existing)
            AppendComplexItem(view.UserList, name, *view.Icons);
    } catch (...) {
        ShowErrorMessage(erID27);
    }
}

void LoadSelectedUserComplex(const TComplexesView& view) {
    if (!TDialogs::Instance().Confirm(WarningMessageList.value(wID9)))
        return;
    const int row = SelectedListRow(view.UserList);
    if (row < 0)
        return;
    const QString caption = view.UserList->item(row)->text();
    try {
        TDbQuery& query = *view.UserQuery;
        const QString table = ComplexTableName(ComplexIdAt(query, AllComplexesTable, row));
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
    const int row = SelectedListRow(list);
    if (row >= 0)
        list->editItem(list->item(row));
}

void RenameUserComplex(const TComplexesView& view, QListWidgetItem* item, const QString& text) {
    if (!item)
        return;
    const QString name = view.UserList->selectedItems().isEmpty() ? QString() : text;
    if (!AcceptComplexName(name))
        return;
    try {
        ExecStatement(*view.UserQuery, "UPDATE AllComplexes SET fName = :name WHERE fNumber = :number",
                      {{"name", name}, {"number", view.UserList->row(item)}});
    } catch (...) {
        TDialogs::Instance().ShowMessage(QString());
    }
}

void DeleteSelectedUserComplex(const TComplexesView& view) {
    try {
        const int count = view.UserList->count();
        if (count > 0) {
            TDbQuery& query = *view.UserQuery;
            const int index = qMax(0, SelectedListRow(view.UserList));
            const int complexId = ComplexIdAt(query, AllComplexesTable, index);
            RunInTransaction(query, [&] {
                // A complex whose table is gone can still be deleted.
                ExecStatement(query, "DROP TABLE IF EXISTS " + ComplexTableName(complexId));
                RemoveAtPosition(query, UserComplexPositions, index);
                DeleteDeviceEntries(query, complexId);
            });
        }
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
