#pragma once
// A simulated device behind a pseudo-terminal: it takes command frames and image records as the
// device does and answers from a script, so the device link can be tested without hardware. It
// runs on a thread of its own and stops by itself when its lifetime ends.
//
// Like the device, it tells a frame from a record by the state of the exchange: each time the
// program opens the line the device waits for a command, and there a unit that is a whole command
// frame (the header 5E 53 11, an opcode it knows, the tail FF FF FF FF) is a frame; any other unit,
// one that only begins with the header included, is a record. After a record or a mode frame every
// unit is a record until the program opens the line again; after the data-mode frame also during
// the one open that follows it, where the program sends the records. It counts the opens of its
// line as the kernel reports them (inotify), whatever the program does after an open, such as
// flushing the input more than once.
#include "device/LinkFrames.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

constexpr int SimSilent = -1; // a script entry: the record gets no reply at all

struct TSimOptions {
    std::vector<int> Replies{};  // the answer to each record received, in order (resends count)
    int DefaultReply = ReplyAck; // after the script: a byte, or SimSilent
    QByteArray Signature{};      // answer to the identify frame; may be shorter than 3 bytes
    int LifetimeMs = 30000;      // the simulator stops by itself after this
    // Timing of every answer: its first byte comes this long after the frame or record, each further
    // byte ReplyGapMs after the one before.
    int ReplyDelayMs = 0;
    int ReplyGapMs = 0;
    // For this long after the start the device reads nothing, as one whose input has stopped: what
    // the program writes piles up until the line's buffer is full.
    int StallMs = 0;
    // The device keeps the program's side of the line open too, so that the line does not hang up
    // between two opens by the program and every byte is taken at the speed it was sent at. A
    // simulator in a process of its own must not: the program refuses a port that another process
    // has open.
    bool HoldsLine = true;
};

// One frame or record as the device received it, with the line speed at that moment.
struct TSimUnit {
    bool IsFrame = false;
    QByteArray Bytes; // the whole frame, or the whole record with its length field
    uint32_t Baud = 0;
};

class TDeviceSimulator {
public:
    explicit TDeviceSimulator(TSimOptions options = {});
    ~TDeviceSimulator();
    TDeviceSimulator(const TDeviceSimulator&) = delete;
    TDeviceSimulator& operator=(const TDeviceSimulator&) = delete;

    // The pseudo-terminal's device node that the program opens.
    QString PortPath() const { return FPortPath; }

    std::vector<TSimUnit> Units() const;
    std::vector<QByteArray> Records() const; // records only, resends included
    std::vector<uint8_t> FrameOpcodes() const;
    // Waits, at most timeoutMs, until count units came; false when they did not.
    bool WaitForUnits(size_t count, int timeoutMs) const;
    bool WaitForFrames(size_t count, int timeoutMs) const;
    // How often it saw the program open the line, and a wait for it.
    size_t Opens() const;
    bool WaitForOpens(size_t count, int timeoutMs) const;
    void Stop();

private:
    enum class TState { Command, Records, DataModeNext };

    void Run();
    void LineOpened();
    void TakeOpens();
    void TakeUnits();
    bool WaitFor(const std::function<bool()>& done, int timeoutMs) const;
    void Answer(const TSimUnit& unit);
    uint32_t LineSpeed() const;

    TSimOptions FOptions;
    int FMaster = -1;
    int FSlave = -1; // see HoldsLine
    int FWatch = -1; // inotify of the opens of the line
    QString FPortPath;
    QByteArray FPending;
    size_t FRecordCount = 0;
    TState FState = TState::Command;
    size_t FOpens = 0;
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    std::vector<TSimUnit> FUnits;
    std::thread FThread;
};
