/*
 * Checks the cipher registry in both directions. FindCipherByPrefix reads the mode name before the
 * first colon of a key text and reports the cipher class and the key length in bytes. CipherNameOf
 * and CipherNameList turn classes and lengths back into names. The last test walks the CipherModes
 * table and ties each entry's name to its class's reserve length.
 */
#include "crypto/CipherRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One key text and the lookup it should give; class and length are compared only when found is
// true, so the failing rows hold nullptr and 0.
struct PrefixCase {
    const char* keyText;
    bool found;
    TFDCipherClass cipherClass;
    int keyLength;
};

class CipherPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(CipherPrefix, ChoosesModeByPrefix) {
    const PrefixCase& c = GetParam();
    TFDCipherClass cipherClass = nullptr;
    int32_t keyLength = 0;
    const bool found =
        FindCipherByPrefix(c.keyText, static_cast<int32_t>(std::strlen(c.keyText)), &cipherClass, &keyLength);
    EXPECT_EQ(found, c.found);
    if (c.found) {
        EXPECT_EQ(cipherClass, c.cipherClass);
        EXPECT_EQ(keyLength, c.keyLength);
    }
}

INSTANTIATE_TEST_SUITE_P(
    KeyTexts, CipherPrefix,
    testing::Values(PrefixCase{"aes-128:secret", true, &TFDCipherAES::Class, 16},
                    PrefixCase{"aes-192:secret", true, &TFDCipherAES::Class, 24},
                    PrefixCase{"aes-256:secret", true, &TFDCipherAES::Class, 32},
                    PrefixCase{"aes-ctr-128:x", true, &TFDCipherAESCTR::Class, 16},
                    PrefixCase{"aes-ctr-192:x", true, &TFDCipherAESCTR::Class, 24},
                    PrefixCase{"aes-ctr-256:x", true, &TFDCipherAESCTR::Class, 32},
                    PrefixCase{"aes-ecb-128:x", true, &TFDCipherAESECB::Class, 16},
                    PrefixCase{"aes-ecb-192:x", true, &TFDCipherAESECB::Class, 24},
                    PrefixCase{"aes-ecb-256:x", true, &TFDCipherAESECB::Class, 32},
                    PrefixCase{"AES-CTR-256:x", true, &TFDCipherAESCTR::Class, 32}, // capitals choose it too
                    PrefixCase{"aes-128:", true, &TFDCipherAES::Class, 16},         // the ":" alone is enough
                    PrefixCase{"aes-128", false, nullptr, 0},                       // no ":"
                    PrefixCase{"aes-256secret", false, nullptr, 0},
                    PrefixCase{"aes-512:secret", false, nullptr, 0},
                    PrefixCase{"secret:aes-256", false, nullptr, 0}, PrefixCase{"", false, nullptr, 0}));

TEST(CipherRegistry, NamesOfClassesAndTheList) {
    EXPECT_STREQ(CipherNameOf(&TFDCipherAES::Class, 32), "aes-256");
    EXPECT_STREQ(CipherNameOf(&TFDCipherAESCTR::Class, 24), "aes-ctr-192");
    EXPECT_STREQ(CipherNameOf(&TFDCipherAESECB::Class, 16), "aes-ecb-128");
    // 20 bytes is none of the three key lengths, so there is no name for it.
    EXPECT_EQ(CipherNameOf(&TFDCipherAES::Class, 20), nullptr);
    EXPECT_EQ(CipherNameList(), "aes-128;aes-192;aes-256;aes-ctr-128;aes-ctr-192;aes-ctr-256;"
                                "aes-ecb-128;aes-ecb-192;aes-ecb-256");
}

TEST(CipherRegistry, ReserveOfEveryMode) {
    for (const TFDCipherReg& mode : CipherModes) {
        const std::string name = mode.FName;
        // rfind(prefix, 0) == 0 is a starts-with test; "aes-ctr" and "aes-ecb" are checked before
        // the fallback, so "aes-ctr-192" expects 16, "aes-ecb-128" expects 0 and "aes-256" expects
        // 32.
        const int expected = name.rfind("aes-ctr", 0) == 0 ? 16 : name.rfind("aes-ecb", 0) == 0 ? 0 : 32;
        EXPECT_EQ(mode.FClass->ReserveLength(), expected) << name;
    }
}

} // namespace
