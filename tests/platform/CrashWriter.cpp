// Writes to a keyed database and dies without warning before the N-th write to any file, as a
// killed process would. Used by the tests of crash recovery.
//   crash-writer FILE KEYTEXT WRITES-BEFORE-DEATH SYNCHRONOUS CACHE-PAGES [NEW-KEYTEXT]
// With NEW-KEYTEXT it changes the key instead of running its transaction ("-" for no key). With
// WRITES-BEFORE-DEATH -1 it lives and prints how many writes the transaction or key change and the close
// made, so that a test can kill it before each of them. With WRITES-BEFORE-DEATH "record:LOG" it lives and
// records in LOG the files as they were before the transaction and then every write, truncation, sync and
// deletion of the database and its journal up to the connection's close, in order, as they reach the layer
// below the codec: what a power loss may keep a part of.
#include "crypto/Codec.h"
#include "crypto/CodecEngine.h"
#include "platform/database/DbConnection.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

sqlite3_vfs* Base = nullptr;
sqlite3_vfs Dying;
sqlite3_io_methods DyingMethods;
long WritesLeft = -1;
long WritesDone = 0;
FILE* Log = nullptr; // open while a recording runs

// The files a recording follows; every other file (there is none with temporary data in memory)
// is left out.
enum RecordedFile : uint8_t { MainDbFile = 0, JournalFile = 1, OtherFile = 2 };

struct DyingFile {
    sqlite3_file Base;
    sqlite3_file* Real;
    RecordedFile Kind;
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<DyingFile*>(f)->Real;
}

// One entry of the log: kind ('B' content before the transaction, -1 for no file; 'W' write;
// 'T' truncation to offset; 'S' sync; 'D' deletion), file, offset, byte count, bytes.
void Record(char kind, RecordedFile file, int64_t offset, const void* data, int32_t length) {
    if (!Log || file == OtherFile)
        return;
    const uint8_t head[2] = {static_cast<uint8_t>(kind), file};
    std::fwrite(head, 1, 2, Log);
    std::fwrite(&offset, sizeof offset, 1, Log);
    std::fwrite(&length, sizeof length, 1, Log);
    if (length > 0)
        std::fwrite(data, 1, length, Log);
}

void RecordContent(RecordedFile file, const std::string& path) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        Record('B', file, 0, nullptr, -1);
        return;
    }
    std::string content;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        content.append(chunk, n);
    std::fclose(in);
    Record('B', file, 0, content.data(), static_cast<int32_t>(content.size()));
}

RecordedFile KindOf(const char* name, int flags) {
    if (flags & SQLITE_OPEN_MAIN_DB)
        return MainDbFile;
    if (name && (flags & SQLITE_OPEN_MAIN_JOURNAL))
        return JournalFile;
    return OtherFile;
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    if (WritesLeft == 0)
        _exit(42);
    if (WritesLeft > 0)
        --WritesLeft;
    ++WritesDone;
    Record('W', reinterpret_cast<DyingFile*>(f)->Kind, offset, data, amount);
    return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = reinterpret_cast<DyingFile*>(file);
    self->Real = reinterpret_cast<sqlite3_file*>(self + 1);
    self->Kind = KindOf(name, flags);
    const int rc = Base->xOpen(Base, name, self->Real, flags, outFlags);
    if (rc != SQLITE_OK) {
        file->pMethods = nullptr;
        return rc;
    }
    DyingMethods = *self->Real->pMethods;
    DyingMethods.xWrite = Write;
    // Every other method takes the real file: forward through a small table of trampolines.
    DyingMethods.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
    DyingMethods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return Real(f)->pMethods->xRead(Real(f), b, n, o);
    };
    DyingMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) {
        Record('T', reinterpret_cast<DyingFile*>(f)->Kind, s, nullptr, 0);
        return Real(f)->pMethods->xTruncate(Real(f), s);
    };
    DyingMethods.xSync = [](sqlite3_file* f, int fl) {
        Record('S', reinterpret_cast<DyingFile*>(f)->Kind, 0, nullptr, 0);
        return Real(f)->pMethods->xSync(Real(f), fl);
    };
    DyingMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) {
        return Real(f)->pMethods->xFileSize(Real(f), s);
    };
    DyingMethods.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
    DyingMethods.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
    DyingMethods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
    };
    DyingMethods.xFileControl = [](sqlite3_file* f, int op, void* a) {
        return Real(f)->pMethods->xFileControl(Real(f), op, a);
    };
    DyingMethods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
    DyingMethods.xDeviceCharacteristics = [](sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    };
    DyingMethods.iVersion = 1;
    file->pMethods = &DyingMethods;
    return SQLITE_OK;
}

void InstallDyingVfs() {
    sqlite3_initialize();
    Base = sqlite3_vfs_find("unix");
    Dying = *Base;
    Dying.szOsFile = static_cast<int>(sizeof(DyingFile)) + Base->szOsFile;
    Dying.xOpen = Open;
    Dying.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
        const std::string path(name);
        if (path.size() > 8 && path.compare(path.size() - 8, 8, "-journal") == 0)
            Record('D', JournalFile, 0, nullptr, 0);
        return Base->xDelete(Base, name, syncDir);
    };
    Dying.pNext = nullptr;
    // Registered under the name of the default VFS so that the codec layer stacks on top of it.
    sqlite3_vfs_register(&Dying, 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7)
        return 2;
    InstallDyingVfs();
    CodecUnitInitialization();
    TDbConnection db;
    db.SetParam("Database", argv[1]);
    db.SetParam("Password", argv[2]);
    db.Open();
    db.ExecSQL(QString("PRAGMA synchronous = %1").arg(argv[4]));
    db.ExecSQL(QString("PRAGMA cache_size = %1").arg(argv[5]));
    // Committed work first, then a large transaction that rewrites most pages.
    db.ExecSQL("INSERT INTO t (id, body) VALUES (1000, 'committed in the writer')");
    const std::string recordTo = std::strncmp(argv[3], "record:", 7) == 0 ? argv[3] + 7 : "";
    const long killPoint = recordTo.empty() ? std::atol(argv[3]) : -2;
    if (!recordTo.empty()) {
        Log = std::fopen(recordTo.c_str(), "wb");
        if (!Log)
            return 4;
        RecordContent(MainDbFile, argv[1]);
        RecordContent(JournalFile, std::string(argv[1]) + "-journal");
    }
    WritesLeft = killPoint;
    WritesDone = 0;
    if (argc == 7) {
        const char* newKey = std::strcmp(argv[6], "-") == 0 ? "" : argv[6];
        if (sqlite3_rekey(db.Handle(), newKey, static_cast<int>(std::strlen(newKey))) != 0)
            return 3;
    } else {
        db.ExecSQL("BEGIN");
        db.ExecSQL("UPDATE t SET body = upper(body) || randomblob(64)");
        for (int i = 0; i < 40; ++i)
            db.ExecSQL("INSERT INTO t (id, body) VALUES (:id, hex(randomblob(300)))", {{"id", 2000 + i}});
        db.ExecSQL("DELETE FROM t WHERE id % 3 = 0");
        db.ExecSQL("COMMIT");
    }
    // What closing the connection writes, truncates or deletes is recorded and may be killed too.
    db.Close();
    if (killPoint == -1)
        std::printf("%ld\n", WritesDone);
    if (Log && std::fclose(Log) != 0)
        return 4;
    return 0; // survived: the kill point lay beyond the last write
}
