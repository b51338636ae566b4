/*
 * Keeps a user complex row's key and stored name in an item's data roles, and reads them back.
 * Handlers then look the row up again by position and table number together, instead of by the
 * item's place in the list.
 */
#include "core/widgets/UserComplexItems.h"

#include <QListWidget>

#include <stdexcept>

void SetUserComplexRow(QListWidgetItem* item, const TUserComplexRow& row) {
    item->setData(UserComplexPositionRole, row.Position);
    item->setData(UserComplexIdRole, row.ComplexId);
    item->setData(UserComplexNameRole, row.Name);
}

std::optional<TUserComplexKey> UserComplexKeyOf(const QListWidgetItem* item) {
    if (!item)
        return std::nullopt;
    const QVariant position = item->data(UserComplexPositionRole);
    const QVariant id = item->data(UserComplexIdRole);
    // An item never given a row yields no key. It does not yield position 0 and table 0, which
    // could match a real row.
    if (!position.isValid() || !id.isValid())
        return std::nullopt;
    return TUserComplexKey{position.toInt(), id.toInt()};
}

TUserComplexRow UserComplexOfItem(TDbQuery& query, const QListWidgetItem* item) {
    const std::optional<TUserComplexKey> key = UserComplexKeyOf(item);
    std::optional<TUserComplexRow> row = key ? FindUserComplex(query, *key) : std::nullopt;
    if (!row)
        throw std::runtime_error("the complex of this list item is gone");
    return *row;
}

QString StoredUserComplexName(const QListWidgetItem* item) {
    return item->data(UserComplexNameRole).toString();
}

QListWidgetItem* SelectedListItem(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}
