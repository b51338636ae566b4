// Firmware and device database uploads against a simulated device on a pseudo-terminal.
#include "device/DeviceUploads.h"
#include "platform/deviceio/SerialPort.h"
#include "platform/deviceio/UsbDeviceList.h"
#include "tests/fixtures/FakeSysfs.h"
#include "tests/fixtures/NodeHolder.h"
#include "tools/DeviceSimulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace {

using namespace DeviceUploads;

TDeviceInfo Device(const char* model, const char* board, const char* mcu, int comPort = 0) {
    TDeviceInfo info;
    info.Model = model;
    info.Board = board;
    info.Mcu = mcu;
    info.ComPort = comPort;
    return info;
}

TEST(DeviceUploadsChoice, ImageFileAndSpeedFollowModelBoardMicrocontrollerAndLanguage) {
    const QString russian = QString::fromUtf8("Русский");
    const struct {
        TDeviceInfo Info;
        QString Language;
        QString Firmware; // empty: no image
        uint32_t FirmwareBaud;
        QString Data;
        uint32_t DataBaud;
    } cases[] = {
        {Device("Kavrel Telmo", "", "x64D4"), "English", "flash/kvrtelmoen.enc", 9600, "base/kvrtelmoen.enc",
         230400},
        {Device("Kavrel Telmo", "", "x128A4"), russian, "flash/kvrtelmo128ru.enc", 9600,
         "base/kvrtelmoru.enc", 230400},
        {Device("Kavrel Telmo", "", "x32D4"), "Deutsch", "", 0, "base/kvrtelmoge.enc", 230400},
        {Device("Kavrel Telmo", "", "x64A4"), "Polski", "", 0, "base/kvrtelmopl.enc", 230400},
        {Device("Kavrel Telmo", "", "x64D4"), "Language", "", 0, "", 0},
        {Device("Kavrel Telmo", "", "x64D4"), "english", "", 0, "", 0},
        {Device("Kavrel Ruvo", "KVLRB-MBR001-R-01", ""), "Language", "flash/kvru_mbr001_r_01.enc", 115200,
         "base/kvrruvo.enc", 460800},
        {Device("Kavrel Ruvo", "KVLRB-MBR002-R-02", ""), "", "flash/kvru_mbr002_r_02.enc", 115200,
         "base/kvrruvo.enc", 460800},
        {Device("Kavrel Ruvo", "KVLRB-MBR005-R-01", ""), "", "flash/kvru_mbr005_r_01.enc", 115200,
         "base/kvrruvo.enc", 460800},
        {Device("Kavrel Ruvo", "Kavrel Ruvo R", ""), "Polski", "flash/kvrruvorpl.enc", 115200,
         "base/kvrruvopl.enc", 460800},
        {Device("Kavrel Ruvo", "Kavrel Ruvo R", ""), "Language", "", 0, "", 0},
        {Device("Kavrel Ruvo", "Unknown Device", ""), "English", "", 0, "", 0},
        {Device("Kavrel Sarvu", "Kavrel Sarvu A", ""), "", "flash/kvrsarvua.enc", 115200, "", 0},
        {Device("Kavrel Sarvu", "Kavrel Sarvu B", ""), "English", "flash/kvrsarvub.enc", 115200, "", 0},
        {Device("Kavrel Vasko", "", "x64D4"), "English", "", 0, "", 0},
        {Device("Morvanel Vasko", "", "x128A4"), "English", "", 0, "", 0},
        {Device("", "", ""), "English", "", 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.Info.Model + "/" + c.Info.Board + "/" + c.Info.Mcu).toStdString() + " " +
                     c.Language.toStdString());
        const auto firmware = ChooseFirmwareImage(c.Info, c.Language);
        EXPECT_EQ(firmware ? firmware->File : QString(), c.Firmware);
        EXPECT_EQ(firmware ? firmware->Baud : 0u, c.FirmwareBaud);
        const auto data = ChooseDeviceDataImage(c.Info, c.Language);
        EXPECT_EQ(data ? data->File : QString(), c.Data);
        EXPECT_EQ(data ? data->Baud : 0u, c.DataBaud);
    }
}

