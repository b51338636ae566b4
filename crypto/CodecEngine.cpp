#include "crypto/CodecEngine.h"

#include "crypto/AesBlockCryptor.h"

#include <sqlite3.h>

#include <sys/random.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* VfsName = "kavrel-codec";
constexpr int DefaultPageSize = 4096; // the engine's page size for a new file
constexpr uint8_t JournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr int CdReadPage = 3, CdWritePage = 6, CdWriteJournal = 7;

enum class FileKind { MainDb, MainJournal, Temporary, Other };

// Temporary tables and their journals, statement journals, sorts and transient tables.
constexpr int TemporaryFileFlags =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

// A temporary file is stored under a key of its own, drawn when the file is made and gone with it:
// the engine alone reads the file back, and it is unlinked as soon as it is made. The engine does
// not tell which connection a temporary file serves, so those of every connection are enciphered,
// and no statement or setting of a keyed connection gets its data into a plain one. Counter mode
// by file position, as the engine reads and writes any byte range: a place written twice reuses
// its key stream, which keeps the data from a reader of the disk but not from one who watches the
// unlinked file change (through the process's descriptors, as its own user).
struct TTemporaryCipher {
    TFDBlockAESCryptor Aes;
    std::vector<uint8_t> Stream;
};

// Where the journal's record parser stands: records are page number (4 bytes), page image, checksum.
enum class JournalStep { ExpectPageNumber, ExpectImage, ExpectChecksum };

// The journal record just read back for a playback: the engine writes the page it was given back
// to the database right after reading the record's checksum, and that write stores the record's
// bytes as they are.
struct TPlayback {
    bool Pending = false;
    uint32_t PageNumber = 0;
    std::vector<uint8_t> Stored; // the record's image as the journal holds it
    std::vector<uint8_t> Given;  // the image handed to the engine
};

struct TCodecFile {
    sqlite3_file Base; // must stay first: SQLite sees this struct as its sqlite3_file
    sqlite3_file* Real;
    FileKind Kind;
    // Main database: the installed codec and the page size it works with.
    void* Codec;
    TCodecTransform Transform;
    TCodecSizeChange SizeChange;
    TCodecFree Free;
    int PageSize;
    std::vector<uint8_t>* Scratch;
    TPlayback* Playback;         // main database only
    const char* Path;            // main database: its file name, valid while the file is open
    bool WalFileRefused;         // main database: a WAL file beside it was refused at its last opening
    TTemporaryCipher* Temporary; // temporary files only
    // Main journal: its database and the record parser of writes and of reads. The checksum
    // shifts turn the engine's record checksum, taken over the image it sees, into the one over
    // the image stored, and back.
    TCodecFile* MainDb;
    JournalStep WriteStep;
    sqlite3_int64 WriteRecordOffset;
    uint32_t WritePageNumber;
    uint32_t WriteChecksumShift;
    JournalStep ReadStep;
    sqlite3_int64 ReadRecordOffset;
    uint32_t ReadPageNumber;
    uint32_t ReadChecksumShift;
};

sqlite3_vfs* UnixVfs = nullptr;
sqlite3_vfs CodecVfs;
sqlite3_io_methods CodecIoMethods;

bool IsPageSize(int n) {
    return n >= 512 && n <= 65536 && (n & (n - 1)) == 0;
}

