// The serial port against a simulated device on a pseudo-terminal.
#include "platform/SerialPort.h"
#include "tools/DeviceSimulator.h"

#include <QFile>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr uint32_t ShortTimeout = 50; // ms; a silent line gives up after twice this for one byte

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

class SilentSerialPortTest : public SerialPortTest {
protected:
    SilentSerialPortTest() : SerialPortTest({{}, SimSilent, {}, 30000}) {}
};

TEST_F(SilentSerialPortTest, ReadOnASilentLineFailsAfterItsTimeOut) {
    TSerialPort port;
    ASSERT_TRUE(port.Open(Device.PortPath(), 9600, ShortTimeout));
    const QByteArray record = QByteArray::fromHex("0000");
    ASSERT_TRUE(port.Write(record.constData(), record.size()));
    uint8_t reply = 0xEE;
    EXPECT_FALSE(port.Read(&reply, 1));
    ASSERT_TRUE(Device.WaitForUnits(1, 2000));
    EXPECT_EQ(Device.Records()[0], record); // an empty record still goes out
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
