#pragma once
// One serial port, opened exclusively with fixed line settings (raw 8N1, no flow control, DTR and
// RTS cleared); a port that another process has open is refused. Reads and writes are all or
// nothing. The time-out t of Open and SetTimeouts works as the device link expects: a read of k
// bytes gives up after k * t + t ms in all, or when more than t ms pass between two bytes. A write
// gives up after the time its bytes take on the line at its speed (10 bits a byte) and t more, so
// that a device that stops taking bytes cannot hold the program for good.
#include <QString>

#include <cstdint>

class TSerialPort {
public:
    static constexpr uint32_t PortQueueSize = 1024;

    TSerialPort() = default;
    ~TSerialPort() { Close(); }
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // False when already open (nothing changes), when the node does not open or is held, or when
    // the line cannot be set; a failed open leaves the port closed.
    bool Open(const QString& name, uint32_t baud, uint32_t timeout);
    bool SetTimeouts(uint32_t timeout);
    bool Purge();
    bool Close();
    bool Write(const void* buffer, uint32_t count);
    bool Read(void* buffer, uint32_t count);

    bool IsOpen() const { return FHandle >= 0; }
    // The device number ("major:minor", as sysfs writes a tty's) of the character device that the
    // open port is; empty when closed or not a character device.
    QString DeviceNumber() const;

private:
    int FHandle = -1;
    uint32_t FBaud = 0;
    uint32_t FTimeout = 0;
};