uint32_t ReadBE32(const void* data) {
    const auto* b = static_cast<const uint8_t*>(data);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

void WriteBE32(uint32_t value, void* data) {
    auto* b = static_cast<uint8_t*>(data);
    b[0] = static_cast<uint8_t>(value >> 24);
    b[1] = static_cast<uint8_t>(value >> 16);
    b[2] = static_cast<uint8_t>(value >> 8);
    b[3] = static_cast<uint8_t>(value);
}

TTemporaryCipher* NewTemporaryCipher() {
    uint8_t key[32];
    if (getrandom(key, sizeof key, 0) != static_cast<ssize_t>(sizeof key))
        return nullptr;
    auto* cipher = new (std::nothrow) TTemporaryCipher();
    if (cipher)
        cipher->Aes.Initialize(key, 256, true);
    std::memset(key, 0, sizeof key);
    return cipher;
}

// XORs bytes [offset, offset + amount) of the file with its key stream: block b of the file is
// AES(BE64(0) || BE64(b)).
void ApplyKeyStream(TTemporaryCipher& cipher, void* data, int amount, sqlite3_int64 offset) {
    if (amount <= 0)
        return;
    const uint64_t first = static_cast<uint64_t>(offset) / 16;
    const size_t skip = static_cast<size_t>(offset % 16);
    const size_t blocks = (skip + amount + 15) / 16;
    cipher.Stream.assign(blocks * 16, 0);
    for (size_t i = 0; i < blocks; ++i) {
        WriteBE32(static_cast<uint32_t>((first + i) >> 32), &cipher.Stream[16 * i + 8]);
        WriteBE32(static_cast<uint32_t>(first + i), &cipher.Stream[16 * i + 12]);
    }
    cipher.Aes.EncryptBlocks(cipher.Stream.data(), cipher.Stream.data(), blocks);
    auto* bytes = static_cast<uint8_t*>(data);
    for (int i = 0; i < amount; ++i)
        bytes[i] ^= cipher.Stream[skip + i];
}

// The bytes of a page image that the engine's journal record checksum adds to the header's nonce:
// every 200th byte counted from the end, byte 0 excluded.
uint32_t ChecksumSample(const uint8_t* image, int pageSize) {
    uint32_t sum = 0;
    for (int i = pageSize - 200; i > 0; i -= 200)
        sum += image[i];
    return sum;
}

TCodecFile* AsCodecFile(sqlite3_file* file) {
    return (file && file->pMethods == &CodecIoMethods) ? reinterpret_cast<TCodecFile*>(file) : nullptr;
}

void SetPageSize(TCodecFile* db, int pageSize) {
    if (db->PageSize == pageSize)
        return;
    db->PageSize = pageSize;
    if (db->Codec)
        db->SizeChange(db->Codec, pageSize, 0);
}

int StoredSize(const uint8_t* bytes) {
    return bytes[0] == 0 && bytes[1] == 1 ? 65536 : (bytes[0] << 8) | bytes[1];
}

// Page size from the stored header (bytes 16-17 are never enciphered); 0 when the file has none.
int StoredPageSize(TCodecFile* db) {
    uint8_t header[2];
    if (db->Real->pMethods->xRead(db->Real, header, 2, 16) != SQLITE_OK)
        return 0;
    const int size = StoredSize(header);
    return IsPageSize(size) ? size : 0;
}

int KnownPageSize(TCodecFile* db) {
    if (db->PageSize == 0) {
        const int stored = StoredPageSize(db);
        SetPageSize(db, stored ? stored : DefaultPageSize);
    }
    return db->PageSize;
}

// ---- main database file ------------------------------------------------------------------

int DecipherInPlace(TCodecFile* db, void* page, uint32_t pageNumber) {
    return db->Transform(db->Codec, page, pageNumber, CdReadPage) ? SQLITE_OK : SQLITE_IOERR_READ;
}

// A short read is zero-filled. A page wholly past the end of the file was never written and is a
// zero page to the engine; a page cut short is damaged and goes to the codec like any other page.
bool PageCutShort(TCodecFile* db, sqlite3_int64 pageStart) {
    sqlite3_int64 size = 0;
    return db->Real->pMethods->xFileSize(db->Real, &size) == SQLITE_OK && size > pageStart;
}

int ReadWholePage(TCodecFile* db, void* page, int pageSize, sqlite3_int64 pageStart) {
    const int rc = db->Real->pMethods->xRead(db->Real, page, pageSize, pageStart);
    if (rc == SQLITE_IOERR_SHORT_READ && !PageCutShort(db, pageStart))
        return rc;
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return rc;
    return DecipherInPlace(db, page, static_cast<uint32_t>(pageStart / pageSize + 1));
}

int MainDbRead(TCodecFile* db, void* buffer, int amount, sqlite3_int64 offset) {
    db->Playback->Pending = false;
    const int pageSize = KnownPageSize(db);
    if (amount == pageSize && offset % pageSize == 0)
        return ReadWholePage(db, buffer, pageSize, offset);
    // Bytes 16..95 of page 1 are stored as they are.
    if (offset >= 16 && offset + amount <= 96)
        return db->Real->pMethods->xRead(db->Real, buffer, amount, offset);
    // Any other part of a page: read the whole page, decipher it and copy the slice.
    const sqlite3_int64 pageStart = offset / pageSize * pageSize;
    if (offset + amount > pageStart + pageSize)
        return SQLITE_IOERR_READ;
    std::vector<uint8_t>& scratch = *db->Scratch;
    scratch.resize(pageSize);
    const int rc = ReadWholePage(db, scratch.data(), pageSize, pageStart);
    if (rc == SQLITE_IOERR_SHORT_READ) {
        std::memset(buffer, 0, amount);
        return rc;
    }
    if (rc != SQLITE_OK)
        return rc;
    std::memcpy(buffer, scratch.data() + (offset - pageStart), amount);
    return SQLITE_OK;
}

int MainDbWrite(TCodecFile* db, const void* data, int amount, sqlite3_int64 offset) {
    // The engine writes whole pages only; the first page's write tells a new page size.
    if (!IsPageSize(amount) || offset % amount != 0)
        return SQLITE_IOERR_WRITE;
    if (offset == 0 || amount != KnownPageSize(db))
        SetPageSize(db, amount);
    const uint32_t pageNumber = static_cast<uint32_t>(offset / amount + 1);
    // A playback restores the page as the journal stored it: enciphered by the key the page had
    // before the transaction, whatever key (if any) the engine deciphered the record with. A
    // record the key cannot read (left in a reused journal from an earlier transaction) goes back
    // as it is, as it would in a plain file: a later record of the same page puts it right.
    TPlayback& playback = *db->Playback;
    const bool restoring = playback.Pending && playback.PageNumber == pageNumber &&
                           playback.Given.size() == static_cast<size_t>(amount) &&
                           std::memcmp(playback.Given.data(), data, amount) == 0;
    playback.Pending = false;
    if (restoring)
        return db->Real->pMethods->xWrite(db->Real, playback.Stored.data(), amount, offset);
    if (pageNumber == 1 && StoredSize(static_cast<const uint8_t*>(data) + 16) != amount)
        return SQLITE_IOERR_WRITE; // page 1 of another page size: see the page_size pragma
    // Enciphering leaves the engine's page as it is and gives its own buffer back, so the page is
    // handed over without a copy.
    const void* enciphered = db->Transform(db->Codec, const_cast<void*>(data), pageNumber, CdWritePage);
    if (!enciphered)
        return SQLITE_IOERR_WRITE;
    return db->Real->pMethods->xWrite(db->Real, enciphered, amount, offset);
}

// True when page 1 of the file deciphers, or when the file has no page 1 yet.
bool DatabaseKeyIsRight(TCodecFile* db) {
    const int pageSize = KnownPageSize(db);
    std::vector<uint8_t>& scratch = *db->Scratch;
    scratch.resize(pageSize);
    if (db->Real->pMethods->xRead(db->Real, scratch.data(), pageSize, 0) != SQLITE_OK)
        return true;
    return db->Transform(db->Codec, scratch.data(), 1, CdReadPage) != nullptr;
}

// ---- main journal ------------------------------------------------------------------------

bool IsJournalHeader(const void* data, int amount) {
    return amount >= 8 && std::memcmp(data, JournalMagic, 8) == 0;
}

TCodecFile* KeyedDatabase(TCodecFile* journal) {
    return (journal->MainDb && journal->MainDb->Codec) ? journal->MainDb : nullptr;
}

// Records are stored self-consistent: the image enciphered and the checksum taken over the bytes
// stored. So any opener, even one without the key, finds every record valid, and a playback that
// writes back the stored bytes restores the pages enciphered as they were.
int JournalWrite(TCodecFile* journal, const void* data, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = journal->Real;
    TCodecFile* db = KeyedDatabase(journal);
    if (journal->MainDb)
        journal->MainDb->Playback->Pending = false;
    // A write at the start is a new (or zeroed) header: the record sequence restarts.
    if (offset == 0 ||
        (journal->WriteStep == JournalStep::ExpectPageNumber && IsJournalHeader(data, amount))) {
        journal->WriteStep = JournalStep::ExpectPageNumber;
        return real->pMethods->xWrite(real, data, amount, offset);
    }
    switch (journal->WriteStep) {
    case JournalStep::ExpectPageNumber:
        if (amount == 4) {
            journal->WritePageNumber = ReadBE32(data);
            journal->WriteRecordOffset = offset;
            journal->WriteStep = JournalStep::ExpectImage;
        }
        return real->pMethods->xWrite(real, data, amount, offset);
    case JournalStep::ExpectImage:
        if (offset == journal->WriteRecordOffset + 4 && IsPageSize(amount)) {
            journal->WriteStep = JournalStep::ExpectChecksum;
            journal->WriteRecordOffset = offset + amount;
            journal->WriteChecksumShift = 0;
            if (!db)
                return real->pMethods->xWrite(real, data, amount, offset);
            SetPageSize(db, amount);
            std::vector<uint8_t>& scratch = *journal->Scratch;
            scratch.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + amount);
            const auto* enciphered = static_cast<const uint8_t*>(
                db->Transform(db->Codec, scratch.data(), journal->WritePageNumber, CdWriteJournal));
            if (!enciphered)
                return SQLITE_IOERR_WRITE;
            journal->WriteChecksumShift = ChecksumSample(enciphered, amount) -
                                          ChecksumSample(static_cast<const uint8_t*>(data), amount);
            return real->pMethods->xWrite(real, enciphered, amount, offset);
        }
        break;
    case JournalStep::ExpectChecksum:
        if (amount == 4 && offset == journal->WriteRecordOffset) {
            journal->WriteStep = JournalStep::ExpectPageNumber;
            uint8_t checksum[4];
            WriteBE32(ReadBE32(data) + journal->WriteChecksumShift, checksum);
            return real->pMethods->xWrite(real, checksum, 4, offset);
        }
        break;
    }
    journal->WriteStep = JournalStep::ExpectPageNumber;
    return real->pMethods->xWrite(real, data, amount, offset);
}

