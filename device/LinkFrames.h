#pragma once
// What travels over the device link: the 8-byte command frames, the length-prefixed image records
// with their one-byte replies, and the result codes of every device operation.
#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <optional>

enum DeviceLinkResult : uint32_t {
    dlOk = 0,
    dlInvalidHandle = 1,       // the list of present devices cannot be made
    dlDevicePropertyError = 2, // a listed device's friendly name cannot be read
    dlDeviceInfoError = 3,     // walking the device list failed other than at its end
    dlFtdiStepFailed = 4,      // a step of the FTDI probe failed; ErrorCode holds the step
    dlImageNotFound = 5,
    dlPortUnavailable = 6,
    dlRetriesExhausted = 7, // a fourth refusal since the device last accepted a record
    dlNoReply = 8,
    // The port's node leads to another device than the search found there, or to none: the device
    // was unplugged, replugged or moved, and only a new search may name it.
    dlDeviceChanged = 9,
};

constexpr uint8_t CommandIdentify = 0xAA;
constexpr uint8_t CommandFirmwareMode = 0x33;
constexpr uint8_t CommandDataMode = 0x44;

constexpr uint8_t ReplyAck = 0x11;
constexpr uint8_t ReplyResend = 0x22;

using TCommandFrame = std::array<uint8_t, 8>;

// 0x5E 0x53 0x11, the opcode, 0xFF 0xFF 0xFF 0xFF.
constexpr TCommandFrame DeviceCommandFrame(uint8_t opcode) {
    return {0x5E, 0x53, 0x11, opcode, 0xFF, 0xFF, 0xFF, 0xFF};
}

// An image record: N as 16 bits big-endian, then the N bytes.
QByteArray ImageRecord(QByteArrayView payload);

// The length of the whole record (N + 2) that starts at position in image, or nothing when its
// length field or its bytes run past the end of the image.
std::optional<uint32_t> RecordSizeAt(QByteArrayView image, uint32_t position);
