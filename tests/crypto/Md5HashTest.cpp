#include "crypto/Md5Hash.h"

#include "OpenSslOracle.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TBytes DigestBytes(const TFDDigest128& d) {
    TBytes out(16);
    d.ToBytes(out.data());
    return out;
}

std::istringstream StreamOf(const TBytes& data) {
    return std::istringstream(std::string(data.begin(), data.end()), std::ios::binary);
}

struct TKnownDigest {
    const char* message;
    const char* digest;
};

// The published MD5 test suite.
const TKnownDigest PublishedSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Hash, PublishedSuiteFromMemoryAndStream) {
    for (const auto& c : PublishedSuite) {
        SCOPED_TRACE(c.message);
        const std::string message = c.message;
        EXPECT_EQ(TFDMD5Hash::Digest2String(TFDMD5Hash::Hash(message.data(), message.size()), true),
                  c.digest);
        std::istringstream stream(message);
        EXPECT_EQ(TFDMD5Hash::Digest2String(TFDMD5Hash::Hash(stream), true), c.digest);
    }
}

TEST(Md5Hash, DigestTextAndBytesOrder) {
    const TFDDigest128 d = TFDMD5Hash::Hash("abc", 3);
    // The words hold the digest bytes least significant first.
    EXPECT_EQ(d.A, 0x98500190u);
    EXPECT_EQ(DigestBytes(d), HexBytes("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(TFDMD5Hash::Digest2String(d, false), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(TFDMD5Hash::Digest2String(d, true), "900150983cd24fb0d6963f7d28e17f72");
}

// Lengths at the 64-byte padding boundaries and at the 4096-byte read pieces.
TEST(Md5Hash, AgreesWithOpenSslAtBlockAndPieceBoundaries) {
    std::mt19937 rng(1321);
    for (size_t length : {0,    1,    55,   56,   57,   63,   64,   65,   119,  120,  128,   4031,
                          4032, 4095, 4096, 4097, 4159, 4160, 4161, 8191, 8192, 8193, 12345, 100000}) {
        SCOPED_TRACE(length);
        const TBytes data = RandomBytes(rng, length);
        const TBytes expected = OpenSslMd5(data.data(), data.size());
        EXPECT_EQ(DigestBytes(TFDMD5Hash::Hash(data.data(), data.size())), expected);
        auto stream = StreamOf(data);
        EXPECT_EQ(DigestBytes(TFDMD5Hash::Hash(stream)), expected);
    }
}

struct TRangeCase {
    std::streamoff position; // stream position before hashing
    uint32_t count;          // ACount
    size_t first, last;      // the bytes [first, last) that are to be hashed
};

TEST(Md5Hash, StreamCountAndPosition) {
    std::mt19937 rng(7);
    const TBytes data = RandomBytes(rng, 10000);
    const TRangeCase cases[] = {
        {0, 0, 0, 10000},          // whole stream
        {1234, 0, 0, 10000},       // count 0 ignores the position
        {10000, 0, 0, 10000},      // even at the end
        {0, 1, 0, 1},              // count from the start
        {1234, 500, 1234, 1734},   // count from the position
        {17, 4096, 17, 4113},      // exactly one piece
        {3, 4160, 3, 4163},        // more than one piece
        {9000, 5000, 9000, 10000}, // count past the end is cut at the end
        {10000, 10, 10000, 10000}, // nothing left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " count " << c.count);
        auto stream = StreamOf(data);
        stream.seekg(c.position);
        EXPECT_EQ(DigestBytes(TFDMD5Hash::Hash(stream, c.count)),
                  OpenSslMd5(data.data() + c.first, c.last - c.first));
    }
}

TEST(Md5Hash, StreamReadToItsEndIsHashedAgain) {
    std::mt19937 rng(11);
    const TBytes data = RandomBytes(rng, 5000);
    auto stream = StreamOf(data);
    std::string sink((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    stream.get(); // sets eofbit and failbit
    ASSERT_TRUE(stream.eof());
    EXPECT_EQ(DigestBytes(TFDMD5Hash::Hash(stream)), OpenSslMd5(data.data(), data.size()));
}

} // namespace
