#pragma once
// The registry of page cipher modes chosen by the prefix of a key text ("aes-256:...").
#include "crypto/Cipher.h"

#include <cstdint>
#include <string>

struct TFDCipherReg {
    TFDCipherClass FClass;
    int32_t FKeyLen; // AES key length in bytes
    const char* FName;
};

constexpr int CipherModeCount = 9;
extern const TFDCipherReg CipherModes[CipherModeCount];

// True when the key bytes begin with a mode name (ASCII letters compared without case) and ":".
bool FindCipherByPrefix(const void* key, int32_t n, TFDCipherClass* outClass, int32_t* outKeyLen);
// The mode name of a class and key length, or nullptr when no mode matches.
const char* CipherNameOf(TFDCipherClass cipherClass, int32_t keyLen);
// The mode names in registry order, joined by ";".
std::string CipherNameList();
