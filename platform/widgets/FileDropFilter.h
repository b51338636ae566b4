#pragma once
// Takes files dropped from the desktop on a widget and hands every other event on unchanged.
#include <QObject>
#include <QStringList>

#include <functional>

class QAbstractScrollArea;

class TFileDropFilter : public QObject {
public:
    using THandler = std::function<void(const QStringList& files)>;
    // Installs the filter on the widget's viewport (where drops arrive) and enables drops there.
    TFileDropFilter(QAbstractScrollArea* target, THandler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THandler FHandler;
};