TEST(DeviceUploadsDecoding, HexTextDecodesByPairsAcrossBlanksUpToTheFirstOtherCharacter) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"", ""},          {"  \r\n", ""},      {"0002aBcD", "0002abcd"}, {"00 02\r\nAB\tCD\n", "0002abcd"},
        {"0A1\n", "0a01"}, {"0A1 2", "0a0102"}, {"0A1", "0a01"},          {"0A1BZZ11", "0a1b"},
        {"xyz0A", ""},
    };
    for (const auto& [text, hex] : cases) {
        const auto decoded = DecodeImageText(text, 64);
        ASSERT_TRUE(decoded) << text.toStdString();
        EXPECT_EQ(decoded->toHex(), hex) << text.toStdString();
    }
    EXPECT_TRUE(DecodeImageText("00010203", 4));
    EXPECT_FALSE(DecodeImageText("0001020304", 4)); // more than the work buffer holds
}

// Long enough for a busy machine: a reply has twice this to come, and a wait on the simulated
// device ends as soon as it has what it waits for.
constexpr uint32_t ReadTimeout = 1000;
constexpr int DeviceWait = 20000;

constexpr const char* RuvoSerial = "0123456789AB";

// What the link reported: its log lines, and the progress reports in their order.
struct TLinkReports {
    QStringList Lines;
    std::vector<std::pair<uint32_t, uint32_t>> Progress; // position, size

    // The lines as a log box shows them.
    QString Log() const { return Lines.join('\n'); }
};

// A working folder with flash/ and base/, a simulated device found on a fake sysfs tree, and what
// the link is given and reports.
class DeviceUploadsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FWorkDir.isValid());
        FPreviousDir = QDir::currentPath();
        QDir::setCurrent(FWorkDir.path());
        QDir().mkpath("flash");
        QDir().mkpath("base");
    }
    void TearDown() override { QDir::setCurrent(FPreviousDir); }

    // A simulated device on an STM port (or an FTDI one) of a fresh tree, found by the device search.
    void Start(TSimOptions options, bool ftdi = false) {
        options.LifetimeMs = 60000;
        if (ftdi)
            options.Signature = QByteArray::fromHex("1E9746");
        Sim = std::make_unique<TDeviceSimulator>(std::move(options));
        Tree = std::make_unique<TFakeSysfs>();
        if (ftdi)
            Tree->AddPort({"ttyUSB0", "0403", "6015", "DK0ABCDE", "Kavrel Telmo", Sim->PortPath()});
        else
            Tree->AddPort({"ttyACM0", "0483", "5740", RuvoSerial, "STM32 Virtual ComPort", Sim->PortPath()});
        FPlatform = {Tree->Sysfs(), Tree->Nodes(), QString()};
        ASSERT_EQ(TDeviceLink(ComPorts, {FPlatform, {}, QString()}).FindDevice(FFound), dlOk);
        ASSERT_FALSE(FFound.UsbDevice.IsEmpty());
    }
    QString FoundTty() const { return QFileInfo(ComPorts.NodeOf(FFound.ComPort)).fileName(); }
    // The found device's record with the model, board and microcontroller of a test.
    TDeviceInfo Attached(const char* model, const char* board, const char* mcu) {
        TDeviceInfo info = Device(model, board, mcu, FFound.ComPort);
        info.UsbDevice = FFound.UsbDevice;
        return info;
    }
    static void WriteImage(const QString& file, const QByteArray& text) {
        QFile image(file);
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(text);
    }
    // The pause after a mode frame lasts until the device has taken the frame; for a device that
    // reads nothing it is the usual one.
    TDeviceLink Link(bool deviceReads = true) {
        TDeviceLinkTimings timings{ReadTimeout, {}};
        TDeviceSimulator* sim = Sim.get();
        if (sim && deviceReads) {
            const size_t frames = sim->FrameOpcodes().size();
            timings.ModeSwitch = [sim, frames] { EXPECT_TRUE(sim->WaitForFrames(frames + 1, DeviceWait)); };
        }
        return Link(std::move(timings));
    }
    TDeviceLink Link(TDeviceLinkTimings timings) {
        TDeviceLinkReport report;
        report.Log = [this](const QString& line) { Reports.Lines.append(line); };
        report.Progress = [this](uint32_t position, uint32_t size) {
            Reports.Progress.push_back({position, size});
        };
        return TDeviceLink(ComPorts, {FPlatform, {}, Language}, std::move(report), std::move(timings));
    }

    QString Language = "English"; // the firmware language's text
    TLinkReports Reports;
    TComPortTable ComPorts;
    std::unique_ptr<TDeviceSimulator> Sim;
    std::unique_ptr<TFakeSysfs> Tree;

