#pragma once
// The pictures the main window shows by name and the two icon lists it shows by index.
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <map>

class TImageCollection {
public:
    // "Background", "Ruvo", "Sarvu", "Telmo", "Vasko"; a null picture for another name.
    QPixmap Picture(const QString& name, const QSize& size) const;
    bool Contains(const QString& name) const;
};

// Each index is drawn from its picture once, at the list's size, and then handed out as that one
// icon: lists of many thousand items share it instead of each parsing the picture again.
class TImageList {
public:
    explicit TImageList(int size) : FSize(size) {}
    int Size() const { return FSize; }
    // The icon of an index; a null icon for an index without picture.
    QIcon Icon(int index) const;
    // How many pictures have been drawn so far.
    int RenderedPictures() const { return FRendered; }

private:
    int FSize;
    mutable std::map<int, QIcon> FIcons;
    mutable int FRendered = 0;
};

// Icons of named buttons (":/icons/<name>.svg").
QIcon ButtonIcon(const QString& buttonName);
