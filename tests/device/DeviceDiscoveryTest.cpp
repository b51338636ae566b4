// Device discovery over a fake sysfs tree, with simulated FTDI devices on pseudo-terminals.
#include "device/DeviceDiscovery.h"
#include "device/DeviceLink.h"
#include "platform/deviceio/SerialPort.h"
#include "platform/deviceio/UsbDeviceList.h"
#include "tests/fixtures/FakeSysfs.h"
#include "tests/fixtures/NodeHolder.h"
#include "tools/DeviceSimulator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace DeviceDiscovery;

constexpr const char* RuvoSerial = "0123456789AB";
constexpr const char* SarvuSerial = "A1B2C3D4E5F6";

class DeviceDiscoveryTest : public testing::Test {
protected:
    void SetUp() override {
        PointAt(Tree);
        FSettings.SerialModels = ParseSerialModelTable(
            QString("%1:KVLRB-MBR002-R-01, %2:Kavrel Sarvu B").arg(RuvoSerial, SarvuSerial));
    }
    // The search looks into tree from now on.
    void PointAt(const TFakeSysfs& tree) { FSettings.Platform = {tree.Sysfs(), tree.Nodes(), QString()}; }
    TDeviceLink Link() { return TDeviceLink(ComPorts, FSettings); }

    // An FTDI port whose node leads to a simulated device answering identify with signature.
    TDeviceSimulator& AddFtdi(const QString& tty, const QByteArray& signature, const QString& product) {
        Simulators.push_back(std::make_unique<TDeviceSimulator>(TSimOptions{{}, ReplyAck, signature, 20000}));
        Tree.AddPort({tty, "0403", "6015", "DK0ABCDE", product, Simulators.back()->PortPath()});
        return *Simulators.back();
    }

    TDeviceInfo Find(DeviceLinkResult expected = dlOk) {
        TDeviceInfo info;
        EXPECT_EQ(Link().FindDevice(info), expected);
        return info;
    }

    TFakeSysfs Tree;
    std::vector<std::unique_ptr<TDeviceSimulator>> Simulators;
    TComPortTable ComPorts;

private:
    TDeviceLinkSettings FSettings;
};

TEST_F(DeviceDiscoveryTest, StmDeviceGetsModelAndBoardOfItsSerialNumberAndItsPort) {
    Tree.AddPort({"ttyACM0", "0483", "5740", RuvoSerial, "STM32 Virtual ComPort"});
    const TDeviceInfo info = Find();
    EXPECT_TRUE(info.Found);
    EXPECT_EQ(info.Bridge, "STM");
    EXPECT_EQ(info.Model, "Kavrel Ruvo");
    EXPECT_EQ(info.Board, "KVLRB-MBR002-R-01");
    EXPECT_EQ(info.Mcu, "");
    EXPECT_EQ(info.InstanceId, QString("USB\\VID_0483&PID_5740\\") + RuvoSerial);
    // The friendly name names the node and ends in the port whose number leads the uploads back to it.
    EXPECT_TRUE(info.FriendlyName.startsWith("STM32 Virtual ComPort " + Tree.NodeOf("ttyACM0") + " (COM"))
        << info.FriendlyName.toStdString();
    EXPECT_TRUE(info.FriendlyName.endsWith(QString("(COM%1)").arg(info.ComPort)));
    EXPECT_EQ(ComPorts.NodeOf(info.ComPort), Tree.NodeOf("ttyACM0"));
    // What tells the device behind the node from one plugged in there later.
    EXPECT_EQ(info.UsbDevice,
              (TUsbIdentity{"0483", "5740", RuvoSerial, "devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.1"}));
    // The same node keeps its number in a later search.
    EXPECT_EQ(Find().ComPort, info.ComPort);
}

TEST_F(DeviceDiscoveryTest, StmSerialOutsideTheTableIsAnUnknownDevice) {
    const QString cases[] = {"FFFFFFFFFFFF", QString(RuvoSerial).toLower(), QString(RuvoSerial) + "0"};
    for (const QString& serial : cases) {
        TFakeSysfs tree;
        PointAt(tree);
        tree.AddPort({"ttyACM0", "0483", "5740", serial, "STM32 Virtual ComPort"});
        const TDeviceInfo info = Find();
        EXPECT_EQ(info.Bridge, "STM") << serial.toStdString();
        EXPECT_FALSE(info.Found);
        EXPECT_EQ(info.Model, "Unknown Device");
        EXPECT_EQ(info.Board, "Unknown Device");
    }
}

TEST_F(DeviceDiscoveryTest, NoKnownUsbDeviceLeavesTheBridgeUnknown) {
    Tree.AddPort({"ttyACM0", "2341", "0043", "7543", "Arduino Uno"});
    Tree.AddPort({"ttyUSB0", "0403", "6001", "A50285BI", "FT232R USB UART"}); // another FTDI chip
    Tree.AddPort({"ttyACM1", "0483", "5741", RuvoSerial, "Other STM device"});
    const TDeviceInfo info = Find();
    EXPECT_EQ(info.Bridge, "Unknown");
    EXPECT_FALSE(info.Found);
    EXPECT_EQ(info.Model, "");
    EXPECT_EQ(info.ComPort, 0);
}

