#include "platform/widgets/IconTexts.h"

#include <QListView>

QSize TIconTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (FTextWidth <= 0)
        return QStyledItemDelegate::sizeHint(option, index);
    // The style wraps the text at the width of the rectangle it is given, and at the icon's width
    // when it is given none.
    QStyleOptionViewItem wrapped(option);
    wrapped.rect = QRect(0, 0, FTextWidth, QWIDGETSIZE_MAX);
    return QStyledItemDelegate::sizeHint(wrapped, index);
}

void WrapIconTexts(QListView* list, int textWidth) {
    list->setItemDelegate(new TIconTextDelegate(textWidth, list));
}

int IconTextWrapWidth(const QAbstractItemView* list) {
    const auto* delegate = dynamic_cast<const TIconTextDelegate*>(list->itemDelegate());
    return delegate ? delegate->TextWidth() : 0;
}
