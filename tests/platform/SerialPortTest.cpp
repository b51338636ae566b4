// The serial port against a simulated device on a pseudo-terminal.
#include "platform/deviceio/SerialPort.h"
#include "tests/fixtures/NodeHolder.h"
#include "tools/DeviceSimulator.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace {

// ms; a reply has twice this to come, long enough for a busy machine
constexpr uint32_t ShortTimeout = 1000;

using TClock = std::chrono::steady_clock;

long MsSince(TClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
}

class SerialPortTest : public testing::Test {
protected:
    explicit SerialPortTest(TSimOptions options = {}) : Device(std::move(options)) {}
    TDeviceSimulator Device;
};

TEST_F(SerialPortTest, SecondOpenOfAHeldPortIsRefusedUntilTheFirstCloses) {
    TSerialPort first;
    TSerialPort second;
    ASSERT_TRUE(first.Open(Device.PortPath(), 9600, ShortTimeout));
    EXPECT_FALSE(second.Open(Device.PortPath(), 9600, ShortTimeout));
    EXPECT_FALSE(second.IsOpen());
    // The open object refuses a second Open too, and stays usable with its old settings.
    EXPECT_FALSE(first.Open(Device.PortPath(), 115200, ShortTimeout));
    EXPECT_TRUE(first.IsOpen());
    const QByteArray record = QByteArray::fromHex("0001AB");
    ASSERT_TRUE(first.Write(record.constData(), record.size()));
    uint8_t reply = 0;
    ASSERT_TRUE(first.Read(&reply, 1));
    EXPECT_EQ(reply, ReplyAck);
    ASSERT_EQ(Device.Units().size(), 1u);
    EXPECT_EQ(Device.Units()[0].Baud, 9600u);

    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.Open(Device.PortPath(), 230400, ShortTimeout));
}

// The modem manager probes a new modem-class port without a lock; the port is not ours meanwhile.
TEST_F(SerialPortTest, PortThatAnotherProcessHasOpenIsRefusedUntilItLetsGo) {
    TNodeHolder holder(Device.PortPath());
    TSerialPort port;
    EXPECT_FALSE(port.Open(Device.PortPath(), 9600, ShortTimeout));
    EXPECT_FALSE(port.IsOpen());
    holder.Release();
    EXPECT_TRUE(port.Open(Device.PortPath(), 9600, ShortTimeout));
    port.Close();

    // A descriptor of this process does not count: the program itself is not in its own way.
    const int own = ::open(QFile::encodeName(Device.PortPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(own, 0);
    EXPECT_TRUE(port.Open(Device.PortPath(), 9600, ShortTimeout));
    port.Close();
    ::close(own);
}

TEST_F(SerialPortTest, ClosedPortRefusesEveryTransferAndCanBeOpenedAgain) {
    TSerialPort port;
    uint8_t byte = 0;
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Purge());
    EXPECT_FALSE(port.Write(&byte, 1));
    EXPECT_FALSE(port.Read(&byte, 1));
    EXPECT_FALSE(port.SetTimeouts(ShortTimeout));
    EXPECT_FALSE(port.Open("/nonexistent/ttyACM9", 9600, ShortTimeout));
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(port.Open(Device.PortPath(), 9600, ShortTimeout));
    EXPECT_TRUE(port.Purge());
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Open(Device.PortPath(), 460800, ShortTimeout));
}

