// Writes to a keyed database and dies without warning before the N-th write to any file, as a
// killed process would. Used by the tests of crash recovery.
//   crash-writer FILE KEYTEXT WRITES-BEFORE-DEATH SYNCHRONOUS CACHE-PAGES [NEW-KEYTEXT]
// With NEW-KEYTEXT it changes the key instead of running its transaction ("-" for no key). With
// WRITES-BEFORE-DEATH -1 it lives and prints how many writes the transaction or key change made,
// so that a test can kill it before each of them.
#include "crypto/Codec.h"
#include "crypto/CodecEngine.h"
#include "platform/DbConnection.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

sqlite3_vfs* Base = nullptr;
sqlite3_vfs Dying;
sqlite3_io_methods DyingMethods;
long WritesLeft = -1;
long WritesDone = 0;

struct DyingFile {
    sqlite3_file Base;
    sqlite3_file* Real;
};

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<DyingFile*>(f)->Real;
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    if (WritesLeft == 0)
        _exit(42);
    if (WritesLeft > 0)
        --WritesLeft;
    ++WritesDone;
    return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = reinterpret_cast<DyingFile*>(file);
    self->Real = reinterpret_cast<sqlite3_file*>(self + 1);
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
        return Real(f)->pMethods->xTruncate(Real(f), s);
    };
    DyingMethods.xSync = [](sqlite3_file* f, int fl) { return Real(f)->pMethods->xSync(Real(f), fl); };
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
    const long killPoint = std::atol(argv[3]);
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
    if (killPoint < 0)
        std::printf("%ld\n", WritesDone);
    return 0; // survived: the kill point lay beyond the last write
}
