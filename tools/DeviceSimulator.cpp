#include "tools/DeviceSimulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QByteArray FrameHeader = QByteArray::fromHex("5E5311");

// The eight bytes of a command frame the device knows: the header, one of the opcodes, the tail.
bool IsCommandFrame(QByteArrayView bytes) {
    if (bytes.size() != 8 || !bytes.startsWith(FrameHeader) || bytes.sliced(4) != QByteArray(4, '\xFF'))
        return false;
    const auto opcode = static_cast<uint8_t>(bytes[3]);
    return opcode == CommandIdentify || opcode == CommandFirmwareMode || opcode == CommandDataMode;
}

uint32_t BaudOf(speed_t speed) {
    switch (speed) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    case B921600:
        return 921600;
    default:
        return 0;
    }
}

} // namespace

TDeviceSimulator::TDeviceSimulator(TSimOptions options) : FOptions(std::move(options)) {
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
        throw std::runtime_error("The simulated device gets no pseudo-terminal");
    char name[128] = {};
    if (::ptsname_r(FMaster, name, sizeof name) != 0)
        throw std::runtime_error("The simulated device's pseudo-terminal has no name");
    FPortPath = QString::fromLocal8Bit(name);
    // Raw from the start. Without a hold the line keeps its settings and its bytes between two opens
    // as long as the master side is open.
    FSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FSlave >= 0) {
        termios line{};
        ::tcgetattr(FSlave, &line);
        ::cfmakeraw(&line);
        ::tcsetattr(FSlave, TCSANOW, &line);
        if (!FOptions.HoldsLine) {
            ::close(FSlave);
            FSlave = -1;
        }
    }
    // Every open of the line by anyone, told by the kernel; without a watch (none left to this user)
    // an input flush stands for an open.
    FWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FWatch >= 0 && ::inotify_add_watch(FWatch, name, IN_OPEN) < 0) {
        ::close(FWatch);
        FWatch = -1;
    }
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    // Packet mode: the flush of the program's open reaches this side as a status byte.
    int packet = 1;
    if (::ioctl(FMaster, TIOCPKT, &packet) != 0)
        throw std::runtime_error("The simulated device's pseudo-terminal has no packet mode");
    FThread = std::thread([this] { Run(); });
}

TDeviceSimulator::~TDeviceSimulator() {
    Stop();
    if (FSlave >= 0)
        ::close(FSlave);
    if (FWatch >= 0)
        ::close(FWatch);
    if (FMaster >= 0)
        ::close(FMaster);
}

void TDeviceSimulator::TakeOpens() {
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = ::read(FWatch, events, sizeof events);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->mask & IN_OPEN)
                LineOpened();
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

