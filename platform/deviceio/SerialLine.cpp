#include "platform/deviceio/SerialLine.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

// Rounded up, so that a wait never ends before its deadline.
long MsLeft(TClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left < 0 ? 0 : left;
}

bool IsProcessFolder(const char* name) {
    if (*name == '\0')
        return false;
    for (; *name; ++name)
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            return false;
    return true;
}

// Whether the descriptor link names a node of the character device rdev. Only nodes under /dev are
// looked at, so that no file of a slow or hung file system is touched.
bool LinksToDevice(const QByteArray& link, dev_t rdev) {
    char target[PATH_MAX];
    const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
    if (size <= 0 || std::string_view(target, size).substr(0, 5) != "/dev/")
        return false;
    struct stat node {};
    return ::stat(link.constData(), &node) == 0 && S_ISCHR(node.st_mode) && node.st_rdev == rdev;
}

using TDirectory = std::unique_ptr<DIR, int (*)(DIR*)>;

TDirectory OpenDirectory(const QByteArray& path) {
    return TDirectory(::opendir(path.constData()), ::closedir);
}

// Whether the process has a descriptor of the character device rdev; false when this process may
// not look at its descriptors.
bool ProcessHasDevice(const char* pid, dev_t rdev) {
    const QByteArray folder = QByteArray("/proc/") + pid + "/fd/";
    const TDirectory descriptors = OpenDirectory(folder);
    if (!descriptors)
        return false;
    while (const dirent* descriptor = ::readdir(descriptors.get()))
        if (descriptor->d_name[0] != '.' && LinksToDevice(folder + descriptor->d_name, rdev))
            return true;
    return false;
}

// Whether a process other than this one has the character device that fd is open on open too.
bool OpenElsewhere(int fd) {
    struct stat own {};
    if (::fstat(fd, &own) != 0 || !S_ISCHR(own.st_mode))
        return false;
    const QByteArray self = QByteArray::number(::getpid());
    const TDirectory processes = OpenDirectory("/proc");
    if (!processes)
        return false;
    while (const dirent* process = ::readdir(processes.get()))
        if (IsProcessFolder(process->d_name) && self != process->d_name &&
            ProcessHasDevice(process->d_name, own.st_rdev))
            return true;
    return false;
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
    // Neither keeps out a program that opened the node before us without a lock.
    if (OpenElsewhere(fd)) {
        Close(fd);
        errno = EBUSY;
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
    // Bytes left from an earlier holder of the line would be taken for replies. Only the input: a
    // pseudo-terminal does not drain on close, and flushing its output here would drop what the
    // last holder wrote and the other side has not read yet.
    ::tcflush(fd, TCIFLUSH);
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

bool WriteFor(int fd, const void* buffer, size_t count, uint32_t total) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(total);
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const long wait = total == 0 ? -1 : MsLeft(deadline);
        pollfd waitFor{fd, POLLOUT, 0};
        const int ready =
            wait == 0 ? 0
                      : ::poll(&waitFor, 1, wait < 0 ? -1 : static_cast<int>(std::min<long>(wait, INT_MAX)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0) {
            ::tcflush(fd, TCOFLUSH);
            return false;
        }
        if (ready > 0 && (waitFor.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
    }
    return true;
}

} // namespace SerialLine
