#pragma once
// Finding the attached device: the bridge it hangs on (STM virtual COM port or FTDI chip), its model
// with the board or microcontroller, and its COM port; and how the Device page shows the outcome.
#include "core/DeviceInfo.h"
#include "device/LinkFrames.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;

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
void SetSerialModelTable(std::vector<TSerialModel> table);
const std::vector<TSerialModel>& SerialModelTable();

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

struct TDiscoveryView {
    QPlainTextEdit* Memo = nullptr;
    QLabel* Panels[3] = {}; // device state, driver, board or microcontroller
    QLabel* DeviceName = nullptr;
    QComboBox* FirmwareLanguage = nullptr;
    std::function<void(const QString&)> ShowPicture; // by name of the image collection
};

// The Find Device button: searches, shows the outcome and, on dlOk, replaces kept with the record.
void FindDeviceClick(const TDiscoveryView& view, TDeviceInfo& kept);

} // namespace DeviceDiscovery
