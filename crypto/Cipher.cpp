// The page ciphers. Every byte position here is part of the stored database format, including
// where the key derivation departs from the published construction.
#include "crypto/Cipher.h"

#include "crypto/Md5Hash.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Null means the real clock. A function set here replaces the clock in NextIV for every cipher at
// once.
std::atomic<double (*)()> gClockForTesting{nullptr};

// Local date and time as a day count from 1899-12-30 with the time of day as the fraction.
double LocalDateTimeNow() {
    using namespace std::chrono;
    const int64_t micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // This is floor division. C++ division truncates toward zero, so for a time before 1970 with a
    // fractional part one second is subtracted. For example, micros = -1500000 gives -1, which
    // becomes -2.
    int64_t wholeSeconds = micros / 1000000;
    if (micros % 1000000 < 0)
        --wholeSeconds;
    const std::time_t seconds = std::time_t(wholeSeconds);
    std::tm local{};
    // Only tm_gmtoff is used: the local offset from UTC at that instant, in seconds, with daylight
    // saving included.
    localtime_r(&seconds, &local);
    // Example: at the Unix epoch in UTC+1, localSeconds is 3600 and the result is 25569 +
    // 3600/86400 ≈ 25569.0417.
    const double localSeconds = double(micros) / 1e6 + double(local.tm_gmtoff);
    constexpr double unixEpochDays = 25569.0; // 1970-01-01 counted from 1899-12-30
    return unixEpochDays + localSeconds / 86400.0;
}

inline void StoreBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Blocks are combined as four 32-bit words; memcpy keeps unaligned page buffers legal.
inline void XorBlock(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
    uint32_t x[4], y[4];
    std::memcpy(x, a, 16);
    std::memcpy(y, b, 16);
    for (int i = 0; i < 4; ++i)
        x[i] ^= y[i];
    std::memcpy(dst, x, 16);
}

inline void XorInPlace(uint8_t* dst, const uint8_t* b) {
    XorBlock(dst, dst, b);
}

inline bool IsSupportedKeySize(int keyBits) {
    return keyBits == 128 || keyBits == 192 || keyBits == 256;
}

// Passing each label to DeriveKey gives different data, tag and IV keys from the same material and
// salt.
constexpr uint8_t LabelData = 'E';
constexpr uint8_t LabelTag = 'A';
constexpr uint8_t LabelIV = 'R';

} // namespace

// ---- TFDCipherAESBase

TFDCipherAESBase::~TFDCipherAESBase() {
    // The qualified name calls this class's own release directly.
    TFDCipherAESBase::ReleaseCryptors();
}

void TFDCipherAESBase::ReleaseCryptors() {
    fEncryptor.reset();
    fMac.reset();
    fIV.reset();
}

void TFDCipherAESBase::SetClockForTesting(double (*clock)()) {
    gClockForTesting.store(clock);
}

void TFDCipherAESBase::BCC(const TFDBlockAESCryptor& cryptor, const uint8_t* input, size_t inputLength,
                           uint8_t block[16]) {
    // The block is encrypted once before any input. Each full 16-byte chunk is then XORed in and
    // encrypted; a trailing partial chunk would be skipped, but DeriveKey pads to whole blocks.
    // For example, 48 bytes of input give four encryptions.
    cryptor.Encrypt(block);
    for (size_t offset = 0; offset + 16 <= inputLength; offset += 16) {
        XorInPlace(block, input + offset);
        cryptor.Encrypt(block);
    }
}

