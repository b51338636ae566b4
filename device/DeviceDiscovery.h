#pragma once
// Finding the attached device: the bridge it hangs on (STM virtual COM port or FTDI chip), its model
// with the board or microcontroller, and its COM port. The search itself is TDeviceLink::FindDevice;
// how the Device page shows its outcome is in DeviceLinkScreen.
#include "core/DeviceInfo.h"
#include "device/LinkFrames.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

namespace DeviceDiscovery {

struct TSerialModel {
    QByteArray Serial; // 12 uppercase hexadecimal digits, matched exactly
    QByteArray Model;
    QByteArray Board;
};

// The serial numbers of the maker's STM boards, from the product settings: "serial:board" pairs
// separated by commas. A pair with a malformed serial number or a board the program does not know
// is left out.
std::vector<TSerialModel> ParseSerialModelTable(const QString& text);

// The microcontroller of a 3-byte identify answer, first byte highest; "Unknown MCU" for another.
QByteArray McuOfSignature(uint32_t signature);
// The log line of a failed FTDI probe step.
QString FtdiStepLogLine(uint32_t step);
// A friendly name without a port number where it belongs.
class TPortNumberError : public std::runtime_error {
public:
    explicit TPortNumberError(const QString& friendlyName);
};

// The number in the "(COM<n>)" that ends a friendly name; throws TPortNumberError when there is none.
int ComPortOfFriendlyName(const QString& friendlyName);

constexpr uint32_t FtdiIdentifyTimeout = 500; // ms
constexpr uint32_t FriendlyNameRoom = 260;

} // namespace DeviceDiscovery
