// The devsim tool: the simulated device of the tests in a process of its own, driven by options.
#include "device/LinkFrames.h"
#include "platform/deviceio/SerialPort.h"

#include <QProcess>
#include <QStringList>

#include <chrono>

#include <gtest/gtest.h>

namespace {

// Replies have twice this to come: long enough for a busy machine.
constexpr uint32_t ReplyTimeout = 1000;
constexpr int ProcessWait = 30000;

using TClock = std::chrono::steady_clock;

long MsSince(TClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
}

// A running devsim and the device node it printed first.
class TDevSim {
public:
    explicit TDevSim(const QStringList& arguments) {
        FProcess.start(DEVSIM, arguments);
        EXPECT_TRUE(FProcess.waitForStarted(ProcessWait));
        EXPECT_TRUE(WaitForLines(1));
        Node = FLines.value(0);
    }
    ~TDevSim() {
        FProcess.kill();
        FProcess.waitForFinished(ProcessWait);
    }

    // The lines after the node: one per unit received.
    QStringList Units() {
        Read();
        return FLines.mid(1);
    }
    bool WaitForLines(qsizetype count) {
        while (Read(), FLines.size() < count)
            if (!FProcess.waitForReadyRead(ProcessWait))
                return false;
        return true;
    }
    bool WaitForExit(int& code) {
        if (!FProcess.waitForFinished(ProcessWait))
            return false;
        code = FProcess.exitCode();
        return true;
    }

    QString Node;

private:
    void Read() {
        FBuffer += QString::fromLocal8Bit(FProcess.readAllStandardOutput());
        while (FBuffer.contains('\n')) {
            const qsizetype end = FBuffer.indexOf('\n');
            FLines.append(FBuffer.left(end));
            FBuffer.remove(0, end + 1);
        }
    }

