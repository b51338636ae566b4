/*
 * Exposes the FTDI-style calls over an ordinary serial node. FT_Open picks the n-th FTDI-vendor
 * entry of a freshly made port list, opens its node exclusively at 9600 baud, and packs that
 * entry's texts and ids into a heap TFtdiHandle. The other calls either read what the handle saved
 * or pass reads and writes to SerialLine, using the time-outs that FT_SetTimeouts last stored.
 * FT_Close releases the node and frees the handle, which must not be used afterwards.
 */
#include "platform/deviceio/FtdiDevice.h"

#include "platform/base/CodePage.h"
#include "platform/deviceio/SerialLine.h"
#include "platform/deviceio/UsbDeviceList.h"

#include <QString>

#include <algorithm>
#include <cstring>

// Owned by the caller from FT_Open to FT_Close; the texts are copied from the list entry at open
// time, and ComPorts points at the caller's table for later COM lookups.
struct TFtdiHandle {
    int Fd = -1;
    QString Node;
    QString Product;
    QString Serial;
    // Vendor id in the high 16 bits and product id in the low 16 bits, so vendor 0403 with product
    // 1234 gives 0x04031234.
    uint32_t Id = 0;
    uint32_t ReadTimeout = 0;  // ms; 0: no limit, as before the first FT_SetTimeouts
    uint32_t WriteTimeout = 0; // the same
    QString CodePage;          // of the description and serial number
    TComPortTable* ComPorts = nullptr;
};

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle, const TDevicePlatform& platform,
                  TComPortTable& comPorts) {
    if (!handle || deviceNumber < 0)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    const auto list = TUsbDeviceList::Make(TUsbDeviceList::Ports, platform, comPorts);
    if (!list)
        return FT_DEVICE_NOT_FOUND;
    // Only FTDI entries are counted, so deviceNumber 1 means the second FTDI port in the list's
    // node-name order, whatever other ports sit between them.
    int seen = 0;
    for (const TUsbDeviceEntry& entry : list->Entries()) {
        if (entry.VendorId.toUInt(nullptr, 16) != FtdiVendorId)
            continue;
        if (seen++ != deviceNumber)
            continue;
        // A failure here ends the search; a port that is held is not skipped in favour of the next
        // FTDI one.
        const int fd = SerialLine::OpenExclusive(entry.Node);
        if (fd < 0)
            return FT_DEVICE_NOT_OPENED;
        // The chip starts at 9600 baud, 8N1, until told otherwise.
        if (!SerialLine::Configure(fd, 9600)) {
            // Closing drops the lock and the exclusive mark, so the node is free for a later
            // attempt.
            SerialLine::Close(fd);
            return FT_DEVICE_NOT_OPENED;
        }
        *handle =
            new TFtdiHandle{fd,
                            entry.Node,
                            entry.Product,
                            entry.Serial,
                            entry.VendorId.toUInt(nullptr, 16) << 16 | entry.ProductId.toUInt(nullptr, 16),
                            0,
                            0,
                            platform.CodePage,
                            &comPorts};
        return FT_OK;
    }
    return FT_DEVICE_NOT_FOUND;
}

FT_STATUS FT_Close(FT_HANDLE handle) {
    if (!handle)
        return FT_INVALID_HANDLE;
    SerialLine::Close(handle->Fd);
    delete handle;
    return FT_OK;
}

FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, uint32_t* type, uint32_t* id, char* serialNumber,
                           char* description, void*) {
    if (!handle)
        return FT_INVALID_HANDLE;
    const TCodePage codePage(handle->CodePage);
    // Copies at most room - 1 bytes and always ends with a zero byte, so a 20-byte serial keeps
    // its first 15 bytes.
    const auto copy = [](const QByteArray& text, char* target, size_t room) {
        const size_t size = std::min<size_t>(text.size(), room - 1);
        std::memcpy(target, text.constData(), size);
        target[size] = '\0';
    };
    if (type)
        *type = 0;
    if (id)
        *id = handle->Id;
    if (serialNumber)
        copy(codePage.FromUnicode(handle->Serial), serialNumber, 16);
    if (description)
        copy(codePage.FromUnicode(handle->Product), description, 64);
    return FT_OK;
}

FT_STATUS FT_GetComPortNumber(FT_HANDLE handle, long* comPortNumber) {
    if (!handle || !comPortNumber)
        return FT_INVALID_HANDLE;
    *comPortNumber = handle->ComPorts->NumberOf(handle->Node);
    return FT_OK;
}

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t baudRate) {
    if (!handle)
        return FT_INVALID_HANDLE;
    return SerialLine::Configure(handle->Fd, baudRate) ? FT_OK : FT_INVALID_BAUD_RATE;
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
    if (!handle)
        return FT_INVALID_HANDLE;
    // Configure has already put the line in 8N1; this only accepts that setting and rejects any
    // other without touching the line.
    return wordLength == FT_BITS_8 && stopBits == FT_STOP_BITS_1 && parity == FT_PARITY_NONE
               ? FT_OK
               : FT_INVALID_PARAMETER;
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t readTimeout, uint32_t writeTimeout) {
    if (!handle)
        return FT_INVALID_HANDLE;
    // The values are only stored here; they take effect from the next FT_Read or FT_Write.
    handle->ReadTimeout = readTimeout;
    handle->WriteTimeout = writeTimeout;
    return FT_OK;
}

FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, uint32_t count, uint32_t* written) {
    if (!handle)
        return FT_INVALID_HANDLE;
    const bool ok = SerialLine::WriteFor(handle->Fd, buffer, count, handle->WriteTimeout);
    if (written)
        *written = ok ? count : 0;
    return ok ? FT_OK : FT_IO_ERROR;
}

FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* got) {
    if (!handle)
        return FT_INVALID_HANDLE;
    // There is no interval between bytes, only the total, so with ReadTimeout 0 the read waits
    // until all count bytes have come; a short read still returns FT_OK.
    const long n = SerialLine::ReadFor(handle->Fd, buffer, count, 0, handle->ReadTimeout);
    if (got)
        *got = n < 0 ? 0 : static_cast<uint32_t>(n);
    return n < 0 ? FT_IO_ERROR : FT_OK;
}
