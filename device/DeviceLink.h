#pragma once
// The device operations: discovery and the uploads of firmware, device database and complex images.
// Each call does its whole job synchronously and returns a DeviceLinkResult; the object holds no
// device state, only where it reports and how long it waits.
#include "core/DeviceInfo.h"
#include "device/LinkFrames.h"

#include <cstdint>

class QComboBox;
class QPlainTextEdit;
class QProgressBar;

constexpr uint32_t FirmwareBufferSize = 327680;
constexpr uint32_t DeviceDataBufferSize = 8388608;
constexpr uint32_t DeviceReadTimeout = 2000; // ms; one reply byte is awaited up to twice this
constexpr uint32_t MaxResends = 3;
constexpr uint32_t ModeSwitchPause = 200; // ms
constexpr uint32_t CommandBaudRate = 9600;
constexpr uint32_t DeviceImageBaudRate = 230400;

// The main window's controls that an upload uses; any of them may be missing.
struct TDeviceLinkView {
    QPlainTextEdit* Memo = nullptr;        // gets the "Transferring..." line
    QProgressBar* Progress = nullptr;      // moves record by record
    QComboBox* FirmwareLanguage = nullptr; // its text chooses a language-dependent image
};

// How long the link waits; tests shorten it.
struct TDeviceLinkTimings {
    uint32_t ReadTimeout = DeviceReadTimeout;
    uint32_t ModeSwitchPause = ::ModeSwitchPause;
};

class TDeviceLink {
public:
    explicit TDeviceLink(TDeviceLinkView view = {}, TDeviceLinkTimings timings = {})
        : FView(view), FTimings(timings) {}

    // Fills info in place; dlOk also when no device was found (Bridge "Unknown", Found false).
    DeviceLinkResult FindDevice(TDeviceInfo& info);
    // Sends the firmware image of the device's model, board or microcontroller from flash/.
    DeviceLinkResult UpdateFirmware(const TDeviceInfo& info);
    // fromFile: the device database image from base/, data and size unused. Otherwise the first size
    // bytes of data (at most DeviceDataBufferSize) at DeviceImageBaudRate; only ComPort is used.
    DeviceLinkResult UploadDeviceData(const TDeviceInfo& info, const uint8_t* data, bool fromFile,
                                      uint32_t size);

private:
    TDeviceLinkView FView;
    TDeviceLinkTimings FTimings;
};
