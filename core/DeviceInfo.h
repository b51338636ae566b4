#pragma once
// What device discovery found.
#include "platform/deviceio/UsbDeviceList.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

struct TDeviceInfo {
    bool Found = false;
    uint32_t ErrorCode = 0; // system error, or the number of the failed bridge step
    QByteArray Bridge;      // "STM", "FTDI" or "Unknown"
    QByteArray Model;
    QByteArray Board;
    QByteArray Mcu;
    int ComPort = 0;
    QString FriendlyName;
    QString InstanceId;
    // The USB device that the search found behind the node of ComPort; an upload goes only to it.
    TUsbIdentity UsbDevice;
};
