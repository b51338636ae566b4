/*
 * Watches the list's viewport and answers each drag event by the source widget alone: an accepted
 * drag is turned into a copy, and a drop also hands the source to the dropped callback. Being the
 * target's child, the filter lives as long as the widget.
 */
#include "complexes/ComplexDropTarget.h"

#include <QAbstractScrollArea>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace {
// The source views offer to move too; a move would make them remove the dragged item.
void AcceptAsCopy(QDropEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
} // namespace

TComplexDropTarget::TComplexDropTarget(QAbstractScrollArea* target, TAccepts accepts, TDropped dropped)
    : QObject(target), FAccepts(std::move(accepts)), FDropped(std::move(dropped)) {
    target->setAcceptDrops(true);
    target->viewport()->setAcceptDrops(true);
    target->viewport()->installEventFilter(this);
}

bool TComplexDropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A drag enter event is a kind of drag move event, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (FAccepts(drag->source()))
            AcceptAsCopy(drag);
        else
            drag->ignore();
        return true;
    }
    // Leaves are taken too, so the list sees none of the drag it never saw begin.
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QObject* source = drop->source();
        if (FAccepts(source)) {
            AcceptAsCopy(drop);
            FDropped(source);
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
