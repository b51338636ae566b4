/*
 * Gives named resource pictures at a requested size, and a list's indexed icons. Each index is
 * looked up and drawn once, and its icon is kept in the map for later calls; the icon is null when
 * the file is missing.
 */
#include "core/widgets/ImageCollections.h"

#include <QApplication>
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
    const auto known = FIcons.find(index);
    if (known != FIcons.end())
        return known->second;
    // Index 7 gives icon_07.svg, since the number is padded to at least two digits.
    const QString file = QString(":/icons/icon_%1.svg").arg(index, 2, 10, QChar('0'));
    QIcon icon;
    if (QFile::exists(file)) {
        const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
        // The wrapped pixmap is drawn once, at the list size and the screen's pixel ratio.
        icon = QIcon(QIcon(file).pixmap(QSize(FSize, FSize), ratio));
        ++FRendered;
    }
    FIcons.emplace(index, icon);
    return icon;
}

QIcon ButtonIcon(const QString& buttonName) {
    const QString file = ":/icons/" + buttonName + ".svg";
    return QFile::exists(file) ? QIcon(file) : QIcon();
}