void TFDCipherAESBase::DeriveKey(const void* key, int32_t keyLength, uint8_t label, const void* salt,
                                 int keyBits, uint8_t* out) {
    // For any other size, out is left untouched.
    if (!IsSupportedKeySize(keyBits))
        return;
    const size_t n = keyLength > 0 ? size_t(keyLength) : 0;
    const size_t keyBytes = size_t(keyBits) / 8;

    // Derivation input: lengths, label, salt, key material, 0x80, zero fill to 16 bytes.
    std::vector<uint8_t> input((n + 26 + 15) / 16 * 16, 0);
    // The fixed part takes 26 bytes: 8 length bytes, the label, 16 salt bytes and 0x80. So n = 10
    // needs 36 bytes and rounds up to 48, and n = 0 rounds up to 32. The first field, n + 17,
    // counts the label, the salt and the key material.
    StoreBE32(&input[0], uint32_t(n + 17));
    StoreBE32(&input[4], keyBits == 128 ? 16 : keyBits == 192 ? 25 : 33);
    input[8] = label;
    // salt must supply 16 readable bytes.
    std::memcpy(&input[9], salt, 16);
    if (n > 0)
        std::memcpy(&input[25], key, n);
    input[25 + n] = 0x80;

    uint8_t initialKey[32];
    // The fixed key is the bytes 0, 1, 2 and onward. Initialize reads only the first keyBits/8 of
    // them.
    for (int i = 0; i < 32; ++i)
        initialKey[i] = uint8_t(i);
    TFDBlockAESCryptor initialCryptor;
    initialCryptor.Initialize(initialKey, keyBits, true);

    // The block number sits in byte 15 of each chaining block.
    const int blocks = keyBits == 128 ? 2 : 3;
    uint8_t temp[48]{};
    for (int i = 0; i < blocks; ++i) {
        // Each chaining block starts all zero except byte 15, which holds its number. Each then
        // runs through BCC on its own over the same input.
        temp[16 * i + 15] = uint8_t(i);
        BCC(initialCryptor, input.data(), input.size(), temp + 16 * i);
    }

    TFDBlockAESCryptor derivationCryptor;
    // The first keyBytes of temp become the new key. For 128 bits that is block 0, and the
    // encryption below takes block 1 (temp + 16).
    derivationCryptor.Initialize(temp, keyBits, true);
    uint8_t first[16];
    derivationCryptor.Encrypt(temp + keyBytes, first);
    std::memcpy(out, first, 16);
    if (keyBits == 192)
        std::memcpy(out + 16, temp + 16, 8);
    else if (keyBits == 256)
        std::memcpy(out + 16, first, 16);

    // Wiped so derived key material does not remain in these buffers.
    std::memset(temp, 0, sizeof(temp));
    std::memset(first, 0, sizeof(first));
}

void TFDCipherAESBase::DeriveKey128(const void* key, int32_t keyLength, uint8_t label, const void* salt,
                                    uint8_t out[16]) {
    DeriveKey(key, keyLength, label, salt, 128, out);
}

void TFDCipherAESBase::DeriveKey192(const void* key, int32_t keyLength, uint8_t label, const void* salt,
                                    uint8_t out[24]) {
    DeriveKey(key, keyLength, label, salt, 192, out);
}

void TFDCipherAESBase::DeriveKey256(const void* key, int32_t keyLength, uint8_t label, const void* salt,
                                    uint8_t out[32]) {
    DeriveKey(key, keyLength, label, salt, 256, out);
}

bool TFDCipherAESBase::DeriveCryptors(const void* key, int32_t keyLength, const void* salt, uint16_t aKeySize,
                                      bool withMac) {
    // Old cryptors are released first. On an unsupported size everything is released again, so all
    // three are null and Process returns cpNoCryptor.
    ReleaseCryptors();
    fEncryptor = std::make_unique<TFDBlockAESCryptor>();
    if (withMac)
        fMac = std::make_unique<TFDBlockAESCryptor>();
    fIV = std::make_unique<TFDBlockAESCryptor>();
    if (!IsSupportedKeySize(aKeySize)) {
        ReleaseCryptors();
        return false;
    }
    // keyTag is wiped below even when withMac is false and it stays unused.
    uint8_t keyData[32], keyTag[32], keyIV[32];
    DeriveKey(key, keyLength, LabelData, salt, aKeySize, keyData);
    if (withMac)
        DeriveKey(key, keyLength, LabelTag, salt, aKeySize, keyTag);
    DeriveKey(key, keyLength, LabelIV, salt, aKeySize, keyIV);

    fEncryptor->Initialize(keyData, aKeySize, true);
    if (withMac)
        fMac->Initialize(keyTag, aKeySize, true);
    fIV->Initialize(keyIV, aKeySize, true);

    std::memset(keyData, 0, sizeof(keyData));
    std::memset(keyTag, 0, sizeof(keyTag));
    std::memset(keyIV, 0, sizeof(keyIV));
    return true;
}

// IV generator: the date-time block through key R, chained with the state V, so that two pages
// in one clock tick still get different IVs.
int32_t TFDCipherAESBase::NextIV(uint8_t out[16]) {
    if (!fIV)
        return cpNoCryptor;
    double (*clock)() = gClockForTesting.load();
    const double now = clock ? clock() : LocalDateTimeNow();
    // The bit pattern of the double fills bytes 0-7 of dt, low byte first; bytes 8-15 stay zero.
    const uint64_t bits = std::bit_cast<uint64_t>(now);
    uint8_t dt[16]{};
    for (int i = 0; i < 8; ++i)
        dt[i] = uint8_t(bits >> (8 * i));

    uint8_t intermediate[16], result[16];
    // With V = fIVSeed: I = E(dt), R = E(I XOR V) is the IV, and the new V = E(R XOR I) persists
    // to the next call.
    fIV->Encrypt(dt, intermediate);
    XorBlock(result, intermediate, fIVSeed);
    fIV->Encrypt(result);
    XorBlock(fIVSeed, result, intermediate);
    fIV->Encrypt(fIVSeed);
    std::memcpy(out, result, 16);
    return cpDone;
}

