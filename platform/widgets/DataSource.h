#pragma once
// The data source of a data-aware grid: a table model over a TDbTable. An edited cell is posted
// to the table at once, so the table never waits in an edit state behind the grid.
#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <utility>

class TDbTable;

class TDataSource : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TDataSource(TDbTable& table, QObject* parent = nullptr);

    // Columns that hold integers: a cell of them takes an integer or, left empty, NULL.
    void SetIntegerFields(const QStringList& fields) { FIntegerFields = fields; }
    // Tells the user that a text typed into an integer column was refused; without one the standard
    // exception box names the text.
    using TIntegerRefusal = std::function<void(const QString& field)>;
    void SetIntegerRefusal(TIntegerRefusal refusal) { FIntegerRefusal = std::move(refusal); }
    // The table was opened, closed or its rows changed through the table itself: show it anew.
    void Reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A value the column cannot take, or a failing post, goes to the standard exception box and leaves
    // the cell as it was; nothing is thrown into the view.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QVariant ValueAt(int row, const QString& field) const;

    TDbTable& FTable;
    QStringList FFields;
    QStringList FIntegerFields;
    TIntegerRefusal FIntegerRefusal;
};
