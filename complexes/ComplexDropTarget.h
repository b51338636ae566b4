#pragma once
// Drags onto the current complex: the handlers decide by the drag's source widget alone. Every drag
// event of the list is taken here, so the list never inserts dropped items by itself.
#include <QObject>

#include <functional>

class QAbstractScrollArea;

class TComplexDropTarget : public QObject {
    Q_OBJECT

public:
    using TAccepts = std::function<bool(QObject* source)>;
    using TDropped = std::function<void(QObject* source)>;
    // Installs the filter on the widget's viewport, where drags arrive.
    TComplexDropTarget(QAbstractScrollArea* target, TAccepts accepts, TDropped dropped);

    // Takes every drag event of the viewport; the list's own drop handling never runs.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TAccepts FAccepts;
    TDropped FDropped;
};