// Behind the hub, with a modem of another maker on ttyACM0 and the root hub and the hub above it,
// each USB device with its own ids: the ids are the device's own, not those of a hub above it.
TEST_F(DeviceDiscoveryTest, DeviceBehindAHubIsKnownByItsOwnIds) {
    Tree.AddOtherModem();
    Tree.AddPort({"ttyACM1", "0483", "5740", RuvoSerial, "STM32 Virtual ComPort"});
    const TDeviceInfo stm = Find();
    EXPECT_EQ(stm.Bridge, "STM");
    EXPECT_EQ(stm.InstanceId, QString("USB\\VID_0483&PID_5740\\") + RuvoSerial);
    EXPECT_EQ(stm.Board, "KVLRB-MBR002-R-01");
    EXPECT_EQ(ComPorts.NodeOf(stm.ComPort), Tree.NodeOf("ttyACM1"));

    TFakeSysfs tree;
    PointAt(tree);
    tree.AddOtherModem();
    TDeviceSimulator device({{}, ReplyAck, QByteArray::fromHex("1E9647"), 20000});
    tree.AddPort({"ttyUSB0", "0403", "6015", "DK0ABCDE", "Kavrel Vasko", device.PortPath()});
    const TDeviceInfo ftdi = Find();
    EXPECT_EQ(ftdi.Bridge, "FTDI");
    EXPECT_TRUE(ftdi.Found);
    EXPECT_EQ(ftdi.Model, "Kavrel Vasko"); // the product string of the FTDI device, not of the hub
    EXPECT_EQ(ftdi.Mcu, "x64D4");
    EXPECT_EQ(ComPorts.NodeOf(ftdi.ComPort), tree.NodeOf("ttyUSB0"));
    EXPECT_EQ(ftdi.UsbDevice,
              (TUsbIdentity{"0403", "6015", "DK0ABCDE", "devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.2"}));
}

TEST_F(DeviceDiscoveryTest, FirstKnownDeviceInNodeOrderWins) {
    AddFtdi("ttyUSB0", QByteArray::fromHex("1E9746"), "Kavrel Telmo");
    Tree.AddPort({"ttyACM10", "0483", "5740", SarvuSerial, "STM32 Virtual ComPort"});
    Tree.AddPort({"ttyACM2", "0483", "5740", RuvoSerial, "STM32 Virtual ComPort"});
    const TDeviceInfo info = Find();
    EXPECT_EQ(info.Bridge, "STM");
    EXPECT_EQ(info.Board, "KVLRB-MBR002-R-01");  // ttyACM2 comes before ttyACM10
    EXPECT_TRUE(Simulators[0]->Units().empty()); // the FTDI device was not probed
}

TEST_F(DeviceDiscoveryTest, FtdiDeviceIsIdentifiedByItsSignature) {
    const struct {
        QByteArray Signature;
        QByteArray Mcu;
        bool Found;
    } cases[] = {
        {QByteArray::fromHex("1E9542"), "x32D4", true},
        {QByteArray::fromHex("1E9646"), "x64A4", true},
        {QByteArray::fromHex("1E9647"), "x64D4", true},
        {QByteArray::fromHex("1E9746"), "x128A4", true},
        {QByteArray::fromHex("1E9747"), "Unknown MCU", true},
        {QByteArray::fromHex("1E97"), "Unknown MCU", false},
        {QByteArray(), "Unknown MCU", false},
    };
    for (const auto& c : cases) {
        TFakeSysfs tree;
        PointAt(tree);
        TDeviceSimulator device({{}, ReplyAck, c.Signature, 20000});
        tree.AddPort({"ttyUSB0", "0403", "6015", "DK0ABCDE", "Kavrel Telmo", device.PortPath()});
        const TDeviceInfo info = Find();
        SCOPED_TRACE(c.Signature.toHex().toStdString());
        EXPECT_EQ(info.Bridge, "FTDI");
        EXPECT_EQ(info.Mcu, c.Mcu);
        EXPECT_EQ(info.Found, c.Found);
        EXPECT_EQ(info.Model, c.Found ? "Kavrel Telmo" : "Unknown Device");
        EXPECT_EQ(info.Board, c.Found ? "" : "Unknown Device");
        if (c.Found) {
            EXPECT_EQ(ComPorts.NodeOf(info.ComPort), tree.NodeOf("ttyUSB0"));
        }
        EXPECT_TRUE(info.FriendlyName.isEmpty());
        ASSERT_EQ(device.Units().size(), 1u);
        EXPECT_EQ(device.Units()[0].Bytes, QByteArray::fromHex("5E5311AAFFFFFFFF"));
        EXPECT_EQ(device.Units()[0].Baud, 9600u);
    }
}

