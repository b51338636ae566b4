// The Device page's Find Device button on the real window, over a fake sysfs tree and simulated
// devices on pseudo-terminals.
#include "AppFixture.h"

#include "device/DeviceLink.h"
#include "platform/deviceio/SerialPort.h"
#include "platform/deviceio/UsbDeviceList.h"
#include "tests/fixtures/FakeSysfs.h"
#include "tools/DeviceSimulator.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

// The three serials are mapped to board names in product.ini by SetUp, so a port carrying one of
// them is named by that mapping: RuvoSerial gives "KVLRB-MBR002-R-01", RuvoRSerial gives "Kavrel
// Ruvo R". Any other serial, such as "FFFFFFFFFFFF" below, matches no entry.
constexpr const char* RuvoSerial = "0123456789AB";
constexpr const char* RuvoRSerial = "0123456789AC";
constexpr const char* SarvuSerial = "A1B2C3D4E5F6";

// Each test starts with English settings, the device search pointed at the member Tree, and a
// product.ini that lists the three serials. Only then is the window started.
class DeviceLinkTest : public AppTest {
protected:
    // product.ini is written before Start because the window reads it when it is made; a later
    // write does not reach the search, as SearchUsesTheProductSettingsReadAtStart shows.
    void SetUp() override {
        AppTest::SetUp();
        WriteSettings("English");
        PointAt(Tree);
        TIniFile(ExePath("product.ini"))
            .WriteString("Product", "StmSerialNumbers",
                         QString("%1:KVLRB-MBR002-R-01,%2:Kavrel Ruvo R,%3:Kavrel Sarvu A")
                             .arg(RuvoSerial, RuvoRSerial, SarvuSerial));
        Start();
    }
    // Tests call this again to swap in another tree partway through, so the search sees only the
    // ports of the tree named last.
    void PointAt(const TFakeSysfs& tree) { PointDeviceSearchAt(tree); }
    // An STM-style port with no device path behind it, so nothing answers on it. The search can
    // name the board only from the serial it reads in the tree.
    static void AddStm(TFakeSysfs& tree, const QString& tty, const QString& serial) {
        tree.AddPort({tty, "0483", "5740", serial, "STM32 Virtual ComPort"});
    }
    // The simulator answers with the given signature. It sits behind the port's device path, so an
    // FTDI search can read it back. Simulators holds it through unique_ptr, so the returned
    // reference stays valid when the vector later grows.
    TDeviceSimulator& AddFtdi(TFakeSysfs& tree, const QString& tty, const QByteArray& signature) {
        Simulators.push_back(std::make_unique<TDeviceSimulator>(TSimOptions{{}, ReplyAck, signature, 20000}));
        tree.AddPort({tty, "0403", "6015", "DK0ABCDE", "Kavrel Telmo", Simulators.back()->PortPath()});
        return *Simulators.back();
    }

