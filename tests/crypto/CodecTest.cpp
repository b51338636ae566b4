// The page callback on a codec record made by hand, without a database engine.
#include "crypto/Codec.h"
#include "crypto/CipherRegistry.h"
#include "fixtures/CodecRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The 16 bytes a plain SQLite database file starts with, closing zero included; MakePage puts them
// on page 1 so it looks like the first page of an unencrypted file.
const uint8_t PlainHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                 'o', 'r', 'm', 'a', 't', ' ', '3', 0};

// A page as the engine would hold it: a plain header on page 1, data everywhere, a zero reserve.
std::vector<uint8_t> MakePage(int pageSize, uint32_t pageNumber, int reserve, unsigned seed) {
    // Seeding with the caller's value makes each page reproducible; the tests mostly pass the page
    // number or a case number.
    std::mt19937 random(seed);
    std::vector<uint8_t> page(pageSize);
    // Only the first pageSize - reserve bytes are filled, so the reserve at the end keeps the
    // zeros the vector was created with.
    for (int i = 0; i < pageSize - reserve; ++i)
        page[i] = static_cast<uint8_t>(random());
    // Page 1 also gets the header fields after the text: the page size big-endian at bytes 16-17
    // and the reserve at byte 20. For 4096 the size bytes are 0x10 and 0x00.
    if (pageNumber == 1) {
        std::memcpy(page.data(), PlainHeader, 16);
        page[16] = static_cast<uint8_t>(pageSize >> 8);
        page[17] = static_cast<uint8_t>(pageSize & 0xff);
        page[20] = static_cast<uint8_t>(reserve);
    }
    return page;
}

std::vector<uint8_t> WritePage(TCodecState* codec, std::vector<uint8_t> page, uint32_t pageNumber,
                               int operation) {
    // Kept to show that the codec wrote to a buffer of its own and left the caller's page alone.
    const std::vector<uint8_t> before = page;
    auto* stored = static_cast<uint8_t*>(CodecTransformPage(codec, page.data(), pageNumber, operation));
    EXPECT_NE(stored, nullptr);
    EXPECT_EQ(page, before) << "writing must not change the engine's page";
    // A null result gives an empty vector, so the caller's size assertion fails instead of copying
    // through a null pointer.
    if (!stored)
        return {};
    return std::vector<uint8_t>(stored, stored + codec->PageSize);
}

// Deciphers in place: callers compare the same vector with the plain page afterwards. Success is a
// non-null result from the callback.
bool ReadPage(TCodecState* codec, std::vector<uint8_t>& page, uint32_t pageNumber) {
    return CodecTransformPage(codec, page.data(), pageNumber, cdReadPage) != nullptr;
}

// Empty when no error is stored, so it can always be streamed into an assertion message.
std::string StoredError(const TCodecState* codec) {
    return codec->ErrorText.value_or("");
}

// A key prefix and the reserve MakePage leaves at the end of each page: 32 for the plain aes
// modes, 16 for ctr and 0 for ecb.
struct ModeCase {
    const char* mode;
    int reserve;
};

// The parameters are a mode case and a page size; the instantiation below crosses 9 modes with 4
// sizes into 36 runs.
class CodecPageRoundTrip : public testing::TestWithParam<std::tuple<ModeCase, int>> {};

