/*
 * Runs a callback on a new thread while the calling thread spins a local event loop, so the
 * windows repaint but user input is filtered out for the whole application. Scoped guards set the
 * busy cursor and the endless bar and restore them on return, also when the work's exception is
 * thrown on.
 */
#include "platform/widgets/BusyWait.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QThread>

#include <exception>
#include <memory>

namespace {

// Swallows the user's input, whichever window it is meant for.
class TInputBlocker : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Returning true drops these events before any widget gets them; paint, resize and
            // timer events fall to default and go through.
            return true;
        default:
            return false;
        }
    }
};

// The bar's range and value, put back when the wait ends.
class TBusyBar {
public:
    explicit TBusyBar(QProgressBar* bar) : FBar(bar) {
        if (!FBar)
            return;
        FMinimum = FBar->minimum();
        FMaximum = FBar->maximum();
        FValue = FBar->value();
        // A range of 0 to 0 makes the bar run its busy animation instead of showing a value.
        FBar->setRange(0, 0);
    }
    ~TBusyBar() {
        if (!FBar)
            return;
        FBar->setRange(FMinimum, FMaximum);
        FBar->setValue(FValue);
    }
    TBusyBar(const TBusyBar&) = delete;
    TBusyBar& operator=(const TBusyBar&) = delete;

private:
    QProgressBar* FBar;
    int FMinimum = 0;
    int FMaximum = 0;
    int FValue = 0;
};

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

void RunBusy(const std::function<void()>& work, QProgressBar* bar) {
    std::exception_ptr failure;
    // The lambda captures work and failure by reference, and both outlive the thread because it is
    // joined before return. An exception leaving the thread function would end the program, so it
    // is stored and thrown again here.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    TInputBlocker blocker;
    qApp->installEventFilter(&blocker);
    const TBusyCursor cursor;
    const TBusyBar busyBar(bar);
    QEventLoop loop;
    // Queued to this thread: the loop quits when it runs, also when the work ended before it started.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    // finished is emitted just before the thread ends; waiting lets the unique_ptr destroy a
    // thread that has stopped.
    thread->wait();
    // Removed before the throw, so input reaches the windows again after a failure too.
    qApp->removeEventFilter(&blocker);
    if (failure)
        std::rethrow_exception(failure);
}
