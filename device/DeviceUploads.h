#pragma once
// Uploads of firmware images (flash/) and device database images (base/): the choice of the image
// file by model, board, microcontroller and firmware language, the decoding of its hexadecimal
// text. The Device page's two buttons that start them are in DeviceLinkScreen.
#include "core/DeviceInfo.h"
#include "device/DeviceLink.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace DeviceUploads {

struct TImageChoice {
    QString File; // relative to the current folder
    uint32_t Baud = 0;
};

// The file-name suffix of a firmware language text; empty for a text that is not one of the four.
QString FirmwareLanguageSuffix(const QString& language);
std::optional<TImageChoice> ChooseFirmwareImage(const TDeviceInfo& info, const QString& language);
std::optional<TImageChoice> ChooseDeviceDataImage(const TDeviceInfo& info, const QString& language);

// Two hexadecimal digits a byte, white space between values skipped, a value cut short by white
// space or the end taken as its one digit; decoding stops at the first other character. Nothing
// when the bytes would not fit into capacity.
std::optional<QByteArray> DecodeImageText(QByteArrayView text, uint32_t capacity);

} // namespace DeviceUploads
