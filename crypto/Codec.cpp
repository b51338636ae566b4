/*
 * The engine calls CodecTransformPage for each page it reads or writes. Both slots' ciphers are
 * set up lazily on the first page after a key change. Reads are deciphered in place with the read
 * slot; writes are enciphered into PageBuffer with the write slot, and journal images with the
 * read slot. Page 1 keeps bytes 16..95 in the clear and stores the salt where the plain header
 * was. Failures are kept in TCodecState for ad_sqlite3GetEncryptionError. sqlite3_rekey puts the
 * new key in the write slot, rewrites every page, and only then moves the key into the read slot.
 */
#include "crypto/Codec.h"

#include "crypto/CipherRegistry.h"
#include "crypto/CodecEngine.h"

#include <cstring>
#include <exception>

namespace {
// The header of an unenciphered file. A read puts it back over the salt, and finding it on a raw
// page 1 marks a file that was never enciphered.
constexpr uint8_t PlainHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                     'o', 'r', 'm', 'a', 't', ' ', '3', 0};
constexpr int32_t SaltSize = 16;
constexpr int32_t ClearHeaderEnd = 96; // page 1 bytes 16..95 are stored in the clear

// Any code that is neither a read nor a write code passes the page through unchanged.
bool IsReadOperation(int32_t operation) {
    return operation == cdReadPage0 || operation == cdReadPage2 || operation == cdReadPage;
}

bool HasPlainHeader(const uint8_t* page) {
    return std::memcmp(page, PlainHeader, sizeof PlainHeader) == 0;
}

// Header bytes 18 and 19 are the file format's write and read versions; 2 means WAL. A WAL log
// would hold the pages outside the codec, so page 1 is the one place where the engine's choice of
// journal mode is recorded, whatever statement or spelling made it.
bool SaysWal(const uint8_t* pageOne) {
    return pageOne[18] == 2 || pageOne[19] == 2;
}

constexpr const char* WalRefusal = "WAL journal mode is not supported on an encrypted database";
} // namespace

// A function-local static, built once on first use and shared by every connection in the process.
std::mutex& CodecLock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<TCipherSlot> NewCipherSlot() {
    return std::make_unique<TCipherSlot>();
}

void FreeCipherSlot(std::unique_ptr<TCipherSlot>& slot) {
    slot.reset();
}

// Keeps a copy of the whole key text, prefix included, which is what Initialize later receives.
// Deriving is left to the next page callback through InitPending. When n is 0 or less, KeyBytes
// stays 0 and pages pass unchanged.
void SetSlotKey(TCipherSlot* slot, const void* key, int32_t n) {
    slot->KeyLength = n;
    slot->KeyBytes = 0;
    slot->SlotReserve = 0;
    slot->KeyMaterial.clear();
    if (n > 0) {
        const auto* bytes = static_cast<const uint8_t*>(key);
        slot->KeyMaterial.assign(bytes, bytes + n);
        TFDCipherClass cipherClass = nullptr;
        int32_t keyBytes = 0;
        // A key with no registered prefix, such as "secret", gets TFDCipherAES with 32 bytes,
        // which is the aes-256 mode.
        if (!FindCipherByPrefix(key, n, &cipherClass, &keyBytes)) {
            cipherClass = &TFDCipherAES::Class;
            keyBytes = 32;
        }
        // A cipher of another class cannot serve the new mode; the next page makes a new one.
        if (slot->Cipher && slot->CipherClass != cipherClass)
            slot->Cipher.reset();
        slot->CipherClass = cipherClass;
        slot->KeyBytes = keyBytes;
        // The per-page bytes the engine reserves: 32 for AES, 16 for CTR and 0 for ECB.
        slot->SlotReserve = cipherClass->ReserveLength();
    }
    slot->InitPending = 1;
}

// Returns 1 when the length or any byte differs. The full text is compared, so "AES-256:pw" and
// "aes-256:pw" count as different keys.
int SlotKeyDiffers(const TCipherSlot* slot, const void* key, int32_t n) {
    if (slot->KeyLength != n || static_cast<int32_t>(slot->KeyMaterial.size()) != n)
        return 1;
    return (n == 0 || std::memcmp(slot->KeyMaterial.data(), key, n) == 0) ? 0 : 1;
}

