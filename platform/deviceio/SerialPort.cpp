/*
 * Implements TSerialPort on the SerialLine helpers: Open takes the node exclusively and sets the
 * line, and only then stores the descriptor, speed and time-out that Read and Write turn into
 * SerialLine deadlines.
 */
#include "platform/deviceio/SerialPort.h"

#include "platform/deviceio/SerialLine.h"

#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

bool TSerialPort::Open(const QString& name, uint32_t baud, uint32_t timeout) {
    if (IsOpen())
        return false;
    const int fd = SerialLine::OpenExclusive(name);
    if (fd < 0)
        return false;
    if (!SerialLine::Configure(fd, baud)) {
        SerialLine::Close(fd);
        return false;
    }
    // FBaud is stored only after Configure has accepted it, so while the port is open it is a
    // supported nonzero speed that Write can divide by.
    FHandle = fd;
    FBaud = baud;
    FTimeout = timeout;
    return true;
}

bool TSerialPort::SetTimeouts(uint32_t timeout) {
    if (!IsOpen())
        return false;
    FTimeout = timeout;
    return true;
}

bool TSerialPort::Purge() {
    return IsOpen() && ::tcflush(FHandle, TCIOFLUSH) == 0;
}

bool TSerialPort::Close() {
    SerialLine::Close(FHandle);
    FHandle = -1;
    return true;
}

bool TSerialPort::Write(const void* buffer, uint32_t count) {
    if (!IsOpen())
        return false;
    // 10 bits a byte on the line, rounded up, and t more; at least 1 ms, as 0 would mean no limit.
    const uint64_t lineMs = (static_cast<uint64_t>(count) * 10 * 1000 + FBaud - 1) / FBaud;
    const uint64_t total = std::max<uint64_t>(lineMs + FTimeout, 1);
    const uint32_t totalMs = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
    return SerialLine::WriteFor(FHandle, buffer, count, totalMs);
}

bool TSerialPort::Read(void* buffer, uint32_t count) {
    if (!IsOpen())
        return false;
    // Time-out t for every byte plus t once, and no more than t between two bytes.
    const uint64_t total = (static_cast<uint64_t>(count) + 1) * FTimeout;
    const uint32_t totalMs = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
    const long got = SerialLine::ReadFor(FHandle, buffer, count, FTimeout, totalMs);
    // A short read counts as a failure, even though its bytes are already in buffer.
    return got == static_cast<long>(count);
}

QString TSerialPort::DeviceNumber() const {
    struct stat node {};
    if (!IsOpen() || ::fstat(FHandle, &node) != 0 || !S_ISCHR(node.st_mode))
        return QString();
    return QString("%1:%2").arg(major(node.st_rdev)).arg(minor(node.st_rdev));
}
