/*
 * Lets a scroll area's viewport take local files dragged onto it and passes their paths to a
 * handler. Drags that carry no local file URL are left to the widget's own handling. The filter is
 * a child of the target, so it is deleted with it.
 */
#include "platform/widgets/FileDropFilter.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {
QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    // Other URLs, such as web links, are skipped, so a drag holding only those counts as having no
    // files.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}
} // namespace

TFileDropFilter::TFileDropFilter(QAbstractScrollArea* target, THandler handler)
    : QObject(target), FHandler(std::move(handler)) {
    target->setAcceptDrops(true);
    target->viewport()->setAcceptDrops(true);
    target->viewport()->installEventFilter(this);
}

bool TFileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (LocalFiles(drag->mimeData()).isEmpty())
            break; // the list's own drags go on as before
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(drop->mimeData());
        if (files.isEmpty())
            break;
        drop->acceptProposedAction();
        // The handler runs after the drop is accepted and gets the paths in the drag's order.
        FHandler(files);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