void TFDCipherAESBase::InitCounterAndTag(const uint8_t iv[16], uint32_t pageNum, int32_t count,
                                         uint8_t counter[16], uint8_t tag[16]) const {
    // counter is BE32(page), then IV bytes 0-7, then a zero field that CounterXorWithMac
    // overwrites per block. tag is BE32(page), then IV bytes 8-15, then BE32(count), encrypted
    // under the MAC key. fMac must be set.
    StoreBE32(counter, pageNum);
    std::memcpy(counter + 4, iv, 8);
    StoreBE32(counter + 12, 0);

    StoreBE32(tag, pageNum);
    std::memcpy(tag + 4, iv + 8, 8);
    StoreBE32(tag + 12, uint32_t(count));
    fMac->Encrypt(tag);
}

// ---- TFDCipherAES

void TFDCipherAES::Initialize(const void* aKeyMaterial, int32_t aKeyLength, const void* aSalt,
                              int32_t /*aSaltLength*/, uint16_t aKeySize) {
    DeriveCryptors(aKeyMaterial, aKeyLength, aSalt, aKeySize, true);
}

// Region layout: IV, the ciphertext of blocks 0..k-3, the page tag. The last two plain blocks
// are the page reserve and are never stored.
int32_t TFDCipherAES::Process(const void* ApIn, void* ApOut, int32_t ACount, uint32_t APageNum,
                              bool AEncrypt) {
    // All three exist only after a successful DeriveCryptors with withMac; an unsupported key size
    // leaves them null.
    if (!fEncryptor || !fMac || !fIV)
        return cpNoCryptor;
    // A region without room for IV and tag cannot be processed.
    if (ACount < 2)
        return cpNoCryptor;
    const auto* in = static_cast<const uint8_t*>(ApIn);
    auto* out = static_cast<uint8_t*>(ApOut);
    // ACount counts 16-byte blocks. For example, k = 4: encryption reads plain blocks 0-1 and
    // writes the IV at bytes 0-15, ciphertext at 16-47 and the tag at 48-63.
    const int32_t k = ACount;

    uint8_t iv[16], counter[16], tag[16];
    if (AEncrypt) {
        const int32_t r = NextIV(iv);
        if (r != cpDone)
            return r;
    } else {
        // On decryption the IV is the stored first block.
        std::memcpy(iv, in, 16);
    }
    InitCounterAndTag(iv, APageNum, k, counter, tag);
    // The tag chain starts from the encrypted header block XOR the IV, encrypted again, before any
    // data block.
    XorInPlace(tag, iv);
    fMac->Encrypt(tag);

    // The whole page in one pass: the tag chain runs over the ciphertext blocks either way.
    const size_t dataBlocks = size_t(k - 2);
    if (AEncrypt) {
        std::memcpy(out, iv, 16);
        // macOverOutput is true here: the MAC covers the ciphertext just produced.
        fEncryptor->CounterXorWithMac(*fMac, true, tag, counter, in, out + 16, dataBlocks);
        std::memcpy(out + 16 * size_t(k - 1), tag, 16);
        return cpDone;
    }

    // macOverOutput is false here because the input is the ciphertext. Both directions therefore
    // MAC the same blocks, and the tags agree when nothing has changed.
    fEncryptor->CounterXorWithMac(*fMac, false, tag, counter, in + 16, out, dataBlocks);
    const bool match = std::memcmp(in + 16 * size_t(k - 1), tag, 16) == 0;
    // The two reserve blocks of the output are zeroed whether or not the tag matches. On a
    // mismatch the deciphered data still stays in out.
    std::memset(out + 16 * size_t(k - 2), 0, 32);
    return match ? cpDone : cpTagMismatch;
}

// ---- TFDCipherAESCTR

void TFDCipherAESCTR::Initialize(const void* aKeyMaterial, int32_t aKeyLength, const void* aSalt,
                                 int32_t /*aSaltLength*/, uint16_t aKeySize) {
    DeriveCryptors(aKeyMaterial, aKeyLength, aSalt, aKeySize, false);
}

