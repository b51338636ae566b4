/*
 * Maps each mode name to a page cipher class and an AES key length in bytes. FindCipherByPrefix
 * reads a key text's leading name, CipherNameOf does the reverse lookup, and CipherNameList joins
 * the names in table order. A name matches only when ':' follows it at exactly its own length, so
 * "aes-128" can never match "aes-ctr-128:...".
 */
#include "crypto/CipherRegistry.h"

#include <cstring>

const TFDCipherReg CipherModes[CipherModeCount] = {
    {&TFDCipherAES::Class, 16, "aes-128"},        {&TFDCipherAES::Class, 24, "aes-192"},
    {&TFDCipherAES::Class, 32, "aes-256"},        {&TFDCipherAESCTR::Class, 16, "aes-ctr-128"},
    {&TFDCipherAESCTR::Class, 24, "aes-ctr-192"}, {&TFDCipherAESCTR::Class, 32, "aes-ctr-256"},
    {&TFDCipherAESECB::Class, 16, "aes-ecb-128"}, {&TFDCipherAESECB::Class, 24, "aes-ecb-192"},
    {&TFDCipherAESECB::Class, 32, "aes-ecb-256"},
};

namespace {
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool FindCipherByPrefix(const void* key, int32_t n, TFDCipherClass* outClass, int32_t* outKeyLen) {
    // Mode names are ASCII, so a byte-wise comparison is the same in every single-byte code page.
    const char* text = static_cast<const char*>(key);
    for (const TFDCipherReg& mode : CipherModes) {
        const int32_t nameLength = static_cast<int32_t>(std::strlen(mode.FName));
        // The length test keeps the ':' check inside the key: for "aes-256:pw" n is 10 and
        // nameLength is 7, so text[7] is read and is ':'.
        if (n < nameLength + 1 || text[nameLength] != ':')
            continue;
        bool equal = true;
        for (int32_t i = 0; i < nameLength && equal; ++i)
            equal = AsciiLower(text[i]) == mode.FName[i];
        if (equal) {
            *outClass = mode.FClass;
            *outKeyLen = mode.FKeyLen;
            return true;
        }
    }
    return false;
}

// Matches by class pointer and byte length, so (&TFDCipherAESCTR::Class, 24) gives "aes-ctr-192".
const char* CipherNameOf(TFDCipherClass cipherClass, int32_t keyLen) {
    for (const TFDCipherReg& mode : CipherModes)
        if (mode.FClass == cipherClass && mode.FKeyLen == keyLen)
            return mode.FName;
    return nullptr;
}

std::string CipherNameList() {
    std::string list;
    for (const TFDCipherReg& mode : CipherModes) {
        if (!list.empty())
            list += ';';
        list += mode.FName;
    }
    return list;
}
