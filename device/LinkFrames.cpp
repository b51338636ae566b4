/*
 * ImageRecord writes a payload after its length as two big-endian bytes; RecordSizeAt reads that
 * prefix back so callers can step through an image record by record.
 */
#include "device/LinkFrames.h"

#include <stdexcept>

QByteArray ImageRecord(QByteArrayView payload) {
    if (payload.size() > 0xFFFF)
        throw std::length_error("An image record holds at most 65535 bytes");
    QByteArray record;
    record.reserve(payload.size() + 2);
    record.append(static_cast<char>(payload.size() >> 8));
    record.append(static_cast<char>(payload.size() & 0xFF));
    record.append(payload);
    return record;
}

std::optional<uint32_t> RecordSizeAt(QByteArrayView image, uint32_t position) {
    const auto size = static_cast<uint64_t>(image.size());
    // The sum is taken in 64 bits, so a position near the 32-bit limit cannot wrap past the bounds
    // check.
    if (position + uint64_t{2} > size)
        return std::nullopt;
    const uint32_t length =
        static_cast<uint8_t>(image[position]) * 256u + static_cast<uint8_t>(image[position + 1]);
    if (position + uint64_t{2} + length > size)
        return std::nullopt;
    return length + 2;
}
