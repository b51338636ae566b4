#pragma once
// AES on the processor's AES instructions. The round keys are the schedules of the table code
// written out as bytes (FIPS-197 order); a decryption schedule is already that of the equivalent
// inverse cipher, which is what the instructions expect. Call only when AesInstructionsAvailable().
#include <cstddef>
#include <cstdint>

struct TAesRoundKeys {
    const uint8_t* Bytes; // 16 bytes per round key, Rounds + 1 of them, 16-byte aligned
    int Rounds;
};

// The processor has the AES instructions (checked once at run time).
bool AesInstructionsAvailable();

// count blocks, several at once; in and out may be the same buffer.
void AesInstructionsEncrypt(TAesRoundKeys keys, const uint8_t* in, uint8_t* out, size_t count);
void AesInstructionsDecrypt(TAesRoundKeys keys, const uint8_t* in, uint8_t* out, size_t count);

// Counter mode: block i of out := block i of in XOR AES(counter with BE32(i) in bytes 12-15).
void AesInstructionsCounter(TAesRoundKeys keys, const uint8_t counter[16], const uint8_t* in, uint8_t* out,
                            size_t count);

// Counter mode as above with a CBC-MAC chain tag := AES_mac(tag XOR c) over every ciphertext
// block c (the output block when enciphering, the input block when deciphering); the counter
// block of the next block is computed beside the serial chain.
void AesInstructionsCounterWithMac(TAesRoundKeys keys, TAesRoundKeys macKeys, const uint8_t counter[16],
                                   const uint8_t* in, uint8_t* out, size_t count, bool macOverOutput,
                                   uint8_t tag[16]);
