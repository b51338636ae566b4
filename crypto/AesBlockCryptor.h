#pragma once
// AES (FIPS-197) with a prepared key schedule: on the processor's AES instructions where it has
// them, else table-driven. Both give the same bytes.
#include <cstddef>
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

    // count blocks at once; in and out may be the same buffer.
    void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const;
    void DecryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const;
    // Counter mode under the encryption schedule: block i of out := block i of in XOR the
    // encryption of counter with bytes 12-15 replaced by BE32(i).
    void CounterXor(const uint8_t counter[16], const uint8_t* in, uint8_t* out, size_t count) const;
    // CounterXor with a CBC-MAC under mac over every ciphertext block c (the output block when
    // macOverOutput, else the input block): tag := mac(tag XOR c), block by block.
    void CounterXorWithMac(const TFDBlockAESCryptor& mac, bool macOverOutput, uint8_t tag[16],
                           const uint8_t counter[16], const uint8_t* in, uint8_t* out, size_t count) const;

    // Cryptors initialised from now on use the table code even where the processor has AES
    // instructions (true), or whatever it offers (false). For tests and comparisons; the
    // environment variable KAVREL_AES_TABLES set at start does the same.
    static void ForceTableCode(bool force);
    static bool TableCodeForced();
    static bool HardwareAvailable();
    bool UsesHardware() const { return FHardware; }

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
    void TableEncrypt(const uint8_t* BI, uint8_t* BO) const;
    void TableDecrypt(const uint8_t* BI, uint8_t* BO) const;

    TKeyArray FRK{};
    int32_t FRounds = 0;
    bool FInitialized = false;
    // The hardware path: FRK as the bytes the AES instructions take.
    bool FHardware = false;
    alignas(16) uint8_t FRoundKeyBytes[sizeof(TKeyArray)]{};
};
