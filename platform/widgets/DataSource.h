#pragma once
// The data source of a data-aware grid: a table model over a TDbTable. An edited cell is posted
// to the table at once, so the table never waits in an edit state behind the grid.
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class TDbTable;

class TDataSource : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TDataSource(TDbTable& table, QObject* parent = nullptr);

    // Columns that hold integers: a cell of them takes an integer or, left empty, NULL.
    void SetIntegerFields(const QStringList& fields) { FIntegerFields = fields; }

    // A text typed into an integer column that is no integer. The table keeps its value; the cell
    // shows the text, marked, until something else is typed over it, so what the user typed is never
    // silently put back.
    struct TRefusedCell {
        int Row = 0; // from 0, in the order shown
        QString Field;
        QString Text;
    };
    // The first refused cell, row by row and column by column as shown.
    std::optional<TRefusedCell> FirstRefusedCell() const;
    // What a refused cell's tool tip says; without it the tool tip is empty.
    using TRefusalText = std::function<QString(const TRefusedCell& cell)>;
    void SetRefusalText(TRefusalText text) { FRefusalText = std::move(text); }

    // The table was opened, closed or its rows changed through the table itself: show it anew. A
    // refused text goes with its row.
    void Reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Rows are numbered from 1 as the messages name them.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A text an integer column cannot take becomes a refused cell and gives false; a failing post goes
    // to the standard exception box and leaves the cell as it was. Nothing is thrown into the view.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QVariant ValueAt(int row, const QString& field) const;
    std::optional<QString> RefusedText(int row, const QString& field) const;

    TDbTable& FTable;
    QStringList FFields;
    QStringList FIntegerFields;
    // Refused texts by the rowid of their row, then by field.
    QHash<qint64, QHash<QString, QString>> FRefused;
    TRefusalText FRefusalText;
};
