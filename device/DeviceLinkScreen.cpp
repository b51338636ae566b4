/*
 * Ties the device link to the Device page's controls. DeviceLinkOf builds a TDeviceLink whose log
 * callback writes into the view's log box and whose progress callback lets events run and moves
 * the bar. FindDeviceClick blanks the outcome controls and runs the search. On dlOk it keeps the
 * record and sets the panels, name, picture and language box by bridge and model. The two upload
 * handlers run an upload on a copy of the kept record and turn its result into a log line and, for
 * some results, a message-list entry.
 */
#include "device/DeviceLinkScreen.h"

#include "core/MessageLists.h"
#include "platform/base/CodePage.h"
#include "platform/widgets/Dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <utility>

namespace {

// Writes nothing when the view has no log box.
void Log(const TDeviceLinkView& view, const QString& line) {
    if (view.Memo)
        view.Memo->appendPlainText(line);
}

// An entry past the list's end shows an empty text, since QStringList::value gives a default
// string there.
void ShowMessage(const QStringList& list, int entry) {
    TDialogs::Instance().ShowMessage(list.value(entry));
}

} // namespace

TDeviceLink DeviceLinkOf(const TDeviceLinkView& view, TComPortTable& comPorts, TDeviceLinkSettings settings) {
    // The language box's text, or an empty text when there is no box, replaces whatever the
    // settings brought in.
    settings.FirmwareLanguage = view.FirmwareLanguage ? view.FirmwareLanguage->currentText() : QString();
    TDeviceLinkReport report;
    // The callbacks hold a copy of view, so the controls it points to must outlive the link that
    // calls them.
    report.Log = [view](const QString& line) { Log(view, line); };
    report.Progress = [bar = view.Progress](uint32_t position, uint32_t size) {
        // Between two records the window repaints and other handlers may run.
        QCoreApplication::processEvents();
        // Events are processed even when there is no bar.
        if (!bar)
            return;
        // A range of 0 to 0 would be drawn as a busy bar that never ends: an empty image keeps a maximum
        // of 1.
        bar->setRange(0, qMax(1, static_cast<int>(size)));
        bar->setValue(static_cast<int>(position));
    };
    // Timings stay at their defaults: DeviceReadTimeout and a ModeSwitchPause wait.
    return TDeviceLink(comPorts, std::move(settings), std::move(report));
}

namespace DeviceDiscovery {

void FindDeviceClick(const TDeviceLinkView& view, TDeviceLink link, TDeviceInfo& kept) {
    const TCodePage codePage(link.Settings().Platform.CodePage);
    const auto log = [&](const QString& line) {
        if (view.Memo)
            view.Memo->appendPlainText(line);
    };
    const auto setPanel = [&](int panel, const QString& text) {
        if (view.Panels[panel])
            view.Panels[panel]->setText(text);
    };
    const auto showName = [&](const QString& caption, const QColor& colour) {
        if (!view.DeviceName)
            return;
        // A rule of the label's own: the application style sheet's text colour would win over its palette.
        view.DeviceName->setStyleSheet(QString("QLabel { color: %1; }").arg(colour.name()));
        view.DeviceName->setText(caption);
    };
    const auto showPicture = [&](const char* name) {
        if (view.ShowPicture)
            view.ShowPicture(name);
    };
    const auto enableLanguage = [&](bool enabled) {
        if (view.FirmwareLanguage)
            view.FirmwareLanguage->setEnabled(enabled);
    };

    // The log, the three panels and the name are blanked before the search, so a failed search
    // leaves no earlier outcome on them; the picture and the language box keep their state.
    if (view.Memo)
        view.Memo->clear();
    for (int panel = 0; panel < 3; ++panel)
        setPanel(panel, " ");
    if (view.DeviceName)
        view.DeviceName->setText(" ");

    // The search fills a fresh record, so kept changes only on dlOk.
    TDeviceInfo info;
    const DeviceLinkResult result = link.FindDevice(info);
    switch (result) {
    case dlOk:
        break;
    case dlInvalidHandle:
        log("Invalid handle value");
        return;
    case dlDevicePropertyError:
        // Each failure logs its own line with the code the search left in ErrorCode and returns
        // with kept unchanged.
        log("DeviceProperty Error - " + QString::number(info.ErrorCode));
        return;
    case dlDeviceInfoError:
        log("DeviceInfo failed. Error - " + QString::number(info.ErrorCode));
        return;
    default:
        // Any other result is read as a failed probe step, with ErrorCode as the step.
        log(FtdiStepLogLine(info.ErrorCode));
        return;
    }

    // kept is replaced even when nothing was found, so a later upload gets that record.
    kept = info;
    const QColor green(0, 128, 0);
    if (info.Bridge == "FTDI") {
        // This bridge always enables the language box and shows the microcontroller in panel 2; a
        // model without a picture of its own keeps the one shown before.
        enableLanguage(true);
        setPanel(1, "FTDI Driver");
        if (info.Model == "Kavrel Telmo")
            showPicture("Telmo");
        else if (info.Model == "Kavrel Vasko" || info.Model == "Morvanel Vasko")
            showPicture("Vasko");
        setPanel(0, "Device found");
        // The model, board and microcontroller are single-byte texts in the platform's code page
        // and are converted before display.
        setPanel(2, codePage.ToUnicode(info.Mcu));
        showName(codePage.ToUnicode(info.Model), green);
    } else if (info.Bridge == "STM") {
        setPanel(1, "STM Driver");
        // Here the language box is disabled for two models and enabled again for one board; other
        // models leave it as it was, and panel 2 shows the board.
        if (info.Model == "Kavrel Ruvo") {
            enableLanguage(false);
            showPicture("Ruvo");
            if (info.Board == "Kavrel Ruvo R")
                enableLanguage(true);
        } else if (info.Model == "Kavrel Sarvu") {
            enableLanguage(false);
            showPicture("Sarvu");
        }
        setPanel(0, "Device found");
        setPanel(2, codePage.ToUnicode(info.Board));
        showName(codePage.ToUnicode(info.Model), green);
    } else {
        // Any other bridge, including that of a search that found nothing, ends with the name "Not
        // Found" in red and the background picture.
        log("Failed: Target is not responding or state is off");
        for (int panel = 0; panel < 3; ++panel)
            setPanel(panel, " ");
        showName("Not Found", QColor(255, 0, 0));
        showPicture("Background");
    }
    // The friendly name and instance id are logged after every dlOk, found or not.
    log(info.FriendlyName);
    log(info.InstanceId);
}

} // namespace DeviceDiscovery

namespace DeviceUploads {

void UpdateFirmwareClick(const TDeviceLinkView& view, TDeviceLink link, const TDeviceInfo& deviceInfo,
                         const TUploadMessages& messages) {
    // The upload works on a copy, so the caller's record is not touched.
    const TDeviceInfo info = deviceInfo;
    const DeviceLinkResult result = link.UpdateFirmware(info);
    switch (result) {
    case dlOk:
        Log(view, "Firmware update - Target has been updated successfully");
        // Success shows an entry of the warning list; failures show entries of the error list.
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
    // Other results leave neither a log line nor a message.
    default:
        break;
    }
}

void UpdateBaseClick(const TDeviceLinkView& view, TDeviceLink link, const TDeviceInfo& deviceInfo,
                     const TUploadMessages& messages) {
    const TDeviceInfo info = deviceInfo;
    // The image comes from file, so no data pointer and no size are given.
    const DeviceLinkResult result = link.UploadDeviceData(info, nullptr, true, 0);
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
    // Other results leave neither a log line nor a message.
    default:
        break;
    }
}

} // namespace DeviceUploads
