// The devsim tool: the simulated device of the tests in a process of its own, driven by options;
// and how the simulated device counts the opens of its line.
#include "device/DeviceDiscovery.h"
#include "device/DeviceLink.h"
#include "device/LinkFrames.h"
#include "platform/deviceio/SerialPort.h"
#include "platform/deviceio/UsbDeviceList.h"
#include "tools/DeviceSimulator.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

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

// A client that flushes its input more than once on an open, as Python's tty.setraw and then
// termios.tcflush do: the device counts the opens, not the flushes. After the data-mode frame the
// open that follows is for records, also one whose first bytes are those of a whole frame.
TEST(DeviceSimulatorLine, OpensNotFlushesStartACommand) {
    const QByteArray record = ImageRecord(QByteArray::fromHex("1144FFFFFFFF") + QByteArray(0x5E4D, 'Z'));
    ASSERT_TRUE(record.startsWith(
        QByteArray(reinterpret_cast<const char*>(DeviceCommandFrame(CommandDataMode).data()), 8)));
    for (const bool holdsLine : {true, false}) {
        SCOPED_TRACE(holdsLine ? "line held" : "line not held");
        TDeviceSimulator device({.LifetimeMs = 60000, .HoldsLine = holdsLine});
        TSerialPort port;
        ASSERT_TRUE(port.Open(device.PortPath(), 9600, ReplyTimeout));
        ASSERT_TRUE(device.WaitForOpens(1, ProcessWait));
        const TCommandFrame frame = DeviceCommandFrame(CommandDataMode);
        ASSERT_TRUE(port.Write(frame.data(), frame.size()));
        ASSERT_TRUE(device.WaitForFrames(1, ProcessWait));
        port.Close();

        const int fd = ::open(QFile::encodeName(device.PortPath()).constData(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios line{};
        ASSERT_EQ(::tcgetattr(fd, &line), 0);
        ::cfmakeraw(&line);
        ::cfsetspeed(&line, B230400);
        ASSERT_EQ(::tcsetattr(fd, TCSAFLUSH, &line), 0);
        ASSERT_TRUE(device.WaitForOpens(2, ProcessWait));
        ASSERT_EQ(::tcflush(fd, TCIFLUSH), 0);
        ASSERT_EQ(::write(fd, record.constData(), size_t(record.size())), record.size());
        ASSERT_TRUE(device.WaitForUnits(2, ProcessWait));
        char reply = 0;
        pollfd answer{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&answer, 1, ProcessWait), 1);
        EXPECT_EQ(::read(fd, &reply, 1), 1);
        EXPECT_EQ(reply, char(ReplyAck));
        ::close(fd);
        EXPECT_EQ(device.Opens(), 2u);
        EXPECT_EQ(device.FrameOpcodes(), std::vector<uint8_t>{CommandDataMode});
        EXPECT_EQ(device.Records(), std::vector<QByteArray>{record});
    }
}

TEST(DevSimTool, AnOptionIsKnownBeforeItsValueIsAskedForAndMayComeWithEquals) {
    const std::pair<QStringList, QString> wrong[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus=1"}, "unknown option --bogus=1"},
        {{"--lifetime"}, "--lifetime needs a value"},
        {{"--lifetime=soon"}, "--lifetime takes a number from 1 to 600: soon"},
        {{"--bridge", "usb"}, "a bridge is stm or ftdi: usb"},
    };
    for (const auto& [arguments, error] : wrong) {
        QProcess devsim;
        devsim.start(DEVSIM, arguments);
        ASSERT_TRUE(devsim.waitForFinished(ProcessWait));
        EXPECT_EQ(devsim.exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(
            QString::fromLocal8Bit(devsim.readAllStandardError()).startsWith("devsim: " + error + "\n"))
            << arguments.join(' ').toStdString();
    }
    TDevSim devsim({"--lifetime=1", "--replies=22"});
    TSerialPort port;
    ASSERT_TRUE(port.Open(devsim.Node, 230400, ReplyTimeout));
    ASSERT_TRUE(Send(port, ImageRecord("z")));
    uint8_t reply = 0;
    ASSERT_TRUE(port.Read(&reply, 1));
    EXPECT_EQ(reply, ReplyResend);
    port.Close();
    int code = -1;
    ASSERT_TRUE(devsim.WaitForExit(code));
    EXPECT_EQ(code, 0);
}

// With --sysfs the program finds devsim as it finds a device: through the tree it lays out, with the
// product.ini lines it prints; and the uploads reach it.
TEST(DevSimTool, SysfsTreeLetsTheProgramFindAndReachTheDevice) {
    for (const bool ftdi : {false, true}) {
        SCOPED_TRACE(ftdi ? "FTDI" : "STM");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QStringList arguments{"--sysfs", folder.path(), "--lifetime", "60"};
        if (ftdi)
            arguments << "--bridge"
                      << "ftdi"
                      << "--signature"
                      << "1E9746";
        else
            arguments << "--serial"
                      << "A1B2C3D4E5F6";
        TDevSim devsim(arguments);
        ASSERT_TRUE(devsim.WaitForLines(3));
        const QStringList settings = devsim.Units().mid(0, 2);
        EXPECT_EQ(settings, (QStringList{"SysfsRoot=" + folder.path() + "/sys",
                                         "DeviceNodeRoot=" + folder.path() + "/dev"}));
        TComPortTable comPorts;
        TDeviceLink link(comPorts, {{folder.path() + "/sys", folder.path() + "/dev", QString()},
                                    DeviceDiscovery::ParseSerialModelTable("A1B2C3D4E5F6:Kavrel Sarvu B"),
                                    QString()});
        TDeviceInfo info;
        EXPECT_EQ(link.FindDevice(info), dlOk);
        EXPECT_TRUE(info.Found);
        EXPECT_EQ(info.Model, ftdi ? "Kavrel Telmo" : "Kavrel Sarvu");
        EXPECT_EQ(comPorts.NodeOf(info.ComPort), folder.path() + (ftdi ? "/dev/ttyUSB0" : "/dev/ttyACM0"));
        const QByteArray image = ImageRecord("abc");
        EXPECT_EQ(link.UploadDeviceData(info, reinterpret_cast<const uint8_t*>(image.constData()), false,
                                        image.size()),
                  dlOk);
        ASSERT_TRUE(devsim.WaitForLines(ftdi ? 6 : 5));
        EXPECT_EQ(devsim.Units().mid(2).last(), "record 230400 " + image.toHex());
    }
}

} // namespace
