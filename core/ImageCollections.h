#pragma once
// The pictures the main window shows by name and the two icon lists it shows by index.
#include <QIcon>
#include <QPixmap>
#include <QString>

class TImageCollection {
public:
    // "Background", "Ruvo", "Sarvu", "Telmo", "Vasko"; a null picture for another name.
    QPixmap Picture(const QString& name, const QSize& size) const;
    bool Contains(const QString& name) const;
};

class TImageList {
public:
    explicit TImageList(int size) : FSize(size) {}
    int Size() const { return FSize; }
    // The icon of an index; a null icon for an index without picture.
    QIcon Icon(int index) const;

private:
    int FSize;
};

// Icons of named buttons (":/icons/<name>.svg").
QIcon ButtonIcon(const QString& buttonName);