    void ClickFindDevice() { Ui().btnFindDevice->click(); }
    // Splitting on '\n' keeps empty pieces, so a memo that ends in two newlines yields two
    // trailing "" entries, as in the not-found case.
    QStringList MemoLines() { return Ui().DeviceTabMemo->toPlainText().split('\n'); }
    // Only the first three panels are compared with the table; panel 3 is checked on its own, only
    // for not being blank.
    QStringList Panels() {
        return {Ui().DeviceStatusBarPanel0->text(), Ui().DeviceStatusBarPanel1->text(),
                Ui().DeviceStatusBarPanel2->text()};
    }
    // Pixels of the drawn device name that have the colour, give or take anti-aliasing.
    int NamePixelsOf(const QColor& colour) {
        // grab() renders the label as it is drawn now, so the style sheet's colours take part.
        const QImage image = Ui().lblDeviceName->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // A pixel counts when each channel is within 39 of the target. For example,
                // (20,110,15) counts as Green (0,128,0), with differences of 20, 18 and 15. Red
                // and Green differ by more than 40 in red and in green, so no pixel counts for
                // both.
                if (qAbs(pixel.red() - colour.red()) < 40 && qAbs(pixel.green() - colour.green()) < 40 &&
                    qAbs(pixel.blue() - colour.blue()) < 40)
                    ++count;
            }
        return count;
    }
    // This is exact image equality against the collection's picture, rendered at the label's
    // current pixmap size, so only that picture matches.
    bool Shows(const QString& picture) {
        return Ui().BackgroundVirtualImage->pixmap().toImage() ==
               Form->BackgroundImageCollection.Picture(picture, Ui().BackgroundVirtualImage->pixmap().size())
                   .toImage();
    }
    // This seeds the state from before the search so each check can show that the search changed
    // it. The picture is rendered at the label's own size, so Shows compares like with like.
    void SetPrevious(bool comboEnabled, const QString& picture) {
        Ui().cboxFirmwareLanguage->setEnabled(comboEnabled);
        Ui().BackgroundVirtualImage->setPixmap(
            Form->BackgroundImageCollection.Picture(picture, Ui().BackgroundVirtualImage->pixmap().size()));
    }

    // Tests that need a different set of ports build their own tree and point at it instead.
    TFakeSysfs Tree;
    // This keeps every simulator alive for the whole test, after the trees that refer to its
    // device path have been replaced.
    std::vector<std::unique_ptr<TDeviceSimulator>> Simulators;
};

// The two colours are far apart, so the 40-per-channel tolerance never lets a pixel match both.
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);

