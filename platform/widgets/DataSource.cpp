/*
 * Presents a TDbTable as a table model: its columns are the table's field names and its rows the
 * records, and a cell is read by moving the current record there and back. setData converts an
 * edit and posts it at once. Text an integer column refuses goes into FRefused, keyed by rowid and
 * field, and data() shows it in red in place of the stored value. Reload must follow any change
 * made through the table itself, so that fields, rows and refused texts match it again.
 */
#include "platform/widgets/DataSource.h"

#include "platform/database/DbConnection.h"
#include "platform/widgets/Dialogs.h"

#include <QBrush>
#include <QSet>

#include <exception>

TDataSource::TDataSource(TDbTable& table, QObject* parent) : QAbstractTableModel(parent), FTable(table) {}

void TDataSource::Reload() {
    beginResetModel();
    // A closed table gives no columns; rowCount likewise gives 0 for it.
    FFields = FTable.Active() ? FTable.FieldNames() : QStringList();
    // A row that is gone takes its refused texts with it; a rowid used again later starts clean.
    if (!FRefused.isEmpty()) {
        QSet<qint64> present;
        for (int row = 0; row < rowCount(); ++row)
            present.insert(FTable.RowIdAt(row));
        for (auto it = FRefused.begin(); it != FRefused.end();)
            it = present.contains(it.key()) ? std::next(it) : FRefused.erase(it);
    }
    endResetModel();
}

std::optional<QString> TDataSource::RefusedText(int row, const QString& field) const {
    if (FRefused.isEmpty())
        return std::nullopt;
    // Refusals are keyed by rowid, not by row number, so a refused text stays with its record when
    // a post reorders the rows.
    const auto byRow = FRefused.constFind(FTable.RowIdAt(row));
    if (byRow == FRefused.constEnd())
        return std::nullopt;
    const auto text = byRow->constFind(field);
    return text == byRow->constEnd() ? std::nullopt : std::optional<QString>(*text);
}

std::optional<TDataSource::TRefusedCell> TDataSource::FirstRefusedCell() const {
    if (FRefused.isEmpty())
        return std::nullopt;
    // Scans in display order, so the result is the topmost row with a refusal and, within it, the
    // leftmost refused field.
    for (int row = 0; row < rowCount(); ++row)
        for (const QString& field : FFields)
            if (const std::optional<QString> text = RefusedText(row, field))
                return TRefusedCell{row, field, *text};
    return std::nullopt;
}

int TDataSource::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !FTable.Active() ? 0 : FTable.RecordCount();
}

int TDataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FFields.size());
}

QVariant TDataSource::ValueAt(int row, const QString& field) const {
    // While an edit is pending the current record is not moved: only the row being edited gets a
    // value, and other rows show nothing.
    if (FTable.Editing())
        return row == FTable.RecNo() ? FTable.FieldValue(field) : QVariant();
    // The table has one current record; reading another row moves it there and back, as a grid
    // reading its dataset does.
    auto& table = const_cast<TDbTable&>(FTable);
    const int current = table.RecNo();
    const bool eof = table.Eof();
    table.MoveTo(row);
    const QVariant value = table.FieldValue(field);
    table.MoveTo(current);
    // One Next after moving back puts the table past its end again, as it was before the read.
    if (eof)
        table.Next();
    return value;
}

QVariant TDataSource::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= FFields.size())
        return QVariant();
    if (const std::optional<QString> refused = RefusedText(index.row(), FFields[index.column()])) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return *refused;
        case Qt::ForegroundRole:
            return QBrush(Qt::red);
        case Qt::ToolTipRole:
            return FRefusalText ? FRefusalText({index.row(), FFields[index.column()], *refused}) : QString();
        default:
            return QVariant();
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    try {
        const QVariant value = ValueAt(index.row(), FFields[index.column()]);
        // A NULL value shows as an empty text rather than an invalid variant.
        return value.isNull() ? QVariant(QString()) : value;
    } catch (const std::exception&) {
        // A failing read leaves the cell empty instead of throwing into the view.
        return QVariant();
    }
}

QVariant TDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return FFields.value(section);
    return section + 1;
}

Qt::ItemFlags TDataSource::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TDataSource::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount() ||
        index.column() >= FFields.size())
        return false;
    const QString field = FFields[index.column()];
    const qint64 rowId = FTable.RowIdAt(index.row());
    QVariant stored = value;
    if (FIntegerFields.contains(field)) {
        const QString text = value.toString().trimmed();
        bool ok = true;
        // For example, " 42 " is trimmed and stored as 42, an empty or blank text stores NULL, and
        // "4x" clears ok and becomes a refused text.
        stored = text.isEmpty() ? QVariant() : QVariant(text.toInt(&ok));
        if (!ok) {
            // The untrimmed text is kept and the table is left as it was.
            FRefused[rowId][field] = value.toString();
            emit dataChanged(index, index);
            return false;
        }
    } else {
        stored = value.toString();
    }
    try {
        FTable.MoveTo(index.row());
        FTable.SetFieldValue(field, stored);
        FTable.Post();
    } catch (const std::exception& error) {
        // Cancel drops the half-made edit so that the table does not stay in its edit state.
        FTable.Cancel();
        TDialogs::Instance().ShowException(QString::fromUtf8(error.what()));
        return false;
    }
    // Only a successful post clears the cell's refusal; an emptied row entry is erased so that the
    // isEmpty shortcuts elsewhere keep holding.
    if (const auto byRow = FRefused.find(rowId); byRow != FRefused.end()) {
        byRow->remove(field);
        if (byRow->isEmpty())
            FRefused.erase(byRow);
    }
    // Posting reloads the table, and a changed ID can reorder the rows.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    return true;
}
