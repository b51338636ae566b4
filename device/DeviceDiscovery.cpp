/*
 * Finds the USB serial bridge of the device and fills a TDeviceInfo. FindDevice walks the ports
 * (or USB) device list and reads each entry's instance id to pick the bridge kind. For an FTDI
 * bridge, it opens the device, runs a fixed series of FT_ calls and sends an identify command; the
 * answer gives the MCU. For the other bridge, it maps the serial from the instance id to a model
 * through a table that ParseSerialModelTable builds from settings text.
 */
#include "device/DeviceDiscovery.h"

#include "device/DeviceLink.h"
#include "platform/base/CodePage.h"
#include "platform/deviceio/FtdiDevice.h"
#include "platform/deviceio/UsbDeviceList.h"

#include <QRegularExpression>

#include <optional>

namespace DeviceDiscovery {
namespace {

// Text stored as model and board when the device is not recognised.
constexpr const char* UnknownDevice = "Unknown Device";

struct TKnownBoard {
    const char* Board;
    const char* Model;
};

constexpr TKnownBoard KnownBoards[] = {
    {"Kavrel Ruvo R", "Kavrel Ruvo"},     {"KVLRB-MBR001-R-01", "Kavrel Ruvo"},
    {"KVLRB-MBR002-R-01", "Kavrel Ruvo"}, {"KVLRB-MBR003-R-01", "Kavrel Ruvo"},
    {"KVLRB-MBR002-R-02", "Kavrel Ruvo"}, {"KVLRB-MBR005-R-01", "Kavrel Ruvo"},
    {"Kavrel Sarvu A", "Kavrel Sarvu"},   {"Kavrel Sarvu B", "Kavrel Sarvu"},
};

// The four characters after the first marker; without the marker, those from the fourth character.
QString IdAfter(const QString& instanceId, const QString& marker) {
    // Example: instance id "USB\VID_1234&PID_ABCD\X" gives "1234" for "VID_" and "ABCD" for
    // "PID_".
    const qsizetype at = instanceId.indexOf(marker);
    return instanceId.mid(at < 0 ? 3 : at + marker.size(), 4);
}

struct TFoundBridge {
    QString FriendlyName;
    QString InstanceId;
};

// The index of the failing step becomes info.ErrorCode; FtdiStepLogLine lists its lines in the
// same order. Each exit after a successful open closes the handle.
DeviceLinkResult ProbeFtdi(TDeviceInfo& info, const TDevicePlatform& platform, TComPortTable& comPorts) {
    FT_HANDLE handle = nullptr;
    if (FT_Open(0, &handle, platform, comPorts) != FT_OK) {
        info.ErrorCode = 0;
        return dlFtdiStepFailed;
    }
    char serial[16] = {};
    char description[64] = {};
    uint32_t type = 0;
    uint32_t id = 0;
    if (FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr) != FT_OK)
        description[0] = '\0';
    long comPort = 0;
    const TCommandFrame identify = DeviceCommandFrame(CommandIdentify);
    uint8_t answer[3] = {};
    uint32_t written = 0;
    uint32_t got = 0;
    const std::function<FT_STATUS()> steps[] = {
        [&] { return FT_GetComPortNumber(handle, &comPort); },
        [&] { return FT_SetBaudRate(handle, CommandBaudRate); },
        [&] { return FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE); },
        [&] { return FT_SetTimeouts(handle, FtdiIdentifyTimeout, FtdiIdentifyTimeout); },
        [&] { return FT_Write(handle, identify.data(), identify.size(), &written); },
        [&] { return FT_Read(handle, answer, 3, &got); },
    };
    // The steps run in order and the first failure stops the rest; later steps rely on the
    // settings made by earlier ones.
    for (uint32_t step = 0; step < std::size(steps); ++step) {
        if (steps[step]() != FT_OK) {
            FT_Close(handle);
            info.ErrorCode = step;
            return dlFtdiStepFailed;
        }
    }
    FT_Close(handle);
    // Bytes that did not come count as zero.
    info.Mcu = McuOfSignature(uint32_t{answer[0]} << 16 | uint32_t{answer[1]} << 8 | answer[2]);
    // Only a full three-byte answer marks the device as found; the MCU is set from the answer
    // either way.
    if (got == 3) {
        info.Model = QByteArray(description);
        info.ComPort = static_cast<int>(comPort);
        info.Found = true;
    } else {
        info.Model = UnknownDevice;
        info.Board = UnknownDevice;
    }
    return dlOk;
}

// The first row with an equal serial wins. On no match, Found keeps the value the caller set.
void LookUpStmSerial(TDeviceInfo& info, const QString& serial, const std::vector<TSerialModel>& table) {
    for (const TSerialModel& row : table) {
        if (QString::fromLatin1(row.Serial) == serial) {
            info.Model = row.Model;
            info.Board = row.Board;
            info.Found = true;
            return;
        }
    }
    info.Model = UnknownDevice;
    info.Board = UnknownDevice;
}

} // namespace