int JournalRead(TCodecFile* journal, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = journal->Real;
    TCodecFile* db = KeyedDatabase(journal);
    if (journal->MainDb)
        journal->MainDb->Playback->Pending = false;
    const int rc = real->pMethods->xRead(real, buffer, amount, offset);
    if (rc != SQLITE_OK) {
        journal->ReadStep = JournalStep::ExpectPageNumber;
        return rc;
    }
    if (amount == 4 && journal->ReadStep == JournalStep::ExpectChecksum &&
        offset == journal->ReadRecordOffset) {
        journal->ReadStep = JournalStep::ExpectPageNumber;
        if (!db)
            return rc;
        // Valid for the image handed over exactly when it was valid for the image stored.
        WriteBE32(ReadBE32(buffer) + journal->ReadChecksumShift, buffer);
        db->Playback->Pending = true;
        return rc;
    }
    if (amount == 4) {
        journal->ReadPageNumber = ReadBE32(buffer);
        journal->ReadRecordOffset = offset;
        journal->ReadStep = JournalStep::ExpectImage;
        return rc;
    }
    const bool image = journal->ReadStep == JournalStep::ExpectImage &&
                       offset == journal->ReadRecordOffset + 4 && IsPageSize(amount);
    journal->ReadStep = JournalStep::ExpectPageNumber;
    if (!image || !db)
        return rc;
    journal->ReadStep = JournalStep::ExpectChecksum;
    journal->ReadRecordOffset = offset + amount;
    SetPageSize(db, amount);
    TPlayback& playback = *db->Playback;
    auto* bytes = static_cast<uint8_t*>(buffer);
    playback.PageNumber = journal->ReadPageNumber;
    playback.Stored.assign(bytes, bytes + amount);
    if (!db->Transform(db->Codec, buffer, journal->ReadPageNumber, CdReadPage)) {
        // Under a key that does not open the database the journal stays untouched for the right
        // one. Under the right key the record is one the key cannot read (left from an earlier
        // transaction, or saved under the key before a key change): it goes over as stored, and
        // its checksum decides.
        if (!DatabaseKeyIsRight(db))
            return SQLITE_IOERR_READ;
        std::memcpy(buffer, playback.Stored.data(), amount);
    }
    playback.Given.assign(bytes, bytes + amount);
    journal->ReadChecksumShift =
        ChecksumSample(bytes, amount) - ChecksumSample(playback.Stored.data(), amount);
    return SQLITE_OK;
}

