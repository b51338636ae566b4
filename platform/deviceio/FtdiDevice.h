#pragma once
// The FTDI bridge functions the device search needs, over sysfs and the ftdi_sio device node:
// device 0 is the first FTDI port in sysfs order, its description is the USB product string, and
// its COM number comes from the caller's COM-number table. The platform and the table that FT_Open
// is given stay with the handle.
#include <cstdint>

class TComPortTable;
struct TDevicePlatform;

struct TFtdiHandle;
using FT_HANDLE = TFtdiHandle*;
using FT_STATUS = uint32_t;

constexpr FT_STATUS FT_OK = 0;
constexpr FT_STATUS FT_INVALID_HANDLE = 1;
constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
constexpr FT_STATUS FT_IO_ERROR = 4;
constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;

constexpr uint8_t FT_BITS_8 = 8;
constexpr uint8_t FT_STOP_BITS_1 = 0;
constexpr uint8_t FT_PARITY_NONE = 0;

constexpr uint16_t FtdiVendorId = 0x0403;

// comPorts must outlive the handle.
FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle, const TDevicePlatform& platform,
                  TComPortTable& comPorts);
FT_STATUS FT_Close(FT_HANDLE handle);
// serialNumber has room for 16 bytes, description for 64; both end in a zero byte.
FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, uint32_t* type, uint32_t* id, char* serialNumber,
                           char* description, void* reserved);
FT_STATUS FT_GetComPortNumber(FT_HANDLE handle, long* comPortNumber);
FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t baudRate);
// Only 8 data bits, 1 stop bit and no parity: the only line the device link speaks.
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits, uint8_t parity);
FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t readTimeout, uint32_t writeTimeout);
FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, uint32_t count, uint32_t* written);
// Returns after count bytes or the read time-out, with what came.
FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, uint32_t count, uint32_t* got);
