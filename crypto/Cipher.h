#pragma once
// The page cipher class tree: an abstract page cipher and its AES variants.
#include "crypto/AesBlockCryptor.h"

#include <cstdint>
#include <memory>

// Results of Process.
enum : int32_t {
    cpDone = 0,          // enciphered, or deciphered with a matching page tag
    cpTagMismatch = 1,   // page tag does not match
    cpNoCryptor = 2,     // a cryptor is missing
    cpDoneUnchecked = 3, // done, the mode has no integrity check
};

class TFDCipher {
public:
    virtual ~TFDCipher() = default; // every concrete class calls ReleaseCryptors in its destructor
    virtual void ReleaseCryptors() = 0;
    static int32_t ReserveLength() { return 0; }
    virtual void Initialize(const void* aKeyMaterial, int32_t aKeyLength, const void* aSalt,
                            int32_t aSaltLength, uint16_t aKeySize) = 0;
    virtual int32_t Process(const void* ApIn, void* ApOut, int32_t ACount, uint32_t APageNum,
                            bool AEncrypt) = 0;
};

// Class reference of a page cipher: makes objects and answers the class function ReserveLength.
struct TFDCipherClassInfo {
    const char* ClassName;
    int32_t (*ReserveLength)();
    std::unique_ptr<TFDCipher> (*Create)();
};
using TFDCipherClass = const TFDCipherClassInfo*;

class TFDCipherAESBase : public TFDCipher {
public:
    ~TFDCipherAESBase() override;
    void ReleaseCryptors() override;

protected:
    // Derivation of a key of 16, 24 or 32 bytes from key material, a one-byte label and the salt.
    static void DeriveKey128(const void* key, int32_t keyLength, uint8_t label, const void* salt,
                             uint8_t out[16]);
    static void DeriveKey192(const void* key, int32_t keyLength, uint8_t label, const void* salt,
                             uint8_t out[24]);
    static void DeriveKey256(const void* key, int32_t keyLength, uint8_t label, const void* salt,
                             uint8_t out[32]);
    static void BCC(const TFDBlockAESCryptor& cryptor, const uint8_t* input, size_t inputLength,
                    uint8_t block[16]);
    // Next IV of the X9.31 generator under key R; cpNoCryptor when fIV is missing.
    int32_t NextIV(uint8_t out[16]);
    // Derives the keys of the given labels for aKeySize and installs them into the cryptors;
    // false (cryptors released) for an unsupported size.
    bool DeriveCryptors(const void* key, int32_t keyLength, const void* salt, uint16_t aKeySize,
                        bool withMac);
    // Counter block template BE32(page) || IV[0..7] || 0 and the first tag value
    // AES_A(BE32(page) || IV[8..15] || BE32(count)).
    void InitCounterAndTag(const uint8_t iv[16], uint32_t pageNum, int32_t count, uint8_t counter[16],
                           uint8_t tag[16]) const;

    std::unique_ptr<TFDBlockAESCryptor> fEncryptor;
    std::unique_ptr<TFDBlockAESCryptor> fMac;
    std::unique_ptr<TFDBlockAESCryptor> fIV;
    TAESBlock fIVSeed{};

public:
    // The key derivation as the stored format fixes it; exposed for tests and tools. keyBits is
    // 128, 192 or 256 (any other size leaves out untouched).
    static void DeriveKey(const void* key, int32_t keyLength, uint8_t label, const void* salt, int keyBits,
                          uint8_t* out);
    // Replaces the clock behind NextIV (tests); nullptr restores the local clock.
    static void SetClockForTesting(double (*clock)());
};

class TFDCipherAES final : public TFDCipherAESBase {
public:
    static int32_t ReserveLength() { return 32; }
    void Initialize(const void* aKeyMaterial, int32_t aKeyLength, const void* aSalt, int32_t aSaltLength,
                    uint16_t aKeySize) override;
    int32_t Process(const void* ApIn, void* ApOut, int32_t ACount, uint32_t APageNum, bool AEncrypt) override;
    static const TFDCipherClassInfo Class;
};

class TFDCipherAESCTR final : public TFDCipherAESBase {
public:
    static int32_t ReserveLength() { return 16; }
    void Initialize(const void* aKeyMaterial, int32_t aKeyLength, const void* aSalt, int32_t aSaltLength,
                    uint16_t aKeySize) override;
    int32_t Process(const void* ApIn, void* ApOut, int32_t ACount, uint32_t APageNum, bool AEncrypt) override;
    static const TFDCipherClassInfo Class;
};

class TFDCipherAESECB final : public TFDCipher {
public:
    ~TFDCipherAESECB() override;
    static int32_t ReserveLength() { return 0; }
    void ReleaseCryptors() override;
    void Initialize(const void* aKeyMaterial, int32_t aKeyLength, const void* aSalt, int32_t aSaltLength,
                    uint16_t aKeySize) override;
    int32_t Process(const void* ApIn, void* ApOut, int32_t ACount, uint32_t APageNum, bool AEncrypt) override;
    static const TFDCipherClassInfo Class;

private:
    std::unique_ptr<TFDBlockAESCryptor> fEncryptor;
    std::unique_ptr<TFDBlockAESCryptor> fDecryptor;
};
