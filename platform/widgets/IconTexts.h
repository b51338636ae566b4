#pragma once
// Captions of an icon list wrapped at a width of their own: without one, the view wraps a caption at
// its icon's width, one word a line.
#include <QStyledItemDelegate>

class QAbstractItemView;
class QListView;

class TIconTextDelegate : public QStyledItemDelegate {
public:
    // A width of 0 keeps the style's own wrapping.
    TIconTextDelegate(int textWidth, QObject* parent) : QStyledItemDelegate(parent), FTextWidth(textWidth) {}
    int TextWidth() const { return FTextWidth; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int FTextWidth;
};

void WrapIconTexts(QListView* list, int textWidth);
// The width at which the list's captions wrap; 0 for the style's own.
int IconTextWrapWidth(const QAbstractItemView* list);
