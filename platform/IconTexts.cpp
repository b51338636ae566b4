#include "platform/IconTexts.h"

#include <QListView>
#include <QStyledItemDelegate>

namespace {

class TIconTextDelegate : public QStyledItemDelegate {
public:
    TIconTextDelegate(int textWidth, QObject* parent) : QStyledItemDelegate(parent), FTextWidth(textWidth) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The style wraps the text at the width of the rectangle it is given, and at the icon's
        // width when it is given none.
        QStyleOptionViewItem wrapped(option);
        wrapped.rect = QRect(0, 0, FTextWidth, QWIDGETSIZE_MAX);
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }

private:
    int FTextWidth;
};

} // namespace

void WrapIconTexts(QListView* list, int textWidth) {
    list->setItemDelegate(new TIconTextDelegate(textWidth, list));
}
