// AES with the combined round tables: each round of a block is 16 table look-ups and the
// round-key XOR, on the state held as four big-endian column words.
#include "crypto/AesBlockCryptor.h"

#include "crypto/AesInstructions.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

using TByteTable = std::array<uint8_t, 256>;
using TWordTable = std::array<uint32_t, 256>;

// Multiplication by x in GF(2^8): a shift, then, when the top bit falls out, reduction by the AES
// polynomial, whose low byte is 0x1B. For example, 0x80 shifts to 0x100, which truncates to 0x00,
// and XOR 0x1B then gives 0x1B.
constexpr uint8_t XTime(uint8_t x) {
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

// Shift-and-add product. For each set bit of b, lowest first, the current multiple of a is XORed
// in, and a is doubled with XTime at every step, so the loop runs at most eight times.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b != 0) {
        if (b & 1)
            r ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return r;
}

// Called here only with n from 1 to 4, so neither shift reaches the full width of the promoted
// value.
constexpr uint8_t Rotl8(uint8_t x, int n) {
    return uint8_t((x << n) | (x >> (8 - n)));
}

// n == 0 is handled on its own because shifting a 32-bit value by 32 is undefined, and the row 0
// tables ask for exactly that.
constexpr uint32_t Ror32(uint32_t x, int n) {
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

// S-box from the multiplicative inverse in GF(2^8) followed by the affine map; the inverse is
// found through powers of the generator 3.
constexpr TByteTable MakeSBox() {
    std::array<uint8_t, 256> expTable{};
    std::array<uint8_t, 256> logTable{};
    // expTable[i] is 3^i and logTable inverts it. Because 3 generates all 255 non-zero elements,
    // every non-zero x gets a log. logTable[0] stays unset, which is why zero is special-cased
    // below.
    uint8_t p = 1;
    for (int i = 0; i < 255; ++i) {
        expTable[i] = p;
        logTable[p] = uint8_t(i);
        p = GfMul(p, 3);
    }
    TByteTable s{};
    for (int x = 0; x < 256; ++x) {
        // The inverse of 3^k is 3^(255-k). The modulo maps k = 0 (x = 1) back to exponent 0, so 1
        // is its own inverse. Zero has no inverse and is mapped to 0 before the affine step.
        uint8_t inv = x == 0 ? 0 : expTable[(255 - logTable[x]) % 255];
        // Affine step: each output bit is the XOR of five input bits, written as the byte and its
        // rotations by 1 to 4, followed by the constant 0x63.
        s[x] = uint8_t(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^ Rotl8(inv, 3) ^ Rotl8(inv, 4) ^ 0x63);
    }
    return s;
}

// Evaluated at compile time. InvSBox, all eight round tables and the static_asserts below are
// built from it.
constexpr TByteTable SBox = MakeSBox();

constexpr TByteTable MakeInvSBox() {
    TByteTable inv{};
    for (int x = 0; x < 256; ++x)
        inv[SBox[x]] = uint8_t(x);
    return inv;
}

constexpr TByteTable InvSBox = MakeInvSBox();

// Column word of SubBytes and MixColumns for a byte in row 0; row r is the word rotated by 8r.
constexpr TWordTable MakeEncTable(int row) {
    TWordTable t{};
    for (int x = 0; x < 256; ++x) {
        uint8_t s = SBox[x];
        // From the top byte down the word is 2s, s, s, 3s. For row 1 the rotation by 8 gives 3s,
        // 2s, s, s, so one look-up per state byte does SubBytes and MixColumns together.
        uint32_t w = uint32_t(GfMul(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | GfMul(s, 3);
        t[x] = Ror32(w, 8 * row);
    }
    return t;
}

constexpr TWordTable MakeDecTable(int row) {
    TWordTable t{};
    for (int x = 0; x < 256; ++x) {
        uint8_t s = InvSBox[x];
        // InvMixColumns coefficients for a byte in row 0, from the top byte down: 14, 9, 13, 11,
        // applied to the inverse S-box value.
        uint32_t w = uint32_t(GfMul(s, 14)) << 24 | uint32_t(GfMul(s, 9)) << 16 |
                     uint32_t(GfMul(s, 13)) << 8 | GfMul(s, 11);
        t[x] = Ror32(w, 8 * row);
    }
    return t;
}

constexpr TWordTable Te0 = MakeEncTable(0);
constexpr TWordTable Te1 = MakeEncTable(1);
constexpr TWordTable Te2 = MakeEncTable(2);
constexpr TWordTable Te3 = MakeEncTable(3);
constexpr TWordTable Td0 = MakeDecTable(0);
constexpr TWordTable Td1 = MakeDecTable(1);
constexpr TWordTable Td2 = MakeDecTable(2);
constexpr TWordTable Td3 = MakeDecTable(3);

static_assert(SBox[0x00] == 0x63 && SBox[0x53] == 0xED && SBox[0xFF] == 0x16);
static_assert(InvSBox[0x63] == 0x00 && InvSBox[0x16] == 0xFF);

// Successive doublings starting at 1. After 0x80 the next doubling reduces to 0x1B, and 0x1B
// doubled is 0x36. The largest index any key size reaches is 9, with 128-bit keys.
constexpr uint8_t RoundConstants[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

inline uint32_t LoadBE(const uint8_t* p) {
    // The first byte goes to the top, so each state word is one column with row 0 in the high
    // byte. StoreBE undoes this exactly.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void StoreBE(uint8_t* p, uint32_t w) {
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

inline uint32_t SubWord(uint32_t w) {
    return uint32_t(SBox[w >> 24]) << 24 | uint32_t(SBox[(w >> 16) & 0xFF]) << 16 |
           uint32_t(SBox[(w >> 8) & 0xFF]) << 8 | SBox[w & 0xFF];
}

// InvMixColumns of one round-key word: the decryption tables undo their own S-box first.
inline uint32_t InvMixColumn(uint32_t w) {
    // Example: Td0[SBox[x]] is built from InvSBox[SBox[x]] = x, so the XOR of the four look-ups is
    // InvMixColumns of the unchanged word.
    return Td0[SBox[w >> 24]] ^ Td1[SBox[(w >> 16) & 0xFF]] ^ Td2[SBox[(w >> 8) & 0xFF]] ^
           Td3[SBox[w & 0xFF]];
}

// Evaluated once during static initialisation. Only the presence of the variable counts, not its
// value.
std::atomic<bool> gForceTableCode{std::getenv("KAVREL_AES_TABLES") != nullptr};

inline void XorBlock(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 16; ++i)
        dst[i] = uint8_t(a[i] ^ b[i]);
}

inline void SetCounter(uint8_t block[16], size_t i) {
    // Only the low 32 bits of i reach bytes 12-15, big-endian. Bytes 0-11 keep whatever the
    // caller's counter held.
    StoreBE(block + 12, uint32_t(i));
}

} // namespace

void TFDBlockAESCryptor::ForceTableCode(bool force) {
    gForceTableCode.store(force);
}

bool TFDBlockAESCryptor::TableCodeForced() {
    return gForceTableCode.load();
}

bool TFDBlockAESCryptor::HardwareAvailable() {
    return AesInstructionsAvailable();
}

bool TFDBlockAESCryptor::Initialize(const void* AKey, int AKeySize, bool AEncrypt) {
    int keyWords;
    // Example: 192 bits gives 6 key words, so ExpandEncryptionKey sets 12 rounds.
    switch (AKeySize) {
    case 128:
        keyWords = 4;
        break;
    case 192:
        keyWords = 6;
        break;
    case 256:
        keyWords = 8;
        break;
    default:
        // On a bad size only FInitialized changes; any earlier schedule and FHardware stay as they
        // were.
        FInitialized = false;
        return false;
    }
    const auto* key = static_cast<const uint8_t*>(AKey);
    if (AEncrypt)
        ExpandEncryptionKey(key, keyWords);
    else
        ExpandDecryptionKey(key, keyWords);
    // The copy is taken after the schedule is complete, so a decryption schedule is stored already
    // reversed and mixed, in the form the instruction path takes.
    for (int i = 0; i < 4 * (FRounds + 1); ++i)
        StoreBE(FRoundKeyBytes + 4 * i, FRK[i]);
    // The path is chosen per cryptor, here. A later ForceTableCode call leaves already initialised
    // cryptors unchanged.
    FHardware = !gForceTableCode.load() && AesInstructionsAvailable();
    FInitialized = true;
    return true;
}

void TFDBlockAESCryptor::ExpandEncryptionKey(const uint8_t* key, int keyWords) {
    // Nk + 6 gives 10, 12 or 14 rounds. The schedule then needs 44, 52 or 60 words; 60 fills
    // TKeyArray exactly.
    FRounds = keyWords + 6;
    const int total = 4 * (FRounds + 1);
    for (int i = 0; i < keyWords; ++i)
        FRK[i] = LoadBE(key + 4 * i);
    for (int i = keyWords; i < total; ++i) {
        uint32_t temp = FRK[i - 1];
        // Every Nk-th word gets RotWord (Ror32 by 24 is a left rotation by one byte), then
        // SubWord, then the round constant in the top byte. For 128-bit keys, i = 4 uses
        // RoundConstants[0] and i = 40 uses index 9.
        if (i % keyWords == 0)
            temp = SubWord(Ror32(temp, 24)) ^ (uint32_t(RoundConstants[i / keyWords - 1]) << 24);
        else if (keyWords > 6 && i % keyWords == 4)
            temp = SubWord(temp);
        FRK[i] = FRK[i - keyWords] ^ temp;
    }
}

void TFDBlockAESCryptor::ExpandDecryptionKey(const uint8_t* key, int keyWords) {
    // The inverse schedule starts from the forward one, which also sets FRounds. Only 4, 6 or 8
    // arrive here, so the default case is 8.
    ExpandEncryptionKey(key, keyWords);
    switch (keyWords) {
    case 4:
        InvertKeySchedule128();
        break;
    case 6:
        InvertKeySchedule192();
        break;
    default:
        InvertKeySchedule256();
        break;
    }
}

void TFDBlockAESCryptor::InvertKeySchedule128() {
    InvertKeySchedule(10);
}
void TFDBlockAESCryptor::InvertKeySchedule192() {
    InvertKeySchedule(12);
}
void TFDBlockAESCryptor::InvertKeySchedule256() {
    InvertKeySchedule(14);
}

// Round keys in reverse order, with InvMixColumns on the inner rounds, so that decryption
// runs with the same round structure as encryption.
void TFDBlockAESCryptor::InvertKeySchedule(int rounds) {
    // Swaps whole four-word round keys from both ends toward the middle. With 10 rounds, key 0
    // swaps with 10, 1 with 9, and so on to 4 with 6; key 5 stays in place.
    for (int i = 0, j = 4 * rounds; i < j; i += 4, j -= 4)
        for (int c = 0; c < 4; ++c) {
            uint32_t t = FRK[i + c];
            FRK[i + c] = FRK[j + c];
            FRK[j + c] = t;
        }
    // The first and last round keys stay unmixed because the first and last decryption steps have
    // no InvMixColumns.
    for (int i = 4; i < 4 * rounds; ++i)
        FRK[i] = InvMixColumn(FRK[i]);
}

void TFDBlockAESCryptor::Encrypt(const uint8_t* BI, uint8_t* BO) const {
    EncryptBlocks(BI, BO, 1);
}

void TFDBlockAESCryptor::Decrypt(const uint8_t* BI, uint8_t* BO) const {
    DecryptBlocks(BI, BO, 1);
}

void TFDBlockAESCryptor::EncryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const {
    // FRK and FRoundKeyBytes hold the same schedule, so the two paths produce the same bytes.
    if (FHardware) {
        AesInstructionsEncrypt({FRoundKeyBytes, FRounds}, in, out, count);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        TableEncrypt(in + 16 * i, out + 16 * i);
}

void TFDBlockAESCryptor::DecryptBlocks(const uint8_t* in, uint8_t* out, size_t count) const {
    if (FHardware) {
        AesInstructionsDecrypt({FRoundKeyBytes, FRounds}, in, out, count);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        TableDecrypt(in + 16 * i, out + 16 * i);
}

void TFDBlockAESCryptor::CounterXor(const uint8_t counter[16], const uint8_t* in, uint8_t* out,
                                    size_t count) const {
    if (FHardware) {
        AesInstructionsCounter({FRoundKeyBytes, FRounds}, counter, in, out, count);
        return;
    }
    uint8_t block[16], keyStream[16];
    // block keeps the caller's bytes 0-11; SetCounter rewrites only bytes 12-15 for each block.
    std::memcpy(block, counter, 16);
    for (size_t i = 0; i < count; ++i) {
        SetCounter(block, i);
        TableEncrypt(block, keyStream);
        XorBlock(out + 16 * i, in + 16 * i, keyStream);
    }
}

void TFDBlockAESCryptor::CounterXorWithMac(const TFDBlockAESCryptor& mac, bool macOverOutput, uint8_t tag[16],
                                           const uint8_t counter[16], const uint8_t* in, uint8_t* out,
                                           size_t count) const {
    // The instruction routine takes both schedules as bytes. If either cryptor uses the tables,
    // both run on the tables.
    if (FHardware && mac.FHardware) {
        AesInstructionsCounterWithMac({FRoundKeyBytes, FRounds}, {mac.FRoundKeyBytes, mac.FRounds}, counter,
                                      in, out, count, macOverOutput, tag);
        return;
    }
    uint8_t block[16], keyStream[16], input[16], output[16];
    std::memcpy(block, counter, 16);
    for (size_t j = 0; j < count; ++j) {
        // The input block is copied first so that in and out may be the same buffer. The MAC over
        // the input then still sees the original block after out has been written.
        std::memcpy(input, in + 16 * j, 16);
        SetCounter(block, j);
        TableEncrypt(block, keyStream);
        XorBlock(output, input, keyStream);
        std::memcpy(out + 16 * j, output, 16);
        // XorBlock and TableEncrypt read all of their input before writing, so tag can be both
        // source and destination.
        XorBlock(tag, tag, macOverOutput ? output : input);
        mac.TableEncrypt(tag, tag);
    }
}

void TFDBlockAESCryptor::TableEncrypt(const uint8_t* BI, uint8_t* BO) const {
    const uint32_t* rk = FRK;
    uint32_t s0 = LoadBE(BI) ^ rk[0];
    uint32_t s1 = LoadBE(BI + 4) ^ rk[1];
    uint32_t s2 = LoadBE(BI + 8) ^ rk[2];
    uint32_t s3 = LoadBE(BI + 12) ^ rk[3];
    // Round 0 is only the key addition. The loop does rounds 1 to FRounds-1 with 16 look-ups each.
    for (int r = 1; r < FRounds; ++r) {
        rk += 4;
        // Column c takes row 0 from s[c], row 1 from s[c+1], row 2 from s[c+2] and row 3 from
        // s[c+3], mod 4. ShiftRows is done by choosing words, not by moving bytes.
        uint32_t t0 = Te0[s0 >> 24] ^ Te1[(s1 >> 16) & 0xFF] ^ Te2[(s2 >> 8) & 0xFF] ^ Te3[s3 & 0xFF] ^ rk[0];
        uint32_t t1 = Te0[s1 >> 24] ^ Te1[(s2 >> 16) & 0xFF] ^ Te2[(s3 >> 8) & 0xFF] ^ Te3[s0 & 0xFF] ^ rk[1];
        uint32_t t2 = Te0[s2 >> 24] ^ Te1[(s3 >> 16) & 0xFF] ^ Te2[(s0 >> 8) & 0xFF] ^ Te3[s1 & 0xFF] ^ rk[2];
        uint32_t t3 = Te0[s3 >> 24] ^ Te1[(s0 >> 16) & 0xFF] ^ Te2[(s1 >> 8) & 0xFF] ^ Te3[s2 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    // The last round has no MixColumns, so it uses plain S-box bytes with the same ShiftRows
    // choice of words.
    auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return (uint32_t(SBox[a >> 24]) << 24 | uint32_t(SBox[(b >> 16) & 0xFF]) << 16 |
                uint32_t(SBox[(c >> 8) & 0xFF]) << 8 | SBox[d & 0xFF]) ^
               k;
    };
    uint32_t o0 = last(s0, s1, s2, s3, rk[0]);
    uint32_t o1 = last(s1, s2, s3, s0, rk[1]);
    uint32_t o2 = last(s2, s3, s0, s1, rk[2]);
    uint32_t o3 = last(s3, s0, s1, s2, rk[3]);
    StoreBE(BO, o0);
    StoreBE(BO + 4, o1);
    StoreBE(BO + 8, o2);
    StoreBE(BO + 12, o3);
}

void TFDBlockAESCryptor::TableDecrypt(const uint8_t* BI, uint8_t* BO) const {
    const uint32_t* rk = FRK;
    uint32_t s0 = LoadBE(BI) ^ rk[0];
    uint32_t s1 = LoadBE(BI + 4) ^ rk[1];
    uint32_t s2 = LoadBE(BI + 8) ^ rk[2];
    uint32_t s3 = LoadBE(BI + 12) ^ rk[3];
    for (int r = 1; r < FRounds; ++r) {
        rk += 4;
        // Inverse ShiftRows moves rows the other way. Row 1 comes from s[c-1] (s3 for column 0),
        // row 2 from s[c-2] and row 3 from s[c-3].
        uint32_t t0 = Td0[s0 >> 24] ^ Td1[(s3 >> 16) & 0xFF] ^ Td2[(s2 >> 8) & 0xFF] ^ Td3[s1 & 0xFF] ^ rk[0];
        uint32_t t1 = Td0[s1 >> 24] ^ Td1[(s0 >> 16) & 0xFF] ^ Td2[(s3 >> 8) & 0xFF] ^ Td3[s2 & 0xFF] ^ rk[1];
        uint32_t t2 = Td0[s2 >> 24] ^ Td1[(s1 >> 16) & 0xFF] ^ Td2[(s0 >> 8) & 0xFF] ^ Td3[s3 & 0xFF] ^ rk[2];
        uint32_t t3 = Td0[s3 >> 24] ^ Td1[(s2 >> 16) & 0xFF] ^ Td2[(s1 >> 8) & 0xFF] ^ Td3[s0 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return (uint32_t(InvSBox[a >> 24]) << 24 | uint32_t(InvSBox[(b >> 16) & 0xFF]) << 16 |
                uint32_t(InvSBox[(c >> 8) & 0xFF]) << 8 | InvSBox[d & 0xFF]) ^
               k;
    };
    // The same inverse choice of words, with InvSBox bytes. The inverted schedule lines up these
    // keys with this order.
    uint32_t o0 = last(s0, s3, s2, s1, rk[0]);
    uint32_t o1 = last(s1, s0, s3, s2, rk[1]);
    uint32_t o2 = last(s2, s1, s0, s3, rk[2]);
    uint32_t o3 = last(s3, s2, s1, s0, rk[3]);
    StoreBE(BO, o0);
    StoreBE(BO + 4, o1);
    StoreBE(BO + 8, o2);
    StoreBE(BO + 12, o3);
}
