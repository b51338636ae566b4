#include "platform/widgets/ItemKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPersistentModelIndex>

#include <utility>

namespace {

class TItemKeyFilter : public QObject {
public:
    TItemKeyFilter(QAbstractItemView* view, TItemKeyActions actions)
        : QObject(view), FView(view), FViewport(view->viewport()), FActions(std::move(actions)) {
        view->installEventFilter(this);
        FViewport->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A key reaches the viewport only on its way up from an item's editor, which passed it on.
        // The viewport is compared as it was given: while the view is being destroyed its events
        // still come here, and it can no longer be asked for its viewport.
        if (watched == FViewport) {
            if (event->type() == QEvent::KeyPress)
                FPassedOn = event;
            return false;
        }
        if (watched != FView || FDelivering)
            return false;
        const bool passedOn = event == FPassedOn;
        if (event->type() == QEvent::KeyPress)
            FPassedOn = nullptr;
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard &&
            FActions.ContextMenu) {
            // The window system's own menu key event: the menu goes to the current item as well.
            RunOnCurrent(FActions.ContextMenu);
            return true;
        }
        // A key that an item's editor passed on is not the view's: the Return that ends an edit
        // does not also activate the item.
        if (event->type() != QEvent::KeyPress || passedOn || !FView->hasFocus())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (const std::function<void()>* action = ActionOf(*key)) {
            key->accept();
            if (*action)
                RunOnCurrent([&](const QPoint&) { (*action)(); });
            return true;
        }
        if (IsMenuKey(*key) && FActions.ContextMenu) {
            key->accept();
            RunOnCurrent(FActions.ContextMenu);
            return true;
        }
        if (!FActions.Clicked)
            return false;
        // The view moves its current item and its selection while it takes the key: it gets the key
        // here, through every other filter, and the move is seen once it is done.
        const QPersistentModelIndex current = FView->currentIndex();
        const QModelIndexList selected = Selected();
        FDelivering = true;
        QCoreApplication::sendEvent(FView, key);
        FDelivering = false;
        const bool moved = current != FView->currentIndex() || selected != Selected();
        // Taken or passed on to the parents by the delivery above: not a second time.
        key->accept();
        if (moved)
            FActions.Clicked();
        return true;
    }

private:
    const std::function<void()>* ActionOf(const QKeyEvent& key) const {
        const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
        if (modifiers != Qt::NoModifier)
            return nullptr;
        switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return FActions.Activated ? &FActions.Activated : nullptr;
        case Qt::Key_F2:
            return FActions.Rename ? &FActions.Rename : nullptr;
        case Qt::Key_Delete:
            return FActions.Delete ? &FActions.Delete : nullptr;
        default:
            return nullptr;
        }
    }

    static bool IsMenuKey(const QKeyEvent& key) {
        const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
        return (key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
               (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    }

    QModelIndexList Selected() const {
        return FView->selectionModel() ? FView->selectionModel()->selectedIndexes() : QModelIndexList();
    }

    template <typename F> void RunOnCurrent(F&& action) {
        const QModelIndex current = FView->currentIndex();
        QItemSelectionModel* selection = FView->selectionModel();
        if (!current.isValid() || !selection)
            return;
        if (!selection->isSelected(current)) {
            const QItemSelectionModel::SelectionFlags rows =
                FView->selectionBehavior() == QAbstractItemView::SelectRows ? QItemSelectionModel::Rows
                                                                            : QItemSelectionModel::NoUpdate;
            selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | rows);
            if (FActions.Clicked)
                FActions.Clicked();
        }
        action(CurrentItemMenuPosition(FView));
    }

    QAbstractItemView* FView;
    QObject* FViewport;
    TItemKeyActions FActions;
    bool FDelivering = false;
    const QEvent* FPassedOn = nullptr; // the key on its way up from an editor
};

} // namespace

void WatchItemKeys(QAbstractItemView* view, TItemKeyActions actions) {
    new TItemKeyFilter(view, std::move(actions));
}

QPoint CurrentItemMenuPosition(const QAbstractItemView* view) {
    const QRect item = view->visualRect(view->currentIndex());
    const QRect shown = item.intersected(view->viewport()->rect());
    return view->viewport()->mapToGlobal(shown.isEmpty() ? QPoint(0, 0) : shown.bottomLeft());
}