TEST_F(DeviceLinkTest, FindDeviceShowsWhatItFound) {
    // In most cases ComboBefore is the opposite of ComboAfter, so the later check proves the
    // search set the combo's state rather than leaving it as it was.
    const struct {
        const char* Name;
        std::function<void(TFakeSysfs&)> Attach;
        QStringList Panels;
        QString Label;
        QColor Colour;
        QString Picture;  // after the search; the one before is "Vasko"
        bool ComboBefore; // the combo's state before the search
        bool ComboAfter;
        bool Found;
    } cases[] = {
        {"nothing", [](TFakeSysfs&) {}, {" ", " ", " "}, "Not Found", Red, "Background", false, false, false},
        {"Ruvo board",
         [](TFakeSysfs& tree) { AddStm(tree, "ttyACM0", RuvoSerial); },
         {"Device found", "STM Driver", "KVLRB-MBR002-R-01"},
         "Kavrel Ruvo",
         Green,
         "Ruvo",
         true,
         false,
         true},
        {"Ruvo R",
         [](TFakeSysfs& tree) { AddStm(tree, "ttyACM0", RuvoRSerial); },
         {"Device found", "STM Driver", "Kavrel Ruvo R"},
         "Kavrel Ruvo",
         Green,
         "Ruvo",
         false,
         true,
         true},
        {"Sarvu",
         [](TFakeSysfs& tree) { AddStm(tree, "ttyACM0", SarvuSerial); },
         {"Device found", "STM Driver", "Kavrel Sarvu A"},
         "Kavrel Sarvu",
         Green,
         "Sarvu",
         true,
         false,
         true},
        {"unknown STM",
         [](TFakeSysfs& tree) { AddStm(tree, "ttyACM0", "FFFFFFFFFFFF"); },
         {"Device found", "STM Driver", "Unknown Device"},
         "Unknown Device",
         Green,
         "Vasko",
         true,
         true,
         false},
        {"Telmo",
         [this](TFakeSysfs& tree) { AddFtdi(tree, "ttyUSB0", QByteArray::fromHex("1E9746")); },
         {"Device found", "FTDI Driver", "x128A4"},
         "Kavrel Telmo",
         Green,
         "Telmo",
         false,
         true,
         true},
        {"FTDI without answer",
         [this](TFakeSysfs& tree) { AddFtdi(tree, "ttyUSB0", QByteArray::fromHex("1E")); },
         {"Device found", "FTDI Driver", "Unknown MCU"},
         "Unknown Device",
         Green,
         "Vasko",
         false,
         true,
         false},
    };
    // DeviceInfo is not reset between cases, so each case's checks read what the latest search
    // wrote.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh tree for each case keeps ports attached by earlier cases out of the search.
        TFakeSysfs tree;
        PointAt(tree);
        c.Attach(tree);
        SetPrevious(c.ComboBefore, "Vasko");
        // The old line lets the memo checks show that the search replaces the memo's text rather
        // than appending to it.
        Ui().DeviceTabMemo->setPlainText("old line");
        ClickFindDevice();

        EXPECT_EQ(Panels(), c.Panels);
        EXPECT_EQ(Ui().lblDeviceName->text(), c.Label);
        // Drawn with the program's style sheet, whose text colour must not win over the name's.
        const QColor other = c.Colour == Red ? Green : Red;
        // More than 20 matching pixels shows the name was drawn in its colour; zero pixels of the
        // other colour shows no part of it took that colour.
        EXPECT_GT(NamePixelsOf(c.Colour), 20);
        EXPECT_EQ(NamePixelsOf(other), 0);
        EXPECT_TRUE(Shows(c.Picture));
        EXPECT_EQ(Ui().cboxFirmwareLanguage->isEnabled(), c.ComboAfter);
        EXPECT_EQ(DeviceInfo.Found, c.Found);
        const QStringList lines = MemoLines();
        // The branch follows the bridge the search recorded. "Unknown" comes with the failure line
        // and then two empty pieces from the split.
        if (DeviceInfo.Bridge == "Unknown") {
            EXPECT_EQ(lines, QStringList({"Failed: Target is not responding or state is off", "", ""}));
        } else if (DeviceInfo.Bridge == "STM") {
            // An STM search writes exactly two lines, the friendly name and then the instance id.
            // The name must end in the port number, for example "(COM3)" when ComPort is 3.
            EXPECT_EQ(lines, QStringList({DeviceInfo.FriendlyName, DeviceInfo.InstanceId}));
            EXPECT_TRUE(lines[0].endsWith(QString("(COM%1)").arg(DeviceInfo.ComPort)));
        } else {
            // An FTDI device has neither name nor id: only empty lines, and the old line is gone.
            EXPECT_EQ(Ui().DeviceTabMemo->toPlainText().trimmed(), QString());
        }
        // No case may raise a dialog; on failure the streamed text lists whatever dialogs were
        // shown.
        EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join('\n').toStdString();
        EXPECT_NE(Ui().DeviceStatusBarPanel3->text(), " ");
    }
}

// A successful search first sets a baseline, and each later failed search must keep its model,
// board and port.
TEST_F(DeviceLinkTest, FailedSearchLogsItsLineAndKeepsTheLastFoundDevice) {
    AddStm(Tree, "ttyACM0", RuvoSerial);
    ClickFindDevice();
    ASSERT_TRUE(DeviceInfo.Found);
    const TDeviceInfo before = DeviceInfo;

    // The FTDI port comes first now, held by another program.
    TFakeSysfs tree;
    PointAt(tree);
    TSerialPort holder;
    // The test opens the simulator's port itself before the search does, so the search cannot get
    // the FTDI port and reports "FT get COM port failed!".
    ASSERT_TRUE(holder.Open(AddFtdi(tree, "ttyUSB0", QByteArray::fromHex("1E9746")).PortPath(), 9600, 50));
    ClickFindDevice();
    EXPECT_EQ(MemoLines(), QStringList({"FT get COM port failed!"}));
    // The failed search blanks the panels and the name, but DeviceInfo keeps the earlier Ruvo
    // data.
    EXPECT_EQ(Panels(), QStringList({" ", " ", " "}));
    EXPECT_EQ(Ui().lblDeviceName->text(), " ");
    EXPECT_EQ(DeviceInfo.Model, before.Model);
    EXPECT_EQ(DeviceInfo.Board, before.Board);
    EXPECT_EQ(DeviceInfo.ComPort, before.ComPort);

    // No list at all.
    WriteProduct("SysfsRoot", ExePath("no-sysfs"));
    ClickFindDevice();
    EXPECT_EQ(MemoLines(), QStringList({"Invalid handle value"}));
    EXPECT_EQ(DeviceInfo.Board, before.Board);
    EXPECT_TRUE(Dialogs->Shown.isEmpty());
}

