/*
 * Gives the crypto tests reference results from OpenSSL's EVP interface: one-shot AES-ECB without
 * padding and MD5. It also has helpers that turn hex text into bytes and fill buffers from a
 * seeded generator. Every OpenSSL failure throws, so a test stops instead of comparing against an
 * empty result.
 */
#pragma once
// OpenSSL as an independent reference for the crypto tests, plus small byte helpers.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using TBytes = std::vector<uint8_t>;

inline TBytes HexBytes(std::string_view hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::invalid_argument("bad hex digit");
    };
    TBytes out;
    // Digits are read in pairs, high nibble first: "1e97" gives 0x1e and 0x97. A last unpaired
    // digit is dropped, so "abc" gives only 0xab.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return out;
}

inline TBytes RandomBytes(std::mt19937& rng, size_t length) {
    TBytes out(length);
    // Each byte is the low 8 bits of one draw, so the same seed and length give the same bytes.
    for (auto& b : out)
        b = uint8_t(rng());
    return out;
}

inline const EVP_CIPHER* OpenSslEcb(int keyBits) {
    switch (keyBits) {
    case 128:
        return EVP_aes_128_ecb();
    case 192:
        return EVP_aes_192_ecb();
    // Any size other than 128 or 192 is taken as 256.
    default:
        return EVP_aes_256_ecb();
    }
}

// AES-ECB without padding over whole blocks.
inline TBytes OpenSslAes(const uint8_t* key, int keyBits, const TBytes& data, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx || EVP_CipherInit_ex(ctx, OpenSslEcb(keyBits), nullptr, key, nullptr, encrypt ? 1 : 0) != 1)
        throw std::runtime_error("EVP_CipherInit_ex");
    // With padding off, the output is exactly as long as the input. Input that is not whole
    // 16-byte blocks makes the final step fail and throw.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    TBytes out(data.size() + 16);
    int length = 0, tail = 0;
    if (EVP_CipherUpdate(ctx, out.data(), &length, data.data(), int(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx, out.data() + length, &tail) != 1)
        throw std::runtime_error("EVP_CipherUpdate");
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(length + tail));
    return out;
}

inline TBytes OpenSslMd5(const uint8_t* data, size_t length) {
    TBytes out(16);
    unsigned int outLength = 0;
    if (EVP_Digest(data, length, out.data(), &outLength, EVP_md5(), nullptr) != 1 || outLength != 16)
        throw std::runtime_error("EVP_Digest");
    return out;
}
