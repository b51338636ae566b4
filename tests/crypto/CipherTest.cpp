/*
 * Tests the AES page ciphers against a reference built only on OpenSSL. RefDeriveKey rebuilds the
 * per-label keys, and TRefPageCipher rebuilds stored regions in the tag, counter and ECB layouts,
 * drawing IVs from a generator keyed by the R key and fed the clock value. TFixedClockTest pins
 * that clock through SetClockForTesting so stored pages can be reproduced, and the parameterised
 * suites run on both AES paths. Further tests cover tag detection of flipped bits, binding to the
 * page number, IV freshness and its survival across Initialize, and fixed digests of earlier
 * stored pages. They also cover agreement between the paths, refused regions, class references and
 * the local time carried inside the IV.
 */
#include "crypto/Cipher.h"

#include "AesPaths.h"
#include "OpenSslOracle.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace {

// ---- a reference of the stored format, written from the format's rules with OpenSSL's AES

TBytes RefAes(const TBytes& key, const TBytes& data) {
    // Enciphers under the key, with the size in bits taken from the key's byte length (16 bytes
    // give 128); it is only called with whole 16-byte blocks.
    return OpenSslAes(key.data(), int(key.size() * 8), data, true);
}

// Most significant byte first, so 0x01020304 appends 01 02 03 04.
void AppendBE32(TBytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// a is taken by value and returned changed; b must be at least as long as a.
TBytes Xor(TBytes a, const TBytes& b) {
    for (size_t i = 0; i < a.size(); ++i)
        a[i] ^= b[i];
    return a;
}

// No bounds check: first + length must not pass the end of b.
TBytes Slice(const TBytes& b, size_t first, size_t length) {
    return TBytes(b.begin() + long(first), b.begin() + long(first + length));
}

// derivationKey lets a test compare parts of the derived key with K itself.
struct TRefKey {
    TBytes key;           // the derived key
    TBytes derivationKey; // K, the first key-length bytes of the chaining area
};

// Rebuilds a derived key: a padded input made of lengths, the label, the salt and the material is
// chained through AES under a fixed key to fill a chaining area; its first bits/8 bytes are K, and
// the next block enciphered under K gives the key.
TRefKey RefDeriveKey(const TBytes& material, const TBytes& salt, uint8_t label, int bits) {
    TBytes s;
    // The first word counts label, salt and material (n + 17); the second is 16, 25 or 33 for 128,
    // 192 or 256 bits.
    AppendBE32(s, uint32_t(material.size() + 17));
    AppendBE32(s, bits == 128 ? 16 : bits == 192 ? 25 : 33);
    s.push_back(label);
    s.insert(s.end(), salt.begin(), salt.end());
    s.insert(s.end(), material.begin(), material.end());
    // One 0x80 byte and then zeros up to a 16-byte boundary; with 25 header bytes the unpadded
    // input is n + 26 bytes, so 6 bytes of material give exactly 32 and no zeros.
    s.push_back(0x80);
    while (s.size() % 16 != 0)
        s.push_back(0);

    // The fixed chaining key is the byte run 0, 1, 2, … of the key's own length.
    TBytes k0(size_t(bits / 8));
    for (size_t i = 0; i < k0.size(); ++i)
        k0[i] = uint8_t(i);
    TBytes temp;
    // Each pass starts from AES of a block holding only the pass number in its last byte, then
    // chains every input block by XOR and AES; two passes give 32 bytes for 128 bits and three
    // give 48 otherwise, enough for K plus one more block.
    for (int i = 0; i < (bits == 128 ? 2 : 3); ++i) {
        TBytes c(16, 0);
        c[15] = uint8_t(i);
        c = RefAes(k0, c);
        for (size_t offset = 0; offset < s.size(); offset += 16)
            c = RefAes(k0, Xor(c, Slice(s, offset, 16)));
        temp.insert(temp.end(), c.begin(), c.end());
    }
    // For 128 bits K is bytes 0–15 and the enciphered block is bytes 16–31; for 256 bits they are
    // bytes 0–31 and 32–47.
    const TBytes k = Slice(temp, 0, size_t(bits / 8));
    const TBytes first = RefAes(k, Slice(temp, size_t(bits / 8), 16));
    TBytes key = first;
    // A 192-bit key adds bytes 16–23 of the area, which are also K's tail; a 256-bit key repeats
    // its one 16-byte block.
    if (bits == 192)
        key.insert(key.end(), temp.begin() + 16, temp.begin() + 24);
    if (bits == 256)
        key.insert(key.end(), first.begin(), first.end());
    return {key, k};
}

// Tag stores IV, data and a tag block; Counter stores IV and data; Ecb stores only enciphered
// data.
enum class TMode { Tag, Counter, Ecb };

const char* ModeName(TMode m) {
    return m == TMode::Tag ? "tag" : m == TMode::Counter ? "counter" : "ecb";
}

// Produces the stored form of a region from plain text, page number and clock value without using
// the classes under test; FV carries the IV generator state from call to call as one cipher object
// does, so reference and cipher must see the same sequence of writes.
class TRefPageCipher {
public:
    TRefPageCipher(TMode mode, const TBytes& material, const TBytes& salt, int bits)
        : FMode(mode), FBits(bits) {
        // ECB keys come from the MD5 of material followed by salt: 16 bytes, with the digest's
        // first 8 bytes appended for 192 bits and the whole digest repeated for 256.
        if (mode == TMode::Ecb) {
            TBytes input = material;
            input.insert(input.end(), salt.begin(), salt.end());
            const TBytes d = OpenSslMd5(input.data(), input.size());
            FKeyE = d;
            if (bits >= 192)
                FKeyE.insert(FKeyE.end(), d.begin(), d.begin() + (bits == 192 ? 8 : 16));
            return;
        }
        // The other layouts use three keys from the same material and salt that differ only by
        // label: E for the key stream, A for the tag, R for the IV generator.
        FKeyE = RefDeriveKey(material, salt, 'E', bits).key;
        FKeyA = RefDeriveKey(material, salt, 'A', bits).key;
        FKeyR = RefDeriveKey(material, salt, 'R', bits).key;
    }

    TBytes Encipher(const TBytes& plain, uint32_t page, double now) {
        const size_t k = plain.size() / 16;
        if (FMode == TMode::Ecb)
            return OpenSslAes(FKeyE.data(), FBits, plain, true);

        const TBytes iv = NextIV(now);
        TBytes counters; // all counter blocks, enciphered in one call
        // A region of k blocks gives its first block to the IV and, in the Tag layout, its last to
        // the tag, so a 4096-byte region (k = 256) enciphers 254 data blocks in Tag and 255 in
        // Counter; the plain text's last 32 or 16 bytes are never stored.
        for (size_t j = 0; j + (FMode == TMode::Tag ? 2 : 1) < k; ++j) {
            if (FMode == TMode::Tag) {
                // Tag counter block: big-endian page, IV bytes 0–7, big-endian block index; the
                // Counter layout uses IV bytes 0–11 and the index instead, so its page number
                // never enters the data.
                AppendBE32(counters, page);
                counters.insert(counters.end(), iv.begin(), iv.begin() + 8);
            } else {
                counters.insert(counters.end(), iv.begin(), iv.begin() + 12);
            }
            AppendBE32(counters, uint32_t(j));
        }
        // A region too small for any data block gives no counters, and no AES call is made.
        const TBytes keyStream = counters.empty() ? TBytes() : RefAes(FKeyE, counters);
        // The stored form starts with the 16-byte IV, followed by plain XOR key stream.
        TBytes out = iv;
        for (size_t i = 0; i < keyStream.size(); ++i)
            out.push_back(plain[i] ^ keyStream[i]);
        // The tag starts from AES_A of page, IV bytes 8–15 and the block count k, then chains
        // through every block stored so far, IV included; appending it brings the output back to k
        // blocks.
        if (FMode == TMode::Tag) {
            TBytes t;
            AppendBE32(t, page);
            t.insert(t.end(), iv.begin() + 8, iv.end());
            AppendBE32(t, uint32_t(k));
            t = RefAes(FKeyA, t);
            for (size_t offset = 0; offset < out.size(); offset += 16)
                t = RefAes(FKeyA, Xor(t, Slice(out, offset, 16)));
            out.insert(out.end(), t.begin(), t.end());
        }
        return out;
    }

private:
    // DT is the clock value's eight bytes in native little-endian order plus eight zero bytes; I =
    // AES_R(DT), the IV R = AES_R(I XOR V), and the new V = AES_R(R XOR I), so two IVs drawn in
    // one clock tick still differ.
    TBytes NextIV(double now) {
        static_assert(std::endian::native == std::endian::little);
        TBytes dt(16, 0);
        std::memcpy(dt.data(), &now, 8);
        const TBytes i = RefAes(FKeyR, dt);
        const TBytes r = RefAes(FKeyR, Xor(i, FV));
        FV = RefAes(FKeyR, Xor(r, i));
        return r;
    }

    TMode FMode;
    int FBits;
    TBytes FKeyE, FKeyA, FKeyR;
    // V starts as zeros, as in a freshly made cipher object.
    TBytes FV = TBytes(16, 0);
};

// ---- the cipher classes under test

struct TModeCase {
    // A layout and key size with its class and the codes Process must return: Tag checks its tag
    // on read, Counter reads back with cpDoneUnchecked because there is nothing to check, and ECB
    // reports cpDoneUnchecked both ways.
    TMode mode;
    int bits;
    TFDCipherClass cls;
    int32_t encipherResult, decipherResult;
};

// Tests also pick rows by index: 2 is Tag 256, 3 is Counter 128, and 6 to 8 are the ECB rows.
const TModeCase ModeCases[] = {
    {TMode::Tag, 128, &TFDCipherAES::Class, cpDone, cpDone},
    {TMode::Tag, 192, &TFDCipherAES::Class, cpDone, cpDone},
    {TMode::Tag, 256, &TFDCipherAES::Class, cpDone, cpDone},
    {TMode::Counter, 128, &TFDCipherAESCTR::Class, cpDone, cpDoneUnchecked},
    {TMode::Counter, 192, &TFDCipherAESCTR::Class, cpDone, cpDoneUnchecked},
    {TMode::Counter, 256, &TFDCipherAESCTR::Class, cpDone, cpDoneUnchecked},
    {TMode::Ecb, 128, &TFDCipherAESECB::Class, cpDoneUnchecked, cpDoneUnchecked},
    {TMode::Ecb, 192, &TFDCipherAESECB::Class, cpDoneUnchecked, cpDoneUnchecked},
    {TMode::Ecb, 256, &TFDCipherAESECB::Class, cpDoneUnchecked, cpDoneUnchecked},
};

std::string Describe(const TModeCase& c) {
    return std::string(ModeName(c.mode)) + " " + std::to_string(c.bits);
}

TBytes TextBytes(const std::string& s) {
    return TBytes(s.begin(), s.end());
}

// The whole text, prefix included, is key material; the key size comes from each case, not from
// the prefix.
const TBytes KeyText = TextBytes("aes-256:Kavrel test password");
const TBytes Salt = HexBytes("9c1d52e07a44b83f16e2a95d0c7b3318");

// The defaults give the shared key text and salt; the bit count always comes from the case.
std::unique_ptr<TFDCipher> MakeCipher(const TModeCase& c, const TBytes& key = KeyText,
                                      const TBytes& salt = Salt) {
    auto cipher = c.cls->Create();
    cipher->Initialize(key.data(), int32_t(key.size()), salt.data(), int32_t(salt.size()), uint16_t(c.bits));
    return cipher;
}

// The block count is in.size() / 16, so a tail shorter than one block is ignored; out is resized
// to the input's length before Process writes to it.
int32_t ProcessRegion(TFDCipher& cipher, const TBytes& in, TBytes& out, uint32_t page, bool encrypt) {
    out.resize(in.size());
    return cipher.Process(in.data(), out.data(), int32_t(in.size() / 16), page, encrypt);
}

// The value FixedClock hands to the IV generator; tests set it before each write they need to
// reproduce.
double gNow = 45678.5;
double FixedClock() {
    return gNow;
}

// Pins the IV generator's clock, so that stored pages are reproducible; runs once on the table
// code and once on the AES instructions.
class TFixedClockTest : public TAesPathTest<> {
protected:
    // gNow is reset because tests change it; the clock hook goes in after the base set-up and
    // comes out in TearDown before the base tear-down.
    void SetUp() override {
        TAesPathTest::SetUp();
        gNow = 45678.5;
        TFDCipherAESBase::SetClockForTesting(&FixedClock);
    }
    void TearDown() override {
        TFDCipherAESBase::SetClockForTesting(nullptr);
        TAesPathTest::TearDown();
    }
    // Fixed seed, so the random plain pages repeat from run to run.
    std::mt19937 FRng{20240};
};
using CipherFormat = TFixedClockTest;
using CipherTagMode = TFixedClockTest;
using CipherIv = TFixedClockTest;
using CipherEcb = TFixedClockTest;

// Re-exports the per-size derivation helpers of TFDCipherAESBase so they can be called directly.
struct TDerivationAccess : TFDCipherAESBase {
    using TFDCipherAESBase::DeriveKey128;
    using TFDCipherAESBase::DeriveKey192;
    using TFDCipherAESBase::DeriveKey256;
};

// ---- key derivation

TEST(CipherKeyDerivation, MatchesReferenceForAllSizesAndMaterialLengths) {
    std::mt19937 rng(800);
    // 6, 22, 38, 54 and 70 fill the derivation input exactly (n + 26 a multiple of 16).
    for (size_t length : {1, 5, 6, 7, 21, 22, 23, 38, 54, 70, 100, 255}) {
        const TBytes material = RandomBytes(rng, length);
        const TBytes salt = RandomBytes(rng, 16);
        for (uint8_t label : {uint8_t('E'), uint8_t('A'), uint8_t('R')}) {
            SCOPED_TRACE(testing::Message() << "length " << length << " label " << char(label));
            const TRefKey r128 = RefDeriveKey(material, salt, label, 128);
            const TRefKey r192 = RefDeriveKey(material, salt, label, 192);
            const TRefKey r256 = RefDeriveKey(material, salt, label, 256);
            TBytes k128(16), k192(24), k256(32), generic(32);
            TDerivationAccess::DeriveKey128(material.data(), int32_t(length), label, salt.data(),
                                            k128.data());
            TDerivationAccess::DeriveKey192(material.data(), int32_t(length), label, salt.data(),
                                            k192.data());
            TDerivationAccess::DeriveKey256(material.data(), int32_t(length), label, salt.data(),
                                            k256.data());
            EXPECT_EQ(k128, r128.key);
            EXPECT_EQ(k192, r192.key);
            EXPECT_EQ(k256, r256.key);
            // DeriveKey picks its helper by bit count, so with 256 it must give the reference
            // 256-bit key as well.
            TFDCipherAESBase::DeriveKey(material.data(), int32_t(length), label, salt.data(), 256,
                                        generic.data());
            EXPECT_EQ(generic, r256.key);

            // A 256-bit key is one 16-byte block twice, and a 192-bit key ends with bytes 16–23 of
            // K.
            EXPECT_EQ(Slice(k256, 0, 16), Slice(k256, 16, 16));
            EXPECT_EQ(Slice(k192, 16, 8), Slice(r192.derivationKey, 16, 8));
        }
    }
}

// A different label, one changed letter of the material and one changed salt bit must each give a
// different 128-bit key.
TEST(CipherKeyDerivation, LabelsSaltAndMaterialEachChangeTheKey) {
    const TBytes material = TextBytes("aes-128:pass");
    TBytes salt = Salt;
    auto derive = [](const TBytes& m, const TBytes& s, uint8_t label) {
        TBytes out(16);
        TFDCipherAESBase::DeriveKey(m.data(), int32_t(m.size()), label, s.data(), 128, out.data());
        return out;
    };
    const TBytes base = derive(material, salt, 'E');
    EXPECT_NE(derive(material, salt, 'A'), base);
    EXPECT_NE(derive(TextBytes("aes-128:pasS"), salt, 'E'), base);
    salt[15] ^= 1;
    EXPECT_NE(derive(material, salt, 'E'), base);
}

// ---- the stored format

TEST_P(CipherFormat, StoredPagesMatchReference) {
    for (const auto& c : ModeCases) {
        SCOPED_TRACE(Describe(c));
        // One cipher object and one reference serve every step, so both IV generators advance
        // together.
        auto cipher = MakeCipher(c);
        TRefPageCipher reference(c.mode, KeyText, Salt, c.bits);
        struct TStep {
            size_t regionLength;
            uint32_t page;
            double now;
            bool reinitialize;
        };
        // A first-page region of 4000 bytes, a whole page written in the same tick, a page number
        // using the full big-endian word, and a write after a re-Initialize that the reference
        // does not repeat, so the cipher must keep its generator state.
        const TStep steps[] = {
            {4096 - 96, 1, 45678.25, false},
            {4096, 2, 45678.25, false}, // same clock tick as the page before
            {512, 0xFEDCBA98, 45700.75, false},
            {1024, 2, 45701.125, true}, // the generator state carries over a new key set-up
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(testing::Message() << "page " << step.page << " length " << step.regionLength);
            if (step.reinitialize)
                cipher->Initialize(KeyText.data(), int32_t(KeyText.size()), Salt.data(), 16,
                                   uint16_t(c.bits));
            // The clock must be set before the write, because the IV is drawn inside Process.
            gNow = step.now;
            const TBytes plain = RandomBytes(FRng, step.regionLength);
            TBytes stored;
            // ASSERT, so the stored form is compared only after a successful write.
            ASSERT_EQ(ProcessRegion(*cipher, plain, stored, step.page, true), c.encipherResult);
            EXPECT_EQ(stored, reference.Encipher(plain, step.page, step.now));
        }
    }
}

// Fresh objects under the same clock make the same IV, so the stored forms can be compared.
TEST_P(CipherFormat, ReserveBytesAreNotStored) {
    for (const auto& c : ModeCases) {
        if (c.mode == TMode::Ecb)
            continue;
        SCOPED_TRACE(Describe(c));
        const size_t reserve = size_t(c.cls->ReserveLength());
        TBytes plain = RandomBytes(FRng, 4096);
        TBytes first, second;
        ASSERT_EQ(ProcessRegion(*MakeCipher(c), plain, first, 9, true), cpDone);
        // Every byte of the reserve is changed; equal stored forms show those bytes are never
        // read.
        for (size_t i = plain.size() - reserve; i < plain.size(); ++i)
            plain[i] ^= 0xFF;
        ASSERT_EQ(ProcessRegion(*MakeCipher(c), plain, second, 9, true), cpDone);
        EXPECT_EQ(first, second);
    }
}

// Regions of page 1 (P - 96) and of the other pages (P) for every page size of the engine.
TEST_P(CipherFormat, RoundTripKeepsDataAndZeroesTheReserve) {
    for (const auto& c : ModeCases) {
        const size_t reserve = size_t(c.cls->ReserveLength());
        auto writer = MakeCipher(c);
        // With one shared object, reading would draw on the writer's state; two objects show the
        // page carries all the reader needs.
        auto reader = MakeCipher(c); // a separate object with the same key, as a read slot has
        for (size_t pageSize = 512; pageSize <= 65536; pageSize *= 2) {
            for (size_t skip : {size_t(0), size_t(96)}) {
                SCOPED_TRACE(testing::Message()
                             << Describe(c) << " page size " << pageSize << " skip " << skip);
                // Page 1 carries a region 96 bytes shorter; other regions use page pageSize/512 +
                // 1, e.g. 9 for 4096.
                const uint32_t page = skip ? 1 : uint32_t(pageSize / 512 + 1);
                const TBytes plain = RandomBytes(FRng, pageSize - skip);
                TBytes stored, back(plain.size(), 0xCC);
                ASSERT_EQ(ProcessRegion(*writer, plain, stored, page, true), c.encipherResult);
                // Bytes 16–79 hold stored data in every layout, so they must differ from the plain
                // bytes at the same place.
                EXPECT_NE(Slice(stored, 16, 64), Slice(plain, 16, 64));
                ASSERT_EQ(reader->Process(stored.data(), back.data(), int32_t(back.size() / 16), page, false),
                          c.decipherResult);
                const size_t kept = plain.size() - reserve;
                EXPECT_EQ(Slice(back, 0, kept), Slice(plain, 0, kept));
                // The reserve comes back as zeros even though back was filled with 0xCC.
                EXPECT_EQ(Slice(back, kept, reserve), TBytes(reserve, 0));
            }
        }
    }
}

// The intact region must pass first; then each listed bit is flipped in a fresh copy (byte bit /
// 8, bit bit % 8), and every such copy must give cpTagMismatch.
void ExpectFlipsDetected(TFDCipher& cipher, const TBytes& stored, uint32_t page,
                         const std::vector<size_t>& bits) {
    TBytes out;
    ASSERT_EQ(ProcessRegion(cipher, stored, out, page, false), cpDone);
    for (size_t bit : bits) {
        TBytes damaged = stored;
        damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
        ASSERT_EQ(ProcessRegion(cipher, damaged, out, page, false), cpTagMismatch) << "bit " << bit;
    }
}

TEST_P(CipherTagMode, EveryFlippedBitIsDetected) {
    for (int bits : {128, 192, 256}) {
        const TModeCase c = {TMode::Tag, bits, &TFDCipherAES::Class, cpDone, cpDone};
        auto cipher = MakeCipher(c);
        // Page 1 of a 512-byte page: every bit.
        {
            // 416 bytes: 26 blocks and 3328 single-bit flips for each key size.
            const size_t length = 512 - 96;
            SCOPED_TRACE(testing::Message() << bits << " bits, region " << length);
            TBytes stored;
            ASSERT_EQ(ProcessRegion(*cipher, RandomBytes(FRng, length), stored, 3, true), cpDone);
            std::vector<size_t> all(length * 8);
            for (size_t i = 0; i < all.size(); ++i)
                all[i] = i;
            ExpectFlipsDetected(*cipher, stored, 3, all);
        }
    }
    // A large page: every byte of the IV, of the first, second, a middle and the last ciphertext
    // block and of the tag, and a sample of the rest.
    auto cipher = MakeCipher({TMode::Tag, 256, &TFDCipherAES::Class, cpDone, cpDone});
    TBytes stored;
    ASSERT_EQ(ProcessRegion(*cipher, RandomBytes(FRng, 65536), stored, 77, true), cpDone);
    // k is 4096 here; block 0 is the IV and block k - 1 the tag.
    const size_t k = stored.size() / 16;
    std::vector<size_t> sample;
    for (size_t block : {size_t(0), size_t(1), size_t(2), k / 2, k - 2, k - 1})
        for (size_t i = 0; i < 16; ++i)
            sample.push_back(block * 128 + i * 8 + i % 8); // every byte, every bit position
    // Sixty more bits drawn from the whole region.
    for (int i = 0; i < 60; ++i)
        sample.push_back(FRng() % (stored.size() * 8));
    ExpectFlipsDetected(*cipher, stored, 77, sample);
}

TEST_P(CipherTagMode, MismatchStillWritesTheDecipheredBlocks) {
    // Tag layout with 256 bits; kept is the 992 bytes in front of the 32-byte reserve.
    auto cipher = MakeCipher(ModeCases[2]);
    const TBytes plain = RandomBytes(FRng, 1024);
    const size_t kept = plain.size() - 32;
    TBytes stored, out(plain.size(), 0xCC);
    ASSERT_EQ(ProcessRegion(*cipher, plain, stored, 5, true), cpDone);

    TBytes damagedTag = stored;
    // Only the last tag byte changes, so the data blocks still decipher to the plain text.
    damagedTag.back() ^= 0x01;
    ASSERT_EQ(ProcessRegion(*cipher, damagedTag, out, 5, false), cpTagMismatch);
    EXPECT_EQ(Slice(out, 0, kept), Slice(plain, 0, kept));
    EXPECT_EQ(Slice(out, kept, 32), TBytes(32, 0));

    // A flipped ciphertext bit flips the same plain bit and nothing else.
    TBytes damagedData = stored;
    // Stored byte 116 is data byte 100, just past the 16-byte IV; the key stream is XORed, so only
    // bit 0x40 of plain byte 100 changes.
    damagedData[16 + 100] ^= 0x40;
    std::fill(out.begin(), out.end(), 0xCC);
    ASSERT_EQ(ProcessRegion(*cipher, damagedData, out, 5, false), cpTagMismatch);
    TBytes expected = plain;
    expected[100] ^= 0x40;
    EXPECT_EQ(Slice(out, 0, kept), Slice(expected, 0, kept));
    EXPECT_EQ(Slice(out, kept, 32), TBytes(32, 0));
}

TEST_P(CipherFormat, PageNumberBindsOnlyTheTagMode) {
    for (const auto& c : ModeCases) {
        SCOPED_TRACE(Describe(c));
        auto cipher = MakeCipher(c);
        const size_t reserve = size_t(c.cls->ReserveLength());
        const TBytes plain = RandomBytes(FRng, 2048);
        const size_t kept = plain.size() - reserve;
        TBytes stored, out(plain.size(), 0xCC);
        ASSERT_EQ(ProcessRegion(*cipher, plain, stored, 10, true), c.encipherResult);
        // Written as page 10 and read as page 11.
        const int32_t result = ProcessRegion(*cipher, stored, out, 11, false);
        // Only the Tag layout puts the page into its counter blocks and tag, so only it both fails
        // the check and garbles the data.
        if (c.mode == TMode::Tag) {
            EXPECT_EQ(result, cpTagMismatch);
            EXPECT_NE(Slice(out, 0, kept), Slice(plain, 0, kept));
        } else {
            EXPECT_EQ(result, cpDoneUnchecked);
            EXPECT_EQ(Slice(out, 0, kept), Slice(plain, 0, kept));
        }
        EXPECT_EQ(Slice(out, kept, reserve), TBytes(reserve, 0));
    }
}

TEST_P(CipherTagMode, WrongKeyOrSaltFailsTheTag) {
    auto reader = MakeCipher(ModeCases[2]);
    // The key text differs only in the case of its last letter, and the salt only in the top bit
    // of its first byte.
    auto otherKey = MakeCipher(ModeCases[2], TextBytes("aes-256:Kavrel test passworD"));
    TBytes otherSalt = Salt;
    otherSalt[0] ^= 0x80;
    auto otherSaltCipher = MakeCipher(ModeCases[2], KeyText, otherSalt);
    const TBytes plain = RandomBytes(FRng, 4096);
    TBytes stored, out;
    ASSERT_EQ(ProcessRegion(*reader, plain, stored, 2, true), cpDone);
    EXPECT_EQ(ProcessRegion(*otherKey, stored, out, 2, false), cpTagMismatch);
    EXPECT_EQ(ProcessRegion(*otherSaltCipher, stored, out, 2, false), cpTagMismatch);
    // The writing object still reads its own page, so the two failures come from key and salt
    // alone.
    EXPECT_EQ(ProcessRegion(*reader, stored, out, 2, false), cpDone);
}

TEST_P(CipherIv, SamePageWrittenTwiceInOneClockTickGetsNewIv) {
    for (const auto& c : ModeCases) {
        if (c.mode == TMode::Ecb)
            continue;
        SCOPED_TRACE(Describe(c));
        auto cipher = MakeCipher(c);
        const TBytes plain = RandomBytes(FRng, 4096);
        TBytes first, second, back;
        ASSERT_EQ(ProcessRegion(*cipher, plain, first, 4, true), cpDone);
        // Same page and same clock value: only the generator state V separates the two writes.
        ASSERT_EQ(ProcessRegion(*cipher, plain, second, 4, true), cpDone);
        // Both the IV block and the first data block must differ.
        EXPECT_NE(Slice(first, 0, 16), Slice(second, 0, 16));
        EXPECT_NE(Slice(first, 16, 16), Slice(second, 16, 16));
        const size_t kept = plain.size() - size_t(c.cls->ReserveLength());
        for (const TBytes* stored : {&first, &second}) {
            EXPECT_EQ(ProcessRegion(*cipher, *stored, back, 4, false), c.decipherResult);
            EXPECT_EQ(Slice(back, 0, kept), Slice(plain, 0, kept));
        }
    }
}

TEST_P(CipherIv, IvGeneratorStateSurvivesInitialize) {
    for (const auto& c : ModeCases) {
        if (c.mode == TMode::Ecb)
            continue;
        SCOPED_TRACE(Describe(c));
        const TBytes plain(512, 0x11);
        auto rekeyed = MakeCipher(c);
        TBytes firstPage, afterRekey;
        ProcessRegion(*rekeyed, plain, firstPage, 2, true);
        // Re-keying with the same key and salt must not reset V, so the write after it matches a
        // fresh object's second write.
        rekeyed->Initialize(KeyText.data(), int32_t(KeyText.size()), Salt.data(), 16, uint16_t(c.bits));
        ProcessRegion(*rekeyed, plain, afterRekey, 2, true);

        auto fresh = MakeCipher(c);
        TBytes freshFirst, freshSecond;
        ProcessRegion(*fresh, plain, freshFirst, 2, true);
        ProcessRegion(*fresh, plain, freshSecond, 2, true);
        EXPECT_EQ(firstPage, freshFirst);
        EXPECT_EQ(afterRekey, freshSecond);
    }
}

TEST_P(CipherEcb, EqualBlocksAreStoredAlike) {
    // Rows 6 to 8 are the ECB classes.
    for (int i = 6; i < 9; ++i) {
        const TModeCase& c = ModeCases[i];
        SCOPED_TRACE(Describe(c));
        auto cipher = MakeCipher(c);
        const TBytes repeated = RandomBytes(FRng, 16);
        TBytes pageA = RandomBytes(FRng, 4096), pageB = RandomBytes(FRng, 1024 - 96);
        // The same block sits at blocks 3, 17 and 255 of a page-2 region and at block 0 of a
        // page-1 region; ECB uses no IV or page number, so all four must be stored alike.
        for (size_t block : {3, 17, 255})
            std::copy(repeated.begin(), repeated.end(), pageA.begin() + long(block * 16));
        std::copy(repeated.begin(), repeated.end(), pageB.begin());
        TBytes storedA, storedB;
        ASSERT_EQ(ProcessRegion(*cipher, pageA, storedA, 2, true), cpDoneUnchecked);
        ASSERT_EQ(ProcessRegion(*cipher, pageB, storedB, 1, true), cpDoneUnchecked);
        const TBytes expected = Slice(storedA, 3 * 16, 16);
        EXPECT_NE(expected, repeated);
        EXPECT_EQ(Slice(storedA, 17 * 16, 16), expected);
        EXPECT_EQ(Slice(storedA, 255 * 16, 16), expected);
        EXPECT_EQ(Slice(storedB, 0, 16), expected);
        // Block 4 holds other random data, so it must be stored differently.
        EXPECT_NE(Slice(storedA, 4 * 16, 16), expected);
    }
}

// Stored pages of the releases before the AES instructions were used: every mode and key size,
// one fixed key text, salt, clock and plain page, the second page of each cipher object (so the
// IV generator has moved on). Their digests must not change, or older files would not open.
TEST_P(CipherFormat, PagesOfEarlierReleasesStayTheSame) {
    struct TKnownPage {
        TFDCipherClass cls;
        int bits;
        const char* md5;
    };
    const TKnownPage known[] = {
        {&TFDCipherAES::Class, 128, "10b1de3974acfcadf0fa9f14bebcf49b"},
        {&TFDCipherAES::Class, 192, "90a13958fc59bfaa405d8fc913c7dca7"},
        {&TFDCipherAES::Class, 256, "5c613bc5c3049d25b3bd169b69a3181e"},
        {&TFDCipherAESCTR::Class, 128, "9cd589411fddd4e414daa32c9471168e"},
        {&TFDCipherAESCTR::Class, 192, "7299ab25be89007890c45216e0746216"},
        {&TFDCipherAESCTR::Class, 256, "88102d17fff56b1aeb387aaaccf7fbca"},
        {&TFDCipherAESECB::Class, 128, "728bdb2b52e0709538714eaac071abd6"},
        {&TFDCipherAESECB::Class, 192, "2c01695ad40ba3133612dc1e27d21a7f"},
        {&TFDCipherAESECB::Class, 256, "7c4b3eb5da0623b50e5897f6f127aeb9"},
    };
    // The clock value the recorded pages were made with; the fixture's FixedClock returns it.
    gNow = 46000.375;
    const TBytes key = TextBytes("aes-256:known answer");
    TBytes salt(16), plain(4096);
    for (size_t i = 0; i < salt.size(); ++i)
        salt[i] = uint8_t(0xA0 + i);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i * 7 + 3);
    for (const auto& page : known) {
        SCOPED_TRACE(testing::Message() << page.cls->ClassName << " " << page.bits);
        auto cipher = page.cls->Create();
        cipher->Initialize(key.data(), int32_t(key.size()), salt.data(), 16, uint16_t(page.bits));
        TBytes stored, back;
        ProcessRegion(*cipher, plain, stored, 5, true);
        ProcessRegion(*cipher, plain, stored, 5, true);
        EXPECT_EQ(OpenSslMd5(stored.data(), stored.size()), HexBytes(page.md5));
        // Tag classes return cpDone and the others cpDoneUnchecked, so either result is accepted.
        const int32_t result = ProcessRegion(*cipher, stored, back, 5, false);
        EXPECT_TRUE(result == cpDone || result == cpDoneUnchecked) << result;
        const size_t kept = plain.size() - size_t(page.cls->ReserveLength());
        EXPECT_EQ(Slice(back, 0, kept), Slice(plain, 0, kept));
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, CipherFormat, AllAesPaths, AesPathName);
INSTANTIATE_TEST_SUITE_P(BothPaths, CipherTagMode, AllAesPaths, AesPathName);
INSTANTIATE_TEST_SUITE_P(BothPaths, CipherIv, AllAesPaths, AesPathName);
INSTANTIATE_TEST_SUITE_P(BothPaths, CipherEcb, AllAesPaths, AesPathName);

// A page stored by one path reads back with the other, and both store it alike: random key
// texts and salts, whole pages of every size in every mode, intact and damaged.
TEST(CipherPaths, TableCodeAndAesInstructionsStoreAndReadTheSamePages) {
    if (!TFDBlockAESCryptor::HardwareAvailable())
        GTEST_SKIP() << "this processor has no AES instructions";
    // This test has no fixture, so it installs the fixed clock itself and removes it at the end.
    TFDCipherAESBase::SetClockForTesting(&FixedClock);
    std::mt19937 rng(31337);
    for (const auto& c : ModeCases) {
        // Sizes 512, 2048, 8192 and 32768, each four times the one before.
        for (size_t pageSize = 512; pageSize <= 65536; pageSize *= 4) {
            SCOPED_TRACE(testing::Message() << Describe(c) << " page size " << pageSize);
            // Key material is 1 to 48 random bytes, and the page number is any 32-bit value.
            const TBytes key = RandomBytes(rng, 1 + rng() % 48), salt = RandomBytes(rng, 16);
            const uint32_t page = uint32_t(rng());
            std::unique_ptr<TFDCipher> table, instructions;
            {
                // Each object is made while its scope selects a path and is used after the scope
                // has closed.
                TAesPathScope scope(TAesPath::Table);
                table = MakeCipher(c, key, salt);
            }
            {
                TAesPathScope scope(TAesPath::Instructions);
                instructions = MakeCipher(c, key, salt);
            }
            const TBytes plain = RandomBytes(rng, pageSize);
            TBytes byTable, byInstructions;
            ASSERT_EQ(ProcessRegion(*table, plain, byTable, page, true), c.encipherResult);
            ASSERT_EQ(ProcessRegion(*instructions, plain, byInstructions, page, true), c.encipherResult);
            // Both objects start with V = 0 under the same clock, so their stored pages must match
            // byte for byte.
            EXPECT_EQ(byTable, byInstructions);

            TBytes readByTable, readByInstructions;
            // Each path reads the page written by the other.
            EXPECT_EQ(ProcessRegion(*table, byInstructions, readByTable, page, false), c.decipherResult);
            EXPECT_EQ(ProcessRegion(*instructions, byTable, readByInstructions, page, false),
                      c.decipherResult);
            const size_t kept = plain.size() - size_t(c.cls->ReserveLength());
            EXPECT_EQ(Slice(readByTable, 0, kept), Slice(plain, 0, kept));
            EXPECT_EQ(readByInstructions, readByTable);

            // One random bit is flipped; both paths must give the same code and the same output,
            // whatever the layout.
            TBytes damaged = byTable;
            damaged[rng() % damaged.size()] ^= uint8_t(1u << (rng() % 8));
            EXPECT_EQ(ProcessRegion(*table, damaged, readByTable, page, false),
                      ProcessRegion(*instructions, damaged, readByInstructions, page, false));
            EXPECT_EQ(readByInstructions, readByTable);
        }
    }
    TFDCipherAESBase::SetClockForTesting(nullptr);
}

// ---- missing cryptors

TEST(CipherCryptors, ProcessWithoutCryptorsGivesTwoAndWritesNothing) {
    // Covers a never-initialised object, bit counts 0, 64, 100, 127 and 512, and a valid key
    // followed by a 64-bit Initialize, which must drop the earlier key; each must return
    // cpNoCryptor in both directions and leave out untouched.
    const TBytes in(1024, 0x5A);
    for (const auto& c : ModeCases) {
        std::vector<std::pair<std::string, std::unique_ptr<TFDCipher>>> ciphers;
        ciphers.emplace_back("never initialised", c.cls->Create());
        for (int bits : {0, 64, 100, 127, 512}) {
            auto cipher = c.cls->Create();
            cipher->Initialize(KeyText.data(), int32_t(KeyText.size()), Salt.data(), 16, uint16_t(bits));
            ciphers.emplace_back(std::to_string(bits) + " bits", std::move(cipher));
        }
        auto rekeyed = MakeCipher(c);
        rekeyed->Initialize(KeyText.data(), int32_t(KeyText.size()), Salt.data(), 16, 64);
        ciphers.emplace_back("valid key, then 64 bits", std::move(rekeyed));

        for (auto& [label, cipher] : ciphers) {
            for (bool encrypt : {true, false}) {
                SCOPED_TRACE(testing::Message() << Describe(c) << ", " << label << ", encrypt " << encrypt);
                TBytes out(in.size(), 0xEE);
                EXPECT_EQ(cipher->Process(in.data(), out.data(), int32_t(in.size() / 16), 2, encrypt),
                          cpNoCryptor);
                EXPECT_EQ(out, TBytes(in.size(), 0xEE));
            }
        }
    }
}

// The Tag layout refuses a one-block region in both directions, and the Counter layout refuses a
// zero-block region on read; out keeps its 0xEE fill.
TEST(CipherCryptors, RegionWithoutRoomForItsLayoutIsRefused) {
    const TBytes in(32, 0x5A);
    TBytes out(32, 0xEE);
    auto tag = MakeCipher(ModeCases[0]);
    auto counter = MakeCipher(ModeCases[3]);
    EXPECT_EQ(tag->Process(in.data(), out.data(), 1, 2, true), cpNoCryptor);
    EXPECT_EQ(tag->Process(in.data(), out.data(), 1, 2, false), cpNoCryptor);
    EXPECT_EQ(counter->Process(in.data(), out.data(), 0, 2, false), cpNoCryptor);
    EXPECT_EQ(out, TBytes(32, 0xEE));
}

// ---- class references

TEST(CipherClasses, ClassReferencesMakeTheirCiphers) {
    // Each class reference gives its name and reserve, and Create returns an object of exactly
    // that class: no object casts to either of the other two classes, so none of the three derives
    // from another.
    struct TClassCase {
        TFDCipherClass cls;
        const char* name;
        int32_t reserve;
    };
    const TClassCase cases[] = {
        {&TFDCipherAES::Class, "TFDCipherAES", 32},
        {&TFDCipherAESCTR::Class, "TFDCipherAESCTR", 16},
        {&TFDCipherAESECB::Class, "TFDCipherAESECB", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.cls->ClassName, c.name);
        EXPECT_EQ(c.cls->ReserveLength(), c.reserve);
        auto cipher = c.cls->Create();
        ASSERT_NE(cipher, nullptr);
        const std::string name = c.name;
        EXPECT_EQ(dynamic_cast<TFDCipherAES*>(cipher.get()) != nullptr, name == "TFDCipherAES");
        EXPECT_EQ(dynamic_cast<TFDCipherAESCTR*>(cipher.get()) != nullptr, name == "TFDCipherAESCTR");
        EXPECT_EQ(dynamic_cast<TFDCipherAESECB*>(cipher.get()) != nullptr, name == "TFDCipherAESECB");
    }
    // The base classes' own ReserveLength gives 0.
    EXPECT_EQ(TFDCipher::ReserveLength(), 0);
    EXPECT_EQ(TFDCipherAESBase::ReserveLength(), 0);
}

// ---- the clock behind the IV

// Restores TZ after a test that sets it.
class TTimeZoneGuard {
public:
    // Saves TZ if it is set, installs the zone and calls tzset so local-time conversion reads it
    // again; the destructor restores the old value or removes TZ.
    explicit TTimeZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            FOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TTimeZoneGuard() {
        if (FOld)
            setenv("TZ", FOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set before.
    std::optional<std::string> FOld;
};

// With a fresh generator state V = 0 the IV is AES_R(AES_R(DT)), so DT can be read back.
TEST(CipherClock, IvCarriesTheLocalDateTime) {
    // The real clock is used here, not FixedClock.
    TFDCipherAESBase::SetClockForTesting(nullptr);
    double value = 0, expected = 0;
    TBytes dt;
    {
        TTimeZoneGuard zone("XYZ-05:30"); // local time is UTC + 5:30
        // A fresh object, so V = 0 for this first write.
        auto cipher = MakeCipher(ModeCases[2]);
        TBytes stored;
        const std::time_t before = std::time(nullptr);
        ASSERT_EQ(ProcessRegion(*cipher, TBytes(512, 0), stored, 1, true), cpDone);
        const TBytes keyR = RefDeriveKey(KeyText, Salt, 'R', 256).key;
        // Deciphering the IV twice under R undoes R = AES_R(I XOR 0) and then I = AES_R(DT).
        dt = OpenSslAes(keyR.data(), 256, OpenSslAes(keyR.data(), 256, Slice(stored, 0, 16), false), false);
        // Seconds since the epoch, shifted by 5.5 hours and divided by 86400, become days added to
        // 25569; before = 0 would give about 25569.2292.
        expected = 25569.0 + (double(before) + 5.5 * 3600) / 86400.0;
    }
    // Only the clock value's eight bytes go into DT; the other eight stay zero.
    EXPECT_EQ(Slice(dt, 8, 8), TBytes(8, 0));
    std::memcpy(&value, dt.data(), 8);
    // Allows three seconds, expressed in days, between the time() call and the write.
    EXPECT_NEAR(value, expected, 3.0 / 86400);
}

} // namespace
