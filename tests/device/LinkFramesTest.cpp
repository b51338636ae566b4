// Command frames and image records byte by byte.
#include "device/LinkFrames.h"

#include <gtest/gtest.h>

namespace {

// The expected frames show that only the fourth byte changes with the command; the three bytes
// before it and the four FF bytes after it are the same for every opcode.
TEST(LinkFramesTest, CommandFramesCarryTheirOpcodeBetweenFixedHeaderAndTail) {
    const std::pair<uint8_t, TCommandFrame> cases[] = {
        {CommandIdentify, {0x5E, 0x53, 0x11, 0xAA, 0xFF, 0xFF, 0xFF, 0xFF}},
        {CommandFirmwareMode, {0x5E, 0x53, 0x11, 0x33, 0xFF, 0xFF, 0xFF, 0xFF}},
        {CommandDataMode, {0x5E, 0x53, 0x11, 0x44, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& [opcode, expected] : cases)
        EXPECT_EQ(DeviceCommandFrame(opcode), expected) << int(opcode);
}

// The payloads of 541 and 256 bytes give the length prefixes 021D and 0100, which shows that the
// high byte comes first; an empty payload still gets its two-byte zero prefix.
TEST(LinkFramesTest, RecordLengthFieldIsBigEndianAndCountsOnlyThePayload) {
    const struct {
        QByteArray Payload;
        QByteArray Expected;
    } cases[] = {
        {QByteArray(), QByteArray::fromHex("0000")},
        {QByteArray::fromHex("AB"), QByteArray::fromHex("0001AB")},
        {QByteArray(541, '\x5A'), QByteArray::fromHex("021D") + QByteArray(541, '\x5A')},
        {QByteArray(256, '\x01'), QByteArray::fromHex("0100") + QByteArray(256, '\x01')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageRecord(c.Payload), c.Expected) << c.Payload.size();
    // A payload of 0x10000 bytes needs more than two bytes to state its length, so it throws
    // instead of being truncated.
    EXPECT_THROW(ImageRecord(QByteArray(0x10000, 0)), std::length_error);
}

TEST(LinkFramesTest, RecordSizeAtWalksAConcatenationAndRefusesARecordCutShort) {
    // Records are 2+3=5, 2+0=2 and 2+541=543 bytes long, so they start at offsets 0, 5 and 7, and
    // the image ends at 550.
    const QByteArray image = ImageRecord("abc") + ImageRecord("") + ImageRecord(QByteArray(541, 'x'));
    EXPECT_EQ(RecordSizeAt(image, 0), 5u);
    EXPECT_EQ(RecordSizeAt(image, 5), 2u);
    EXPECT_EQ(RecordSizeAt(image, 7), 543u);
    EXPECT_EQ(RecordSizeAt(image, 7 + 543), std::nullopt); // the end
    // With the last byte cut off, the third record's prefix still claims 541 bytes but only 540
    // remain, so its size is refused.
    EXPECT_EQ(RecordSizeAt(image.left(image.size() - 1), 7), std::nullopt);
    // One byte cannot hold a full length prefix.
    EXPECT_EQ(RecordSizeAt(QByteArray::fromHex("00"), 0), std::nullopt);
    // The prefix claims three payload bytes but only two follow.
    EXPECT_EQ(RecordSizeAt(QByteArray::fromHex("0003AABB"), 0), std::nullopt);
}

} // namespace
