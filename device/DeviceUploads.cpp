#include "device/DeviceUploads.h"

#include "core/MessageLists.h"
#include "platform/deviceio/SerialPort.h"
#include "platform/deviceio/UsbDeviceList.h"
#include "platform/widgets/Dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStringList>
#include <QThread>

#include <algorithm>

namespace DeviceUploads {
namespace {

constexpr uint32_t FirmwareBaudRate = 115200;
constexpr uint32_t TelmoBaudRate = 9600;
constexpr uint32_t RuvoDataBaudRate = 460800;
constexpr uint32_t TelmoDataBaudRate = 230400;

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
    uint32_t position = 0;
    while (position < static_cast<uint32_t>(image.size())) {
        const std::optional<uint32_t> size = RecordSizeAt(image, position);
        if (!size)
            return false;
        position += *size;
    }
    return true;
}

std::optional<QByteArray> ReadImageFile(const QString& file, uint32_t capacity) {
    QFile image(file);
    if (!image.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DecodeImageText(image.readAll(), capacity);
}

QString CurrentLanguage(const TDeviceLinkView& view) {
    return view.FirmwareLanguage ? view.FirmwareLanguage->currentText() : QString();
}

void Log(const TDeviceLinkView& view, const QString& line) {
    if (view.Memo)
        view.Memo->appendPlainText(line);
}

void SetProgress(const TDeviceLinkView& view, uint32_t position) {
    if (view.Progress)
        view.Progress->setValue(static_cast<int>(position));
}

void StartProgress(const TDeviceLinkView& view, uint32_t size) {
    if (!view.Progress)
        return;
    // A range of 0 to 0 would be drawn as a busy bar that never ends: an empty image keeps a maximum of 1.
    view.Progress->setRange(0, qMax(1, static_cast<int>(size)));
    view.Progress->setValue(0);
}

// The entry of the node in sysfs now, when it is that of the device the search found.
std::optional<TUsbDeviceEntry> FoundDeviceAt(const QString& node, const TDeviceInfo& info) {
    std::optional<TUsbDeviceEntry> entry = TUsbDeviceList::EntryNowOf(node);
    if (!entry || entry->Identity() != info.UsbDevice)
        return std::nullopt;
    return entry;
}

// Opens the port only while its node still leads to the device that the search found: after a
// replug the kernel hands the node to whatever comes next, and that device must get no byte. sysfs
// knows the tty by name, the open goes by path, and either may change in between: the opened
// descriptor's device number must be the checked tty's, and sysfs must still give that tty to the
// device. While the port is open, its tty's number is not handed to another device.
DeviceLinkResult OpenDevicePort(TSerialPort& port, const TDeviceInfo& info, uint32_t baud, uint32_t timeout) {
    const QString node = ComPortNode(info.ComPort);
    if (info.UsbDevice.IsEmpty() || node.isEmpty())
        return dlPortUnavailable;
    const std::optional<TUsbDeviceEntry> checked = FoundDeviceAt(node, info);
    if (!checked || checked->DeviceNumber.isEmpty())
        return dlDeviceChanged;
    if (!port.Open(node, baud, timeout))
        return dlPortUnavailable;
    const std::optional<TUsbDeviceEntry> now = FoundDeviceAt(node, info);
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
DeviceLinkResult SendRecords(TSerialPort& port, const QByteArray& image, const TDeviceLinkView& view,
                             uint32_t readTimeout) {
    const auto size = static_cast<uint32_t>(image.size());
    uint32_t position = 0;
    uint32_t refusals = 0;
    while (position < size) {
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
        // Between two records the window repaints and other handlers may run.
        QCoreApplication::processEvents();
        SetProgress(view, done ? position : position - std::min(position, recordSize));
        if (done)
            position += recordSize;
    }
    return dlOk;
}

void ShowMessage(const QStringList& list, int entry) {
    TDialogs::Instance().ShowMessage(list.value(entry));
}

} // namespace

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
    const auto withLanguage = [&](const char* stem, uint32_t baud) -> std::optional<TImageChoice> {
        if (suffix.isEmpty())
            return std::nullopt;
        return TImageChoice{QString("flash/%1%2.enc").arg(stem, suffix), baud};
    };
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
        if (static_cast<uint32_t>(bytes.size()) >= capacity)
            return std::nullopt;
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

} // namespace DeviceUploads

DeviceLinkResult TDeviceLink::UpdateFirmware(const TDeviceInfo& info) {
    using namespace DeviceUploads;
    const std::optional<TImageChoice> choice = ChooseFirmwareImage(info, CurrentLanguage(FView));
    if (!choice)
        return dlImageNotFound;
    const std::optional<QByteArray> image = ReadImageFile(choice->File, FirmwareBufferSize);
    if (!image || !RecordsFit(*image))
        return dlImageNotFound;

    TSerialPort port;
    if (const DeviceLinkResult opened = OpenDevicePort(port, info, choice->Baud, FTimings.ReadTimeout);
        opened != dlOk)
        return opened;
    if (info.Model == "Kavrel Telmo") {
        const TCommandFrame frame = DeviceCommandFrame(CommandFirmwareMode);
        port.Write(frame.data(), frame.size());
        WaitForModeSwitch(FTimings);
    }
    StartProgress(FView, image->size());
    Log(FView, "Transferring...");
    const DeviceLinkResult result = SendRecords(port, *image, FView, FTimings.ReadTimeout);
    if (result != dlOk)
        return result;
    SetProgress(FView, image->size());
    port.Close();
    return dlOk;
}

DeviceLinkResult TDeviceLink::UploadDeviceData(const TDeviceInfo& info, const uint8_t* data, bool fromFile,
                                               uint32_t size) {
    using namespace DeviceUploads;
    QByteArray image;
    uint32_t dataBaud = DeviceImageBaudRate;
    if (fromFile) {
        const std::optional<TImageChoice> choice = ChooseDeviceDataImage(info, CurrentLanguage(FView));
        if (!choice)
            return dlImageNotFound;
        const std::optional<QByteArray> decoded = ReadImageFile(choice->File, DeviceDataBufferSize);
        if (!decoded)
            return dlImageNotFound;
        image = *decoded;
        dataBaud = choice->Baud;
    } else {
        if (size > DeviceDataBufferSize || (size > 0 && !data))
            return dlImageNotFound;
        image = QByteArray(reinterpret_cast<const char*>(data), size);
    }
    if (!RecordsFit(image))
        return dlImageNotFound;

    TSerialPort port;
    if (const DeviceLinkResult opened = OpenDevicePort(port, info, CommandBaudRate, FTimings.ReadTimeout);
        opened != dlOk)
        return opened;
    const TCommandFrame frame = DeviceCommandFrame(CommandDataMode);
    port.Write(frame.data(), frame.size());
    port.Close();
    Log(FView, "Transferring...      ");
    WaitForModeSwitch(FTimings);
    if (const DeviceLinkResult opened = OpenDevicePort(port, info, dataBaud, FTimings.ReadTimeout);
        opened != dlOk)
        return opened;
    StartProgress(FView, image.size());
    const DeviceLinkResult result = SendRecords(port, image, FView, FTimings.ReadTimeout);
    if (result != dlOk)
        return result;
    port.Close();
    SetProgress(FView, image.size());
    return dlOk;
}

namespace DeviceUploads {

void UpdateFirmwareClick(const TDeviceLinkView& view, const TDeviceInfo& deviceInfo,
                         const TUploadMessages& messages) {
    const TDeviceInfo info = deviceInfo;
    const DeviceLinkResult result = TDeviceLink(view).UpdateFirmware(info);
    switch (result) {
    case dlOk:
        Log(view, "Firmware update - Target has been updated successfully");
        ShowMessage(messages.Warnings, wID1);
        break;
    case dlImageNotFound:
        Log(view, "Firmware update error: File not found");
        ShowMessage(messages.Errors, erID11);
        break;
    case dlPortUnavailable:
        Log(view, "Firmware update error: Port in use or does not exist");
        ShowMessage(messages.Errors, erID12);
        break;
    case dlRetriesExhausted:
        Log(view, "Firmware update CRC error. All retries have been used");
        ShowMessage(messages.Errors, erID13);
        break;
    case dlNoReply:
        Log(view, "Firmware update failed: Target is not responding");
        ShowMessage(messages.Errors, erID14);
        break;
    case dlDeviceChanged:
        Log(view, "Firmware update error: " + QString(DeviceChangedLine));
        ShowMessage(messages.Errors, erID55);
        break;
    default:
        break;
    }
}

void UpdateBaseClick(const TDeviceLinkView& view, const TDeviceInfo& deviceInfo,
                     const TUploadMessages& messages) {
    const TDeviceInfo info = deviceInfo;
    const DeviceLinkResult result = TDeviceLink(view).UploadDeviceData(info, nullptr, true, 0);
    switch (result) {
    case dlOk:
        Log(view, "Database Update - Target has been updated successfully");
        ShowMessage(messages.Warnings, wID3);
        break;
    case dlRetriesExhausted:
        Log(view, "Database Update CRC error. All retries have been used");
        ShowMessage(messages.Errors, erID15);
        break;
    case dlNoReply:
        Log(view, "Database Update Failed: Target is not responding");
        ShowMessage(messages.Errors, erID16);
        break;
    // The language files have no database texts for these two; the log still tells the user.
    case dlImageNotFound:
        Log(view, "Database Update error: File not found");
        break;
    case dlPortUnavailable:
        Log(view, "Database Update error: Port in use or does not exist");
        break;
    case dlDeviceChanged:
        Log(view, "Database Update error: " + QString(DeviceChangedLine));
        ShowMessage(messages.Errors, erID55);
        break;
    default:
        break;
    }
}

} // namespace DeviceUploads
