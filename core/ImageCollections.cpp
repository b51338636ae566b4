/*
 * Loads pictures and icons from Qt resources by name or index: pictures only for a fixed list of
 * names, icons only for files that exist.
 */
#include "core/ImageCollections.h"

#include <QFile>
#include <QIcon>
#include <QPainter>

namespace {
const char* const PictureNames[] = {"Background", "Ruvo", "Sarvu", "Telmo", "Vasko"};
}

bool TImageCollection::Contains(const QString& name) const {
    for (const char* known : PictureNames)
        if (name == known)
            return true;
    return false;
}

QPixmap TImageCollection::Picture(const QString& name, const QSize& size) const {
    if (!Contains(name))
        return QPixmap();
    return QIcon(":/images/" + name + ".svg").pixmap(size);
}

QIcon TImageList::Icon(int index) const {
    // Index 7 gives ":/icons/icon_07.svg"; the width of 2 is a minimum, so index 100 gives
    // "icon_100".
    const QString file = QString(":/icons/icon_%1.svg").arg(index, 2, 10, QChar('0'));
    return QFile::exists(file) ? QIcon(file) : QIcon();
}

QIcon ButtonIcon(const QString& buttonName) {
    const QString file = ":/icons/" + buttonName + ".svg";
    return QFile::exists(file) ? QIcon(file) : QIcon();
}