private:
    QTemporaryDir FWorkDir;
    QString FPreviousDir;
    TDevicePlatform FPlatform;
    TDeviceInfo FFound;
};

const QByteArray RecordA = QByteArray::fromHex("0003010203");
const QByteArray RecordB = QByteArray::fromHex("0000");
const QByteArray RecordC = QByteArray::fromHex("0001FF");

TEST_F(DeviceUploadsTest, FirmwareGoesRecordByRecordAtTheSpeedOfItsRow) {
    Start({});
    WriteImage("flash/kvrtelmo128en.enc", (RecordA + RecordB).toHex() + "\n" + RecordC.toHex() + "\n");
    EXPECT_EQ(Link().UpdateFirmware(Attached("Kavrel Telmo", "", "x128A4")), dlOk);
    const std::vector<TSimUnit> units = Sim->Units();
    ASSERT_EQ(units.size(), 4u);
    EXPECT_TRUE(units[0].IsFrame); // the Telmo is told to take firmware first
    EXPECT_EQ(units[0].Bytes, QByteArray::fromHex("5E531133FFFFFFFF"));
    EXPECT_EQ(units[1].Bytes, RecordA);
    EXPECT_EQ(units[2].Bytes, RecordB);
    EXPECT_EQ(units[3].Bytes, RecordC);
    for (const TSimUnit& unit : units)
        EXPECT_EQ(unit.Baud, 9600u);
    EXPECT_EQ(Reports.Log(), "Transferring...");
    ASSERT_FALSE(Reports.Progress.empty());
    EXPECT_EQ(Reports.Progress.back().second, 10u);
    EXPECT_EQ(Reports.Progress.back().first, 10u);
    // It moves record by record, from the start: past the first record before the last is taken.
    EXPECT_EQ(Reports.Progress.front(), (std::pair<uint32_t, uint32_t>{0, 10}));
    EXPECT_TRUE(std::any_of(Reports.Progress.begin(), Reports.Progress.end(),
                            [](const auto& report) { return report.first == 5 && report.second == 10; }));

    // Other models get no mode frame.
    WriteImage("flash/kvrsarvub.enc", RecordC.toHex());
    EXPECT_EQ(Link().UpdateFirmware(Attached("Kavrel Sarvu", "Kavrel Sarvu B", "")), dlOk);
    ASSERT_EQ(Sim->Units().size(), 5u);
    EXPECT_EQ(Sim->Units()[4].Bytes, RecordC);
    EXPECT_EQ(Sim->Units()[4].Baud, 115200u);
}

TEST_F(DeviceUploadsTest, DatabaseGoesAfterTheDataModeFrameAtTheDataSpeed) {
    Start({});
    WriteImage("base/kvrruvo.enc", (RecordA + RecordC).toHex());
    EXPECT_EQ(Link().UploadDeviceData(Attached("Kavrel Ruvo", "KVLRB-MBR003-R-01", ""), nullptr, true, 0),
              dlOk);
    const std::vector<TSimUnit> units = Sim->Units();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].Bytes, QByteArray::fromHex("5E531144FFFFFFFF"));
    EXPECT_EQ(units[0].Baud, 9600u);
    EXPECT_EQ(units[1].Bytes, RecordA);
    EXPECT_EQ(units[1].Baud, 460800u);
    EXPECT_EQ(units[2].Bytes, RecordC);
    EXPECT_EQ(Reports.Log(), "Transferring...      ");
    ASSERT_FALSE(Reports.Progress.empty());
    EXPECT_EQ(Reports.Progress.back().first, 8u);
}

TEST_F(DeviceUploadsTest, CallerBufferGoesAtTheImageSpeedForEveryModelAndNeedsOnlyThePort) {
    Start({});
    const QByteArray packet = ImageRecord(QByteArray(541, '\x5A'));
    const QByteArray image = packet + packet;
    const TDeviceInfo info = Attached("", "", "");
    EXPECT_EQ(Link().UploadDeviceData(info, reinterpret_cast<const uint8_t*>(image.constData()), false,
                                      image.size()),
              dlOk);
    const std::vector<QByteArray> records = Sim->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].size(), 543);
    EXPECT_EQ(records[1], packet);
    EXPECT_EQ(Sim->Units()[1].Baud, 230400u);
    EXPECT_EQ(Sim->FrameOpcodes(), std::vector<uint8_t>{CommandDataMode});
}

