#pragma once
// The Device page's side of the device link: the log box, the progress bar and the firmware language
// box that an upload uses, the status panels, the device name and picture that the search paints,
// and the message boxes of the results. The link itself knows none of them.
#include "core/DeviceInfo.h"
#include "device/DeviceLink.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;

// The main window's controls of the device link; any of them may be missing.
struct TDeviceLinkView {
    QPlainTextEdit* Memo = nullptr;        // gets the log lines
    QProgressBar* Progress = nullptr;      // moves record by record
    QComboBox* FirmwareLanguage = nullptr; // its text chooses a language-dependent image
    QLabel* Panels[3] = {};                // device state, driver, board or microcontroller
    QLabel* DeviceName = nullptr;
    std::function<void(const QString&)> ShowPicture; // by name of the image collection
};

// The link with settings, the language of view's box, and reports into view's log and bar.
TDeviceLink DeviceLinkOf(const TDeviceLinkView& view, TComPortTable& comPorts, TDeviceLinkSettings settings);

namespace DeviceDiscovery {

// The Find Device button: searches, shows the outcome and, on dlOk, replaces kept with the record.
void FindDeviceClick(const TDeviceLinkView& view, TDeviceLink link, TDeviceInfo& kept);

} // namespace DeviceDiscovery

namespace DeviceUploads {

// The message lists whose entries the results show.
struct TUploadMessages {
    const QStringList& Errors;
    const QStringList& Warnings;
};

// The button handlers: the upload on a copy of deviceInfo, its log line and its message box.
void UpdateFirmwareClick(const TDeviceLinkView& view, TDeviceLink link, const TDeviceInfo& deviceInfo,
                         const TUploadMessages& messages);
void UpdateBaseClick(const TDeviceLinkView& view, TDeviceLink link, const TDeviceInfo& deviceInfo,
                     const TUploadMessages& messages);

} // namespace DeviceUploads
