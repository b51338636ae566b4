// Files dropped from the desktop reach the handler; the list's own drags and every other event
// go on to the list as before.
#include "platform/widgets/FileDropFilter.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct DropCase {
    const char* name;
    QList<QUrl> urls;
    bool taken;
};

TEST(FileDropFilter, TakesOnlyDroppedFiles) {
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication* app = qApp ? nullptr : new QApplication(argc, argv);

    QListWidget list;
    QStringList received;
    new TFileDropFilter(&list, [&](const QStringList& files) { received << files; });
    EXPECT_TRUE(list.viewport()->acceptDrops());

    const DropCase cases[] = {
        {"two files", {QUrl::fromLocalFile("/tmp/a.kvc"), QUrl::fromLocalFile("/tmp/b c.kvc")}, true},
        {"a web address", {QUrl("https://example.org/x.kvc")}, false},
        {"no urls", {}, false},
    };
    for (const DropCase& c : cases) {
        received.clear();
        QMimeData data;
        if (!c.urls.isEmpty())
            data.setUrls(c.urls);
        else
            data.setData("application/x-qabstractitemmodeldatalist", QByteArray());
        // As a real drag does: enter first, which makes the widget the drop target, then drop.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &enter);
        if (c.taken) {
            EXPECT_TRUE(enter.isAccepted()) << c.name;
        }
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &drop);
        if (c.taken) {
            EXPECT_EQ(received, (QStringList{"/tmp/a.kvc", "/tmp/b c.kvc"})) << c.name;
            EXPECT_TRUE(drop.isAccepted()) << c.name;
        } else {
            EXPECT_TRUE(received.isEmpty()) << c.name;
        }
    }
    delete app;
}

} // namespace
