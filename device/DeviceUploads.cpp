/*
 * Chooses an image file from a device's model, board, microcontroller and firmware language,
 * decodes its hexadecimal text to bytes, and sends them over a serial port as length-prefixed
 * records, each answered by one byte. Both uploads check that the image splits into whole records
 * before any port opens. They then open the port through OpenDevicePort, which confirms the node
 * still leads to the found device, and pass the image to SendRecords. The data upload first sends
 * its mode command at the command rate, then reopens the port at the data rate.
 */
#include "device/DeviceUploads.h"

#include "platform/deviceio/SerialPort.h"
#include "platform/deviceio/UsbDeviceList.h"

#include <QFile>
#include <QThread>

#include <algorithm>

namespace DeviceUploads {
namespace {

// FirmwareBaudRate serves the Ruvo and Sarvu firmware images and TelmoBaudRate the Telmo ones; the
// two data rates go with the Ruvo and Telmo database images.
constexpr uint32_t FirmwareBaudRate = 115200;
constexpr uint32_t TelmoBaudRate = 9600;
constexpr uint32_t RuvoDataBaudRate = 460800;
constexpr uint32_t TelmoDataBaudRate = 230400;

// The -1 for a non-hexadecimal character is what DecodeImageText takes as the end of a value or of
// the text.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Every record's length field fits inside the image, so no record is sent cut short.
bool RecordsFit(QByteArrayView image) {
    // An empty image passes because the loop never runs; a zero-length record still advances by
    // its two length bytes, so the walk always ends.
    uint32_t position = 0;
    while (position < static_cast<uint32_t>(image.size())) {
        const std::optional<uint32_t> size = RecordSizeAt(image, position);
        if (!size)
            return false;
        position += *size;
    }
    return true;
}

// Nothing when the file cannot be opened or decodes to more than capacity bytes; both callers then
// report dlImageNotFound.
std::optional<QByteArray> ReadImageFile(const QString& file, uint32_t capacity) {
    QFile image(file);
    if (!image.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DecodeImageText(image.readAll(), capacity);
}

void Log(const TDeviceLinkReport& report, const QString& line) {
    if (report.Log)
        report.Log(line);
}

void SetProgress(const TDeviceLinkReport& report, uint32_t position, uint32_t size) {
    if (report.Progress)
        report.Progress(position, size);
}

// Where the device layers look and the COM numbers they give out.
struct TPortPlace {
    const TDevicePlatform& Platform;
    TComPortTable& ComPorts;
};

// The entry of the node in sysfs now, when it is that of the device the search found.
std::optional<TUsbDeviceEntry> FoundDeviceAt(const QString& node, const TDeviceInfo& info,
                                             const TPortPlace& place) {
    // Nothing when sysfs has no entry for the node now, or when the entry's device identity
    // differs from the one the search recorded in info.
    std::optional<TUsbDeviceEntry> entry = TUsbDeviceList::EntryNowOf(node, place.Platform, place.ComPorts);
    if (!entry || entry->Identity() != info.UsbDevice)
        return std::nullopt;
    return entry;
}

// Opens the port only while its node still leads to the device that the search found: after a
// replug the kernel hands the node to whatever comes next, and that device must get no byte. sysfs
// knows the tty by name, the open goes by path, and either may change in between: the opened
// descriptor's device number must be the checked tty's, and sysfs must still give that tty to the
// device. While the port is open, its tty's number is not handed to another device.
DeviceLinkResult OpenDevicePort(TSerialPort& port, const TDeviceInfo& info, const TPortPlace& place,
                                uint32_t baud, uint32_t timeout) {
    const QString node = place.ComPorts.NodeOf(info.ComPort);
    if (info.UsbDevice.IsEmpty() || node.isEmpty())
        return dlPortUnavailable;
    const std::optional<TUsbDeviceEntry> checked = FoundDeviceAt(node, info, place);
    // An entry without a device number cannot be compared with the opened descriptor, so it counts
    // as a changed device.
    if (!checked || checked->DeviceNumber.isEmpty())
        return dlDeviceChanged;
    if (!port.Open(node, baud, timeout))
        return dlPortUnavailable;
    const std::optional<TUsbDeviceEntry> now = FoundDeviceAt(node, info, place);
    // A mismatch in either the descriptor's device number or the entry sysfs gives now closes the
    // port before any byte is written.
    if (port.DeviceNumber() != checked->DeviceNumber || !now || now->DeviceNumber != checked->DeviceNumber) {
        port.Close();
        return dlDeviceChanged;
    }
    return dlOk;
}

void WaitForModeSwitch(const TDeviceLinkTimings& timings) {
    if (timings.ModeSwitch)
        timings.ModeSwitch();
    else
        QThread::msleep(ModeSwitchPause);
}

// Sends the image record by record, each answered by one byte. Only ReplyAck takes a record: any
// other byte, ReplyResend or one the link does not know, asks for it again, so a device that never
// takes a record ends the upload as a failure.
DeviceLinkResult SendRecords(TSerialPort& port, const QByteArray& image, const TDeviceLinkReport& report,
                             uint32_t readTimeout) {
    const auto size = static_cast<uint32_t>(image.size());
    uint32_t position = 0;
    // Counts refusals in a row for the current record, since the position only moves on an ACK,
    // which also resets the count; the reply after MaxResends refusals in a row ends the upload.
    uint32_t refusals = 0;
    while (position < size) {
        // The image must already have passed RecordsFit, because the size read at each position is
        // dereferenced unchecked.
        const uint32_t recordSize = *RecordSizeAt(image, position);
        port.SetTimeouts(readTimeout);
        // A record that did not go out in time is a device that does not answer: no reply will come.
        uint8_t reply = 0;
        if (!port.Write(image.constData() + position, recordSize) || !port.Read(&reply, 1)) {
            port.Close();
            return dlNoReply;
        }
        bool done = true;
        if (reply == ReplyAck) {
            refusals = 0;
        } else {
            done = false;
            if (++refusals > MaxResends) {
                port.Close();
                return dlRetriesExhausted;
            }
        }
        // After a refusal, progress steps back by one record, floored at zero. At position 300
        // with a 258-byte record it reports 42; at position 100 it reports 0. An accepted record
        // reports the position it started at.
        SetProgress(report, done ? position : position - std::min(position, recordSize), size);
        if (done)
            position += recordSize;
    }
    return dlOk;
}

} // namespace

// Only these exact names match; any other text, an empty one included, gives the empty suffix, and
// every language-dependent choice then fails.
QString FirmwareLanguageSuffix(const QString& language) {
    if (language == "English")
        return "en";
    if (language == QString::fromUtf8("Русский"))
        return "ru";
    if (language == "Deutsch")
        return "ge";
    if (language == "Polski")
        return "pl";
    return QString();
}

std::optional<TImageChoice> ChooseFirmwareImage(const TDeviceInfo& info, const QString& language) {
    const QString suffix = FirmwareLanguageSuffix(language);
    // For example, a Telmo on x64D4 with Deutsch gives flash/kvrtelmoge.enc at TelmoBaudRate.
    const auto withLanguage = [&](const char* stem, uint32_t baud) -> std::optional<TImageChoice> {
        if (suffix.isEmpty())
            return std::nullopt;
        return TImageChoice{QString("flash/%1%2.enc").arg(stem, suffix), baud};
    };
    // A Telmo image is chosen by microcontroller, not board; any other microcontroller has no
    // image.
    if (info.Model == "Kavrel Telmo") {
        if (info.Mcu == "x64D4")
            return withLanguage("kvrtelmo", TelmoBaudRate);
        if (info.Mcu == "x128A4")
            return withLanguage("kvrtelmo128", TelmoBaudRate);
        return std::nullopt;
    }
    if (info.Model == "Kavrel Ruvo") {
        const struct {
            const char* Board;
            const char* File;
        } boards[] = {
            {"KVLRB-MBR001-R-01", "flash/kvru_mbr001_r_01.enc"},
            {"KVLRB-MBR002-R-01", "flash/kvru_mbr002_r_01.enc"},
            {"KVLRB-MBR002-R-02", "flash/kvru_mbr002_r_02.enc"},
            {"KVLRB-MBR003-R-01", "flash/kvru_mbr003_r_01.enc"},
            {"KVLRB-MBR005-R-01", "flash/kvru_mbr005_r_01.enc"},
        };
        // The listed Ruvo boards have one image each whatever the language; only the Ruvo R board
        // needs a language suffix.
        for (const auto& board : boards)
            if (info.Board == board.Board)
                return TImageChoice{board.File, FirmwareBaudRate};
        if (info.Board == "Kavrel Ruvo R")
            return withLanguage("kvrruvor", FirmwareBaudRate);
        return std::nullopt;
    }
    if (info.Model == "Kavrel Sarvu") {
        if (info.Board == "Kavrel Sarvu A")
            return TImageChoice{"flash/kvrsarvua.enc", FirmwareBaudRate};
        if (info.Board == "Kavrel Sarvu B")
            return TImageChoice{"flash/kvrsarvub.enc", FirmwareBaudRate};
    }
    return std::nullopt;
}

// The listed Ruvo boards share base/kvrruvo.enc. Ruvo R with Polski gives base/kvrruvopl.enc, and
// a Telmo with English gives base/kvrtelmoen.enc. No other model has a data image.
std::optional<TImageChoice> ChooseDeviceDataImage(const TDeviceInfo& info, const QString& language) {
    const QString suffix = FirmwareLanguageSuffix(language);
    if (info.Model == "Kavrel Ruvo") {
        for (const char* board : {"KVLRB-MBR001-R-01", "KVLRB-MBR002-R-01", "KVLRB-MBR002-R-02",
                                  "KVLRB-MBR003-R-01", "KVLRB-MBR005-R-01"})
            if (info.Board == board)
                return TImageChoice{"base/kvrruvo.enc", RuvoDataBaudRate};
        if (info.Board == "Kavrel Ruvo R" && !suffix.isEmpty())
            return TImageChoice{"base/kvrruvo" + suffix + ".enc", RuvoDataBaudRate};
        return std::nullopt;
    }
    if (info.Model == "Kavrel Telmo" && !suffix.isEmpty())
        return TImageChoice{"base/kvrtelmo" + suffix + ".enc", TelmoDataBaudRate};
    return std::nullopt;
}

std::optional<QByteArray> DecodeImageText(QByteArrayView text, uint32_t capacity) {
    QByteArray bytes;
    qsizetype i = 0;
    // For example, "A 1b\nzz" decodes to 0x0A (the A is cut short by the blank), then 0x1B, and
    // stops at the first z.
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        const int high = HexValue(text[i]);
        if (high < 0)
            break;
        ++i;
        const int low = i < text.size() ? HexValue(text[i]) : -1;
        int value = high;
        if (low >= 0) {
            value = high * 16 + low;
            ++i;
        }
        // The limit is checked before each append, so exactly capacity bytes pass and one more
        // gives nothing. Capacity 0 accepts only text with no hex digit before the stop.
        if (static_cast<uint32_t>(bytes.size()) >= capacity)
            return std::nullopt;
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

} // namespace DeviceUploads

DeviceLinkResult TDeviceLink::UpdateFirmware(const TDeviceInfo& info) {
    using namespace DeviceUploads;
    const std::optional<TImageChoice> choice = ChooseFirmwareImage(info, FSettings.FirmwareLanguage);
    if (!choice)
        return dlImageNotFound;
    const std::optional<QByteArray> image = ReadImageFile(choice->File, FirmwareBufferSize);
    // SendRecords dereferences record sizes unchecked, so an image that does not split into whole
    // records is refused here, before any port is touched.
    if (!image || !RecordsFit(*image))
        return dlImageNotFound;

    const TPortPlace place{FSettings.Platform, FComPorts};
    TSerialPort port;
    if (const DeviceLinkResult opened = OpenDevicePort(port, info, place, choice->Baud, FTimings.ReadTimeout);
        opened != dlOk)
        return opened;
    // Only a Telmo is told to enter firmware mode, on the port already open at the image's baud
    // rate, and given the mode-switch pause before records go.
    if (info.Model == "Kavrel Telmo") {
        const TCommandFrame frame = DeviceCommandFrame(CommandFirmwareMode);
        port.Write(frame.data(), frame.size());
        WaitForModeSwitch(FTimings);
    }
    const auto size = static_cast<uint32_t>(image->size());
    SetProgress(FReport, 0, size);
    Log(FReport, "Transferring...");
    const DeviceLinkResult result = SendRecords(port, *image, FReport, FTimings.ReadTimeout);
    // SendRecords closes the port itself on each failure it returns.
    if (result != dlOk)
        return result;
    SetProgress(FReport, size, size);
    port.Close();
    return dlOk;
}

DeviceLinkResult TDeviceLink::UploadDeviceData(const TDeviceInfo& info, const uint8_t* data, bool fromFile,
                                               uint32_t size) {
    using namespace DeviceUploads;
    QByteArray image;
    // With fromFile, the image and its baud rate come from the chosen data file; otherwise the
    // image is size bytes from data, sent at DeviceImageBaudRate.
    uint32_t dataBaud = DeviceImageBaudRate;
    if (fromFile) {
        const std::optional<TImageChoice> choice = ChooseDeviceDataImage(info, FSettings.FirmwareLanguage);
        if (!choice)
            return dlImageNotFound;
        const std::optional<QByteArray> decoded = ReadImageFile(choice->File, DeviceDataBufferSize);
        if (!decoded)
            return dlImageNotFound;
        image = *decoded;
        dataBaud = choice->Baud;
    } else {
        // Size 0 with null data gives an empty image, which passes RecordsFit: the device goes
        // through the mode switch and no record is sent.
        if (size > DeviceDataBufferSize || (size > 0 && !data))
            return dlImageNotFound;
        image = QByteArray(reinterpret_cast<const char*>(data), size);
    }
    if (!RecordsFit(image))
        return dlImageNotFound;

    const TPortPlace place{FSettings.Platform, FComPorts};
    TSerialPort port;
    // The mode command goes at CommandBaudRate on a port that is closed again. The reopen after
    // the pause checks the device once more, so one swapped during the switch gets
    // dlDeviceChanged.
    if (const DeviceLinkResult opened =
            OpenDevicePort(port, info, place, CommandBaudRate, FTimings.ReadTimeout);
        opened != dlOk)
        return opened;
    const TCommandFrame frame = DeviceCommandFrame(CommandDataMode);
    port.Write(frame.data(), frame.size());
    port.Close();
    Log(FReport, "Transferring...      ");
    WaitForModeSwitch(FTimings);
    if (const DeviceLinkResult opened = OpenDevicePort(port, info, place, dataBaud, FTimings.ReadTimeout);
        opened != dlOk)
        return opened;
    const auto imageSize = static_cast<uint32_t>(image.size());
    SetProgress(FReport, 0, imageSize);
    const DeviceLinkResult result = SendRecords(port, image, FReport, FTimings.ReadTimeout);
    if (result != dlOk)
        return result;
    port.Close();
    SetProgress(FReport, imageSize, imageSize);
    return dlOk;
}