// A port without a name (here without a device node) before the device does not stop the search.
TEST_F(DeviceLinkTest, NamelessPortBeforeTheDeviceIsPassedOver) {
    // A port with empty serial and name, no device path and the last flag false. It comes first in
    // the tree, as ttyACM0.
    Tree.AddPort({"ttyACM0", "1A86", "7523", "", "", QString(), false});
    AddStm(Tree, "ttyACM1", SarvuSerial);
    ClickFindDevice();
    EXPECT_EQ(Panels(), QStringList({"Device found", "STM Driver", "Kavrel Sarvu A"}));
    EXPECT_EQ(Ui().lblDeviceName->text(), "Kavrel Sarvu");
    EXPECT_EQ(MemoLines(), QStringList({DeviceInfo.FriendlyName, DeviceInfo.InstanceId}));
    // The friendly name carries ttyACM1's node, so the nameless ttyACM0 was skipped and not
    // picked.
    EXPECT_TRUE(MemoLines()[0].contains(Tree.NodeOf("ttyACM1")));
}

// product.ini is read when the window is made: a change to the file while it runs does not move the
// search, nor does it lose the STM boards the search names.
TEST_F(DeviceLinkTest, SearchUsesTheProductSettingsReadAtStart) {
    AddStm(Tree, "ttyACM0", RuvoSerial);
    // The file is changed after Start, pointing the root at nothing and clearing the serial list.
    TIniFile product(ExePath("product.ini"));
    product.WriteString("Product", "SysfsRoot", ExePath("no-sysfs"));
    product.WriteString("Product", "StmSerialNumbers", QString());
    // The search still finds the board and names it, so it used the values read when the window
    // was made.
    ClickFindDevice();
    EXPECT_TRUE(DeviceInfo.Found);
    EXPECT_EQ(DeviceInfo.Board, "KVLRB-MBR002-R-01");
    EXPECT_EQ(Panels(), QStringList({"Device found", "STM Driver", "KVLRB-MBR002-R-01"}));
}

TEST_F(DeviceLinkTest, PortNumberThatCannotBeReadReachesTheExceptionBox) {
    AddStm(Tree, "ttyACM0", RuvoSerial);
    // With the tty class removed, the port number cannot be read. The error surfaces as one
    // exception dialog, and the memo and the name stay blank.
    Tree.RemoveTtyClass();
    ClickFindDevice();
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Kind, "exception");
    EXPECT_EQ(Ui().DeviceTabMemo->toPlainText(), "");
    EXPECT_EQ(Ui().lblDeviceName->text(), " ");
    EXPECT_TRUE(DeviceInfo.Bridge.isEmpty()); // no search has replaced it yet
}

