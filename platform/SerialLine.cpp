#include "platform/SerialLine.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace SerialLine {
namespace {

speed_t SpeedOf(uint32_t baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return 0;
    }
}

using TClock = std::chrono::steady_clock;

long MsLeft(TClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left < 0 ? 0 : left;
}

} // namespace

int OpenExclusive(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that neither the open nor a read waits on carrier; every wait goes through poll.
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // flock refuses a second holder even for a privileged user, whom TIOCEXCL lets through.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool Configure(int fd, uint32_t baud) {
    const speed_t speed = SpeedOf(baud);
    if (speed == 0)
        return false;
    termios line{};
    if (::tcgetattr(fd, &line) != 0)
        return false;
    ::cfmakeraw(&line);
    line.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    line.c_cflag |= CS8 | CLOCAL | CREAD;
    line.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (::cfsetispeed(&line, speed) != 0 || ::cfsetospeed(&line, speed) != 0)
        return false;
    if (::tcsetattr(fd, TCSANOW, &line) != 0)
        return false;
    // Bytes left from an earlier holder of the line would be taken for replies.
    ::tcflush(fd, TCIOFLUSH);
    // A line without modem signals (a pseudo-terminal) has no DTR or RTS to clear.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
        return false;
    return true;
}

void Close(int fd) {
    if (fd < 0)
        return;
    // The exclusive mark stays on the line while anyone else holds it open; take it off first.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

long ReadFor(int fd, void* buffer, size_t count, uint32_t interval, uint32_t total) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    const bool hasTotal = total != 0;
    const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(total);
    while (got < count) {
        const ssize_t n = ::read(fd, bytes + got, count - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return got > 0 ? static_cast<long>(got) : -1;
        long wait = -1;
        if (hasTotal)
            wait = MsLeft(deadline);
        if (got > 0 && interval != 0)
            wait = wait < 0 ? interval : std::min<long>(wait, interval);
        if (wait == 0)
            break;
        pollfd waitFor{fd, POLLIN, 0};
        const int ready =
            ::poll(&waitFor, 1, wait < 0 ? -1 : static_cast<int>(std::min<long>(wait, INT_MAX)));
        if (ready < 0 && errno != EINTR)
            return got > 0 ? static_cast<long>(got) : -1;
        if (ready == 0)
            break; // the interval or the total ran out: the read ends with what it has
        if (ready > 0 && (waitFor.revents & (POLLERR | POLLNVAL)))
            return got > 0 ? static_cast<long>(got) : -1;
        if (ready > 0 && (waitFor.revents & POLLHUP) && !(waitFor.revents & POLLIN))
            break; // the other side is gone: nothing more will come
    }
    return static_cast<long>(got);
}

bool WriteAll(int fd, const void* buffer, size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd waitFor{fd, POLLOUT, 0};
        if (::poll(&waitFor, 1, -1) < 0 && errno != EINTR)
            return false;
        if (waitFor.revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return true;
}

} // namespace SerialLine