TEST_P(CodecPageRoundTrip, WrittenPagesReadBack) {
    const auto [mode, pageSize] = GetParam();
    TCodecPtr codec = MakeCodecRecord(std::string(mode.mode) + ":secret password", pageSize);
    // Page 1 takes the header path, and 2 and 77 are ordinary pages; the page number is also
    // MakePage's seed.
    for (uint32_t pageNumber : {1u, 2u, 77u}) {
        const std::vector<uint8_t> plain = MakePage(pageSize, pageNumber, mode.reserve, pageNumber);
        std::vector<uint8_t> stored = WritePage(codec.get(), plain, pageNumber, cdWritePage);
        ASSERT_EQ(stored.size(), plain.size());
        // On page 1 the salt replaces the 16 header text bytes and the next 80 bytes pass
        // unchanged, so the enciphered data begins at byte 96 (16 + 80).
        if (pageNumber == 1) {
            EXPECT_EQ(0, std::memcmp(stored.data(), codec->Salt.data(), 16)) << "page 1 begins with the salt";
            EXPECT_EQ(0, std::memcmp(stored.data() + 16, plain.data() + 16, 80)) << "bytes 16-95 stay clear";
        }
        // Only 64 bytes are compared: random plain data matching its ciphertext over all 64 is not
        // a realistic outcome.
        const int skip = pageNumber == 1 ? 96 : 0;
        EXPECT_NE(0, std::memcmp(stored.data() + skip, plain.data() + skip, 64))
            << "the region is enciphered";
        ASSERT_TRUE(ReadPage(codec.get(), stored, pageNumber)) << StoredError(codec.get());
        EXPECT_EQ(stored, plain) << mode.mode << " page " << pageNumber;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, CodecPageRoundTrip,
    testing::Combine(testing::Values(ModeCase{"aes-128", 32}, ModeCase{"aes-192", 32},
                                     ModeCase{"aes-256", 32}, ModeCase{"aes-ctr-128", 16},
                                     ModeCase{"aes-ctr-192", 16}, ModeCase{"aes-ctr-256", 16},
                                     ModeCase{"aes-ecb-128", 0}, ModeCase{"aes-ecb-192", 0},
                                     ModeCase{"aes-ecb-256", 0}),
                     testing::Values(512, 1024, 4096, 65536)));

TEST(Codec, KeyTextWithoutPrefixUsesAes256) {
    // The key text has no colon after the mode. The write slot must still get the AES class and a
    // 32-byte key, and the page must round-trip.
    TCodecPtr codec = MakeCodecRecord("aes-256secret", 1024);
    const std::vector<uint8_t> plain = MakePage(1024, 3, 32, 1);
    std::vector<uint8_t> stored = WritePage(codec.get(), plain, 3, cdWritePage);
    ASSERT_TRUE(ReadPage(codec.get(), stored, 3));
    EXPECT_EQ(stored, plain);
    EXPECT_EQ(codec->WriteSlot->CipherClass, &TFDCipherAES::Class);
    EXPECT_EQ(codec->WriteSlot->KeyBytes, 32);
}

TEST(Codec, WrongKeyOrPlaceFailsTheTagCheck) {
    // Each case reads the writer's page 5 with the key, page number or salt seed changed, as its
    // name says. It must fail with the password error as both text and code.
    TCodecPtr writer = MakeCodecRecord("aes-256:right", 4096);
    const std::vector<uint8_t> plain = MakePage(4096, 5, 32, 9);
    const std::vector<uint8_t> stored = WritePage(writer.get(), plain, 5, cdWritePage);

    struct Case {
        const char* name;
        std::string key;
        uint32_t pageNumber;
        uint8_t saltSeed;
    } cases[] = {{"wrong key", "aes-256:wrong", 5, 7},
                 {"other page number", "aes-256:right", 6, 7},
                 {"other salt", "aes-256:right", 5, 8}};
    for (const Case& c : cases) {
        TCodecPtr reader = MakeCodecRecord(c.key, 4096, c.saltSeed);
        // Each case reads its own copy, so one case's read cannot affect the next.
        std::vector<uint8_t> page = stored;
        EXPECT_FALSE(ReadPage(reader.get(), page, c.pageNumber)) << c.name;
        EXPECT_EQ(StoredError(reader.get()), "Cipher: Invalid password is specified or DB is corrupted")
            << c.name;
        EXPECT_EQ(reader->CipherErrorCode, erCipherPassword) << c.name;
    }
}

TEST(Codec, CounterModePageDecipheredUnderAnotherNumber) {
    // Page 4 reads back correctly under number 9, which the aes-256 case above refuses.
    TCodecPtr codec = MakeCodecRecord("aes-ctr-256:key", 2048);
    const std::vector<uint8_t> plain = MakePage(2048, 4, 16, 2);
    std::vector<uint8_t> stored = WritePage(codec.get(), plain, 4, cdWritePage);
    ASSERT_TRUE(ReadPage(codec.get(), stored, 9));
    EXPECT_EQ(stored, plain);
}

TEST(Codec, PlainFileReadWithKeyIsNotEncrypted) {
    // A plain page 1 with its file header is refused with the not-encrypted text and code, not the
    // password error, under keys for all three kinds of mode.
    for (const char* mode : {"aes-256", "aes-ctr-128", "aes-ecb-192"}) {
        TCodecPtr codec = MakeCodecRecord(std::string(mode) + ":key", 4096);
        std::vector<uint8_t> plainPageOne = MakePage(4096, 1, 0, 3);
        EXPECT_FALSE(ReadPage(codec.get(), plainPageOne, 1)) << mode;
        EXPECT_EQ(StoredError(codec.get()), "Cipher: DB is not encrypted") << mode;
        EXPECT_EQ(codec->CipherErrorCode, erCipherNotEncrypted) << mode;
    }
    // Another page of a plain file is only a failed tag.
    TCodecPtr codec = MakeCodecRecord("aes-256:key", 4096);
    // Page 2 carries no header to recognise, so the same plain file gets only the password code
    // there.
    std::vector<uint8_t> plainPage = MakePage(4096, 2, 0, 3);
    EXPECT_FALSE(ReadPage(codec.get(), plainPage, 2));
    EXPECT_EQ(codec->CipherErrorCode, erCipherPassword);
}

TEST(Codec, NextPassingPageClearsTheStoredError) {
    TCodecPtr codec = MakeCodecRecord("aes-256:key", 1024);
    // A page made of one repeated byte fails the tag check and stores an error for the later write
    // to clear.
    std::vector<uint8_t> garbage(1024, 0x5a);
    ASSERT_FALSE(ReadPage(codec.get(), garbage, 2));
    ASSERT_TRUE(codec->ErrorText.has_value());
    std::vector<uint8_t> page = MakePage(1024, 3, 32, 4);
    // The successful write alone must remove the stored text and reset the code to 0.
    WritePage(codec.get(), page, 3, cdWritePage);
    EXPECT_FALSE(codec->ErrorText.has_value());
    EXPECT_EQ(codec->CipherErrorCode, 0);
}

TEST(Codec, OtherOperationCodesLeaveThePage) {
    TCodecPtr codec = MakeCodecRecord("aes-256:key", 1024);
    // Each of these codes must return the same pointer and leave the page unchanged. The error set
    // before each call shows that these calls clear it too.
    for (int operation : {1, 4, 5, 8, 100}) {
        SetCodecError(codec.get(), "left over", erCipherPassword);
        std::vector<uint8_t> page = MakePage(1024, 2, 32, operation);
        const std::vector<uint8_t> before = page;
        EXPECT_EQ(CodecTransformPage(codec.get(), page.data(), 2, operation), page.data()) << operation;
        EXPECT_EQ(page, before) << operation;
        EXPECT_FALSE(codec->ErrorText.has_value()) << operation;
    }
}

TEST(Codec, SlotsWithoutKeyPassPagesUnchanged) {
    TCodecPtr codec = MakeCodecRecord("aes-256:key", 1024);
    // With both slots' keys cleared (null, length 0), reads and writes pass pages through
    // unchanged.
    SetSlotKey(codec->ReadSlot.get(), nullptr, 0);
    SetSlotKey(codec->WriteSlot.get(), nullptr, 0);
    const std::vector<uint8_t> plain = MakePage(1024, 1, 0, 5);
    EXPECT_EQ(WritePage(codec.get(), plain, 1, cdWritePage), plain) << "page 1 keeps its plain header";
    std::vector<uint8_t> page = plain;
    ASSERT_TRUE(ReadPage(codec.get(), page, 1));
    EXPECT_EQ(page, plain);
}

TEST(Codec, JournalImagesUseTheReadSlotKey) {
    // During a key change the write slot holds the new key; journal images keep the old one.
    TCodecPtr codec = MakeCodecRecord("aes-256:old", 1024);
    const std::string newKey = "aes-256:new";
    SetSlotKey(codec->WriteSlot.get(), newKey.data(), static_cast<int32_t>(newKey.size()));
    const std::vector<uint8_t> plain = MakePage(1024, 2, 32, 6);
    // The journal image is enciphered so that the read slot, which still holds the old key, can
    // decipher it.
    std::vector<uint8_t> journalImage = WritePage(codec.get(), plain, 2, cdWriteJournal);
    ASSERT_TRUE(ReadPage(codec.get(), journalImage, 2)) << "the read slot deciphers what the journal holds";
    EXPECT_EQ(journalImage, plain);
    // An ordinary write uses the write slot's new key, so the read slot's tag check rejects it.
    std::vector<uint8_t> filePage = WritePage(codec.get(), plain, 2, cdWritePage);
    EXPECT_FALSE(ReadPage(codec.get(), filePage, 2)) << "the file page is under the new key";
}

TEST(Codec, BufferGrowsWithThePageSize) {
    TCodecPtr codec = MakeCodecRecord("aes-128:key", 512);
    // The record starts at 512 bytes. After the size change, one write must leave BufferSize at
    // 8192 and the round trip must still hold.
    CodecSizeChange(codec.get(), 8192, 0);
    const std::vector<uint8_t> plain = MakePage(8192, 2, 32, 7);
    std::vector<uint8_t> stored = WritePage(codec.get(), plain, 2, cdWritePage);
    EXPECT_EQ(codec->BufferSize, 8192);
    ASSERT_TRUE(ReadPage(codec.get(), stored, 2));
    EXPECT_EQ(stored, plain);
}

TEST(Codec, SlotKeyComparison) {
    std::unique_ptr<TCipherSlot> owned = NewCipherSlot();
    TCipherSlot* slot = owned.get();
    const std::string key = "aes-256:abc";
    SetSlotKey(slot, key.data(), static_cast<int32_t>(key.size()));
    // Equal bytes and length give 0. A changed last character and a shorter prefix both count as
    // different.
    EXPECT_EQ(SlotKeyDiffers(slot, key.data(), static_cast<int32_t>(key.size())), 0);
    EXPECT_NE(SlotKeyDiffers(slot, "aes-256:abd", 11), 0);
    EXPECT_NE(SlotKeyDiffers(slot, "aes-256:ab", 10), 0);
    // Setting a key marks the slot for initialisation and sets the reserve, here 32 for aes-256.
    EXPECT_EQ(slot->InitPending, 1);
    EXPECT_EQ(slot->SlotReserve, 32);
    // A key of another class drops the cipher object so the next page makes the right one.
    slot->Cipher = slot->CipherClass->Create();
    // The aes-ecb-128 key belongs to another class, so the cipher object made just before is
    // dropped and the reserve drops to 0.
    SetSlotKey(slot, "aes-ecb-128:k", 13);
    EXPECT_EQ(slot->Cipher, nullptr);
    EXPECT_EQ(slot->SlotReserve, 0);
    // FreeCipherSlot takes the owning pointer itself and leaves it null.
    FreeCipherSlot(owned);
    EXPECT_EQ(owned, nullptr);
}

} // namespace