// ---- temporary files ---------------------------------------------------------------------

int TemporaryRead(TCodecFile* self, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = self->Real;
    const int rc = real->pMethods->xRead(real, buffer, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return rc;
    // A short read is zero-filled past the end of the file: only the bytes stored are deciphered.
    int stored = amount;
    if (rc == SQLITE_IOERR_SHORT_READ) {
        sqlite3_int64 size = 0;
        if (real->pMethods->xFileSize(real, &size) != SQLITE_OK)
            return SQLITE_IOERR_READ;
        stored = static_cast<int>(std::clamp<sqlite3_int64>(size - offset, 0, amount));
    }
    ApplyKeyStream(*self->Temporary, buffer, stored, offset);
    return rc;
}

int TemporaryWrite(TCodecFile* self, const void* data, int amount, sqlite3_int64 offset) {
    std::vector<uint8_t>& copy = *self->Scratch;
    const auto* bytes = static_cast<const uint8_t*>(data);
    copy.assign(bytes, bytes + amount);
    ApplyKeyStream(*self->Temporary, copy.data(), amount, offset);
    return self->Real->pMethods->xWrite(self->Real, copy.data(), amount, offset);
}

// ---- io methods --------------------------------------------------------------------------

int CodecClose(sqlite3_file* file) {
    TCodecFile* self = reinterpret_cast<TCodecFile*>(file);
    const int rc = self->Real->pMethods ? self->Real->pMethods->xClose(self->Real) : SQLITE_OK;
    if (self->Codec && self->Free)
        self->Free(self->Codec);
    self->Codec = nullptr;
    delete self->Scratch;
    self->Scratch = nullptr;
    delete self->Playback;
    self->Playback = nullptr;
    delete self->Temporary;
    self->Temporary = nullptr;
    return rc;
}

int CodecRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    TCodecFile* self = reinterpret_cast<TCodecFile*>(file);
    if (self->Kind == FileKind::MainDb && self->Codec)
        return MainDbRead(self, buffer, amount, offset);
    if (self->Kind == FileKind::MainJournal)
        return JournalRead(self, buffer, amount, offset);
    if (self->Kind == FileKind::Temporary)
        return TemporaryRead(self, buffer, amount, offset);
    return self->Real->pMethods->xRead(self->Real, buffer, amount, offset);
}

int CodecWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    TCodecFile* self = reinterpret_cast<TCodecFile*>(file);
    if (self->Kind == FileKind::MainDb && self->Codec)
        return MainDbWrite(self, data, amount, offset);
    if (self->Kind == FileKind::MainJournal)
        return JournalWrite(self, data, amount, offset);
    if (self->Kind == FileKind::Temporary)
        return TemporaryWrite(self, data, amount, offset);
    return self->Real->pMethods->xWrite(self->Real, data, amount, offset);
}

int CodecTruncate(sqlite3_file* file, sqlite3_int64 size) {
    sqlite3_file* real = reinterpret_cast<TCodecFile*>(file)->Real;
    return real->pMethods->xTruncate(real, size);
}

int CodecSync(sqlite3_file* file, int flags) {
    sqlite3_file* real = reinterpret_cast<TCodecFile*>(file)->Real;
    return real->pMethods->xSync(real, flags);
}

int CodecFileSize(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* real = reinterpret_cast<TCodecFile*>(file)->Real;
    return real->pMethods->xFileSize(real, size);
}

int CodecLock(sqlite3_file* file, int level) {
    sqlite3_file* real = reinterpret_cast<TCodecFile*>(file)->Real;
    return real->pMethods->xLock(real, level);
}

int CodecUnlock(sqlite3_file* file, int level) {
    sqlite3_file* real = reinterpret_cast<TCodecFile*>(file)->Real;
    return real->pMethods->xUnlock(real, level);
}

int CodecCheckReservedLock(sqlite3_file* file, int* result) {
    sqlite3_file* real = reinterpret_cast<TCodecFile*>(file)->Real;
    return real->pMethods->xCheckReservedLock(real, result);
}

char* Message(const char* text) {
    return sqlite3_mprintf("%s", text);
}

bool KeepsTemporaryDataInMemory(const char* value) {
    return value && (sqlite3_stricmp(value, "memory") == 0 || std::strcmp(value, "2") == 0);
}

// Pragmas that would bypass the codec on a keyed database, and the key pragmas, which this
// engine does not take: a key is given only through the data-access layer.
int CodecPragma(TCodecFile* self, char** args) {
    const char* name = args[1];
    const char* value = args[2];
    const bool keyed = self->Codec != nullptr;
    auto is = [name](const char* candidate) { return sqlite3_stricmp(name, candidate) == 0; };
    if (is("key") || is("hexkey") || is("textkey")) {
        args[0] = Message("Cipher: sqlite3_key_v2 is not supported");
        return SQLITE_ERROR;
    }
    if (is("rekey") || is("hexrekey") || is("textrekey")) {
        args[0] = Message("Cipher: sqlite3_rekey_v2 is not supported");
        return SQLITE_ERROR;
    }
    if (is("activate_extensions"))
        return SQLITE_OK;
    // A VACUUM to another page size copies the new pages into pages of the old size, each
    // enciphered as one unit, which the new size could not read back.
    if (keyed && value && is("page_size") && std::atoi(value) != KnownPageSize(self)) {
        sqlite3_int64 size = 0;
        if (self->Real->pMethods->xFileSize(self->Real, &size) == SQLITE_OK && size > 0) {
            args[0] = Message("Cipher: the page size of an encrypted database cannot be changed");
            return SQLITE_ERROR;
        }
    }
    if (keyed && is("temp_store") && value && !KeepsTemporaryDataInMemory(value)) {
        args[0] = Message("Cipher: temporary files must stay in memory for an encrypted database");
        return SQLITE_ERROR;
    }
    return SQLITE_NOTFOUND;
}

int CodecFileControl(sqlite3_file* file, int op, void* arg) {
    TCodecFile* self = reinterpret_cast<TCodecFile*>(file);
    if (self->Kind == FileKind::MainDb) {
        if (op == SQLITE_FCNTL_PRAGMA) {
            const int rc = CodecPragma(self, static_cast<char**>(arg));
            if (rc != SQLITE_NOTFOUND)
                return rc;
        }
        // Memory-mapped reads would hand the engine enciphered pages.
        if (op == SQLITE_FCNTL_MMAP_SIZE && self->Codec) {
            *static_cast<sqlite3_int64*>(arg) = 0;
            return SQLITE_OK;
        }
    }
    return self->Real->pMethods->xFileControl(self->Real, op, arg);
}