// Text is comma-separated "serial:board" pairs. A serial must be exactly 12 uppercase hex digits,
// and the board must equal a known board name; other pairs are skipped. Spaces around both parts
// are trimmed. Example: " 0123456789AB : name" keeps "0123456789AB" and "name".
std::vector<TSerialModel> ParseSerialModelTable(const QString& text) {
    static const QRegularExpression serialForm("^[0-9A-F]{12}$");
    std::vector<TSerialModel> table;
    for (const QString& pair : text.split(',', Qt::SkipEmptyParts)) {
        const qsizetype colon = pair.indexOf(':');
        if (colon < 0)
            continue;
        const QString serial = pair.left(colon).trimmed();
        const QString board = pair.mid(colon + 1).trimmed();
        if (!serialForm.match(serial).hasMatch())
            continue;
        for (const TKnownBoard& known : KnownBoards)
            if (board == QLatin1String(known.Board))
                table.push_back({serial.toLatin1(), known.Model, known.Board});
    }
    return table;
}

QByteArray McuOfSignature(uint32_t signature) {
    switch (signature) {
    case 0x1E9542:
        return "x32D4";
    case 0x1E9646:
        return "x64A4";
    case 0x1E9647:
        return "x64D4";
    case 0x1E9746:
        return "x128A4";
    default:
        return "Unknown MCU";
    }
}

// Steps past the table get a generic line with the step number.
QString FtdiStepLogLine(uint32_t step) {
    static const char* const lines[] = {
        "FT get COM port failed!", "FT set baud rate failed!", "FT set data characteristic failed!",
        "FT set timeouts failed!", "FT write command failed!", "FT read failed!",
    };
    return step < std::size(lines) ? QString(lines[step]) : QString("FT step %1 failed!").arg(step);
}

// Example: "USB Serial (COM12)" has its last '(' at 11, so first is 15, and the digits are the 2
// characters from there up to the closing character, "12". At most 9 digits are accepted, so toInt
// cannot overflow. Throws TPortNumberError when no digits are found.
int ComPortOfFriendlyName(const QString& friendlyName) {
    // The port stands in the last parentheses: a device's own name may hold some of its own.
    const qsizetype open = friendlyName.lastIndexOf('(');
    const qsizetype first = open + 4;
    const QString digits = open < 0 || first >= friendlyName.size()
                               ? QString()
                               : friendlyName.mid(first, friendlyName.size() - 1 - first);
    bool ok = !digits.isEmpty() && digits.size() <= 9;
    for (const QChar c : digits)
        ok = ok && c >= '0' && c <= '9';
    if (!ok)
        throw TPortNumberError(friendlyName);
    return digits.toInt();
}

TPortNumberError::TPortNumberError(const QString& friendlyName)
    : std::runtime_error("No port number in the device name \"" + friendlyName.toStdString() + "\"") {}

} // namespace DeviceDiscovery

// Bridge "Unknown" and Found false are set first, so a device that matches neither bridge returns
// dlOk and stays unfound.
DeviceLinkResult TDeviceLink::FindDevice(TDeviceInfo& info) {
    using namespace DeviceDiscovery;
    info.Bridge = "Unknown";
    info.Found = false;
    auto list = TUsbDeviceList::Make(TUsbDeviceList::Ports, FSettings.Platform, FComPorts);
    if (!list)
        list = TUsbDeviceList::Make(TUsbDeviceList::Usb, FSettings.Platform, FComPorts);
    if (!list)
        return dlInvalidHandle;

    QString serial;
    for (uint32_t index = 0;; ++index) {
        uint32_t lastError = 0;
        // Enumeration ends at ErrorNoMoreItems; any other error stops the search with that error
        // in ErrorCode.
        if (!list->EnumDeviceInfo(index, lastError)) {
            info.ErrorCode = lastError;
            if (lastError == ErrorNoMoreItems)
                break;
            return dlDeviceInfoError;
        }
        // A port without a readable name (no device node, no room for it) is passed over: one odd
        // port of another device must not hide the device behind the next one.
        QString friendlyName;
        if (!list->GetFriendlyName(index, friendlyName, FriendlyNameRoom, lastError))
            continue;
        QString instanceId;
        list->GetInstanceId(index, instanceId, FriendlyNameRoom);
        const QString vendor = IdAfter(instanceId, "VID_");
        const QString product = IdAfter(instanceId, "PID_");
        // The first matching port ends the loop, so one device is taken even when several are
        // attached.
        if (vendor == "0483" && product == "5740") {
            info.Bridge = "STM";
            serial = instanceId.mid(22);
            info.FriendlyName = friendlyName;
            info.InstanceId = instanceId;
            info.ComPort = ComPortOfFriendlyName(friendlyName);
            info.UsbDevice = list->Entries()[index].Identity();
            break;
        }
        if (vendor == "0403" && product == "6015") {
            info.Bridge = "FTDI";
            break;
        }
    }
    // For this bridge, the probe's result is returned instead of dlOk.
    if (info.Bridge == "FTDI") {
        const DeviceLinkResult result = ProbeFtdi(info, FSettings.Platform, FComPorts);
        // The probe's device need not be the one listed first: the port it gave names the device.
        if (result == dlOk && info.Found)
            if (const auto entry = list->EntryOf(FComPorts.NodeOf(info.ComPort)))
                info.UsbDevice = entry->Identity();
        return result;
    }
    // The STM serial from the instance id is looked up in the table from settings.
    if (info.Bridge == "STM")
        LookUpStmSerial(info, serial, FSettings.SerialModels);
    return dlOk;
}