// Each call first wipes the previous error, WalRefused included, so a nullptr message only clears
// the state.
void SetCodecError(TCodecState* codec, const char* message, int32_t code) {
    codec->WalRefused = false;
    codec->ErrorText.reset();
    codec->ErrorTextLength = 0;
    codec->CipherErrorCode = 0;
    if (!message)
        return;
    // Every message is ASCII, so it is the same text in any single-byte code page.
    codec->ErrorText = std::string("Cipher: ") + message;
    codec->ErrorTextLength = static_cast<int32_t>(codec->ErrorText->size());
    codec->CipherErrorCode = code;
}

// Needs CipherClass, which SetSlotKey sets only for a non-empty key. A cipher of the same class is
// reused and re-initialized from the key text and salt.
int InitSlotCipher(TCodecState* codec, TCipherSlot* slot) {
    if (slot->KeyMaterial.empty() || slot->KeyLength == 0) {
        SetCodecError(codec, "Password must be not empty", erCipherPassword);
        return 1;
    }
    if (!slot->Cipher)
        slot->Cipher = slot->CipherClass->Create();
    slot->Cipher->Initialize(slot->KeyMaterial.data(), slot->KeyLength, codec->Salt.data(), codec->SaltLength,
                             static_cast<uint16_t>(slot->KeyBytes * 8));
    return 0;
}

