#include "platform/widgets/GridLines.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// A column that shares out the list's width wraps its texts; one sized to its contents never needs to.
bool WrapsTexts(const QHeaderView* header, int column) {
    return header->sectionResizeMode(column) != QHeaderView::ResizeToContents;
}

class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(QTreeView* list) : QStyledItemDelegate(list), FList(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QStyle* style = FList->style();
        const QColor colour = QColor::fromRgba(
            static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &option, FList)));
        painter->save();
        painter->setPen(colour);
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

    // The view asks for a row's height without telling the columns' widths, so a wrapped text would
    // be measured as one line; here it is measured at the width of its column.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QHeaderView* header = FList->header();
        if (!WrapsTexts(header, index.column()))
            return QStyledItemDelegate::sizeHint(option, index);
        // The style wraps at the rectangle's width only when the rectangle is valid.
        QStyleOptionViewItem cell(option);
        cell.rect = QRect(option.rect.topLeft(), QSize(header->sectionSize(index.column()), 1));
        return QStyledItemDelegate::sizeHint(cell, index);
    }

private:
    QTreeView* FList;
};

} // namespace

void ShowAsGrid(QTreeView* list) {
    list->setItemDelegate(new TGridDelegate(list));
    list->setWordWrap(true);
    list->setUniformRowHeights(false);
    // Rows keep the heights they had unless laid out again when a wrapping column's width changes.
    QObject::connect(list->header(), &QHeaderView::sectionResized, list, [list](int column) {
        if (WrapsTexts(list->header(), column))
            list->doItemsLayout();
    });
}
