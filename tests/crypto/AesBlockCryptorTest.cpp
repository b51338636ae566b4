#include "crypto/AesBlockCryptor.h"

#include "OpenSslOracle.h"

#include <gtest/gtest.h>

namespace {

struct TKnownAnswer {
    int bits;
    const char* key;
    const char* plain;
    const char* cipher;
};

// The example vectors of the AES standard (appendix C).
const TKnownAnswer KnownAnswers[] = {
    {128, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {192, "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

TBytes Block(const uint8_t* p) {
    return TBytes(p, p + 16);
}

TEST(AesBlockCryptor, StandardVectorsBothWaysInPlaceAndOutOfPlace) {
    for (const auto& v : KnownAnswers) {
        SCOPED_TRACE(v.bits);
        const TBytes key = HexBytes(v.key), plain = HexBytes(v.plain), cipher = HexBytes(v.cipher);

        TFDBlockAESCryptor enc;
        ASSERT_TRUE(enc.Initialize(key.data(), v.bits, true));
        EXPECT_TRUE(enc.Initialized());
        EXPECT_EQ(enc.Rounds(), v.bits / 32 + 6);
        uint8_t out[16];
        enc.Encrypt(plain.data(), out);
        EXPECT_EQ(Block(out), cipher);
        uint8_t inPlace[16];
        std::copy(plain.begin(), plain.end(), inPlace);
        enc.Encrypt(inPlace);
        EXPECT_EQ(Block(inPlace), cipher);

        TFDBlockAESCryptor dec;
        ASSERT_TRUE(dec.Initialize(key.data(), v.bits, false));
        EXPECT_EQ(dec.Rounds(), v.bits / 32 + 6);
        dec.Decrypt(cipher.data(), out);
        EXPECT_EQ(Block(out), plain);
        dec.Decrypt(inPlace);
        EXPECT_EQ(Block(inPlace), plain);
    }
}

// One cryptor pair is re-initialised for every key, so a schedule left over from a key of
// another size would show.
TEST(AesBlockCryptor, AgreesWithOpenSslOnRandomKeysAndBlocks) {
    std::mt19937 rng(1197);
    TFDBlockAESCryptor enc, dec;
    for (int round = 0; round < 30; ++round) {
        for (int bits : {256, 128, 192}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, round " << round);
            const TBytes key = RandomBytes(rng, size_t(bits / 8));
            const TBytes plain = RandomBytes(rng, 16 * 8);
            ASSERT_TRUE(enc.Initialize(key.data(), bits, true));
            ASSERT_TRUE(dec.Initialize(key.data(), bits, false));
            const TBytes expected = OpenSslAes(key.data(), bits, plain, true);
            for (size_t i = 0; i < plain.size(); i += 16) {
                uint8_t c[16], p[16];
                enc.Encrypt(&plain[i], c);
                ASSERT_EQ(Block(c), Block(&expected[i]));
                dec.Decrypt(&expected[i], p);
                ASSERT_EQ(Block(p), Block(&plain[i]));
            }
        }
    }
}

TEST(AesBlockCryptor, RefusesUnsupportedKeySizes) {
    const TBytes key(64, 0x5A);
    for (int bits : {0, 64, 127, 129, 160, 255, 512}) {
        for (bool encrypt : {true, false}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, encrypt " << encrypt);
            TFDBlockAESCryptor fresh;
            EXPECT_FALSE(fresh.Initialize(key.data(), bits, encrypt));
            EXPECT_FALSE(fresh.Initialized());

            // A refused size also withdraws a schedule built before.
            TFDBlockAESCryptor used;
            ASSERT_TRUE(used.Initialize(key.data(), 128, encrypt));
            EXPECT_FALSE(used.Initialize(key.data(), bits, encrypt));
            EXPECT_FALSE(used.Initialized());
        }
    }
}

} // namespace
