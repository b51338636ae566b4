// Only the functions below are compiled for the AES instructions, so the rest of the program
// still runs on processors without them; callers check AesInstructionsAvailable() first.
#include "crypto/AesInstructions.h"

#include <immintrin.h>
#include <wmmintrin.h>

#define AES_TARGET __attribute__((target("aes,sse4.1")))

namespace {

// Independent blocks in flight at once: enough to cover the latency of one round instruction.
// The lane loops are unrolled so that the blocks stay in registers.
constexpr size_t Lanes = 8;

AES_TARGET inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

AES_TARGET inline void Store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

AES_TARGET inline __m128i RoundKey(TAesRoundKeys keys, int round) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(keys.Bytes) + round);
}

template <bool Decrypt> AES_TARGET inline __m128i Round(__m128i state, __m128i key) {
    if constexpr (Decrypt)
        return _mm_aesdec_si128(state, key);
    else
        return _mm_aesenc_si128(state, key);
}

template <bool Decrypt> AES_TARGET inline __m128i LastRound(__m128i state, __m128i key) {
    if constexpr (Decrypt)
        return _mm_aesdeclast_si128(state, key);
    else
        return _mm_aesenclast_si128(state, key);
}

// Rounds 1 to the last of a block that already has round key 0 added.
template <bool Decrypt> AES_TARGET inline __m128i RoundsAfterFirst(TAesRoundKeys keys, __m128i block) {
    for (int r = 1; r < keys.Rounds; ++r)
        block = Round<Decrypt>(block, RoundKey(keys, r));
    return LastRound<Decrypt>(block, RoundKey(keys, keys.Rounds));
}

template <bool Decrypt> AES_TARGET inline __m128i OneBlock(TAesRoundKeys keys, __m128i block) {
    return RoundsAfterFirst<Decrypt>(keys, _mm_xor_si128(block, RoundKey(keys, 0)));
}

// Lanes blocks through all rounds side by side.
template <bool Decrypt> AES_TARGET inline void LaneBlocks(TAesRoundKeys keys, __m128i (&b)[Lanes]) {
    const __m128i first = RoundKey(keys, 0);
#pragma GCC unroll 8
    for (auto& x : b)
        x = _mm_xor_si128(x, first);
    for (int r = 1; r < keys.Rounds; ++r) {
        const __m128i k = RoundKey(keys, r);
#pragma GCC unroll 8
        for (auto& x : b)
            x = Round<Decrypt>(x, k);
    }
    const __m128i last = RoundKey(keys, keys.Rounds);
#pragma GCC unroll 8
    for (auto& x : b)
        x = LastRound<Decrypt>(x, last);
}

template <bool Decrypt>
AES_TARGET void Blocks(TAesRoundKeys keys, const uint8_t* in, uint8_t* out, size_t count) {
    size_t i = 0;
    for (; i + Lanes <= count; i += Lanes) {
        __m128i b[Lanes];
#pragma GCC unroll 8
        for (size_t m = 0; m < Lanes; ++m)
            b[m] = Load(in + 16 * (i + m));
        LaneBlocks<Decrypt>(keys, b);
#pragma GCC unroll 8
        for (size_t m = 0; m < Lanes; ++m)
            Store(out + 16 * (i + m), b[m]);
    }
    for (; i < count; ++i)
        Store(out + 16 * i, OneBlock<Decrypt>(keys, Load(in + 16 * i)));
}

// The counter block template with bytes 12-15 cleared; block i gets BE32(i) there.
AES_TARGET inline __m128i CounterTemplate(const uint8_t counter[16]) {
    return _mm_insert_epi32(Load(counter), 0, 3);
}

AES_TARGET inline __m128i CounterBlock(__m128i counterTemplate, size_t i) {
    return _mm_insert_epi32(counterTemplate, int(__builtin_bswap32(uint32_t(i))), 3);
}

} // namespace

bool AesInstructionsAvailable() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    }();
    return available;
}

AES_TARGET void AesInstructionsEncrypt(TAesRoundKeys keys, const uint8_t* in, uint8_t* out, size_t count) {
    Blocks<false>(keys, in, out, count);
}

AES_TARGET void AesInstructionsDecrypt(TAesRoundKeys keys, const uint8_t* in, uint8_t* out, size_t count) {
    Blocks<true>(keys, in, out, count);
}

AES_TARGET void AesInstructionsCounter(TAesRoundKeys keys, const uint8_t counter[16], const uint8_t* in,
                                       uint8_t* out, size_t count) {
    const __m128i counterTemplate = CounterTemplate(counter);
    size_t i = 0;
    for (; i + Lanes <= count; i += Lanes) {
        __m128i b[Lanes];
#pragma GCC unroll 8
        for (size_t m = 0; m < Lanes; ++m)
            b[m] = CounterBlock(counterTemplate, i + m);
        LaneBlocks<false>(keys, b);
#pragma GCC unroll 8
        for (size_t m = 0; m < Lanes; ++m)
            Store(out + 16 * (i + m), _mm_xor_si128(b[m], Load(in + 16 * (i + m))));
    }
    for (; i < count; ++i) {
        const __m128i keyStream = OneBlock<false>(keys, CounterBlock(counterTemplate, i));
        Store(out + 16 * i, _mm_xor_si128(keyStream, Load(in + 16 * i)));
    }
}

AES_TARGET void AesInstructionsCounterWithMac(TAesRoundKeys keys, TAesRoundKeys macKeys,
                                              const uint8_t counter[16], const uint8_t* in, uint8_t* out,
                                              size_t count, bool macOverOutput, uint8_t tagBytes[16]) {
    const __m128i counterTemplate = CounterTemplate(counter);
    const __m128i macFirstKey = RoundKey(macKeys, 0);
    __m128i tag = Load(tagBytes);
    __m128i keyStream = OneBlock<false>(keys, CounterBlock(counterTemplate, 0));
    for (size_t j = 0; j < count; ++j) {
        const __m128i input = Load(in + 16 * j);
        const __m128i output = _mm_xor_si128(input, keyStream);
        Store(out + 16 * j, output);
        // Two independent chains side by side: the next key stream block hides in the latency
        // of the tag chain, which no block can skip.
        keyStream = OneBlock<false>(keys, CounterBlock(counterTemplate, j + 1));
        // Round key 0 joins the block before it meets the chain: one step less on the chain.
        const __m128i macInput = _mm_xor_si128(macOverOutput ? output : input, macFirstKey);
        tag = RoundsAfterFirst<false>(macKeys, _mm_xor_si128(tag, macInput));
    }
    Store(tagBytes, tag);
}
