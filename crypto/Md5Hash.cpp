// MD5 message digest.
#include "crypto/Md5Hash.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Added constant for each of the 64 steps of Transform, picked by the step index i.
constexpr uint32_t SineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amount of a step: the row is the round (i / 16) and the column is the step's place in a
// group of four (i % 4). Every entry lies between 4 and 23, so both shifts in Rotl stay inside 32
// bits.
constexpr int Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Running digest state. Update may be called any number of times with pieces of the message, then
// Finish once; Finish feeds the padding through Update, so the state is spent afterwards.
class TMd5State {
public:
    // Completes a partly filled block first, then transforms whole 64-byte blocks straight from
    // the input and keeps the rest. Example: FFill 60 and length 10 take 4 bytes, transform the
    // buffer, and leave 6 bytes buffered with FFill 6.
    void Update(const uint8_t* data, size_t length) {
        if (length == 0)
            return; // data may be null then
        FTotal += length;
        if (FFill > 0) {
            size_t take = std::min(length, sizeof(FBuffer) - FFill);
            std::memcpy(FBuffer + FFill, data, take);
            FFill += take;
            data += take;
            length -= take;
            if (FFill < sizeof(FBuffer))
                return;
            Transform(FBuffer);
            FFill = 0;
        }
        for (; length >= 64; data += 64, length -= 64)
            Transform(data);
        std::memcpy(FBuffer, data, length);
        FFill = length;
    }

    TFDDigest128 Finish() {
        // The bit count is taken before the padding goes through Update, which also raises FTotal;
        // computing it later would count the padding as message.
        const uint64_t bits = FTotal * 8;
        uint8_t tail[64] = {0x80};
        // Pad with 0x80 and zeros up to 56 modulo 64, then the bit count.
        size_t padLength = FFill < 56 ? 56 - FFill : 120 - FFill;
        uint8_t lengthBytes[8];
        // Length bytes go least significant first, matching the little-endian word order of
        // Transform.
        for (int i = 0; i < 8; ++i)
            lengthBytes[i] = uint8_t(bits >> (8 * i));
        Update(tail, padLength);
        Update(lengthBytes, 8);
        // After the last Update FFill is 0, so the four chaining words are the digest.
        return {FA, FB, FC, FD};
    }

private:
    // Loads the block as 16 little-endian words, then runs 64 steps in four rounds of 16. Each
    // round has its own mixing function and its own order g of message words. The result is added
    // to the chaining words.
    void Transform(const uint8_t* block) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
                   uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
        uint32_t a = FA, b = FB, c = FC, d = FD;
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            switch (i / 16) {
            case 0:
                f = (b & c) | (~b & d);
                g = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
                break;
            }
            // Rotates the step's sum and adds b, then shifts the four working words along one
            // place.
            uint32_t next = b + Rotl(a + f + SineTable[i] + x[g], Shifts[i / 16][i % 4]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
        FA += a;
        FB += b;
        FC += c;
        FD += d;
    }

    uint32_t FA = 0x67452301, FB = 0xefcdab89, FC = 0x98badcfe, FD = 0x10325476;
    uint8_t FBuffer[64]{};
    // Bytes waiting in FBuffer; below 64 between calls to Update.
    size_t FFill = 0;
    uint64_t FTotal = 0;
};

} // namespace

// Example: A = 0x67452301 gives bytes 01 23 45 67, then B, C and D follow the same way.
void TFDDigest128::ToBytes(uint8_t out[16]) const {
    const uint32_t words[4] = {A, B, C, D};
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            out[4 * w + i] = uint8_t(words[w] >> (8 * i));
}

TFDDigest128 TFDMD5Hash::Hash(std::istream& AStream, uint32_t ACount) {
    // A stream that a reader ran past its end still has a position and its bytes; only a
    // broken one is left as it is.
    if (!AStream.bad())
        AStream.clear();
    // When the length cannot be found, tellg gives -1 and remaining stays 0, so the result is the
    // digest of no bytes. Example: a 100-byte stream at position 40 with ACount 100 hashes 60
    // bytes.
    uint64_t remaining = 0;
    if (ACount == 0) {
        AStream.seekg(0, std::ios::end);
        const std::streamoff end = AStream.tellg();
        AStream.seekg(0, std::ios::beg);
        remaining = end > 0 ? uint64_t(end) : 0;
    } else {
        const std::streamoff position = AStream.tellg();
        AStream.seekg(0, std::ios::end);
        const std::streamoff end = AStream.tellg();
        AStream.seekg(position, std::ios::beg);
        if (position >= 0 && end > position)
            remaining = std::min<uint64_t>(ACount, uint64_t(end - position));
    }

    TMd5State state;
    std::array<char, 4096> piece;
    // Hashes what each read delivered and stops at the first empty read, so a stream shorter than
    // expected yields the digest of the bytes actually read.
    while (remaining > 0 && AStream) {
        const auto want = std::streamsize(std::min<uint64_t>(remaining, piece.size()));
        AStream.read(piece.data(), want);
        const std::streamsize got = AStream.gcount();
        if (got <= 0)
            break;
        state.Update(reinterpret_cast<const uint8_t*>(piece.data()), size_t(got));
        remaining -= uint64_t(got);
    }
    return state.Finish();
}

// A null data pointer with length 0 is accepted, because Update returns before touching it.
TFDDigest128 TFDMD5Hash::Hash(const void* data, size_t length) {
    TMd5State state;
    state.Update(static_cast<const uint8_t*>(data), length);
    return state.Finish();
}

// Each byte gives its high nibble first, so the text always has 32 characters.
std::string TFDMD5Hash::Digest2String(const TFDDigest128& AValue, bool ALowerCase) {
    const char* digits = ALowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    uint8_t bytes[16];
    AValue.ToBytes(bytes);
    std::string text;
    text.reserve(32);
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}
