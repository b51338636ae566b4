#pragma once
// One AES block (FIPS-197) with a prepared key schedule, table-driven.
#include <cstdint>

using TAESBlock = uint8_t[16];
using PAESBlock = uint8_t*;
using TKeyArray = uint32_t[60];

class TFDBlockAESCryptor {
public:
    // Builds the encryption schedule (AEncrypt true) or the decryption schedule of the
    // equivalent inverse cipher (AEncrypt false). False for a key size other than 128, 192, 256.
    bool Initialize(const void* AKey, int AKeySize, bool AEncrypt);

    // Encryption under the encryption schedule; BI and BO may be the same block.
    void Encrypt(const uint8_t* BI, uint8_t* BO) const;
    void Encrypt(uint8_t* B) const { Encrypt(B, B); }
    // Decryption under the decryption schedule; BI and BO may be the same block.
    void Decrypt(const uint8_t* BI, uint8_t* BO) const;
    void Decrypt(uint8_t* B) const { Decrypt(B, B); }

    bool Initialized() const { return FInitialized; }
    int Rounds() const { return FRounds; }

private:
    // keyWords is Nk: 4, 6 or 8.
    void ExpandEncryptionKey(const uint8_t* key, int keyWords);
    void ExpandDecryptionKey(const uint8_t* key, int keyWords);
    void InvertKeySchedule128();
    void InvertKeySchedule192();
    void InvertKeySchedule256();
    void InvertKeySchedule(int rounds);

    TKeyArray FRK{};
    int32_t FRounds = 0;
    bool FInitialized = false;
};
