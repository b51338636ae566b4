#pragma once
// The device operations: discovery and the uploads of firmware, device database and complex images.
// Each call does its whole job synchronously and returns a DeviceLinkResult; the object holds no
// device state, only where it reports and how long it waits.
#include "core/DeviceInfo.h"
#include "device/LinkFrames.h"

#include <cstdint>
#include <functional>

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

// The end of an upload's log line for dlDeviceChanged, after the upload's own words.
inline constexpr const char* DeviceChangedLine = "Not the device that was found, press Find Device again";

// The main window's controls that an upload uses; any of them may be missing.
struct TDeviceLinkView {
    QPlainTextEdit* Memo = nullptr;        // gets the "Transferring..." line
    QProgressBar* Progress = nullptr;      // moves record by record
    QComboBox* FirmwareLanguage = nullptr; // its text chooses a language-dependent image
};

// How long the link waits; tests change it.
struct TDeviceLinkTimings {
    uint32_t ReadTimeout = DeviceReadTimeout;
    // The wait after a mode frame while the device takes it and switches; empty: ModeSwitchPause ms.
    // Tests wait on their simulated device instead.
    std::function<void()> ModeSwitch;
};

class TDeviceLink {
public:
    explicit TDeviceLink(TDeviceLinkView view = {}, TDeviceLinkTimings timings = {})
        : FView(view), FTimings(timings) {}

    // Fills info in place; dlOk also when no device was found (Bridge "Unknown", Found false).
    DeviceLinkResult FindDevice(TDeviceInfo& info);
    // Sends the firmware image of the device's model, board or microcontroller from flash/. Like
    // every upload it goes only to the device that the search found behind ComPort's node
    // (UsbDevice); for another device there, or none, the port is not opened: dlPortUnavailable.
    DeviceLinkResult UpdateFirmware(const TDeviceInfo& info);
    // fromFile: the device database image from base/, data and size unused. Otherwise the first size
    // bytes of data (at most DeviceDataBufferSize) at DeviceImageBaudRate; only ComPort and UsbDevice
    // are used.
    DeviceLinkResult UploadDeviceData(const TDeviceInfo& info, const uint8_t* data, bool fromFile,
                                      uint32_t size);

private:
    TDeviceLinkView FView;
    TDeviceLinkTimings FTimings;
};