int CodecSectorSize(sqlite3_file* file) {
    sqlite3_file* real = reinterpret_cast<TCodecFile*>(file)->Real;
    return real->pMethods->xSectorSize(real);
}

int CodecDeviceCharacteristics(sqlite3_file* file) {
    sqlite3_file* real = reinterpret_cast<TCodecFile*>(file)->Real;
    return real->pMethods->xDeviceCharacteristics(real);
}

int CodecShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** pointer) {
    TCodecFile* self = reinterpret_cast<TCodecFile*>(file);
    if (self->Codec || !self->Real->pMethods->xShmMap)
        return SQLITE_IOERR_SHMMAP; // no WAL on a keyed database: its log would hold plain pages
    return self->Real->pMethods->xShmMap(self->Real, region, size, extend, pointer);
}

int CodecShmLock(sqlite3_file* file, int offset, int n, int flags) {
    sqlite3_file* real = reinterpret_cast<TCodecFile*>(file)->Real;
    return real->pMethods->xShmLock(real, offset, n, flags);
}

void CodecShmBarrier(sqlite3_file* file) {
    sqlite3_file* real = reinterpret_cast<TCodecFile*>(file)->Real;
    real->pMethods->xShmBarrier(real);
}

int CodecShmUnmap(sqlite3_file* file, int deleteFlag) {
    sqlite3_file* real = reinterpret_cast<TCodecFile*>(file)->Real;
    return real->pMethods->xShmUnmap ? real->pMethods->xShmUnmap(real, deleteFlag) : SQLITE_OK;
}

int CodecFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
    TCodecFile* self = reinterpret_cast<TCodecFile*>(file);
    *pointer = nullptr;
    if (self->Codec || self->Kind != FileKind::Other || self->Real->pMethods->iVersion < 3)
        return SQLITE_OK; // the engine falls back to reading
    return self->Real->pMethods->xFetch(self->Real, offset, amount, pointer);
}

int CodecUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    TCodecFile* self = reinterpret_cast<TCodecFile*>(file);
    if (self->Real->pMethods->iVersion < 3)
        return SQLITE_OK;
    return self->Real->pMethods->xUnfetch(self->Real, offset, pointer);
}

// ---- vfs ---------------------------------------------------------------------------------

bool UriHasKey(const char* name, int flags) {
    if (!(flags & SQLITE_OPEN_URI) || !name)
        return false;
    return sqlite3_uri_parameter(name, "key") || sqlite3_uri_parameter(name, "hexkey") ||
           sqlite3_uri_parameter(name, "textkey");
}

int CodecOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    TCodecFile* self = reinterpret_cast<TCodecFile*>(file);
    std::memset(self, 0, sizeof *self);
    self->Real = reinterpret_cast<sqlite3_file*>(self + 1);
    if (flags & SQLITE_OPEN_MAIN_DB) {
        // A key in the file name would need the unsupported second key entry point; opening the
        // file unkeyed instead would store it in the clear.
        if (UriHasKey(name, flags))
            return SQLITE_CANTOPEN;
        self->Kind = FileKind::MainDb;
        self->Path = name;
    } else if (flags & SQLITE_OPEN_MAIN_JOURNAL) {
        self->Kind = FileKind::MainJournal;
        self->MainDb = AsCodecFile(sqlite3_database_file_object(name));
    } else if (flags & SQLITE_OPEN_WAL) {
        // A WAL log would take the pages of a keyed database in the clear.
        TCodecFile* db = AsCodecFile(sqlite3_database_file_object(name));
        if (db && db->Codec) {
            db->WalFileRefused = true;
            return SQLITE_CANTOPEN;
        }
        self->Kind = FileKind::Other;
    } else if (flags & TemporaryFileFlags) {
        self->Kind = FileKind::Temporary;
    } else {
        self->Kind = FileKind::Other;
    }
    const int rc = UnixVfs->xOpen(UnixVfs, name, self->Real, flags, outFlags);
    if (rc != SQLITE_OK) {
        self->Real->pMethods = nullptr;
        return rc;
    }
    self->Scratch = new (std::nothrow) std::vector<uint8_t>();
    self->Playback = new (std::nothrow) TPlayback();
    if (self->Kind == FileKind::Temporary)
        self->Temporary = NewTemporaryCipher();
    if (!self->Scratch || !self->Playback || (self->Kind == FileKind::Temporary && !self->Temporary)) {
        delete self->Scratch;
        delete self->Playback;
        delete self->Temporary;
        self->Real->pMethods->xClose(self->Real);
        return SQLITE_NOMEM;
    }
    self->Base.pMethods = &CodecIoMethods;
    return SQLITE_OK;
}

int CodecDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return UnixVfs->xDelete(UnixVfs, name, syncDir);
}
int CodecAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    return UnixVfs->xAccess(UnixVfs, name, flags, result);
}
int CodecFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return UnixVfs->xFullPathname(UnixVfs, name, n, out);
}
void* CodecDlOpen(sqlite3_vfs*, const char* name) {
    return UnixVfs->xDlOpen(UnixVfs, name);
}
void CodecDlError(sqlite3_vfs*, int n, char* out) {
    UnixVfs->xDlError(UnixVfs, n, out);
}
void (*CodecDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return UnixVfs->xDlSym(UnixVfs, handle, symbol);
}
void CodecDlClose(sqlite3_vfs*, void* handle) {
    UnixVfs->xDlClose(UnixVfs, handle);
}
int CodecRandomness(sqlite3_vfs*, int n, char* out) {
    return UnixVfs->xRandomness(UnixVfs, n, out);
}
int CodecSleep(sqlite3_vfs*, int microseconds) {
    return UnixVfs->xSleep(UnixVfs, microseconds);
}
int CodecCurrentTime(sqlite3_vfs*, double* now) {
    return UnixVfs->xCurrentTime(UnixVfs, now);
}
int CodecGetLastError(sqlite3_vfs*, int n, char* out) {
    return UnixVfs->xGetLastError ? UnixVfs->xGetLastError(UnixVfs, n, out) : 0;
}
int CodecCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return UnixVfs->xCurrentTimeInt64(UnixVfs, now);
}

void RegisterVfs() {
    sqlite3_initialize();
    UnixVfs = sqlite3_vfs_find("unix");
    CodecIoMethods = sqlite3_io_methods{3,
                                        CodecClose,
                                        CodecRead,
                                        CodecWrite,
                                        CodecTruncate,
                                        CodecSync,
                                        CodecFileSize,
                                        CodecLock,
                                        CodecUnlock,
                                        CodecCheckReservedLock,
                                        CodecFileControl,
                                        CodecSectorSize,
                                        CodecDeviceCharacteristics,
                                        CodecShmMap,
                                        CodecShmLock,
                                        CodecShmBarrier,
                                        CodecShmUnmap,
                                        CodecFetch,
                                        CodecUnfetch};
    CodecVfs = sqlite3_vfs{};
    CodecVfs.iVersion = 2;
    CodecVfs.szOsFile = static_cast<int>(sizeof(TCodecFile)) + UnixVfs->szOsFile;
    CodecVfs.mxPathname = UnixVfs->mxPathname;
    CodecVfs.zName = VfsName;
    CodecVfs.xOpen = CodecOpen;
    CodecVfs.xDelete = CodecDelete;
    CodecVfs.xAccess = CodecAccess;
    CodecVfs.xFullPathname = CodecFullPathname;
    CodecVfs.xDlOpen = CodecDlOpen;
    CodecVfs.xDlError = CodecDlError;
    CodecVfs.xDlSym = CodecDlSym;
    CodecVfs.xDlClose = CodecDlClose;
    CodecVfs.xRandomness = CodecRandomness;
    CodecVfs.xSleep = CodecSleep;
    CodecVfs.xCurrentTime = CodecCurrentTime;
    CodecVfs.xGetLastError = CodecGetLastError;
    CodecVfs.xCurrentTimeInt64 = CodecCurrentTimeInt64;
    sqlite3_vfs_register(&CodecVfs, 1);
}

TCodecFile* DatabaseFile(sqlite3* db, const char* dbName) {
    sqlite3_file* file = nullptr;
    if (!db || sqlite3_file_control(db, dbName, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK)
        return nullptr;
    TCodecFile* self = AsCodecFile(file);
    return (self && self->Kind == FileKind::MainDb) ? self : nullptr;
}

std::mutex ErrorsLock;
std::map<sqlite3*, std::pair<int, std::string>> ConnectionErrors;

bool IsMemoryDatabaseName(const char* file) {
    return file && (file[0] == 0 || std::strcmp(file, ":memory:") == 0);
}

// A keyed connection refuses, before it runs, a statement that would store its data in a file
// outside the codec: an attached file (also the target of VACUUM INTO) and temporary files, in
// whichever schema the pragma names.
int KeyedConnectionGuard(void* db, int action, const char* arg1, const char* arg2, const char*, const char*) {
    const char* refusal = nullptr;
    if (action == SQLITE_ATTACH && !IsMemoryDatabaseName(arg1))
        refusal =
            "Cipher: only an in-memory database can be attached to an encrypted database or take its copy";
    else if (action == SQLITE_PRAGMA && arg1 && sqlite3_stricmp(arg1, "temp_store") == 0 && arg2 &&
             !KeepsTemporaryDataInMemory(arg2))
        refusal = "Cipher: temporary files must stay in memory for an encrypted database";
    if (!refusal)
        return SQLITE_OK;
    EngineSetError(static_cast<sqlite3*>(db), SQLITE_AUTH, refusal);
    return SQLITE_DENY;
}

} // namespace