// With no key the bytes are copied unchanged. Otherwise the length must be a whole number of
// 16-byte blocks, and Process receives the block count.
int RunSlotCipher(TCodecState* codec, TCipherSlot* slot, bool encipher, const uint8_t* source,
                  uint8_t* destination, int32_t length, uint32_t pageNumber, int32_t operation,
                  const uint8_t* rawPage) {
    if (slot->KeyBytes == 0) {
        std::memmove(destination, source, length);
        return 0;
    }
    if (!slot->Cipher) {
        SetCodecError(codec, "Algorythm is not assigned", erCipherAlgorithm);
        return 1;
    }
    if (length % 16 != 0) {
        SetCodecError(codec, "Invalid block size", erCipherAlgorithm);
        return 1;
    }
    // A decipher that fails, or cannot be checked, while raw page 1 still holds the plain header
    // means the file was never enciphered. It is reported as such, not as a wrong password. Writes
    // never set this flag.
    const bool plainPageOne = pageNumber == 1 && IsReadOperation(operation) && HasPlainHeader(rawPage);
    const int32_t r = slot->Cipher->Process(source, destination, length / 16, pageNumber, encipher);
    switch (r) {
    case cpTagMismatch:
        if (plainPageOne)
            SetCodecError(codec, "DB is not encrypted", erCipherNotEncrypted);
        else
            SetCodecError(codec, "Invalid password is specified or DB is corrupted", erCipherPassword);
        return 1;
    case cpNoCryptor:
        SetCodecError(codec, "Failed to initialize algorythm", erCipherAlgorithm);
        return 1;
    // Without an integrity check a wrong key still returns success, so only the plain-header test
    // can reject the page.
    case cpDoneUnchecked:
        if (plainPageOne) {
            SetCodecError(codec, "DB is not encrypted", erCipherNotEncrypted);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

void* CodecTransformPage(void* codecPointer, void* pagePointer, uint32_t pageNumber, int32_t operation) {
    auto* codec = static_cast<TCodecState*>(codecPointer);
    auto* page = static_cast<uint8_t*>(pagePointer);
    try {
        // InitPending is cleared whatever InitSlotCipher returns, so each key change initializes a
        // slot once. A failure stays as the stored error until a page succeeds.
        for (TCipherSlot* slot : {codec->ReadSlot.get(), codec->WriteSlot.get()}) {
            if (slot->InitPending) {
                InitSlotCipher(codec, slot);
                slot->InitPending = 0;
            }
        }
        // The buffer only grows: a page size of 4096, then 8192, then 4096 leaves it at 8192
        // bytes.
        if (codec->PageSize > codec->BufferSize) {
            codec->BufferSize = codec->PageSize;
            codec->PageBuffer.assign(codec->BufferSize, 0);
        }
        // Page 1 enciphers PageSize - 96 bytes. A 4096-byte page gives 4000 bytes, which is 250
        // blocks.
        const int32_t skip = pageNumber == 1 ? ClearHeaderEnd : 0;
        uint8_t* buffer = codec->PageBuffer.data();
        void* result = nullptr;
        // During a rekey from a plain file only the write slot is keyed, and that is enough to
        // make the database count as keyed.
        const bool keyed = codec->ReadSlot->KeyBytes != 0 || codec->WriteSlot->KeyBytes != 0;
        // Bytes 18 and 19 lie in the clear region, so the raw page shows them before any
        // deciphering. The page is returned untouched.
        if (keyed && pageNumber == 1 && (IsReadOperation(operation) || operation == cdWritePage) &&
            SaysWal(page)) {
            SetCodecError(codec, WalRefusal, erCipherAlgorithm);
            codec->WalRefused = true;
            return nullptr;
        }
        if (IsReadOperation(operation)) {
            if (RunSlotCipher(codec, codec->ReadSlot.get(), false, page + skip, buffer + skip,
                              codec->PageSize - skip, pageNumber, operation, page) == 0) {
                // The salt in bytes 0..15 is replaced by the plain header and the clear bytes
                // 16..95 are copied over. Only then does the whole plain page overwrite the raw
                // one. If deciphering fails, the page stays as it was read.
                if (pageNumber == 1) {
                    std::memcpy(buffer, PlainHeader, sizeof PlainHeader);
                    std::memcpy(buffer + SaltSize, page + SaltSize, ClearHeaderEnd - SaltSize);
                }
                std::memcpy(page, buffer, codec->PageSize);
                result = page;
            }
        } else if (operation == cdWritePage || operation == cdWriteJournal) {
            // A journal image holds the page as it was before the transaction, which the read
            // slot's key enciphered; a rollback deciphers it with that key again. Enciphering it
            // with the write slot would lose the old pages after an interrupted key change.
            TCipherSlot* slot = operation == cdWriteJournal ? codec->ReadSlot.get() : codec->WriteSlot.get();
            if (RunSlotCipher(codec, slot, true, page + skip, buffer + skip, codec->PageSize - skip,
                              pageNumber, operation, page) == 0) {
                if (pageNumber == 1) {
                    // Without a key the first 96 bytes are kept as they are, plain header
                    // included. With a key the salt takes bytes 0..15, and CodecAttach reads it
                    // back from the file's start.
                    if (slot->KeyBytes == 0)
                        std::memcpy(buffer, page, ClearHeaderEnd);
                    else {
                        std::memcpy(buffer, codec->Salt.data(), SaltSize);
                        std::memcpy(buffer + SaltSize, page + SaltSize, ClearHeaderEnd - SaltSize);
                    }
                }
                // The engine writes the enciphered copy in PageBuffer, and its own page stays
                // plain.
                result = buffer;
            }
        } else {
            result = page;
        }
        // Success clears the stored error, except a WAL refusal, which only a successful write of
        // page 1 clears.
        if (result && (!codec->WalRefused || (pageNumber == 1 && operation == cdWritePage)))
            SetCodecError(codec, nullptr, 0);
        return result;
    } catch (const std::exception& error) {
        SetCodecError(codec, error.what(), erCipherAlgorithm);
    } catch (...) {
        SetCodecError(codec, "Unknown failure", erCipherAlgorithm);
    }
    return nullptr;
}

// Only the page size is kept; the buffer grows on the next callback.
void CodecSizeChange(void* codec, int32_t pageSize, int32_t /*reserve*/) {
    static_cast<TCodecState*>(codec)->PageSize = pageSize;
}

void FreeCodec(void* codecPointer) {
    delete static_cast<TCodecState*>(codecPointer); // its slots go with it
}

// Runs under CodecLock. It returns 0 without installing anything when the index names no database
// or no key is given.
int CodecAttach(sqlite3* db, int index, const void* key, int32_t n) {
    std::lock_guard<std::mutex> guard(CodecLock());
    try {
        const char* dbName = EngineDatabaseName(db, index);
        if (!dbName)
            return 0;
        const int32_t pageSize = EnginePageSize(db, dbName);
        // With a keyed codec already installed, the same key is accepted quietly. A different key
        // leaves the codec as it is and records the error in it.
        if (auto* installed = static_cast<TCodecState*>(EngineGetCodec(db, dbName))) {
            installed->PageSize = pageSize;
            if (installed->ReadSlot->KeyBytes != 0) {
                if (SlotKeyDiffers(installed->ReadSlot.get(), key, n) == 0)
                    return 0;
                SetCodecError(installed, "Invalid password is specified", erCipherPassword);
                return 1;
            }
        }
        if (!key || n == 0)
            return 0;
        // Sorts, temporary tables and VACUUM would otherwise write their data to disk outside the
        // page cipher: a key that cannot keep them in memory is refused.
        std::string reason;
        if (!EngineKeepTemporaryDataInMemory(db, &reason)) {
            EngineSetError(db, 1,
                           "Cipher: the key is refused: temporary data cannot be kept in memory (" + reason +
                               ")");
            return 1;
        }
        auto codec = std::make_unique<TCodecState>();
        codec->PageSize = pageSize;
        codec->BufferSize = pageSize;
        codec->PageBuffer.assign(pageSize, 0);
        codec->ReadSlot = NewCipherSlot();
        codec->WriteSlot = NewCipherSlot();
        codec->SaltLength = SaltSize;
        codec->Salt.assign(SaltSize, 0);
        // The salt is the file's first 16 bytes. When those cannot be read, a random salt is used
        // instead.
        if (!EngineReadFileStart(db, dbName, codec->Salt.data()))
            EngineRandomness(SaltSize, codec->Salt.data());
        SetSlotKey(codec->ReadSlot.get(), key, n);
        SetSlotKey(codec->WriteSlot.get(), key, n);
        // Read before the release below, after which codec no longer points at the state.
        const int32_t reserve = codec->ReadSlot->SlotReserve;
        // The engine owns the codec from here, and frees it when it cannot take it.
        if (!EngineInstallCodec(db, dbName, codec.release(), CodecTransformPage, CodecSizeChange,
                                FreeCodec)) {
            EngineSetError(db, 1, "Cipher: the database file is not opened through the codec");
            return 1;
        }
        EngineRequestReserve(db, dbName, reserve);
        return 0;
    } catch (const std::exception& error) {
        EngineSetError(db, 1, std::string("Cipher: ") + error.what());
        return 1;
    }
}

// Gives the read slot's key text, prefix included. The pointer lasts only until that slot's key
// changes.
void CodecGetKey(sqlite3* db, int index, const void** key, int32_t* n) {
    *key = nullptr;
    *n = 0;
    const char* dbName = EngineDatabaseName(db, index);
    auto* codec = dbName ? static_cast<TCodecState*>(EngineGetCodec(db, dbName)) : nullptr;
    if (!codec)
        return;
    *key = codec->ReadSlot->KeyMaterial.empty() ? nullptr : codec->ReadSlot->KeyMaterial.data();
    *n = codec->ReadSlot->KeyLength;
}

extern "C" {

// Index 0 is the main database.
int sqlite3_key(sqlite3* db, const void* key, int n) {
    // Keying a file that the codec does not see would leave it in the clear.
    if (db && key && n > 0 && !EngineDatabaseName(db, 0)) {
        EngineSetError(db, 1, "Cipher: the database file is not opened through the codec");
        return 1;
    }
    if (db && key && n > 0) {
        // A refused second key is only stored as the codec error; a key refused outright leaves
        // the database without a codec, and the caller must know it.
        if (CodecAttach(db, 0, key, n) != 0 && !EngineGetCodec(db, EngineDatabaseName(db, 0)))
            return 1;
        return 0;
    }
    if (db)
        EngineSetError(db, 1, "Cipher: Password must be not empty");
    return 1;
}

// Both _v2 entry points always fail, and sqlite3_activate_see does nothing.
int sqlite3_key_v2(sqlite3* db, const char*, const void*, int) {
    if (db)
        EngineSetError(db, 1, "Cipher: sqlite3_key_v2 is not supported");
    return 1;
}

int sqlite3_rekey_v2(sqlite3* db, const char*, const void*, int) {
    if (db)
        EngineSetError(db, 1, "Cipher: sqlite3_rekey_v2 is not supported");
    return 1;
}

void sqlite3_activate_see(const char*) {}

int sqlite3_rekey(sqlite3* db, const void* key, int n) {
    if (!db)
        return 1;
    try {
        const char* dbName = EngineDatabaseName(db, 0);
        if (!dbName)
            return 0;
        // A null key means length 0, so the write slot passes pages unchanged and the rewrite
        // leaves the file plain.
        if (!key)
            n = 0;
        auto* codec = static_cast<TCodecState*>(EngineGetCodec(db, dbName));
        if (!codec && n == 0)
            return 0;
        // CodecAttach put the key in both slots and took the file's start as salt. Both are reset
        // here, because every page still on disk is plain.
        if (!codec) {
            if (CodecAttach(db, 0, key, n) != 0)
                return 1;
            codec = static_cast<TCodecState*>(EngineGetCodec(db, dbName));
            // The pages are still plain: read them unchanged until the rewrite has committed.
            EngineRandomness(SaltSize, codec->Salt.data());
            codec->ReadSlot->KeyBytes = 0;
            codec->ReadSlot->KeyLength = 0;
            codec->ReadSlot->SlotReserve = 0;
        }
        SetSlotKey(codec->WriteSlot.get(), key, n);
        // The reserve is requested before the rewrite, and only when it grows. For example, going
        // from aes-ctr (16) to aes (32) requests 32. The flag only picks the error message.
        const bool reserveChanges = codec->WriteSlot->SlotReserve != codec->ReadSlot->SlotReserve;
        if (codec->WriteSlot->SlotReserve > codec->ReadSlot->SlotReserve)
            EngineRequestReserve(db, dbName, codec->WriteSlot->SlotReserve);
        // The rewrite goes through the write slot; the old pages stay in the journal under the
        // read slot's key, so a failure part-way is rolled back to the old key.
        const int rc = EngineRewriteAllPages(db);
        if (rc != 0) {
            // The write slot gets the read slot's key back. When the read slot has no key, as
            // after a plain-to-keyed attach, the length is 0 and writes become plain again.
            std::vector<uint8_t> oldKey = codec->ReadSlot->KeyMaterial;
            SetSlotKey(codec->WriteSlot.get(), oldKey.data(),
                       codec->ReadSlot->KeyBytes ? codec->ReadSlot->KeyLength : 0);
            EngineSetError(db, 1,
                           reserveChanges ? "Cipher: failed to reserve an envelope space"
                                          : "Cipher: failed to change the DB password");
            return rc;
        }
        // Only after the rewrite has succeeded do both slots hold the new key.
        SetSlotKey(codec->ReadSlot.get(), key, n);
        return 0;
    } catch (const std::exception& error) {
        EngineSetError(db, 1, std::string("Cipher: ") + error.what());
        return 1;
    }
}

// Reports the write slot's mode, since that is the key pages are now written with. The name points
// into the registry table, and 1 means no key or no registered mode.
int ad_sqlite3GetEncryptionMode(sqlite3* db, const char** name, int* length) {
    *name = nullptr;
    *length = 0;
    const char* dbName = EngineDatabaseName(db, 0);
    auto* codec = dbName ? static_cast<TCodecState*>(EngineGetCodec(db, dbName)) : nullptr;
    if (!codec || !codec->WriteSlot || codec->WriteSlot->KeyBytes == 0)
        return 1;
    const char* mode = CipherNameOf(codec->WriteSlot->CipherClass, codec->WriteSlot->KeyBytes);
    if (!mode)
        return 1;
    *name = mode;
    *length = static_cast<int>(std::strlen(mode));
    return 0;
}

// Returns 1 when an error is stored. The text is valid until the next SetCodecError on this codec.
int ad_sqlite3GetEncryptionError(sqlite3* db, const char** text, int* length, int* code) {
    *text = nullptr;
    *length = 0;
    *code = 0;
    const char* dbName = EngineDatabaseName(db, 0);
    auto* codec = dbName ? static_cast<TCodecState*>(EngineGetCodec(db, dbName)) : nullptr;
    if (!codec || !codec->ErrorText)
        return 0;
    *text = codec->ErrorText->c_str();
    *length = codec->ErrorTextLength;
    *code = codec->CipherErrorCode;
    return 1;
}
}
