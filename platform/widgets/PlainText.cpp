#include "platform/widgets/PlainText.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>

namespace {

// A tool tip is shown as rich text whenever its text looks like markup; this shows such a text
// escaped, so that it reads exactly as written.
class TPlainToolTips : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QString text = widget->toolTip();
        if (text.isEmpty() || !Qt::mightBeRichText(text))
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), Qt::convertFromPlainText(text),
                           widget, QRect(), widget->toolTipDuration());
        return true;
    }
};

} // namespace

void ShowLabelsAsPlainText(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

void ShowToolTipsAsPlainText() {
    static QPointer<TPlainToolTips> filter;
    if (filter || !qApp)
        return;
    filter = new TPlainToolTips(qApp);
    qApp->installEventFilter(filter);
}
