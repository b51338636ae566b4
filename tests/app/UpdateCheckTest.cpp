// The update check: reading the server's build data, the decision, and the whole check on the
// real window against a local HTTPS server; starting the updater.
#include "AppFixture.h"

#include "app/UpdateCheck.h"
#include "core/ProductSettings.h"
#include "fixtures/LocalHttpsServer.h"
#include "library/IntegerText.h"
#include "platform/base/CodePage.h"
#include "platform/base/HttpClient.h"
#include "platform/base/VersionInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <optional>

namespace {

using namespace UpdateCheck;

// Message lists whose entries name their keys, so a wrong index shows.
class UpdateDecision : public testing::Test {
protected:
    // Fills the message lists with entries that carry their own numbers, "e1" to "e38" and "w1 "
    // to "w18 ". An expected line then names the entry that was used. A warning entry ends in a
    // blank, so the reply's text follows it: "20110;New build" becomes "w12 New build". An error
    // entry stands alone as "e37".
    void SetUp() override {
        InitMainUnit();
        ErrorMessageList.clear();
        for (int i = 1; i <= 38; ++i)
            ErrorMessageList << QString("e%1").arg(i);
        WarningMessageList.clear();
        for (int i = 1; i <= 18; ++i)
            WarningMessageList << QString("w%1 ").arg(i);
    }
    // Ends the test with InitMainUnit, as SetUp began it, so the next test does not start from the
    // numbered lists.
    void TearDown() override { InitMainUnit(); }
};

// One reply against one local build: what the memo should get, and whether the install button
// should come on.
struct TDecisionCase {
    const char* name;
    int local;
    std::optional<QString> reply; // nothing: the request fails
    std::optional<QString> line;  // nothing: no line
    bool newer;
};

TEST_F(UpdateDecision, LineAndButtonForEachReply) {
    // 95 x, five blanks and "tail" make 104 characters. The cut to 100 leaves 95 x and five
    // blanks, and trimming then leaves the 95 x.
    const QString cut = QString(95, 'x') + "     tail";
    // Three blanks and 120 y make 123 characters. The cut to 100 keeps the three blanks and 97 y,
    // and trimming leaves the 97 y.
    const QString leading = "   " + QString(120, 'y');
    // Build 0 is a failure even against a local 0, while "-1" parses and is only older, so it adds
    // no line. A "\r\n" inside the text becomes two blanks, as "line2  line3" shows. In the
    // bidirectional case, each control becomes one blank and the edges are trimmed, which leaves
    // three blanks between "txe", "x" and "y".
    const TDecisionCase cases[] = {
        {"newer build", 20108, "20110;New build", "w12 New build", true},
        {"same build", 20108, "20108;Same build", "w11 ", false},
        {"older build", 20108, "20100;Old build", std::nullopt, false},
        {"negative build is older", 20108, "-1;x", std::nullopt, false},
        {"build 0", 20108, "0;x", "e37", false},
        {"build 0 against a local 0", 0, "0;x", "e37", false},
        {"not a number", 20108, "abc;x", "e37", false},
        {"blank inside the number", 20108, "201 10;x", "e37", false},
        {"beyond 32 bits", 20108, "99999999999;x", "e37", false},
        {"no separator", 20108, "20110", "e37", false},
        {"empty reply", 20108, "", "e37", false},
        {"request failed", 20108, std::nullopt, "e37", false},
        {"joined digits compare as numbers: 1.10.0.0 over 2.0.0.1", 2001, "11000;1.10.0.0", "w12 1.10.0.0",
         true},
        {"blanks and control characters trimmed", 20108, " \t20110\r ;\t New build \r\n", "w12 New build",
         true},
        {"the text runs from the first separator", 20108, "20110;a;b", "w12 a;b", true},
        {"empty text", 20108, "20110;", "w12 ", true},
        {"cut to 100 characters, then trimmed", 20108, "20110;" + cut, "w12 " + QString(95, 'x'), true},
        {"leading blanks count in the 100", 20108, "20110;" + leading, "w12 " + QString(97, 'y'), true},
        {"line breaks inside become blanks", 20108, "20110;line1\nline2\r\nline3\rline4",
         "w12 line1 line2  line3 line4", true},
        {"control characters and separators inside become blanks", 20108,
         QString("20110;a\tb") + QChar(0x7f) + "c" + QChar(0x85) + "d" + QChar(0x2028) + "e" + QChar(0x2029) +
             "f",
         "w12 a b c d e f", true},
        {"bidirectional controls become blanks", 20108,
         QString("20110;") + QChar(0x202E) + "txe" + QChar(0x202C) + " " + QChar(0x2067) + "x" +
             QChar(0x2069) + QChar(0x200F) + QChar(0x061C) + "y" + QChar(0x200E),
         "w12 txe   x   y", true},
        {"other letters stay", 20108, QString::fromUtf8("20110;Нова версія 2.0 ✓"),
         QString::fromUtf8("w12 Нова версія 2.0 ✓"), true},
    };
    // DecideUpdate takes the local build and a function that fetches the reply. Throwing
    // THttpError stands for a request that failed, and the decision turns it into the "e37" line.
    for (const TDecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TUpdateOutcome outcome = DecideUpdate(c.local, [&] {
            if (!c.reply)
                throw THttpError("HTTP request failed: Couldn't connect to server");
            return *c.reply;
        });
        // An empty MemoLine means the check adds nothing to the memo, as for an older build.
        EXPECT_EQ(outcome.MemoLine, c.line);
        EXPECT_EQ(outcome.NewerBuild, c.newer);
    }
}

// Only a failed request becomes the failure line: any other exception leaves DecideUpdate
// unchanged.
TEST_F(UpdateDecision, OtherFailuresAreNotSwallowed) {
    EXPECT_THROW(DecideUpdate(20108, []() -> QString { throw std::logic_error("not a request failure"); }),
                 std::logic_error);
}

TEST(UpdateBuildNumber, JoinedDigitsOfTheVersion) {
    const struct {
        TFileVersion version;
        int joined;
    } cases[] = {
        {{2, 0, 10, 8}, 20108}, {{1, 10, 0, 0}, 11000},           {{2, 0, 0, 1}, 2001},
        {{0, 0, 0, 0}, 0},      {{2147, 4836, 4, 7}, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinedBuildNumber(c.version), c.joined) << c.version.ToText().toStdString();
    for (const TFileVersion& tooLong :
         {TFileVersion{2147, 4836, 4, 8}, TFileVersion{65535, 65535, 65535, 65535}})
        EXPECT_THROW(JoinedBuildNumber(tooLong), TConversionError) << tooLong.ToText().toStdString();
}

TEST(UpdateBuildNumber, LocalNumberFromTheExecutablesVersionBlock) {
    // VERSION_PROBE carries 1.2.3.40. A file without a version block, or no file at all, yields 0
    // rather than an error.
    EXPECT_EQ(LocalBuildNumber(VERSION_PROBE), 12340); // 1.2.3.40
    EXPECT_EQ(LocalBuildNumber(CRASH_FREE_EXECUTABLE), 0) << "no version block";
    EXPECT_EQ(LocalBuildNumber("/nonexistent/KavrelUtility"), 0);
}

// The port is put after the host only once it is set, and the path is fixed.
TEST(UpdateBuildNumber, ServerAddress) {
    TProductSettings product;
    product.UpdateHost = "update.kavrel.example";
    EXPECT_EQ(BuildDataUrl(product), "https://update.kavrel.example/files/applicationBuildData.txt");
    product.UpdatePort = "8443";
    EXPECT_EQ(BuildDataUrl(product), "https://update.kavrel.example:8443/files/applicationBuildData.txt");
}

// The real window, its executable at version 1.2.3.40 (local build 12340), product.ini pointing at
// a local server whose certificate our test CA signed.
class UpdateWindow : public AppTest {
protected:
    // The copied probe makes the window's own build 12340. The port is written later by each test,
    // after Start, so the tests rely on product.ini being read again when the check button is
    // clicked.
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(QFile::copy(VERSION_PROBE, ExePath("KavrelUtility")));
        Ca.WriteCertificate(ExePath("update-ca.pem"));
        TIniFile product(ExePath("product.ini"));
        product.WriteString("Product", "UpdateHost", "127.0.0.1");
        product.WriteString("Product", "UpdateCaFile", ExePath("update-ca.pem"));
        Start();
    }

    void PointAt(int port) { WriteProduct("UpdatePort", QString::number(port)); }

    // Splitting an empty text would give one empty line, so an empty memo is returned as no lines.
    QStringList MemoLines() const {
        const QString text = Form->Form()->SettingsMemo->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    // Expected lines are taken from the shipped language file, so they follow whatever it says.
    QString English(const char* section, const char* key) const {
        return Text(ExePath("languages/english.ini"), section, key);
    }

    TTestCertificate Ca = TTestCertificate::MakeCa("Kavrel Test CA");
    TTestCertificate Server = TTestCertificate::MakeServer(Ca, {}, {"127.0.0.1"});
};

// The rogue certificate fits the address but comes from a CA the product does not trust, so that
// check must fail the same way as a missing server.
TEST_F(UpdateWindow, EachCheckAddsItsLineAndSetsTheButton) {
    const TTestCertificate rogue =
        TTestCertificate::MakeServer(TTestCertificate::MakeCa("Someone Else CA"), {}, {"127.0.0.1"});
    const QString newer = English("WarningMessages", "wID12");
    const QString latest = English("WarningMessages", "wID11");
    const QString failed = English("ErrorMessages", "erID37");
    ASSERT_FALSE(newer.isEmpty() || latest.isEmpty() || failed.isEmpty());
    const struct {
        const char* name;
        std::optional<TTestReply> reply; // nothing: no server
        const TTestCertificate* certificate;
        std::optional<QString> line;
        bool enabled;
    } cases[] = {
        {"newer build", TTestReply::Ok("12341;Build 12341 is out\r\n"), &Server, newer + "Build 12341 is out",
         true},
        {"same build", TTestReply::Ok("12340;Same"), &Server, latest, false},
        {"older build", TTestReply::Ok("12339;Older"), &Server, std::nullopt, false},
        {"build 0", TTestReply::Ok("0;Nothing"), &Server, failed, false},
        {"no separator", TTestReply::Ok("12341"), &Server, failed, false},
        {"file missing", TTestReply::Error(404, "12341;not here"), &Server, failed, false},
        {"certificate of another CA", TTestReply::Ok("12341;x"), &rogue, failed, false},
        {"no server", std::nullopt, nullptr, failed, false},
    };
    // Lines add up across the cases, because the memo is not cleared between checks.
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TLocalHttpsServer> server;
        if (c.reply) {
            server.emplace(*c.certificate,
                           std::map<QByteArray, TTestReply>{{"/files/applicationBuildData.txt", *c.reply}},
                           1);
            PointAt(server->Port());
        } else {
            // Nothing listens on this port, so the connection is refused.
            PointAt(UnusedLocalPort());
        }
        // A button still enabled after a failed check would show that the check did not turn it
        // off.
        Ui().btnInstallUpdate->setEnabled(true); // every check disables it first
        QTest::mouseClick(Ui().btnDownloadUpdate, Qt::LeftButton);
        if (c.line)
            expected << *c.line;
        EXPECT_EQ(MemoLines(), expected) << "one line at most per check, the memo is never cleared";
        EXPECT_EQ(Ui().btnInstallUpdate->isEnabled(), c.enabled);
        // The request path is checked only against the trusted certificate; with the rogue one it
        // is not asserted.
        if (server && c.certificate == &Server) {
            EXPECT_EQ(server->RequestedPaths(), QStringList{"/files/applicationBuildData.txt"});
        }
    }
    // Every outcome, failures included, goes to the memo only and never to a dialog.
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join('\n').toStdString();
}

// With an empty CA file, the test CA is not known, so the handshake fails before any path reaches
// the server.
TEST_F(UpdateWindow, WithoutTheCaFileTheServerIsNotTrusted) {
    WriteProduct("UpdateCaFile", QString());
    TLocalHttpsServer server(Server, {{"/files/applicationBuildData.txt", TTestReply::Ok("12341;x")}}, 1);
    PointAt(server.Port());
    QTest::mouseClick(Ui().btnDownloadUpdate, Qt::LeftButton);
    EXPECT_EQ(MemoLines(), QStringList{English("ErrorMessages", "erID37")});
    EXPECT_FALSE(Ui().btnInstallUpdate->isEnabled());
    EXPECT_TRUE(server.RequestedPaths().isEmpty());
}

// Only a 200 reply is build data: a redirect is not followed, to no host, and its body or that of
// another status is not read; a text of several lines is added as one line.
TEST_F(UpdateWindow, OnlyTheBodyOfA200ReplyIsReadAsOneLine) {
    const QString newer = English("WarningMessages", "wID12");
    const QString failed = English("ErrorMessages", "erID37");
    // This certificate also names localhost, so a client that followed the redirect would get
    // through TLS. Only the check's refusal to follow a redirect keeps elsewhere unasked.
    const TTestCertificate both = TTestCertificate::MakeServer(Ca, {"localhost"}, {"127.0.0.1"});
    TLocalHttpsServer elsewhere(both, {{"/files/applicationBuildData.txt", TTestReply::Ok("12341;x")}}, 1);
    const QByteArray elsewhereUrl = elsewhere.Url("/files/applicationBuildData.txt", "localhost").toUtf8();
    // The redirect also carries a body of build data that is newer than the local build, so
    // reading that body would enable the button.
    TTestReply movedAway = TTestReply::Redirect(elsewhereUrl);
    movedAway.Body = "12341;x";
    const struct {
        const char* name;
        TTestReply reply;
        QString line;
        bool enabled;
    } cases[] = {
        {"301 without Location", TTestReply::Error(301, "12341;x"), failed, false},
        {"302 without Location", TTestReply::Error(302, "12341;x"), failed, false},
        {"399 without Location", TTestReply::Error(399, "12341;x"), failed, false},
        {"204", TTestReply::Error(204, ""), failed, false},
        {"redirect to another host", movedAway, failed, false},
        {"three lines", TTestReply::Ok("12341;line1\nline2\nline3"), newer + "line1 line2 line3", true},
        {"lines that look like the program's own", TTestReply::Ok("12341;New\n" + failed.toUtf8() + "\r\n"),
         newer + "New " + failed, true},
    };
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLocalHttpsServer server(both, {{"/files/applicationBuildData.txt", c.reply}}, 1);
        PointAt(server.Port());
        Ui().btnInstallUpdate->setEnabled(true);
        QTest::mouseClick(Ui().btnDownloadUpdate, Qt::LeftButton);
        expected << c.line;
        EXPECT_EQ(MemoLines(), expected) << "every check adds one line";
        // One paragraph per check: a line break kept inside the text would raise the block count
        // above the number of lines.
        EXPECT_EQ(Ui().SettingsMemo->document()->blockCount(), expected.size());
        EXPECT_EQ(Ui().btnInstallUpdate->isEnabled(), c.enabled);
        EXPECT_EQ(server.RequestedPaths(), QStringList{"/files/applicationBuildData.txt"});
    }
    EXPECT_TRUE(elsewhere.RequestedPaths().isEmpty()) << "the redirect was followed";
}

