/*
 * Gives icon buttons under a widget their tool tip as their accessible name. One filter object,
 * owned by root, is put on each icon button found at call time and names that button again on
 * every tool tip change.
 */
#include "platform/widgets/AccessibleNames.h"

#include <QAbstractButton>
#include <QEvent>

namespace {

void NameByToolTip(QAbstractButton* button) {
    const QString tip = button->toolTip();
    // A button whose caption is its own text, different from the tool tip, keeps the name it has.
    if (button->text().isEmpty() || button->text() == tip)
        button->setAccessibleName(tip);
}

class TToolTipNamer : public QObject {
public:
    explicit TToolTipNamer(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTipChange)
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                NameByToolTip(button);
        return false;
    }
};

} // namespace

void NameIconButtonsByToolTip(QWidget* root) {
    auto* namer = new TToolTipNamer(root);
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->icon().isNull())
            continue;
        button->installEventFilter(namer);
        NameByToolTip(button);
    }
}