void CodecUnitInitialization() {
    static std::once_flag once;
    std::call_once(once, RegisterVfs);
}

const char* CodecVfsName() {
    CodecUnitInitialization();
    return VfsName;
}

const char* EngineDatabaseName(sqlite3* db, int index) {
    if (!db)
        return nullptr;
    const char* name = sqlite3_db_name(db, index);
    return (name && DatabaseFile(db, name)) ? name : nullptr;
}

void* EngineGetCodec(sqlite3* db, const char* dbName) {
    TCodecFile* file = DatabaseFile(db, dbName);
    return file ? file->Codec : nullptr;
}

int EnginePageSize(sqlite3* db, const char* dbName) {
    TCodecFile* file = DatabaseFile(db, dbName);
    return file ? KnownPageSize(file) : DefaultPageSize;
}

bool EngineReadFileStart(sqlite3* db, const char* dbName, uint8_t out[16]) {
    TCodecFile* file = DatabaseFile(db, dbName);
    return file && file->Real->pMethods->xRead(file->Real, out, 16, 0) == SQLITE_OK;
}

bool EngineInstallCodec(sqlite3* db, const char* dbName, void* codec, TCodecTransform transform,
                        TCodecSizeChange sizeChange, TCodecFree freeCodec) {
    TCodecFile* file = DatabaseFile(db, dbName);
    if (!file) {
        if (codec)
            freeCodec(codec);
        return false;
    }
    if (file->Codec && file->Free)
        file->Free(file->Codec);
    file->Codec = codec;
    file->Transform = transform;
    file->SizeChange = sizeChange;
    file->Free = freeCodec;
    if (codec) {
        sizeChange(codec, KnownPageSize(file), 0);
        sqlite3_set_authorizer(db, KeyedConnectionGuard, db);
    }
    return true;
}

void EngineRequestReserve(sqlite3* db, const char* dbName, int reserve) {
    int value = reserve;
    sqlite3_file_control(db, dbName, SQLITE_FCNTL_RESERVE_BYTES, &value);
}

void EngineRandomness(int count, void* out) {
    sqlite3_randomness(count, out);
}

bool EngineKeepTemporaryDataInMemory(sqlite3* db, std::string* reason) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, &message);
    if (rc != SQLITE_OK && reason)
        *reason = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

int EngineRewriteAllPages(sqlite3* db) {
    // Without spills no rewritten page reaches the file before the commit, so nothing is read
    // back under the wrong key; temporary data stays in memory, so no plain copy is written.
    if (!EngineKeepTemporaryDataInMemory(db, nullptr))
        return SQLITE_ERROR;
    sqlite3_exec(db, "PRAGMA cache_spill = OFF", nullptr, nullptr, nullptr);
    const int rc = sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA cache_spill = ON", nullptr, nullptr, nullptr);
    return rc;
}

void EngineSetError(sqlite3* db, int code, const std::string& message) {
    std::lock_guard<std::mutex> guard(ErrorsLock);
    ConnectionErrors[db] = {code, message};
}

std::optional<std::pair<int, std::string>> EngineTakeError(sqlite3* db) {
    std::lock_guard<std::mutex> guard(ErrorsLock);
    auto it = ConnectionErrors.find(db);
    if (it == ConnectionErrors.end())
        return std::nullopt;
    auto error = it->second;
    ConnectionErrors.erase(it);
    return error;
}

void EngineForgetConnection(sqlite3* db) {
    std::lock_guard<std::mutex> guard(ErrorsLock);
    ConnectionErrors.erase(db);
}

std::optional<std::string> EngineTakeWalRefusal(sqlite3* db) {
    TCodecFile* file = DatabaseFile(db, "main");
    if (!file || !file->WalFileRefused)
        return std::nullopt;
    file->WalFileRefused = false;
    return std::string("Cipher: a WAL file lies beside the encrypted database (") + file->Path +
           "-wal); an encrypted database never uses one, so it is not opened while that file is there";
}