// Counts the paint events of a control.
class TPaintCounter : public QObject {
public:
    // The bool counts as 0 or 1. Returning false lets every event still reach the control.
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

// While the server takes its time the window paints and shows that it is busy, and it takes no
// input: a click on the side bar and a key typed meanwhile act neither then nor afterwards.
TEST_F(UpdateWindow, TheWindowPaintsAndTakesNoInputWhileTheServerTakesItsTime) {
    // The reply comes two seconds after the request, which leaves time for the timers below to run
    // while the check is still out.
    TLocalHttpsServer server(
        Server, {{"/files/applicationBuildData.txt", TTestReply::Ok("12341;Later").After(2000)}}, 1);
    PointAt(server.Port());
    Form->show();
    // Page 2 is the settings page, and the later checks expect the window to stay on it.
    QTest::mouseClick(Ui().gbtnSettings, Qt::LeftButton);
    ASSERT_EQ(Ui().PageControl->currentIndex(), 2);
    QProgressBar* bar = Ui().InstallUpdateProgressBar;
    // The bar's maximum is kept so the test can see it restored after the bar ran as a busy
    // indicator with a maximum of 0.
    const int maximum = bar->maximum();
    TPaintCounter painted(bar);
    struct {
        bool During = false; // the timer ran while the check was still out
        bool BusyCursor = false;
        bool BarRuns = false;
        int Paints = 0;
    } seen;
    // This fires only if the check keeps the event loop turning. An empty memo at that moment
    // proves the check had not yet ended.
    QTimer::singleShot(200, [&] {
        seen.During = MemoLines().isEmpty();
        seen.BusyCursor =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        seen.BarRuns = bar->maximum() == 0;
        // Paints are counted from here on, and update() asks for at least one more.
        painted.Paints = 0;
        bar->update();
        QTest::mouseClick(Ui().gbtnControlDevice, Qt::LeftButton);
        QTest::keyClick(Ui().cboxProgramLanguage, Qt::Key_Down);
        // Half a second later, paints are recorded only if the check is still out. Otherwise the
        // value is -1, which fails the later test for more than zero.
        QTimer::singleShot(500, [&] { seen.Paints = MemoLines().isEmpty() ? painted.Paints : -1; });
    });
    QTest::mouseClick(Ui().btnDownloadUpdate, Qt::LeftButton);
    // Delivers whatever the check left queued, so a click or key held back would act before the
    // asserts below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.During) << "the window took no event during the check";
    EXPECT_TRUE(seen.BusyCursor);
    EXPECT_TRUE(seen.BarRuns);
    EXPECT_GT(seen.Paints, 0) << "no paint while the check was out";
    EXPECT_EQ(MemoLines(), QStringList{English("WarningMessages", "wID12") + "Later"});
    EXPECT_TRUE(Ui().btnInstallUpdate->isEnabled());
    EXPECT_EQ(Ui().PageControl->currentIndex(), 2) << "a click made during the check acted";
    // The combo box must still be at entry 1, so the Down key typed during the check did not move
    // it.
    EXPECT_EQ(Ui().cboxProgramLanguage->currentIndex(), 1) << "a key typed during the check acted";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(bar->maximum(), maximum);
}

// A server that takes the request and never answers holds the check no longer than its limit, the
// connection's set-up included.
TEST_F(UpdateWindow, ACheckEndsWithinItsTimeLimit) {
    // The server takes the request and never answers.
    TLocalHttpsServer server(Server, {{"/files/applicationBuildData.txt", TTestReply::Never()}}, 1, 60000);
    PointAt(server.Port());
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(Ui().btnDownloadUpdate, Qt::LeftButton);
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(MemoLines(), QStringList{English("ErrorMessages", "erID37")});
    EXPECT_EQ(server.RequestedPaths(), QStringList{"/files/applicationBuildData.txt"});
    // With the largest limit allowed, 15000 ms, the check must end between 7500 ms and 23000 ms
    // after the click.
    EXPECT_GE(elapsed, CheckTimeLimitMs / 2) << "the check gave up before its limit";
    // Generous for a loaded machine, yet well below a limit of 30 s.
    EXPECT_LT(elapsed, CheckTimeLimitMs + 8000);
    EXPECT_LE(CheckTimeLimitMs, 15000);
}

// The build data's text in the charset its reply names; without one, UTF-8 when it is valid UTF-8,
// else the product's code page.
TEST_F(UpdateWindow, TheReplyIsReadInItsCharset) {
    // The windows-1251 bytes of these Cyrillic letters are not valid UTF-8. Without a known
    // charset they fall back to the product's code page, and the expectation holds only because
    // that page reads windows-1251 here.
    const QString info = QString::fromUtf8("Нова версія");
    const QByteArray cp1251 = "12341;" + TCodePage("windows-1251").FromUnicode(info);
    const QByteArray utf8 = "12341;" + info.toUtf8();
    const QString newer = English("WarningMessages", "wID12");
    const struct {
        const char* Name;
        QByteArray Body;
        QByteArray ContentType;
    } cases[] = {
        {"windows-1251 named", cp1251, "text/plain; charset=windows-1251"},
        {"named in quotes and capitals", cp1251, "text/plain; Charset=\"WINDOWS-1251\""},
        {"windows-1251 without a charset", cp1251, "text/plain"},
        {"windows-1251 without a type", cp1251, ""},
        {"UTF-8 without a charset", utf8, "text/plain"},
        {"UTF-8 named", utf8, "text/plain; charset=utf-8"},
        {"a charset nobody knows, UTF-8", utf8, "text/plain; charset=x-unknown-kavrel"},
        {"a charset nobody knows, windows-1251", cp1251, "text/plain; charset=x-unknown-kavrel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLocalHttpsServer server(
            Server, {{"/files/applicationBuildData.txt", TTestReply::Ok(c.Body).Typed(c.ContentType)}}, 1);
        PointAt(server.Port());
        // Cleared for each case, so each check must leave exactly its one line.
        Ui().SettingsMemo->clear();
        QTest::mouseClick(Ui().btnDownloadUpdate, Qt::LeftButton);
        EXPECT_EQ(MemoLines(), QStringList{newer + info});
    }
}

// An updater script that writes its path and arguments to a marker file, then lingers; it lets go
// of the test's output at once, so the test run does not wait for it.
class Updater : public AppTest {
protected:
    void WriteUpdater(const QString& folder) {
        QFile script(QDir(folder).filePath(UpdaterFileName));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script first points its input and output at /dev/null, so the test's pipes are let
        // go. It writes to ".part" and then renames, so the marker appears whole or not at all. It
        // then sleeps for 3 s, longer than ClickUpdate allows the click to take.
        script.write(QString("#!/bin/sh\nexec </dev/null >/dev/null 2>&1\nprintf '%s\\n' \"$0\" \"$@\" > "
                             "'%1.part' && mv '%1.part' '%1'\nsleep 3\n")
                         .arg(Marker())
                         .toUtf8());
        script.close();
        // Without the owner's execute bit the script could not be started.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    QString Marker() const { return ExePath("started.txt"); }

    // The marker's lines once the updater wrote them, or nothing after a while.
    QStringList WaitForMarker() const {
        QElapsedTimer timer;
        timer.start();
        // Polls every 20 ms for up to 10 s. The file only opens after the rename, so a
        // half-written marker is never read.
        while (timer.elapsed() < 10000) {
            QFile marker(Marker());
            if (marker.open(QIODevice::ReadOnly))
                return QString::fromUtf8(marker.readAll()).trimmed().split('\n');
            QThread::msleep(20);
        }
        return {};
    }

    // Enabling the button first lets the updater start without a check. The click must return
    // within 2 s while the script still sleeps for 3 s.
    void ClickUpdate() {
        Ui().btnInstallUpdate->setEnabled(true);
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(Ui().btnInstallUpdate, Qt::LeftButton);
        EXPECT_LT(timer.elapsed(), 2000) << "the program waited for the updater";
    }
};

TEST_F(Updater, StartedFromTheExecutablesFolder) {
    WriteUpdater(ExePath(""));
    Start();
    ClickUpdate();
    // The script's $0 is the path it was started by, and "/checknow" is the one argument it gets.
    EXPECT_EQ(WaitForMarker(), (QStringList{ExePath(UpdaterFileName), "/checknow"}));
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join('\n').toStdString();
}

// An updater in the folder the user started from is anybody's: it never runs, also when the
// executable's folder has none; the user is told that the updater could not be started.
TEST_F(Updater, NeverFromTheCurrentFolder) {
    const QString failed = Text(ExePath("languages/english.ini"), "ErrorMessages", "erID38");
    ASSERT_FALSE(failed.isEmpty());
    const struct {
        const char* name;
        bool executable; // whether the executable's folder holds an updater that cannot run
    } cases[] = {{"no updater beside the executable", false}, {"the one beside it cannot run", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without an updater beside the executable, so the first case has none at
        // all.
        QFile::remove(ExePath(UpdaterFileName));
        // This copy, in the work folder, writes the marker if it ever runs.
        WriteUpdater(WorkPath(""));
        if (c.executable) {
            WriteUpdater(ExePath(""));
            // Read and write only, with no execute bit, so this updater exists but cannot run.
            QFile(ExePath(UpdaterFileName)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        Start();
        ClickUpdate();
        ASSERT_EQ(Dialogs->Shown.size(), 1) << Dialogs->Texts().join('\n').toStdString();
        EXPECT_EQ(Dialogs->Shown[0].Kind, "message");
        EXPECT_EQ(Dialogs->Shown[0].Text, failed);
        // Cleared so the next case again expects exactly one message.
        Dialogs->Shown.clear();
    }
    // Neither case may have run the work folder's script, since that is what would create the
    // marker.
    EXPECT_FALSE(QFile::exists(Marker())) << "the updater of the current folder ran";
}

} // namespace