TEST_F(DeviceUploadsTest, RepliesDecideBetweenNextRecordResendAndGivingUp) {
    const int silent = SimSilent;
    const struct {
        const char* Name;
        bool Firmware;
        std::vector<int> Replies;
        DeviceLinkResult Result;
        std::vector<QByteArray> Sent;
    } cases[] = {
        {"firmware: three refusals, then taken",
         true,
         {0x22, 0x22, 0x22, 0x11},
         dlOk,
         {RecordA, RecordA, RecordA, RecordA, RecordB, RecordC}},
        {"firmware: a fourth refusal",
         true,
         {0x11, 0x22, 0x22, 0x22, 0x22},
         dlRetriesExhausted,
         {RecordA, RecordB, RecordB, RecordB, RecordB}},
        {"firmware: any other byte refuses",
         true,
         {0x55, 0x00, 0x11, 0x12},
         dlOk,
         {RecordA, RecordA, RecordA, RecordB, RecordB, RecordC}},
        {"firmware: acceptance resets the count",
         true,
         {0x22, 0x22, 0x22, 0x11, 0x22, 0x22, 0x22, 0x11},
         dlOk,
         {RecordA, RecordA, RecordA, RecordA, RecordB, RecordB, RecordB, RecordB, RecordC}},
        {"data: three refusals, then taken",
         false,
         {0x22, 0x22, 0x22, 0x11},
         dlOk,
         {RecordA, RecordA, RecordA, RecordA, RecordB, RecordC}},
        // A byte the link does not know takes nothing: the record goes again, within the same limit.
        {"data: an unknown byte counts as a refusal",
         false,
         {0x22, 0x22, 0x55, 0x22},
         dlRetriesExhausted,
         {RecordA, RecordA, RecordA, RecordA}},
        {"data: unknown bytes, then taken",
         false,
         {0x55, 0x00, 0x44, 0x11},
         dlOk,
         {RecordA, RecordA, RecordA, RecordA, RecordB, RecordC}},
        {"data: a device that answers every record with 0x33 takes nothing",
         false,
         {0x33, 0x33, 0x33, 0x33},
         dlRetriesExhausted,
         {RecordA, RecordA, RecordA, RecordA}},
        {"firmware: no reply", true, {0x11, silent}, dlNoReply, {RecordA, RecordB}},
        {"data: no reply", false, {silent}, dlNoReply, {RecordA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start({c.Replies, ReplyAck, {}, 0});
        WriteImage("flash/kvru_mbr001_r_01.enc", (RecordA + RecordB + RecordC).toHex());
        WriteImage("base/kvrruvo.enc", (RecordA + RecordB + RecordC).toHex());
        const TDeviceInfo info = Attached("Kavrel Ruvo", "KVLRB-MBR001-R-01", "");
        EXPECT_EQ(c.Firmware ? Link().UpdateFirmware(info) : Link().UploadDeviceData(info, nullptr, true, 0),
                  c.Result);
        ASSERT_TRUE(Sim->WaitForUnits(c.Sent.size() + (c.Firmware ? 0 : 1), DeviceWait));
        EXPECT_EQ(Sim->Records(), c.Sent);
        // The port is closed on every path: it opens again at once.
        TSerialPort port;
        EXPECT_TRUE(port.Open(Sim->PortPath(), 9600, ReadTimeout));
    }
}

// A device whose input has stopped takes no more bytes once the line's buffer is full: the upload
// gives up on the record instead of waiting for it without end, and lets the port go.
TEST_F(DeviceUploadsTest, RecordThatTheDeviceDoesNotTakeEndsTheUploadWithNoReply) {
    Start({.StallMs = 60000});
    WriteImage("base/kvrruvo.enc", ImageRecord(QByteArray(30000, '\x5A')).toHex());
    EXPECT_EQ(
        Link(false).UploadDeviceData(Attached("Kavrel Ruvo", "KVLRB-MBR001-R-01", ""), nullptr, true, 0),
        dlNoReply);
    EXPECT_TRUE(Sim->Units().empty()); // it ended while the device still read nothing
    TSerialPort port;
    EXPECT_TRUE(port.Open(Sim->PortPath(), 9600, 50));
}

TEST_F(DeviceUploadsTest, EmptyImageStillOpensThePortAndSendsNoRecord) {
    Start({});
    WriteImage("flash/kvrsarvua.enc", "\r\n");
    WriteImage("base/kvrtelmoen.enc", "no hexadecimal here");
    // Each upload waits until the device has seen the opens of the one before.
    EXPECT_EQ(Link().UpdateFirmware(Attached("Kavrel Sarvu", "Kavrel Sarvu A", "")), dlOk);
    ASSERT_TRUE(Sim->WaitForOpens(1, DeviceWait));
    EXPECT_EQ(Link().UploadDeviceData(Attached("Kavrel Telmo", "", "x32D4"), nullptr, true, 0), dlOk);
    ASSERT_TRUE(Sim->WaitForOpens(3, DeviceWait));
    EXPECT_EQ(Link().UploadDeviceData(Attached("", "", ""), nullptr, false, 0), dlOk);
    ASSERT_TRUE(Sim->WaitForUnits(2, DeviceWait));
    EXPECT_TRUE(Sim->Records().empty());
    EXPECT_EQ(Sim->FrameOpcodes(), (std::vector<uint8_t>{CommandDataMode, CommandDataMode}));
    EXPECT_EQ(Reports.Log(), "Transferring...\nTransferring...      \nTransferring...      ");
}

// A record may begin with the bytes of a frame header: a record of 0x5E53 bytes whose first byte is
// 0x11. Where a record is due, it is one, and the device answers it.
TEST_F(DeviceUploadsTest, RecordThatBeginsLikeAFrameIsTakenAsARecord) {
    const QByteArray record = ImageRecord("\x11" + QByteArray(0x5E52, '\x5A'));
    ASSERT_TRUE(record.startsWith(QByteArray::fromHex("5E5311")));
    const struct {
        const char* Name;
        const char* Model;
        const char* Board;
        const char* Mcu;
        bool Firmware;
        std::vector<uint8_t> Frames;
    } cases[] = {
        {"database after the data-mode frame",
         "Kavrel Ruvo",
         "KVLRB-MBR001-R-01",
         "",
         false,
         {CommandDataMode}},
        {"firmware after the firmware-mode frame", "Kavrel Telmo", "", "x64D4", true, {CommandFirmwareMode}},
        // No mode frame before it: the device waits for a command, and the record is none.
        {"the first record of a firmware without a mode frame",
         "Kavrel Ruvo",
         "KVLRB-MBR001-R-01",
         "",
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start({});
        const TDeviceInfo info = Attached(c.Model, c.Board, c.Mcu);
        WriteImage("base/kvrruvo.enc", (record + RecordC).toHex());
        WriteImage("flash/kvrtelmoen.enc", (record + RecordC).toHex());
        WriteImage("flash/kvru_mbr001_r_01.enc", (record + RecordC).toHex());
        EXPECT_EQ(c.Firmware ? Link().UpdateFirmware(info) : Link().UploadDeviceData(info, nullptr, true, 0),
                  dlOk);
        EXPECT_EQ(Sim->FrameOpcodes(), c.Frames);
        EXPECT_EQ(Sim->Records(), (std::vector<QByteArray>{record, RecordC}));
    }
}

// Linux hands a node to whatever is plugged in next. Between the search and the upload the devices
// behind the node change: the upload must not open the port, and no byte reaches the other device.
TEST_F(DeviceUploadsTest, UploadGoesOnlyToTheDeviceThatTheSearchFound) {
    const struct {
        const char* Name;
        TFakeUsbPort Other; // what has ttyACM0 now; empty Tty: nothing
        bool MovesAway;     // the found device is on ttyACM1 now
        DeviceLinkResult Result;
    } cases[] = {
        {"a device of another maker on the node",
         {"ttyACM0", "1199", "9071", "", "Modem"},
         true,
         dlDeviceChanged},
        {"another board of the same model on the node",
         {"ttyACM0", "0483", "5740", "A1B2C3D4E5F6", "STM32 Virtual ComPort"},
         true,
         dlDeviceChanged},
        {"a device with the same ids and serial number at another place on the bus",
         {"ttyACM0", "0483", "5740", RuvoSerial, "STM32 Virtual ComPort"},
         true,
         dlDeviceChanged},
        {"nothing on the node", {}, true, dlDeviceChanged},
        {"the device plugged in again at its place", {}, false, dlOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start({});
        const TDeviceInfo found = Attached("Kavrel Ruvo", "KVLRB-MBR001-R-01", "");
        TDeviceSimulator other;
        Tree->Unplug("ttyACM0");
        if (!c.Other.Tty.isEmpty()) {
            TFakeUsbPort port = c.Other;
            port.NodeTarget = other.PortPath();
            Tree->AddPort(port);
        }
        Tree->AddPort({c.MovesAway ? "ttyACM1" : "ttyACM0", "0483", "5740", RuvoSerial,
                       "STM32 Virtual ComPort", Sim->PortPath(), true, c.MovesAway ? 0 : 1});
        WriteImage("flash/kvru_mbr001_r_01.enc", RecordA.toHex());
        WriteImage("base/kvrruvo.enc", RecordA.toHex());
        const QByteArray image = RecordA;
        EXPECT_EQ(Link().UpdateFirmware(found), c.Result);
        EXPECT_EQ(Link().UploadDeviceData(found, nullptr, true, 0), c.Result);
        EXPECT_EQ(Link().UploadDeviceData(found, reinterpret_cast<const uint8_t*>(image.constData()), false,
                                          image.size()),
                  c.Result);
        // The other device's node was not even opened: it saw no open, and no byte came.
        EXPECT_EQ(other.Opens(), 0u);
        EXPECT_TRUE(other.Units().empty());
        if (c.Result == dlOk)
            EXPECT_EQ(Sim->Records(), (std::vector<QByteArray>{RecordA, RecordA, RecordA}));
        else
            EXPECT_TRUE(Sim->Units().empty());
    }
}

// sysfs tells of a tty by its name, the upload opens the node by its path. When the node leads to
// another device than the tty that sysfs gives the found device (a node folder of its own, changed
// after the search, or changed between the two opens of a database upload), the port is closed
// unwritten and the upload refused.
TEST_F(DeviceUploadsTest, NodeThatLeadsElsewhereThanSysfsTellsIsClosedUnwritten) {
    for (const bool ftdi : {false, true}) {
        SCOPED_TRACE(ftdi ? "FTDI" : "STM");
        Start({}, ftdi);
        const TDeviceInfo found =
            ftdi ? Attached("Kavrel Telmo", "", "x128A4") : Attached("Kavrel Ruvo", "KVLRB-MBR001-R-01", "");
        WriteImage(ftdi ? "flash/kvrtelmo128en.enc" : "flash/kvru_mbr001_r_01.enc", RecordA.toHex());
        WriteImage(ftdi ? "base/kvrtelmoen.enc" : "base/kvrruvo.enc", RecordA.toHex());
        const QByteArray image = RecordA;
        const auto uploads = [&] {
            return std::vector<DeviceLinkResult>{
                Link().UpdateFirmware(found), Link().UploadDeviceData(found, nullptr, true, 0),
                Link().UploadDeviceData(found, reinterpret_cast<const uint8_t*>(image.constData()), false,
                                        image.size())};
        };
        const std::vector<DeviceLinkResult> refused(3, dlDeviceChanged);

        TDeviceSimulator other;
        const QString tty = FoundTty();
        const std::vector<uint8_t> probe = Sim->FrameOpcodes(); // the FTDI search's identify frame
        Tree->RepointNode(tty, other.PortPath());
        EXPECT_EQ(uploads(), refused);
        EXPECT_TRUE(other.Units().empty());
        EXPECT_TRUE(Sim->Records().empty());
        EXPECT_EQ(Sim->FrameOpcodes(), probe);

        // The node leads to the device again: the uploads go through.
        Tree->RepointNode(tty, Sim->PortPath());
        EXPECT_EQ(uploads(), std::vector<DeviceLinkResult>(3, dlOk));
        EXPECT_EQ(Sim->Records(), (std::vector<QByteArray>{RecordA, RecordA, RecordA}));

        // Between the data-mode frame and the records.
        std::vector<uint8_t> frames = Sim->FrameOpcodes();
        TDeviceLinkTimings swap{ReadTimeout, [&] {
                                    EXPECT_TRUE(Sim->WaitForFrames(frames.size() + 1, DeviceWait));
                                    Tree->RepointNode(tty, other.PortPath());
                                }};
        EXPECT_EQ(Link(swap).UploadDeviceData(found, nullptr, true, 0), dlDeviceChanged);
        EXPECT_TRUE(other.Units().empty());
        EXPECT_EQ(Sim->Records().size(), 3u);
        frames.push_back(CommandDataMode);
        EXPECT_EQ(Sim->FrameOpcodes(), frames);
    }
}

// A COM number means a node only in the table that gave it out: a link with another table has no
// node for it and sends nothing.
TEST_F(DeviceUploadsTest, PortNumberLeadsToANodeOnlyThroughTheTableThatGaveItOut) {
    Start({});
    WriteImage("flash/kvru_mbr001_r_01.enc", RecordA.toHex());
    const TDeviceInfo found = Attached("Kavrel Ruvo", "KVLRB-MBR001-R-01", "");
    const size_t opens = Sim->Opens();
    TComPortTable other;
    TDeviceLink elsewhere(other, {{Tree->Sysfs(), Tree->Nodes(), QString()}, {}, Language});
    EXPECT_EQ(other.NodeOf(found.ComPort), QString());
    EXPECT_EQ(elsewhere.UpdateFirmware(found), dlPortUnavailable);
    EXPECT_EQ(Sim->Opens(), opens);
    EXPECT_TRUE(Sim->Units().empty());

    EXPECT_EQ(Link().UpdateFirmware(found), dlOk);
    EXPECT_EQ(Sim->Records(), std::vector<QByteArray>{RecordA});
}

TEST_F(DeviceUploadsTest, UnusableImageOrPortLeavesTheDeviceUntouched) {
    Start({});
    const TDeviceInfo ruvo = Attached("Kavrel Ruvo", "KVLRB-MBR002-R-01", "");
    // No file.
    EXPECT_EQ(Link().UpdateFirmware(ruvo), dlImageNotFound);
    EXPECT_EQ(Link().UploadDeviceData(ruvo, nullptr, true, 0), dlImageNotFound);
    // A record whose length runs past the end of the image is not sent cut short.
    WriteImage("flash/kvru_mbr002_r_01.enc", (RecordA + QByteArray::fromHex("0005AABB")).toHex());
    WriteImage("base/kvrruvo.enc", QByteArray::fromHex("00").toHex());
    EXPECT_EQ(Link().UpdateFirmware(ruvo), dlImageNotFound);
    EXPECT_EQ(Link().UploadDeviceData(ruvo, nullptr, true, 0), dlImageNotFound);
    // A caller's buffer larger than the work buffer.
    EXPECT_EQ(Link().UploadDeviceData(ruvo, nullptr, false, DeviceDataBufferSize + 1), dlImageNotFound);
    // The language chooses no file.
    WriteImage("base/kvrtelmoen.enc", RecordA.toHex());
    Language.clear();
    EXPECT_EQ(Link().UploadDeviceData(Attached("Kavrel Telmo", "", "x64D4"), nullptr, true, 0),
              dlImageNotFound);
    Language = "English";

    // A port number without a node, and a port that another holds.
    WriteImage("flash/kvru_mbr002_r_01.enc", RecordA.toHex());
    WriteImage("base/kvrruvo.enc", RecordA.toHex());
    TDeviceInfo nowhere = ruvo;
    nowhere.ComPort = 999;
    EXPECT_EQ(Link().UpdateFirmware(nowhere), dlPortUnavailable);
    EXPECT_EQ(Link().UploadDeviceData(nowhere, nullptr, true, 0), dlPortUnavailable);
    TSerialPort holder;
    ASSERT_TRUE(holder.Open(Sim->PortPath(), 9600, 50));
    EXPECT_EQ(Link().UpdateFirmware(ruvo), dlPortUnavailable);
    EXPECT_EQ(Link().UploadDeviceData(ruvo, nullptr, true, 0), dlPortUnavailable);
    holder.Close();
    // Another program that has the node open without a lock.
    {
        TNodeHolder other(Sim->PortPath());
        EXPECT_EQ(Link().UpdateFirmware(ruvo), dlPortUnavailable);
        EXPECT_EQ(Link().UploadDeviceData(ruvo, nullptr, true, 0), dlPortUnavailable);
    }

    EXPECT_TRUE(Sim->Units().empty());
    EXPECT_EQ(Reports.Log(), "");
}

} // namespace
