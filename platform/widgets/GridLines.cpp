#include "platform/widgets/GridLines.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

class TGridLinesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QWidget* view = option.widget;
        const QStyle* style = view ? view->style() : nullptr;
        const QColor colour = style ? QColor::fromRgba(static_cast<QRgb>(
                                          style->styleHint(QStyle::SH_Table_GridLineColor, &option, view)))
                                    : option.palette.color(QPalette::Mid);
        painter->save();
        painter->setPen(colour);
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

void ShowGridLines(QTreeView* list) {
    list->setItemDelegate(new TGridLinesDelegate(list));
}
