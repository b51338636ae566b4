/*
 * Checks the AES block cryptor against the standard's example vectors and against an OpenSSL
 * oracle, for single blocks, runs of blocks, counter-mode XOR and a CBC-MAC chained alongside it.
 * The parameterised tests run once per computing path: the fixture forces table code or AES
 * instructions for the whole test, and `ExpectHardware` lets each test confirm which path the
 * cryptor took. The key-size test is not parameterised and runs on whatever path is current.
 */
#include "crypto/AesBlockCryptor.h"

#include "AesPaths.h"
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

// Copies 16 bytes from `p`, so the caller must have a whole block readable there.
TBytes Block(const uint8_t* p) {
    return TBytes(p, p + 16);
}

using AesBlockPath = TAesPathTest<>;

TEST_P(AesBlockPath, StandardVectorsBothWaysInPlaceAndOutOfPlace) {
    for (const auto& v : KnownAnswers) {
        SCOPED_TRACE(v.bits);
        const TBytes key = HexBytes(v.key), plain = HexBytes(v.plain), cipher = HexBytes(v.cipher);

        TFDBlockAESCryptor enc;
        ASSERT_TRUE(enc.Initialize(key.data(), v.bits, true));
        EXPECT_TRUE(enc.Initialized());
        EXPECT_EQ(enc.UsesHardware(), ExpectHardware());
        // The AES round count follows from key size: 128 → 10, 192 → 12, 256 → 14.
        EXPECT_EQ(enc.Rounds(), v.bits / 32 + 6);
        uint8_t out[16];
        enc.Encrypt(plain.data(), out);
        EXPECT_EQ(Block(out), cipher);
        uint8_t inPlace[16];
        std::copy(plain.begin(), plain.end(), inPlace);
        // After this `inPlace` holds the ciphertext, which the decrypting cryptor turns back at
        // the end.
        enc.Encrypt(inPlace);
        EXPECT_EQ(Block(inPlace), cipher);

        TFDBlockAESCryptor dec;
        ASSERT_TRUE(dec.Initialize(key.data(), v.bits, false));
        EXPECT_EQ(dec.UsesHardware(), ExpectHardware());
        EXPECT_EQ(dec.Rounds(), v.bits / 32 + 6);
        dec.Decrypt(cipher.data(), out);
        EXPECT_EQ(Block(out), plain);
        dec.Decrypt(inPlace);
        EXPECT_EQ(Block(inPlace), plain);
    }
}

// One cryptor pair is re-initialised for every key, so a schedule left over from a key of
// another size would show.
TEST_P(AesBlockPath, AgreesWithOpenSslOnRandomKeysAndBlocks) {
    // A fixed seed makes any failing key and block reproducible.
    std::mt19937 rng(1197);
    TFDBlockAESCryptor enc, dec;
    for (int round = 0; round < 30; ++round) {
        // In this order each initialisation changes the key size, including from 192 in one round
        // to 256 in the next.
        for (int bits : {256, 128, 192}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, round " << round);
            const TBytes key = RandomBytes(rng, size_t(bits / 8));
            const TBytes plain = RandomBytes(rng, 16 * 8);
            ASSERT_TRUE(enc.Initialize(key.data(), bits, true));
            ASSERT_TRUE(dec.Initialize(key.data(), bits, false));
            ASSERT_EQ(enc.UsesHardware(), ExpectHardware());
            const TBytes expected = OpenSslAes(key.data(), bits, plain, true);
            for (size_t i = 0; i < plain.size(); i += 16) {
                uint8_t c[16], p[16];
                enc.Encrypt(&plain[i], c);
                ASSERT_EQ(Block(c), Block(&expected[i]));
                // Decrypting the oracle's ciphertext rather than `c` keeps a fault in `Encrypt`
                // from being undone by a matching fault in `Decrypt`.
                dec.Decrypt(&expected[i], p);
                ASSERT_EQ(Block(p), Block(&plain[i]));
            }
        }
    }
}

// Counter blocks as the page ciphers make them: the counter's bytes 0-11, then BE32(i).
TBytes RefCounterXor(const TBytes& key, const TBytes& counter, const TBytes& data) {
    TBytes blocks;
    // Only whole blocks are used; a trailing partial block would be ignored.
    for (size_t i = 0; i < data.size() / 16; ++i) {
        blocks.insert(blocks.end(), counter.begin(), counter.begin() + 12);
        // The block index is written big-endian: block 1 ends 00 00 00 01 and block 255 ends 00 00
        // 00 ff.
        for (int shift = 24; shift >= 0; shift -= 8)
            blocks.push_back(uint8_t(i >> shift));
    }
    TBytes out = OpenSslAes(key.data(), int(key.size() * 8), blocks, true);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] ^= data[i];
    return out;
}

