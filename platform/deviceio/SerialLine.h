#pragma once
// The termios work shared by the serial port and the FTDI functions: an exclusive open of a
// device node, raw 8N1 lines without flow control, and reads and writes that poll.
#include <QString>

#include <cstddef>
#include <cstdint>

namespace SerialLine {

// Opens the node for reading and writing, held exclusively: a second open, in this process or
// another, fails. So does the open of a node that another process has open already (one that takes
// no lock, as a modem manager probing a new port), as far as /proc lets this process see the other
// processes' descriptors. Returns the descriptor, or -1 with errno set (EBUSY when held).
int OpenExclusive(const QString& path);
// Raw 8 data bits, no parity, one stop bit, no flow control, DTR and RTS cleared. False for a
// speed that termios cannot set.
bool Configure(int fd, uint32_t baud);
void Close(int fd);

// Reads until count bytes came, more than interval ms passed between two bytes (after the first
// one) or total ms passed in all; 0 means no limit. Returns the number of bytes read, -1 on an error.
long ReadFor(int fd, void* buffer, size_t count, uint32_t interval, uint32_t total);
// Writes all count bytes within total ms (0: no limit); false on an error or when the line did not
// take them in time. Then what is still queued for the line is discarded, so that closing the
// port does not wait for a device that takes nothing.
bool WriteFor(int fd, const void* buffer, size_t count, uint32_t total);

} // namespace SerialLine