// Uploads: a Ruvo board found on a node that leads to a simulated device.
class DeviceUploadTest : public DeviceLinkTest {
protected:
    // Each call replaces FTree. The tree is held by the fixture rather than a local, so it
    // outlives the call while the uploads that follow use it. The new simulator backs the port's
    // device path.
    TDeviceSimulator& FindRuvo(TSimOptions device) {
        Simulators.push_back(std::make_unique<TDeviceSimulator>(std::move(device)));
        FTree = std::make_unique<TFakeSysfs>();
        FTree->AddPort(
            {"ttyACM0", "0483", "5740", RuvoSerial, "STM32 Virtual ComPort", Simulators.back()->PortPath()});
        PointAt(*FTree);
        ClickFindDevice();
        EXPECT_EQ(DeviceInfo.Board, "KVLRB-MBR002-R-01");
        return *Simulators.back();
    }
    // The found device plugged in again at another USB port: the kernel gives it the same node.
    void MoveToAnotherUsbPort() {
        FTree->Unplug("ttyACM0");
        FTree->AddPort({"ttyACM0", "0483", "5740", RuvoSerial, "STM32 Virtual ComPort",
                        Simulators.back()->PortPath(), true, 7});
    }
    // Both folders are made on every call, and the file holds the hex text of the records plus a
    // newline, so empty records give just "\n". An ASSERT failure here returns from this helper
    // only.
    void WriteImage(const QString& file, const QByteArray& records) {
        QDir().mkpath(WorkPath("flash"));
        QDir().mkpath(WorkPath("base"));
        QFile image(WorkPath(file));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.write(records.toHex() + "\n");
    }
    // The "message: " prefix matches how Dialogs->Texts renders a message box. The non-empty check
    // stops a missing key from making an empty expected text match.
    QString Message(const char* section, const char* key) {
        const QString text = Text(ExePath("languages/english.ini"), section, key);
        EXPECT_FALSE(text.isEmpty()) << key;
        return "message: " + text;
    }

private:
    std::unique_ptr<TFakeSysfs> FTree;
};

// The progress bar's maximum is expected to equal this raw record size, not the size of the hex
// text in the file.
const QByteArray Image = ImageRecord("first") + ImageRecord("second");

