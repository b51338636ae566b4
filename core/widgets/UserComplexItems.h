#pragma once
// The items of the user complex lists of the Complex and Device pages: each carries the key of its
// complex's row, by which every handler finds the row again, and the name stored in that row.
#include "core/UserDatabase.h"

#include <QString>
#include <qnamespace.h>

#include <optional>

class QListWidget;
class QListWidgetItem;
class TDbQuery;

inline constexpr int UserComplexPositionRole = Qt::UserRole + 1;
inline constexpr int UserComplexIdRole = Qt::UserRole + 2;
inline constexpr int UserComplexNameRole = Qt::UserRole + 3;

// Gives the item the key and the stored name of a row.
void SetUserComplexRow(QListWidgetItem* item, const TUserComplexRow& row);
// The key an item carries; none for an item without one.
std::optional<TUserComplexKey> UserComplexKeyOf(const QListWidgetItem* item);
// The row of the complex an item carries. Throws std::runtime_error when no row holds its key (the
// complex is gone: acting on another row in its place would hit the wrong complex), or TDbError.
TUserComplexRow UserComplexOfItem(TDbQuery& query, const QListWidgetItem* item);
// The name stored in the row when the item was made or last renamed.
QString StoredUserComplexName(const QListWidgetItem* item);
// The first selected item of a list, or null.
QListWidgetItem* SelectedListItem(const QListWidget* list);