// Region layout: IV, then the ciphertext of blocks 0..k-2; the last plain block is the reserve.
// The page number takes no part, so a page deciphers wherever it is stored.
int32_t TFDCipherAESCTR::Process(const void* ApIn, void* ApOut, int32_t ACount, uint32_t /*APageNum*/,
                                 bool AEncrypt) {
    if (!fEncryptor || !fIV)
        return cpNoCryptor;
    if (ACount < 1)
        return cpNoCryptor;
    const auto* in = static_cast<const uint8_t*>(ApIn);
    auto* out = static_cast<uint8_t*>(ApOut);
    const int32_t k = ACount;

    uint8_t counter[16];
    // Example k = 4: the IV and three ciphertext blocks come in; three plain blocks and a zeroed
    // reserve block go out. With k = 1 the region holds only the IV and no data is processed.
    const size_t dataBlocks = size_t(k - 1);
    if (AEncrypt) {
        const int32_t r = NextIV(counter);
        if (r != cpDone)
            return r;
        // The whole IV serves as the counter template. CounterXor replaces its bytes 12-15 with
        // the block index, so only IV bytes 0-11 affect the key stream.
        std::memcpy(out, counter, 16);
        fEncryptor->CounterXor(counter, in, out + 16, dataBlocks);
        return cpDone;
    }

    std::memcpy(counter, in, 16);
    fEncryptor->CounterXor(counter, in + 16, out, dataBlocks);
    std::memset(out + 16 * size_t(k - 1), 0, 16);
    // There is no tag, so the result cannot be verified, and the status says so.
    return cpDoneUnchecked;
}

// ---- TFDCipherAESECB

TFDCipherAESECB::~TFDCipherAESECB() {
    TFDCipherAESECB::ReleaseCryptors();
}

void TFDCipherAESECB::ReleaseCryptors() {
    fEncryptor.reset();
    fDecryptor.reset();
}

void TFDCipherAESECB::Initialize(const void* aKeyMaterial, int32_t aKeyLength, const void* aSalt,
                                 int32_t /*aSaltLength*/, uint16_t aKeySize) {
    ReleaseCryptors();
    // The key is MD5 of the key material followed by 16 salt bytes. aSaltLength plays no part.
    const size_t n = aKeyLength > 0 ? size_t(aKeyLength) : 0;
    std::vector<uint8_t> material(n + 16);
    if (n > 0)
        std::memcpy(material.data(), aKeyMaterial, n);
    std::memcpy(material.data() + n, aSalt, 16);
    uint8_t digest[16];
    TFDMD5Hash::Hash(material.data(), material.size()).ToBytes(digest);
    std::fill(material.begin(), material.end(), uint8_t(0));

    // The cryptors are created before the size check. An unsupported size releases both, and
    // Process then returns cpNoCryptor.
    fEncryptor = std::make_unique<TFDBlockAESCryptor>();
    fDecryptor = std::make_unique<TFDBlockAESCryptor>();

    // Longer keys repeat the digest.
    uint8_t key[32];
    std::memcpy(key, digest, 16);
    switch (aKeySize) {
    case 128:
        break;
    case 192:
        std::memcpy(key + 16, digest, 8);
        break;
    case 256:
        std::memcpy(key + 16, digest, 16);
        break;
    default:
        ReleaseCryptors();
        return;
    }
    fEncryptor->Initialize(key, aKeySize, true);
    // A separate decryptor is needed because ECB decryption runs on the inverse schedule.
    fDecryptor->Initialize(key, aKeySize, false);
    std::memset(key, 0, sizeof(key));
    std::memset(digest, 0, sizeof(digest));
}

int32_t TFDCipherAESECB::Process(const void* ApIn, void* ApOut, int32_t ACount, uint32_t /*APageNum*/,
                                 bool AEncrypt) {
    const TFDBlockAESCryptor* cryptor = AEncrypt ? fEncryptor.get() : fDecryptor.get();
    if (!cryptor)
        return cpNoCryptor;
    const auto* in = static_cast<const uint8_t*>(ApIn);
    auto* out = static_cast<uint8_t*>(ApOut);
    // A negative count is treated as zero blocks. Each block is processed on its own, with no IV
    // or tag.
    const size_t count = ACount > 0 ? size_t(ACount) : 0;
    if (AEncrypt)
        cryptor->EncryptBlocks(in, out, count);
    else
        cryptor->DecryptBlocks(in, out, count);
    return cpDoneUnchecked;
}

// ---- class references

constinit const TFDCipherClassInfo TFDCipherAES::Class = {
    "TFDCipherAES", &TFDCipherAES::ReserveLength,
    []() -> std::unique_ptr<TFDCipher> { return std::make_unique<TFDCipherAES>(); }};

// Each entry holds the name, the reserve length and a factory that returns a new cipher without
// cryptors until Initialize is called.
constinit const TFDCipherClassInfo TFDCipherAESCTR::Class = {
    "TFDCipherAESCTR", &TFDCipherAESCTR::ReserveLength,
    []() -> std::unique_ptr<TFDCipher> { return std::make_unique<TFDCipherAESCTR>(); }};

constinit const TFDCipherClassInfo TFDCipherAESECB::Class = {
    "TFDCipherAESECB", &TFDCipherAESECB::ReserveLength,
    []() -> std::unique_ptr<TFDCipher> { return std::make_unique<TFDCipherAESECB>(); }};