TEST_F(DeviceUploadTest, EachResultOfAnUploadHasItsLogLineAndMessage) {
    // SimSilent is placed in a reply list in place of a reply, as in the "unanswered" cases.
    const int silent = SimSilent;
    const struct {
        const char* Name;
        bool Firmware;
        std::vector<int> Replies;
        bool WithFile;
        bool PortHeld;
        QString Line;
        const char* Section; // nullptr: no message box
        const char* Key;
        // Moved defaults to false, so only the last two cases set it.
        bool Moved = false; // the device is at another USB port since the search
    } cases[] = {
        {"firmware taken",
         true,
         {},
         true,
         false,
         "Firmware update - Target has been updated successfully",
         "WarningMessages",
         "wID1"},
        {"firmware file missing",
         true,
         {},
         false,
         false,
         "Firmware update error: File not found",
         "ErrorMessages",
         "erID11"},
        {"firmware port held",
         true,
         {},
         true,
         true,
         "Firmware update error: Port in use or does not exist",
         "ErrorMessages",
         "erID12"},
        {"firmware refused",
         true,
         {0x11, 0x22, 0x22, 0x22, 0x22},
         true,
         false,
         "Firmware update CRC error. All retries have been used",
         "ErrorMessages",
         "erID13"},
        {"firmware unanswered",
         true,
         {silent},
         true,
         false,
         "Firmware update failed: Target is not responding",
         "ErrorMessages",
         "erID14"},
        {"database taken",
         false,
         {},
         true,
         false,
         "Database Update - Target has been updated successfully",
         "WarningMessages",
         "wID3"},
        {"database refused",
         false,
         {0x22, 0x22, 0x22, 0x22},
         true,
         false,
         "Database Update CRC error. All retries have been used",
         "ErrorMessages",
         "erID15"},
        {"database unanswered",
         false,
         {0x11, silent},
         true,
         false,
         "Database Update Failed: Target is not responding",
         "ErrorMessages",
         "erID16"},
        {"database file missing",
         false,
         {},
         false,
         false,
         "Database Update error: File not found",
         nullptr,
         nullptr},
        {"database port held",
         false,
         {},
         true,
         true,
         "Database Update error: Port in use or does not exist",
         nullptr,
         nullptr},
        {"firmware to a device moved since the search",
         true,
         {},
         true,
         false,
         "Firmware update error: Not the device that was found, press Find Device again",
         nullptr,
         nullptr,
         true},
        {"database to a device moved since the search",
         false,
         {},
         true,
         false,
         "Database Update error: Not the device that was found, press Find Device again",
         nullptr,
         nullptr,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Earlier cases wrote the images, so they are removed first so that the "file missing"
        // cases really lack them.
        QFile::remove(WorkPath("flash/kvru_mbr002_r_01.enc"));
        QFile::remove(WorkPath("base/kvrruvo.enc"));
        // Every case gets a new simulator and tree, and a fresh search, so the device state of one
        // case does not carry into the next.
        TDeviceSimulator& device = FindRuvo({c.Replies, ReplyAck, {}, 30000});
        if (c.WithFile) {
            WriteImage("flash/kvru_mbr002_r_01.enc", Image);
            WriteImage("base/kvrruvo.enc", Image);
        }
        // The holder lives for one iteration and opens the port only when the case asks for it.
        TSerialPort holder;
        if (c.PortHeld) {
            ASSERT_TRUE(holder.Open(device.PortPath(), 9600, 50));
        }
        if (c.Moved)
            MoveToAnotherUsbPort();
        // Dialogs from the search and from earlier cases are cleared, so only the upload's dialogs
        // are compared.
        Dialogs->Shown.clear();
        (c.Firmware ? Ui().btnUpdateFirmware : Ui().btnUpdateBase)->click();

        EXPECT_EQ(MemoLines().last(), c.Line);
        // A moved device gets the erID55 message and no units on the simulator, so nothing was
        // sent to it.
        if (c.Moved) {
            EXPECT_FALSE(ErrorMessageList.value(erID55).isEmpty());
            EXPECT_EQ(Dialogs->Texts(), QStringList({"message: " + ErrorMessageList.value(erID55)}));
            EXPECT_TRUE(device.Units().empty());
        } else if (c.Section)
            EXPECT_EQ(Dialogs->Texts(), QStringList({Message(c.Section, c.Key)}));
        else
            EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join('\n').toStdString();
        // Bytes go out only with a file, a free port and the same device. For example, "firmware
        // port held" has WithFile true and PortHeld true, so sent is false and no
        // "Transferring..." line may appear. The database line has trailing spaces and must match
        // exactly.
        const bool sent = c.WithFile && !c.PortHeld && !c.Moved;
        EXPECT_EQ(MemoLines().contains(c.Firmware ? "Transferring..." : "Transferring...      "), sent);
        // Only the "taken" cases check that both records arrived in order and that the bar ended
        // full at Image.size().
        if (QString(c.Name).endsWith("taken")) {
            EXPECT_EQ(device.Records(),
                      (std::vector<QByteArray>{ImageRecord("first"), ImageRecord("second")}));
            EXPECT_EQ(Ui().DeviceProgressBar->maximum(), Image.size());
            EXPECT_EQ(Ui().DeviceProgressBar->value(), Image.size());
        }
    }
}

TEST_F(DeviceUploadTest, AnImageThatDecodesToNothingLeavesTheBarStill) {
    for (const bool firmware : {true, false}) {
        SCOPED_TRACE(firmware ? "firmware" : "database");
        // Default simulator options are enough here, since the check is on the bar and not on what
        // the device received.
        FindRuvo({});
        WriteImage("flash/kvru_mbr002_r_01.enc", QByteArray());
        WriteImage("base/kvrruvo.enc", QByteArray());
        (firmware ? Ui().btnUpdateFirmware : Ui().btnUpdateBase)->click();
        QProgressBar* bar = Ui().DeviceProgressBar;
        // An empty range is drawn as a busy bar that never stops, without its percentage.
        EXPECT_LT(bar->minimum(), bar->maximum());
        EXPECT_EQ(bar->text(), "0%");
    }
}

// The window must not freeze for good on a device whose input has stopped.
TEST_F(DeviceUploadTest, DeviceThatStopsTakingBytesIsReportedAsNotResponding) {
    // The simulator stops taking bytes after StallMs, and the 30000-byte record below is long
    // enough to run into that stall.
    FindRuvo(TSimOptions{.LifetimeMs = 30000, .StallMs = 10000});
    WriteImage("base/kvrruvo.enc", ImageRecord(QByteArray(30000, '\x5A')));
    Ui().btnUpdateBase->click();
    // The upload gives up and reports the database as not responding instead of waiting on the
    // stalled device for good.
    EXPECT_EQ(MemoLines().last(), "Database Update Failed: Target is not responding");
    EXPECT_EQ(Dialogs->Texts(), QStringList({Message("ErrorMessages", "erID16")}));
}

// The Ruvo R takes the firmware and the database of the language chosen in the box.
TEST_F(DeviceUploadTest, LanguageChosenInTheBoxPicksTheImagesSent) {
    // RuvoRSerial maps to "Kavrel Ruvo R", the board for which the search enabled the combo in
    // FindDeviceShowsWhatItFound.
    Simulators.push_back(std::make_unique<TDeviceSimulator>(TSimOptions{{}, ReplyAck, {}, 30000}));
    TDeviceSimulator& device = *Simulators.back();
    TFakeSysfs tree;
    tree.AddPort({"ttyACM0", "0483", "5740", RuvoRSerial, "STM32 Virtual ComPort", device.PortPath()});
    PointAt(tree);
    ClickFindDevice();
    ASSERT_EQ(DeviceInfo.Board, "Kavrel Ruvo R");
    ASSERT_TRUE(Ui().cboxFirmwareLanguage->isEnabled());
    // An image is written for each language, and each one's content names its kind and language,
    // so the received records show which files were chosen.
    const char* const suffixes[] = {"en", "ru", "ge", "pl"};
    for (const char* suffix : suffixes) {
        WriteImage(QString("flash/kvrruvor%1.enc").arg(suffix),
                   ImageRecord(QByteArray("firmware ") + suffix));
        WriteImage(QString("base/kvrruvo%1.enc").arg(suffix), ImageRecord(QByteArray("database ") + suffix));
    }
    const int polski = Ui().cboxFirmwareLanguage->findText("Polski");
    ASSERT_GE(polski, 0);
    Ui().cboxFirmwareLanguage->setCurrentIndex(polski);
    Ui().btnUpdateFirmware->click();
    Ui().btnUpdateBase->click();
    // Both uploads sent the "pl" images, so the combo's selection, not a default, picked the
    // files.
    EXPECT_EQ(device.Records(),
              (std::vector<QByteArray>{ImageRecord("firmware pl"), ImageRecord("database pl")}));
    EXPECT_EQ(Dialogs->Texts(),
              QStringList({Message("WarningMessages", "wID1"), Message("WarningMessages", "wID3")}));
}

TEST_F(DeviceUploadTest, WithoutASearchThereIsNoImageToSend) {
    // The image exists under the Ruvo name, but with no search DeviceInfo names no board, so no
    // file is resolved.
    WriteImage("flash/kvru_mbr002_r_01.enc", Image);
    Ui().cboxFirmwareLanguage->setCurrentIndex(0);
    Ui().btnUpdateFirmware->click();
    EXPECT_EQ(MemoLines().last(), "Firmware update error: File not found");
    EXPECT_EQ(Dialogs->Texts(), QStringList({Message("ErrorMessages", "erID11")}));

    // A Telmo needs a firmware language: the combo's own "Language" chooses none.
    DeviceInfo.Model = "Kavrel Telmo";
    DeviceInfo.Mcu = "x64D4";
    WriteImage("flash/kvrtelmoen.enc", Image);
    // Index -1 selects no language, so even with kvrtelmoen.enc present the Telmo firmware is not
    // found.
    Ui().cboxFirmwareLanguage->setCurrentIndex(-1);
    Dialogs->Shown.clear();
    Ui().btnUpdateFirmware->click();
    EXPECT_EQ(MemoLines().last(), "Firmware update error: File not found");
    EXPECT_EQ(Dialogs->Texts(), QStringList({Message("ErrorMessages", "erID11")}));
}

} // namespace
