#pragma once
// The page codec of an enciphered database: the codec record with its two key slots, the page
// callback, and the key entry points of the engine.
#include "crypto/Cipher.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

enum : int32_t {
    erCipherAlgorithm = 1602,
    erCipherPassword = 1603,
    erCipherNotEncrypted = 1604,
};

// Operation codes of the page callback.
enum : int32_t {
    cdReadPage0 = 0,
    cdReadPage2 = 2,
    cdReadPage = 3,
    cdWritePage = 6,
    cdWriteJournal = 7,
};

struct TCipherSlot {
    uint8_t InitPending = 0;
    TFDCipherClass CipherClass = nullptr;
    std::unique_ptr<TFDCipher> Cipher;
    int32_t KeyBytes = 0; // 16, 24 or 32; 0: no key, pages pass unchanged
    int32_t KeyLength = 0;
    int32_t SlotReserve = 0;
    std::vector<uint8_t> KeyMaterial; // the whole key text, mode prefix included
};

struct TCodecState {
    int32_t PageSize = 0;
    int32_t SaltLength = 0;
    int32_t BufferSize = 0;
    std::vector<uint8_t> Salt;
    std::vector<uint8_t> PageBuffer;
    std::unique_ptr<TCipherSlot> ReadSlot;
    std::unique_ptr<TCipherSlot> WriteSlot;
    std::optional<std::string> ErrorText;
    int32_t ErrorTextLength = 0;
    int32_t CipherErrorCode = 0;
    // The stored error is a refused switch to WAL. The engine reads the pages back at once when
    // its commit fails, so the error stays for the caller of the statement until page 1 is next
    // written or another error replaces it.
    bool WalRefused = false;
};

// Held while a key is attached, so two connections cannot interleave their attachment.
std::mutex& CodecLock();

std::unique_ptr<TCipherSlot> NewCipherSlot();
void FreeCipherSlot(std::unique_ptr<TCipherSlot>& slot);
void SetSlotKey(TCipherSlot* slot, const void* key, int32_t n);
int SlotKeyDiffers(const TCipherSlot* slot, const void* key, int32_t n);

void SetCodecError(TCodecState* codec, const char* message, int32_t code);
int InitSlotCipher(TCodecState* codec, TCipherSlot* slot);
int RunSlotCipher(TCodecState* codec, TCipherSlot* slot, bool encipher, const uint8_t* source,
                  uint8_t* destination, int32_t length, uint32_t pageNumber, int32_t operation,
                  const uint8_t* rawPage);

// The page callback: deciphers a page just read (in place) or gives an enciphered copy of a page
// to be written; nullptr on failure, the error being stored in the codec.
void* CodecTransformPage(void* codec, void* page, uint32_t pageNumber, int32_t operation);
void CodecSizeChange(void* codec, int32_t pageSize, int32_t reserve);
void FreeCodec(void* codec);

int CodecAttach(sqlite3* db, int index, const void* key, int32_t n);
void CodecGetKey(sqlite3* db, int index, const void** key, int32_t* n);

extern "C" {
int sqlite3_key(sqlite3* db, const void* key, int n);
int sqlite3_key_v2(sqlite3* db, const char* dbName, const void* key, int n);
int sqlite3_rekey(sqlite3* db, const void* key, int n);
int sqlite3_rekey_v2(sqlite3* db, const char* dbName, const void* key, int n);
void sqlite3_activate_see(const char* text);
int ad_sqlite3GetEncryptionMode(sqlite3* db, const char** name, int* length);
int ad_sqlite3GetEncryptionError(sqlite3* db, const char** text, int* length, int* code);
}
