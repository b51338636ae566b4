#pragma once
// The device operations: discovery and the uploads of firmware, device database and complex images.
// Each call does its whole job synchronously and returns a DeviceLinkResult; the object holds no
// device state, only what it works with, where it reports and how long it waits. It knows no control:
// the Device page's side is in DeviceLinkScreen.
#include "core/DeviceInfo.h"
#include "device/DeviceDiscovery.h"
#include "device/LinkFrames.h"
#include "platform/deviceio/UsbDeviceList.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

constexpr uint32_t FirmwareBufferSize = 327680;
constexpr uint32_t DeviceDataBufferSize = 8388608;
constexpr uint32_t DeviceReadTimeout = 2000; // ms; one reply byte is awaited up to twice this
constexpr uint32_t MaxResends = 3;
constexpr uint32_t ModeSwitchPause = 200; // ms
constexpr uint32_t CommandBaudRate = 9600;
constexpr uint32_t DeviceImageBaudRate = 230400;

// The end of an upload's log line for dlDeviceChanged, after the upload's own words.
inline constexpr const char* DeviceChangedLine = "Not the device that was found, press Find Device again";

// What the link works with, as the product settings and the Device page give it.
struct TDeviceLinkSettings {
    TDevicePlatform Platform;                                // where sysfs and the device nodes are
    std::vector<DeviceDiscovery::TSerialModel> SerialModels; // the maker's STM boards
    QString FirmwareLanguage; // the chosen language's text; it chooses a language-dependent image
};

// Where an upload reports; either may be empty.
struct TDeviceLinkReport {
    std::function<void(const QString& line)> Log; // the "Transferring..." line
    // Bytes of size sent so far: 0 before the first record, then record by record up to size.
    std::function<void(uint32_t position, uint32_t size)> Progress;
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
    // comPorts gives the COM numbers of the nodes the search lists and the uploads use; it outlives
    // the link.
    explicit TDeviceLink(TComPortTable& comPorts, TDeviceLinkSettings settings = {},
                         TDeviceLinkReport report = {}, TDeviceLinkTimings timings = {})
        : FComPorts(comPorts), FSettings(std::move(settings)), FReport(std::move(report)),
          FTimings(std::move(timings)) {}

    const TDeviceLinkSettings& Settings() const { return FSettings; }
    TComPortTable& ComPorts() const { return FComPorts; }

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
    TComPortTable& FComPorts;
    TDeviceLinkSettings FSettings;
    TDeviceLinkReport FReport;
    TDeviceLinkTimings FTimings;
};
