#pragma once
// MD5 (RFC 1321) over a stream.
#include <cstdint>
#include <istream>
#include <string>

struct TFDDigest128 {
    uint32_t A, B, C, D;
    // The 16 digest bytes: the words in order, least significant byte first.
    void ToBytes(uint8_t out[16]) const;
};

class TFDMD5Hash {
public:
    // ACount 0: the whole stream from position 0. Otherwise the smaller of ACount and the bytes
    // between the stream's position and its end, from the current position.
    static TFDDigest128 Hash(std::istream& AStream, uint32_t ACount = 0);
    static TFDDigest128 Hash(const void* data, size_t length);
    static std::string Digest2String(const TFDDigest128& AValue, bool ALowerCase);
};