    QProcess FProcess;
    QString FBuffer;
    QStringList FLines;
};

bool Send(TSerialPort& port, QByteArrayView bytes) {
    return port.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The devsim tool answers on its pseudo-terminal as scripted, logs what it got and stops by itself.
TEST(DevSimTool, AnswersFromItsScriptAndStopsByItself) {
    TDevSim devsim({"--replies", "22,silent", "--lifetime", "8"});
    TSerialPort port;
    ASSERT_TRUE(port.Open(devsim.Node, 230400, ReplyTimeout)) << devsim.Node.toStdString();
    const QByteArray record = ImageRecord("z");
    uint8_t reply = 0;
    ASSERT_TRUE(Send(port, record));
    ASSERT_TRUE(port.Read(&reply, 1));
    EXPECT_EQ(reply, ReplyResend);
    ASSERT_TRUE(Send(port, record));
    EXPECT_FALSE(port.Read(&reply, 1));
    ASSERT_TRUE(Send(port, record));
    ASSERT_TRUE(port.Read(&reply, 1)); // after the script, records are taken
    EXPECT_EQ(reply, ReplyAck);
    port.Close();
    int code = -1;
    ASSERT_TRUE(devsim.WaitForExit(code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(devsim.Units(),
              QStringList({"record 230400 00017a", "record 230400 00017a", "record 230400 00017a"}));
}

TEST(DevSimTool, HelpTellsEveryOptionAndAWrongOptionIsRefusedWithIt) {
    QProcess help;
    help.start(DEVSIM, {"--help"});
    ASSERT_TRUE(help.waitForFinished(ProcessWait));
    EXPECT_EQ(help.exitCode(), 0);
    const QString usage = QString::fromLocal8Bit(help.readAllStandardOutput());
    EXPECT_TRUE(usage.startsWith("Usage: devsim")) << usage.toStdString();
    for (const char* option : {"--replies", "--default", "--signature", "--reply-delay", "--reply-gap",
                               "--stall", "--lifetime", "--help"})
        EXPECT_TRUE(usage.contains(QString("  ") + option + " ")) << option;

    for (const QStringList& wrong :
         {QStringList{"--bogus", "1"}, QStringList{"--stall"}, QStringList{"--reply-delay", "soon"},
          QStringList{"--replies", "11,3G"}, QStringList{"--signature", "1E97460000"}}) {
        QProcess devsim;
        devsim.start(DEVSIM, wrong);
        ASSERT_TRUE(devsim.waitForFinished(ProcessWait));
        EXPECT_EQ(devsim.exitCode(), 2) << wrong.join(' ').toStdString();
        EXPECT_TRUE(devsim.readAllStandardOutput().isEmpty()); // no device was made
        EXPECT_TRUE(QString::fromLocal8Bit(devsim.readAllStandardError()).contains("Usage: devsim"));
    }
}

// What the tests' simulator does, devsim does on its options.
TEST(DevSimTool, OptionsShapeTheAnswers) {
    const struct {
        const char* Name;
        QStringList Arguments;
        QByteArray Send; // a frame or a record
        int Count;       // bytes of the answer read
        QByteArray Answer;
        long AtLeastMs;   // since devsim was started; 0: no bound
        uint32_t Timeout; // of the read: 2 t for the first byte, t between two
    } cases[] = {
        {"probe answer",
         {"--signature", "1E9746"},
         QByteArray::fromHex("5E5311AAFFFFFFFF"),
         3,
         QByteArray::fromHex("1E9746"),
         0,
         ReplyTimeout},
        {"late answer",
         {"--reply-delay", "1200"},
         ImageRecord("z"),
         1,
         QByteArray::fromHex("11"),
         1200,
         2 * ReplyTimeout},
        {"gap shorter than the interval",
         {"--signature", "1E97", "--reply-gap", "300"},
         QByteArray::fromHex("5E5311AAFFFFFFFF"),
         2,
         QByteArray::fromHex("1E97"),
         300,
         ReplyTimeout},
        // Twice the interval between the two bytes: the read gives up after the first.
        {"gap longer than the interval",
         {"--signature", "1E97", "--reply-gap", "2000"},
         QByteArray::fromHex("5E5311AAFFFFFFFF"),
         2,
         QByteArray(),
         0,
         ReplyTimeout},
        {"stall",
         {"--stall", "1500"},
         ImageRecord("z"),
         1,
         QByteArray::fromHex("11"),
         1500,
         2 * ReplyTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TClock::time_point start = TClock::now();
        TDevSim devsim(c.Arguments);
        TSerialPort port;
        ASSERT_TRUE(port.Open(devsim.Node, 9600, c.Timeout));
        ASSERT_TRUE(Send(port, c.Send));
        QByteArray got(c.Count, '\0');
        EXPECT_EQ(port.Read(got.data(), c.Count), !c.Answer.isEmpty());
        if (!c.Answer.isEmpty()) {
            EXPECT_EQ(got, c.Answer);
        }
        EXPECT_GE(MsSince(start), c.AtLeastMs);
    }
    // After the script, --default answers: here not at all.
    TDevSim devsim({"--replies", "22", "--default", "silent"});
    TSerialPort port;
    ASSERT_TRUE(port.Open(devsim.Node, 9600, ReplyTimeout));
    uint8_t reply = 0;
    ASSERT_TRUE(Send(port, ImageRecord("a")));
    ASSERT_TRUE(port.Read(&reply, 1));
    ASSERT_TRUE(Send(port, ImageRecord("b")));
    EXPECT_FALSE(port.Read(&reply, 1));
}

// After the data-mode frame the device takes records, also one that begins like a frame.
TEST(DevSimTool, AfterTheDataModeFrameEveryUnitIsARecord) {
    TDevSim devsim({"--lifetime", "60"});
    TSerialPort port;
    ASSERT_TRUE(port.Open(devsim.Node, 9600, ReplyTimeout));
    const TCommandFrame frame = DeviceCommandFrame(CommandDataMode);
    ASSERT_TRUE(port.Write(frame.data(), frame.size()));
    ASSERT_TRUE(devsim.WaitForLines(2)); // the device has taken the frame before the port opens again
    port.Close();
    ASSERT_TRUE(port.Open(devsim.Node, 230400, ReplyTimeout));
    const QByteArray record = ImageRecord("\x11" + QByteArray(0x5E52, 'Z'));
    ASSERT_TRUE(Send(port, record));
    uint8_t reply = 0;
    ASSERT_TRUE(port.Read(&reply, 1));
    EXPECT_EQ(reply, ReplyAck);
    ASSERT_TRUE(devsim.WaitForLines(3));
    EXPECT_EQ(devsim.Units(),
              QStringList({"frame 9600 5e531144ffffffff", "record 230400 " + record.toHex()}));
}

} // namespace