TEST_F(SerialPortTest, LineIsRawEightNoneOneWithoutFlowControl) {
    TSerialPort port;
    ASSERT_TRUE(port.Open(Device.PortPath(), 115200, ShortTimeout));
    const int probe =
        ::open(QFile::encodeName(Device.PortPath()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    termios line{};
    ASSERT_EQ(::tcgetattr(probe, &line), 0);
    ::close(probe);
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(::cfgetospeed(&line), speed_t(B115200));
}

TEST_F(SerialPortTest, EveryByteValuePassesUnchanged) {
    TSerialPort port;
    ASSERT_TRUE(port.Open(Device.PortPath(), 9600, ShortTimeout));
    QByteArray payload;
    for (int value = 0; value < 256; ++value)
        payload.append(static_cast<char>(value));
    const QByteArray record = QByteArray::fromHex("0100") + payload;
    ASSERT_TRUE(port.Write(record.constData(), record.size()));
    uint8_t reply = 0;
    ASSERT_TRUE(port.Read(&reply, 1));
    ASSERT_EQ(Device.Records().size(), 1u);
    EXPECT_EQ(Device.Records()[0], record);
}

TEST_F(SerialPortTest, UnknownSpeedIsRefusedAndLeavesThePortClosed) {
    TSerialPort port;
    EXPECT_FALSE(port.Open(Device.PortPath(), 12345, ShortTimeout));
    EXPECT_FALSE(port.IsOpen());
    TSerialPort other;
    EXPECT_TRUE(other.Open(Device.PortPath(), 9600, ShortTimeout)); // nothing left held
}

// A read of k bytes with time-out t waits k * t + t in all before it gives up on a silent line.
struct TSilentReadCase {
    uint32_t Count;
    uint32_t Timeout;
};

class SilentLineRead : public testing::TestWithParam<TSilentReadCase> {};

TEST_P(SilentLineRead, GivesUpNoSoonerThanItsTotalTimeOut) {
    const TSilentReadCase& c = GetParam();
    TDeviceSimulator device({{}, SimSilent, QByteArray(), 30000});
    TSerialPort port;
    ASSERT_TRUE(port.Open(device.PortPath(), 9600, c.Timeout));
    const QByteArray record = QByteArray::fromHex("0000");
    ASSERT_TRUE(port.Write(record.constData(), record.size()));
    uint8_t reply[4] = {};
    const TClock::time_point start = TClock::now();
    EXPECT_FALSE(port.Read(reply, c.Count));
    EXPECT_GE(MsSince(start), static_cast<long>((c.Count + 1) * c.Timeout));
    ASSERT_TRUE(device.WaitForUnits(1, 2000));
    EXPECT_EQ(device.Records()[0], record); // an empty record still goes out
}

INSTANTIATE_TEST_SUITE_P(Counts, SilentLineRead,
                         testing::Values(TSilentReadCase{1, 150}, TSilentReadCase{3, 100}));

// The device answers late, or with a pause between the bytes of its answer.
struct TTimedAnswerCase {
    const char* Name;
    QByteArray Answer; // to the identify frame
    int DelayMs;       // before the first byte
    int GapMs;         // between two bytes
    uint32_t Timeout;
    bool Read;
};

void PrintTo(const TTimedAnswerCase& c, std::ostream* os) {
    *os << c.Name;
}

class TimedAnswerRead : public testing::TestWithParam<TTimedAnswerCase> {};

TEST_P(TimedAnswerRead, ReadsWhatComesWithinTheTotalAndTheInterval) {
    const TTimedAnswerCase& c = GetParam();
    TDeviceSimulator device({.Signature = c.Answer, .ReplyDelayMs = c.DelayMs, .ReplyGapMs = c.GapMs});
    TSerialPort port;
    ASSERT_TRUE(port.Open(device.PortPath(), 9600, c.Timeout));
    const TCommandFrame frame = DeviceCommandFrame(CommandIdentify);
    ASSERT_TRUE(port.Write(frame.data(), frame.size()));
    QByteArray got(c.Answer.size(), '\0');
    EXPECT_EQ(port.Read(got.data(), got.size()), c.Read);
    if (c.Read) {
        EXPECT_EQ(got, c.Answer);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TimedAnswerRead,
    testing::Values(
        // The margins are a second or more either way, so that a busy machine does not turn the outcome.
        // One byte may come as late as t after the first t: here at 1.33 t of 2 t.
        TTimedAnswerCase{"LateByteWithinTheTotal", QByteArray::fromHex("11"), 2000, 0, 1500, true},
        // Before the first byte the interval does not count, only the total (4 t here).
        TTimedAnswerCase{"FirstByteAfterMoreThanTheInterval", QByteArray::fromHex("1E9746"), 800, 0, 500,
                         true},
        TTimedAnswerCase{"GapShorterThanTheInterval", QByteArray::fromHex("1E97"), 0, 200, 1000, true},
        // Well inside the total of 3 t, but twice t between the two bytes.
        TTimedAnswerCase{"GapLongerThanTheInterval", QByteArray::fromHex("1E97"), 0, 2000, 1000, false}),
    [](const testing::TestParamInfo<TTimedAnswerCase>& info) { return std::string(info.param.Name); });

// A device whose input has stopped: the line's buffer fills and nothing more goes out.
TEST(SerialPortWrite, WriteThatTheLineDoesNotTakeGivesUpAfterTheTimeItsBytesNeed) {
    TDeviceSimulator device({.LifetimeMs = 60000, .StallMs = 60000});
    TSerialPort port;
    ASSERT_TRUE(port.Open(device.PortPath(), 921600, ShortTimeout));
    const QByteArray record = ImageRecord(QByteArray(65535, '\x5A'));
    const TClock::time_point start = TClock::now();
    EXPECT_FALSE(port.Write(record.constData(), record.size()));
    // 10 bits a byte at 921600 baud: the line needs 711 ms for these 65,537 bytes.
    EXPECT_GE(MsSince(start), 711);
    EXPECT_TRUE(device.Units().empty()); // it gave up while the device still read nothing
    EXPECT_TRUE(port.Close());
    EXPECT_TRUE(port.Open(device.PortPath(), 9600, ShortTimeout));
}

// A pseudo-terminal does not drain on close: what the last open wrote may still be on its way to
// the device when the port opens again, and the open must not throw it away.
TEST(SerialPortReopen, WhatWasWrittenBeforeACloseStillReachesTheDevice) {
    // Each open looks through /proc for other holders: on a busy machine the loop takes long.
    TDeviceSimulator device({.LifetimeMs = 600000});
    const TCommandFrame frame = DeviceCommandFrame(CommandIdentify);
    constexpr size_t Opens = 300;
    for (size_t i = 0; i < Opens; ++i) {
        TSerialPort port;
        ASSERT_TRUE(port.Open(device.PortPath(), 9600, ShortTimeout));
        ASSERT_TRUE(port.Write(frame.data(), frame.size()));
    }
    EXPECT_TRUE(device.WaitForFrames(Opens, 60000));
    EXPECT_EQ(device.FrameOpcodes(), std::vector<uint8_t>(Opens, CommandIdentify));
}

class ShortAnswerSerialPortTest : public SerialPortTest {
protected:
    ShortAnswerSerialPortTest() : SerialPortTest({{}, ReplyAck, QByteArray::fromHex("1E97"), 30000}) {}
};

TEST_F(ShortAnswerSerialPortTest, ReadOfFewerBytesThanAskedFails) {
    TSerialPort port;
    ASSERT_TRUE(port.Open(Device.PortPath(), 9600, ShortTimeout));
    const TCommandFrame frame = DeviceCommandFrame(CommandIdentify);
    ASSERT_TRUE(port.Write(frame.data(), frame.size()));
    uint8_t answer[3] = {};
    EXPECT_FALSE(port.Read(answer, 3));
    EXPECT_EQ(answer[0], 0x1E);
    EXPECT_EQ(answer[1], 0x97);
    // The same answer read with the right count succeeds.
    ASSERT_TRUE(port.Write(frame.data(), frame.size()));
    EXPECT_TRUE(port.Read(answer, 2));
}

} // namespace