TEST_F(DeviceDiscoveryTest, HeldFtdiPortFailsTheFirstProbeStep) {
    TDeviceSimulator& device = AddFtdi("ttyUSB0", QByteArray::fromHex("1E9746"), "Kavrel Telmo");
    const auto expectHeld = [&](const char* holder) {
        SCOPED_TRACE(holder);
        const TDeviceInfo info = Find(dlFtdiStepFailed);
        EXPECT_EQ(info.ErrorCode, 0u);
        EXPECT_EQ(FtdiStepLogLine(info.ErrorCode), "FT get COM port failed!");
        EXPECT_FALSE(info.Found);
    };
    {
        TSerialPort port;
        ASSERT_TRUE(port.Open(device.PortPath(), 9600, 50));
        expectHeld("a port of this program");
    }
    {
        TNodeHolder other(device.PortPath());
        expectHeld("another program");
    }
    EXPECT_TRUE(device.Units().empty());
    EXPECT_TRUE(Find().Found); // free again
}

// A port whose name cannot be read, before the device or instead of it, is passed over.
TEST_F(DeviceDiscoveryTest, PortWithoutAReadableNameIsPassedOver) {
    const struct {
        const char* Name;
        TFakeUsbPort Odd;
    } cases[] = {
        {"no device node", {"ttyACM0", "1A86", "7523", "", "USB Serial", QString(), false}},
        {"an STM port without a device node", {"ttyACM0", "0483", "5740", SarvuSerial, "", QString(), false}},
        {"a name longer than its room", {"ttyACM0", "1A86", "7523", "", QString(260, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeSysfs tree;
        PointAt(tree);
        tree.AddPort(c.Odd);
        tree.AddPort({"ttyACM1", "0483", "5740", RuvoSerial, "STM32 Virtual ComPort"});
        const TDeviceInfo info = Find();
        EXPECT_TRUE(info.Found);
        EXPECT_EQ(info.Board, "KVLRB-MBR002-R-01");
        EXPECT_EQ(ComPorts.NodeOf(info.ComPort), tree.NodeOf("ttyACM1"));

        // Alone it is no device at all.
        TFakeSysfs alone;
        PointAt(alone);
        alone.AddPort(c.Odd);
        EXPECT_EQ(Find().Bridge, "Unknown");
    }
    // Without the tty class the USB devices stand in, named by their product strings: one without
    // a product string does not end the search either.
    PointAt(Tree);
    Tree.AddPort({"ttyUSB0", "0403", "6001", "A50285BI", ""});
    Tree.AddPort({"ttyACM0", "0483", "5740", RuvoSerial, "STM32 Virtual ComPort"});
    Tree.RemoveTtyClass();
    TDeviceInfo info;
    EXPECT_THROW(Link().FindDevice(info), TPortNumberError); // the STM device was reached
}

TEST_F(DeviceDiscoveryTest, WithoutTheTtyClassTheUsbDevicesAreListedAndWithoutBothNothing) {
    Tree.AddPort({"ttyACM0", "0483", "5740", RuvoSerial, "STM32 Virtual ComPort"});
    Tree.RemoveTtyClass();
    // The USB devices' names carry no port, so an STM device among them cannot give its number.
    TDeviceInfo info;
    EXPECT_THROW(Link().FindDevice(info), TPortNumberError);

    Tree.RemoveUsbBus();
    Find(dlInvalidHandle);
}

TEST(DeviceDiscoveryTexts, PortNumberComesFromTheLastParentheses) {
    const std::pair<QString, int> cases[] = {
        {"STMicroelectronics Virtual COM Port (COM3)", 3},
        {"STM32 Virtual ComPort /dev/ttyACM0 (COM10)", 10},
        {"Board (rev. 2) /dev/ttyACM1 (COM12)", 12},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(ComPortOfFriendlyName(name), number) << name.toStdString();
    for (const QString& bad :
         {QString("No port"), QString("Port (COMx)"), QString("Port (COM)"), QString("(")})
        EXPECT_THROW(ComPortOfFriendlyName(bad), TPortNumberError) << bad.toStdString();
}

TEST(DeviceDiscoveryTexts, SerialTableKeepsOnlyWellFormedSerialsOfKnownBoards) {
    const std::vector<TSerialModel> table = ParseSerialModelTable(
        "0123456789AB:Kavrel Ruvo R,0123456789ab:Kavrel Ruvo R,0123456789A:Kavrel Sarvu A,"
        "AAAAAAAAAAAA:Unknown Board,BBBBBBBBBBBB,CCCCCCCCCCCC:Kavrel Sarvu A");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].Serial, "0123456789AB");
    EXPECT_EQ(table[0].Model, "Kavrel Ruvo");
    EXPECT_EQ(table[0].Board, "Kavrel Ruvo R");
    EXPECT_EQ(table[1].Serial, "CCCCCCCCCCCC");
    EXPECT_EQ(table[1].Model, "Kavrel Sarvu");
}

} // namespace