void TDeviceSimulator::Stop() {
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

uint32_t TDeviceSimulator::LineSpeed() const {
    // The master side reports the settings that the program gave the line.
    termios line{};
    if (::tcgetattr(FMaster, &line) != 0)
        return 0;
    return BaudOf(::cfgetospeed(&line));
}

void TDeviceSimulator::Run() {
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(FOptions.LifetimeMs);
    const auto stallEnd = start + std::chrono::milliseconds(FOptions.StallMs);
    while (!FStop && std::chrono::steady_clock::now() < std::min(stallEnd, end))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    while (!FStop && std::chrono::steady_clock::now() < end) {
        pollfd waitFor[2] = {{FMaster, POLLIN, 0}, {FWatch, POLLIN, 0}};
        if (::poll(waitFor, FWatch >= 0 ? 2 : 1, 10) <= 0)
            continue;
        // An open comes before what is written after it; what was written before it has been read,
        // as the program waits for an answer, or for the device to take a mode frame.
        if (FWatch >= 0)
            TakeOpens();
        if (!(waitFor[0].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[4096];
        const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
        if (n <= 0) {
            ::usleep(5000);
            continue;
        }
        // A status byte alone, or a zero byte and data.
        if (buffer[0] != TIOCPKT_DATA) {
            if (FWatch < 0 && (buffer[0] & TIOCPKT_FLUSHREAD))
                LineOpened();
            continue;
        }
        FPending.append(buffer + 1, n - 1);
        TakeUnits();
    }
}

void TDeviceSimulator::LineOpened() {
    // What a program that went away left half sent is no unit.
    FPending.clear();
    FState = FState == TState::DataModeNext ? TState::Records : TState::Command;
    {
        std::lock_guard lock(FLock);
        ++FOpens;
    }
    FChanged.notify_all();
}

void TDeviceSimulator::TakeUnits() {
    for (;;) {
        TSimUnit unit;
        const bool mayBeFrame =
            FState == TState::Command && FPending.startsWith(FrameHeader.left(FPending.size()));
        if (mayBeFrame && FPending.size() < 8)
            return; // a frame so far
        if (mayBeFrame && IsCommandFrame(QByteArrayView(FPending).first(8))) {
            unit.IsFrame = true;
            unit.Bytes = FPending.left(8);
            const auto opcode = static_cast<uint8_t>(unit.Bytes[3]);
            if (opcode == CommandDataMode)
                FState = TState::DataModeNext;
            else if (opcode == CommandFirmwareMode)
                FState = TState::Records;
        } else {
            const auto size = RecordSizeAt(FPending, 0);
            if (!size)
                return;
            unit.Bytes = FPending.left(*size);
            if (FState == TState::Command)
                FState = TState::Records;
        }
        FPending.remove(0, unit.Bytes.size());
        unit.Baud = LineSpeed();
        {
            std::lock_guard lock(FLock);
            FUnits.push_back(unit);
        }
        Answer(unit);
        FChanged.notify_all();
    }
}

void TDeviceSimulator::Answer(const TSimUnit& unit) {
    QByteArray reply;
    if (unit.IsFrame) {
        if (static_cast<uint8_t>(unit.Bytes[3]) == CommandIdentify)
            reply = FOptions.Signature;
    } else {
        const size_t index = FRecordCount++;
        const int answer = index < FOptions.Replies.size() ? FOptions.Replies[index] : FOptions.DefaultReply;
        if (answer != SimSilent)
            reply.append(static_cast<char>(answer));
    }
    for (qsizetype i = 0; i < reply.size(); ++i) {
        const int pause = i == 0 ? FOptions.ReplyDelayMs : FOptions.ReplyGapMs;
        if (pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        if (::write(FMaster, reply.constData() + i, 1) != 1)
            return; // a line that takes no reply is a device that does not answer
    }
}

std::vector<TSimUnit> TDeviceSimulator::Units() const {
    std::lock_guard lock(FLock);
    return FUnits;
}

std::vector<QByteArray> TDeviceSimulator::Records() const {
    std::vector<QByteArray> records;
    for (const TSimUnit& unit : Units())
        if (!unit.IsFrame)
            records.push_back(unit.Bytes);
    return records;
}

std::vector<uint8_t> TDeviceSimulator::FrameOpcodes() const {
    std::vector<uint8_t> opcodes;
    for (const TSimUnit& unit : Units())
        if (unit.IsFrame)
            opcodes.push_back(static_cast<uint8_t>(unit.Bytes[3]));
    return opcodes;
}

bool TDeviceSimulator::WaitFor(const std::function<bool()>& done, int timeoutMs) const {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

bool TDeviceSimulator::WaitForUnits(size_t count, int timeoutMs) const {
    return WaitFor([&] { return FUnits.size() >= count; }, timeoutMs);
}

bool TDeviceSimulator::WaitForFrames(size_t count, int timeoutMs) const {
    return WaitFor(
        [&] {
            return size_t(std::count_if(FUnits.begin(), FUnits.end(),
                                        [](const TSimUnit& unit) { return unit.IsFrame; })) >= count;
        },
        timeoutMs);
}

size_t TDeviceSimulator::Opens() const {
    std::lock_guard lock(FLock);
    return FOpens;
}

bool TDeviceSimulator::WaitForOpens(size_t count, int timeoutMs) const {
    return WaitFor([&] { return FOpens >= count; }, timeoutMs);
}