// `tag` is taken by value and chained: each block is XORed in and the result enciphered, so zero
// blocks return the starting tag unchanged.
TBytes RefCbcMac(const TBytes& key, TBytes tag, const TBytes& blocks) {
    for (size_t offset = 0; offset < blocks.size(); offset += 16) {
        for (int i = 0; i < 16; ++i)
            tag[size_t(i)] ^= blocks[offset + size_t(i)];
        tag = OpenSslAes(key.data(), int(key.size() * 8), tag, true);
    }
    return tag;
}

// Runs of blocks as the page ciphers hand them over, with lengths on both sides of the number
// of blocks the instructions work on at once.
TEST_P(AesBlockPath, BlockRunsAgreeWithOpenSsl) {
    std::mt19937 rng(8086);
    for (int bits : {128, 192, 256}) {
        // With count 0 the runs must write nothing and the MAC must leave the tag as it was.
        for (size_t count : {0, 1, 7, 8, 9, 16, 23, 254, 255}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << count << " blocks");
            const TBytes key = RandomBytes(rng, size_t(bits / 8)),
                         macKey = RandomBytes(rng, size_t(bits / 8));
            const TBytes data = RandomBytes(rng, 16 * count), counter = RandomBytes(rng, 16);
            TFDBlockAESCryptor enc, dec, mac;
            ASSERT_TRUE(enc.Initialize(key.data(), bits, true));
            ASSERT_TRUE(dec.Initialize(key.data(), bits, false));
            // A separate MAC key makes a mix-up between the cipher's schedule and the MAC's
            // schedule show in the tag.
            ASSERT_TRUE(mac.Initialize(macKey.data(), bits, true));
            ASSERT_EQ(enc.UsesHardware(), ExpectHardware());

            const TBytes enciphered = OpenSslAes(key.data(), bits, data, true);
            TBytes out(data.size());
            enc.EncryptBlocks(data.data(), out.data(), count);
            EXPECT_EQ(out, enciphered);
            dec.DecryptBlocks(enciphered.data(), out.data(), count);
            EXPECT_EQ(out, data);
            TBytes inPlace = data;
            // Passing the same pointer as input and output checks that a run may overwrite its own
            // input.
            enc.EncryptBlocks(inPlace.data(), inPlace.data(), count);
            EXPECT_EQ(inPlace, enciphered);
            dec.DecryptBlocks(inPlace.data(), inPlace.data(), count);
            EXPECT_EQ(inPlace, data);

            const TBytes counted = RefCounterXor(key, counter, data);
            enc.CounterXor(counter.data(), data.data(), out.data(), count);
            EXPECT_EQ(out, counted);

            const TBytes tagBefore = RandomBytes(rng, 16);
            for (bool macOverOutput : {true, false}) {
                SCOPED_TRACE(macOverOutput ? "tag over the output" : "tag over the input");
                TBytes tag = tagBefore;
                // Clearing `out` keeps the previous pass's correct output from passing for this
                // one's.
                std::fill(out.begin(), out.end(), uint8_t(0));
                // `macOverOutput` chooses whether the MAC is chained over the keystream-XORed
                // output or over the plain input.
                enc.CounterXorWithMac(mac, macOverOutput, tag.data(), counter.data(), data.data(), out.data(),
                                      count);
                EXPECT_EQ(out, counted);
                EXPECT_EQ(tag, RefCbcMac(macKey, tagBefore, macOverOutput ? counted : data));
            }
        }
    }
}

// Each parameterised test runs on table code and on AES instructions; the instruction run is
// skipped where the processor lacks them.
INSTANTIATE_TEST_SUITE_P(BothPaths, AesBlockPath, AllAesPaths, AesPathName);

TEST(AesBlockCryptor, RefusesUnsupportedKeySizes) {
    // 64 bytes covers the largest size tried, 512 bits, so no size reads past the buffer.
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
            // A refused size must leave the cryptor uninitialised even after a good 128-bit key.
            EXPECT_FALSE(used.Initialize(key.data(), bits, encrypt));
            EXPECT_FALSE(used.Initialized());
        }
    }
}

} // namespace
