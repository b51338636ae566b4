// Whole databases through the data-access layer and the page codec: what reaches the disk, what
// comes back, and what survives failures.
#include "DatabaseFixture.h"

#include "crypto/Codec.h"
#include "crypto/CodecEngine.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString Mode = "aes-256";
const QString Password = "Xq7Lm2Rt9Vb4Kp1Zs8Hd";
const QByteArray Secret = "confidential-needle";

class EncryptedDatabase : public DatabaseTest {
protected:
    std::unique_ptr<TDbConnection> Keyed(const QString& name = "keyed.edb") {
        return Connect(Path(name), Mode, Password);
    }

    // A table of rows whose text is easy to look for on disk.
    static void Fill(TDbConnection& db, int rows, int from = 0) {
        db.ExecSQL("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, body TEXT)");
        db.ExecSQL("BEGIN");
        for (int i = from; i < from + rows; ++i)
            db.ExecSQL(
                "INSERT INTO t (id, body) VALUES (:id, :body)",
                {{"id", i},
                 {"body", QString("%1 row %2 %3").arg(QString(Secret)).arg(i).arg(QString(200, 'x'))}});
        db.ExecSQL("COMMIT");
    }

    // How opening the keyed file and reading it fails: the error text and code, or "opened".
    std::string OpeningError(const QString& name = "keyed.edb") {
        try {
            auto db = Keyed(name);
            Scalar(*db, "SELECT count(*) FROM sqlite_master");
            return "opened";
        } catch (const TDbError& error) {
            return Refusal(error.Message(), error.Code());
        }
    }
    static std::string Refusal(const QString& message, int code) {
        return QString("%1 (code %2)").arg(message).arg(code).toStdString();
    }

    static QString IntegrityCheck(TDbConnection& db) {
        return Scalar(db, "PRAGMA integrity_check").toString();
    }
};

TEST_F(EncryptedDatabase, RowsComeBackOnlyWithTheRightKey) {
    {
        auto db = Keyed();
        Fill(*db, 300);
    }
    auto db = Keyed();
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 300);
    EXPECT_EQ(Scalar(*db, "SELECT body FROM t WHERE id = 17").toString().left(26),
              QString(Secret) + " row 17");
    EXPECT_EQ(IntegrityCheck(*db), "ok");
    db.reset();

    struct Case {
        const char* name;
        QString encrypt, password;
        QString message;
        int code;
    } cases[] = {
        {"wrong password", Mode, "Wrong2Password3Given4",
         "Cipher: Invalid password is specified or DB is corrupted", erCipherPassword},
        {"other mode", "aes-128", Password, "Cipher: Invalid password is specified or DB is corrupted",
         erCipherPassword},
    };
    for (const Case& c : cases) {
        try {
            Connect(Path("keyed.edb"), c.encrypt, c.password);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const TDbError& error) {
            EXPECT_EQ(error.Message(), c.message) << c.name;
            EXPECT_EQ(error.Code(), c.code) << c.name;
            EXPECT_FALSE(error.Message().contains(c.password)) << c.name;
        }
    }
    // Without a key the engine sees no database at all.
    try {
        Connect(Path("keyed.edb"), "", "");
        ADD_FAILURE() << "opened without key";
    } catch (const TDbError& error) {
        EXPECT_EQ(error.Code() & 0xff, SQLITE_NOTADB) << error.Message().toStdString();
    }
}

TEST_F(EncryptedDatabase, NothingPlainReachesTheDisk) {
    {
        auto db = Keyed();
        Fill(*db, 200);
    }
    const QByteArray file = ReadFile(Path("keyed.edb"));
    ASSERT_GT(file.size(), 4096);
    EXPECT_FALSE(file.startsWith("SQLite format 3"));
    EXPECT_EQ(static_cast<uint8_t>(file[20]), 32) << "reserved bytes per page";
    EXPECT_EQ(file.indexOf(Secret), -1);
    EXPECT_EQ(file.indexOf("CREATE TABLE"), -1);

    // Mid-transaction: the journal holds the old pages, the file may hold spilled new ones.
    auto db = Keyed();
    db->ExecSQL("PRAGMA cache_size = 5");
    db->ExecSQL("BEGIN");
    db->ExecSQL("UPDATE t SET body = 'new ' || body");
    db->ExecSQL("INSERT INTO t (id, body) VALUES (100000, :body)", {{"body", QString("fresh-needle")}});
    const QByteArray journal = ReadFile(Path("keyed.edb-journal"));
    ASSERT_GT(journal.size(), 4096) << "a journal exists while the transaction is open";
    EXPECT_EQ(journal.indexOf(Secret), -1);
    const QByteArray during = ReadFile(Path("keyed.edb"));
    EXPECT_EQ(during.indexOf(Secret), -1);
    EXPECT_EQ(during.indexOf("fresh-needle"), -1);
    db->ExecSQL("COMMIT");
}

TEST_F(EncryptedDatabase, PlainFileWithKeyIsNotEncrypted) {
    {
        auto plain = Connect(Path("plain.db"), "", "");
        Fill(*plain, 3);
    }
    try {
        Connect(Path("plain.db"), Mode, Password);
        ADD_FAILURE() << "a plain file opened with a key";
    } catch (const TDbError& error) {
        EXPECT_EQ(error.Message(), "Cipher: DB is not encrypted");
        EXPECT_EQ(error.Code(), erCipherNotEncrypted);
    }
    EXPECT_TRUE(ReadFile(Path("plain.db")).startsWith("SQLite format 3"))
        << "the plain file is left as it was";
}

TEST_F(EncryptedDatabase, KeyEntryPoints) {
    auto db = Keyed();
    Fill(*db, 2);
    sqlite3* handle = db->Handle();
    const char* name = nullptr;
    int length = 0;
    ASSERT_EQ(ad_sqlite3GetEncryptionMode(handle, &name, &length), 0);
    EXPECT_EQ(std::string(name, length), "aes-256");

    // The same key again changes nothing; another is refused and only stored as the codec error.
    const QByteArray key = TDbConnection::KeyText(Mode, Password);
    EXPECT_EQ(sqlite3_key(handle, key.constData(), key.size()), 0);
    const char* text = nullptr;
    int code = 0;
    EXPECT_EQ(ad_sqlite3GetEncryptionError(handle, &text, &length, &code), 0);
    EXPECT_EQ(sqlite3_key(handle, "aes-256:other", 13), 0);
    ASSERT_EQ(ad_sqlite3GetEncryptionError(handle, &text, &length, &code), 1);
    EXPECT_EQ(std::string(text, length), "Cipher: Invalid password is specified");
    EXPECT_EQ(code, erCipherPassword);
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 2) << "the first key stays";

    EXPECT_EQ(sqlite3_key(handle, "", 0), 1);
    for (const char* pragma : {"PRAGMA key = 'x'", "PRAGMA hexkey = '00'", "PRAGMA rekey = 'x'"}) {
        try {
            db->ExecSQL(pragma);
            ADD_FAILURE() << pragma;
        } catch (const TDbError& error) {
            EXPECT_TRUE(error.Message().startsWith("Cipher: sqlite3_")) << error.Message().toStdString();
        }
    }
    EXPECT_EQ(sqlite3_key_v2(handle, "main", "k", 1), 1);
    EXPECT_EQ(sqlite3_rekey_v2(handle, "main", "k", 1), 1);

    auto plain = Connect(Path("plain.db"), "", "");
    EXPECT_EQ(ad_sqlite3GetEncryptionMode(plain->Handle(), &name, &length), 1);
    auto unprefixed = Connect(Path("unprefixed.edb"), "", "just-a-password");
    EXPECT_EQ(ad_sqlite3GetEncryptionMode(unprefixed->Handle(), &name, &length), 0);
    EXPECT_EQ(std::string(name, length), "aes-256");
}

TEST_F(EncryptedDatabase, RefusesWhatWouldBypassTheCodec) {
    auto db = Keyed();
    Fill(*db, 2);
    EXPECT_THROW(db->ExecSQL("PRAGMA journal_mode = WAL"), TDbError);
    EXPECT_THROW(db->ExecSQL("PRAGMA temp_store = FILE"), TDbError);
    EXPECT_EQ(Scalar(*db, "PRAGMA temp_store").toInt(), 2) << "temporary data stays in memory";
    db->ExecSQL("PRAGMA mmap_size = 1000000");
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 2);
    EXPECT_EQ(ReadFile(Path("keyed.edb")).indexOf(Secret), -1);
    auto plain = Connect(Path("plain.db"), "", "");
    EXPECT_EQ(Scalar(*plain, "PRAGMA journal_mode = WAL").toString(), "wal") << "a plain file may use WAL";
}

// The engine takes any leading part of a mode name ("w" is WAL): whatever the spelling, a keyed
// database keeps its rollback journal, writes no log and opens as before.
TEST_F(EncryptedDatabase, NoSpellingOfWalWritesALog) {
    for (const char* spelling : {"w", "W", "wa", "Wa", "wal", "WAL", "wAl"}) {
        SCOPED_TRACE(spelling);
        const QString name = QString("wal-%1.edb").arg(QString(QByteArray(spelling).toHex()));
        {
            auto db = Keyed(name);
            Fill(*db, 20);
            try {
                db->ExecSQL(QString("PRAGMA journal_mode = %1").arg(spelling));
                ADD_FAILURE() << "WAL was taken";
            } catch (const TDbError& error) {
                EXPECT_EQ(error.Message(),
                          "Cipher: WAL journal mode is not supported on an encrypted database");
            }
            Fill(*db, 5, 100);
        }
        const QByteArray file = ReadFile(Path(name));
        ASSERT_GT(file.size(), 100);
        EXPECT_EQ(file.mid(18, 2), QByteArray("\x01\x01", 2)) << "the header keeps the rollback journal";
        EXPECT_FALSE(QFileInfo::exists(Path(name) + "-wal"));
        auto db = Keyed(name);
        EXPECT_EQ(Scalar(*db, "PRAGMA journal_mode").toString(), "delete");
        EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 25);
        EXPECT_EQ(IntegrityCheck(*db), "ok");
    }
}

// A header that says WAL (damaged or tampered with) is the codec's to report.
TEST_F(EncryptedDatabase, HeaderThatSaysWalGivesACodecError) {
    {
        auto db = Keyed();
        Fill(*db, 20);
    }
    QFile file(Path("keyed.edb"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(18);
    file.write(QByteArray("\x02\x02", 2));
    file.close();
    EXPECT_EQ(OpeningError(), Refusal("Cipher: WAL journal mode is not supported on an encrypted database",
                                      erCipherAlgorithm));
    EXPECT_FALSE(QFileInfo::exists(Path("keyed.edb-wal")));
}

// A keyed database never has a WAL file; one beside it (left by another program, or planted) is
// named in the refusal and left as it is.
TEST_F(EncryptedDatabase, WalFileBesideAKeyedFileIsNamed) {
    {
        auto db = Keyed();
        Fill(*db, 20);
    }
    const QByteArray log = QByteArray("\x37\x7f\x06\x82", 4) + QByteArray(4092, 'w');
    QFile wal(Path("keyed.edb-wal"));
    ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
    wal.write(log);
    wal.close();
    EXPECT_EQ(
        OpeningError(),
        Refusal("Cipher: a WAL file lies beside the encrypted database (" + Path("keyed.edb-wal") +
                    "); an encrypted database never uses one, so it is not opened while that file is there",
                erCipherAlgorithm));
    EXPECT_EQ(ReadFile(Path("keyed.edb-wal")), log);
    ASSERT_TRUE(QFile::remove(Path("keyed.edb-wal")));
    auto db = Keyed();
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 20);
}

TEST_F(EncryptedDatabase, RollbackRestoresThePages) {
    auto db = Keyed();
    Fill(*db, 500);
    // Several transactions on one handle: in exclusive mode the journal file lives on.
    for (int round = 0; round < 3; ++round) {
        db->ExecSQL("PRAGMA cache_size = 8");
        db->ExecSQL("BEGIN");
        db->ExecSQL("DELETE FROM t WHERE id % 2 = 0");
        db->ExecSQL("UPDATE t SET body = 'changed'");
        db->ExecSQL("ROLLBACK");
        EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 500) << round;
        EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t WHERE body = 'changed'").toInt(), 0) << round;
        Fill(*db, 10, 1000 + round * 10);
        db->ExecSQL("DELETE FROM t WHERE id >= 1000");
    }
    EXPECT_EQ(IntegrityCheck(*db), "ok");
    db.reset();
    db = Keyed();
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 500);
    EXPECT_EQ(IntegrityCheck(*db), "ok");
}

class SpilledTransaction : public EncryptedDatabase, public testing::WithParamInterface<int> {};

TEST_P(SpilledTransaction, SeveralJournalHeadersRollBackOrCommit) {
    const int pageSize = GetParam();
    auto db = Keyed();
    db->ExecSQL(QString("PRAGMA page_size = %1").arg(pageSize));
    Fill(*db, 400);
    ASSERT_EQ(Scalar(*db, "PRAGMA page_size").toInt(), pageSize);
    auto bodies = [&db] {
        return Scalar(*db, "SELECT group_concat(body, '|') FROM t ORDER BY id").toString();
    };
    const QString before = bodies();
    // With synchronous writes a cache spill starts a new journal header; with 512-byte pages
    // and sectors each header is written as one chunk exactly one page long.
    db->ExecSQL("PRAGMA synchronous = FULL");
    db->ExecSQL("PRAGMA cache_size = 4");
    const QString suffix(300, 'y');
    auto bigTransaction = [&](const char* end) {
        db->ExecSQL("BEGIN");
        db->ExecSQL("UPDATE t SET body = body || :suffix", {{"suffix", suffix}});
        db->ExecSQL("INSERT INTO t (id, body) SELECT id + 5000, body FROM t");
        db->ExecSQL("DELETE FROM t WHERE id >= 5000");
        db->ExecSQL(end);
    };
    bigTransaction("ROLLBACK");
    EXPECT_EQ(bodies(), before);
    EXPECT_EQ(IntegrityCheck(*db), "ok");
    bigTransaction("COMMIT");
    db.reset();
    db = Keyed();
    QStringList expected = before.split('|');
    for (QString& body : expected)
        body += suffix;
    EXPECT_EQ(bodies(), expected.join('|'));
    EXPECT_EQ(IntegrityCheck(*db), "ok");
}

INSTANTIATE_TEST_SUITE_P(PageSizes, SpilledTransaction, testing::Values(512, 4096));

TEST_F(EncryptedDatabase, LargeValuesReadFromOverflowPages) {
    const QString large = QString("overflow ").repeated(30000);
    {
        auto db = Keyed();
        db->ExecSQL("CREATE TABLE big (v TEXT)");
        db->ExecSQL("INSERT INTO big (v) VALUES (:v)", {{"v", large}});
    }
    // A fresh connection reads the overflow chain straight from the file, partly by sub-page reads.
    auto db = Keyed();
    EXPECT_EQ(Scalar(*db, "SELECT v FROM big").toString(), large);
    EXPECT_EQ(Scalar(*db, "SELECT substr(v, 99001, 9) FROM big").toString(), "overflow ");
}

// The engine may read part of any page (direct overflow reads take the first bytes of an
// overflow page): such a read must give the plain bytes of that part of the page.
TEST_F(EncryptedDatabase, PartialReadsOfAnyPageGivePlainBytes) {
    auto db = Keyed();
    db->ExecSQL("CREATE TABLE big (v TEXT)");
    db->ExecSQL("INSERT INTO big (v) VALUES (:v)", {{"v", QString("overflow ").repeated(3000)}});
    sqlite3_file* file = nullptr;
    ASSERT_EQ(sqlite3_file_control(db->Handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file), SQLITE_OK);
    const int pageSize = Scalar(*db, "PRAGMA page_size").toInt();
    const int pages = Scalar(*db, "PRAGMA page_count").toInt();
    ASSERT_GE(pages, 4);
    struct Slice {
        int offset, length;
    } slices[] = {{0, 100}, {0, pageSize - 32}, {4, pageSize - 36}, {1000, 16}, {pageSize - 40, 8}};
    for (int page = 1; page <= pages; ++page) {
        QByteArray whole(pageSize, '\0');
        ASSERT_EQ(file->pMethods->xRead(file, whole.data(), pageSize, qint64(page - 1) * pageSize),
                  SQLITE_OK);
        for (const Slice& slice : slices) {
            QByteArray part(slice.length, '\0');
            ASSERT_EQ(file->pMethods->xRead(file, part.data(), slice.length,
                                            qint64(page - 1) * pageSize + slice.offset),
                      SQLITE_OK)
                << "page " << page << " at " << slice.offset;
            EXPECT_EQ(part, whole.mid(slice.offset, slice.length))
                << "page " << page << " at " << slice.offset;
        }
    }
    QByteArray pageOne(100, '\0');
    file->pMethods->xRead(file, pageOne.data(), 100, 0);
    EXPECT_TRUE(pageOne.startsWith("SQLite format 3")) << "the header read gives the plain header";
}

TEST_F(EncryptedDatabase, EveryPageSize) {
    for (int pageSize : {512, 1024, 8192, 65536}) {
        const QString name = QString("size%1.edb").arg(pageSize);
        {
            auto db = Keyed(name);
            db->ExecSQL(QString("PRAGMA page_size = %1").arg(pageSize));
            Fill(*db, 150);
        }
        const QByteArray file = ReadFile(Path(name));
        ASSERT_GE(file.size(), 100);
        const int stored = (static_cast<uint8_t>(file[16]) << 8) | static_cast<uint8_t>(file[17]);
        EXPECT_EQ(stored == 1 ? 65536 : stored, pageSize);
        EXPECT_EQ(file.indexOf(Secret), -1) << pageSize;
        auto db = Keyed(name);
        EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 150) << pageSize;
        EXPECT_EQ(IntegrityCheck(*db), "ok") << pageSize;
    }
}

TEST_F(EncryptedDatabase, VacuumKeepsTheDatabaseEnciphered) {
    auto db = Keyed();
    Fill(*db, 300);
    db->ExecSQL("DELETE FROM t WHERE id < 200");
    db->ExecSQL("VACUUM");
    // Another page size would need every page re-enciphered in new units: refused, nothing lost.
    EXPECT_THROW(db->ExecSQL("PRAGMA page_size = 2048"), TDbError);
    db->ExecSQL("VACUUM");
    EXPECT_EQ(Scalar(*db, "PRAGMA page_size").toInt(), 4096);
    db.reset();
    EXPECT_EQ(ReadFile(Path("keyed.edb")).indexOf(Secret), -1);
    db = Keyed();
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 100);
    EXPECT_EQ(IntegrityCheck(*db), "ok");
}

struct RekeyStep {
    const char* keyText; // empty: plain
    int reserveAtLeast;
};

TEST_F(EncryptedDatabase, RekeyThroughModesAndBackToPlain) {
    const QString file = Path("rekey.db");
    {
        auto db = Connect(file, "", "");
        Fill(*db, 250);
    }
    QString current;
    const RekeyStep steps[] = {{"aes-ctr-128:first key", 16},
                               {"aes-256:second key", 32},
                               {"aes-ecb-256:third key", 32},
                               {"aes-192:fourth", 32},
                               {"", 32}};
    for (const RekeyStep& step : steps) {
        {
            auto db = Connect(file, "", current);
            const QByteArray key(step.keyText);
            ASSERT_EQ(sqlite3_rekey(db->Handle(), key.constData(), key.size()), 0) << step.keyText;
            EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 250)
                << "readable at once, " << step.keyText;
        }
        current = step.keyText;
        const QByteArray bytes = ReadFile(file);
        EXPECT_EQ(bytes.startsWith("SQLite format 3"), current.isEmpty()) << step.keyText;
        EXPECT_EQ(bytes.indexOf(Secret) == -1, !current.isEmpty()) << step.keyText;
        EXPECT_GE(static_cast<uint8_t>(bytes[20]), step.reserveAtLeast) << step.keyText;
        auto db = Connect(file, "", current);
        EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 250) << step.keyText;
        EXPECT_EQ(IntegrityCheck(*db), "ok") << step.keyText;
    }
}

// A key change that fails (here: a statement is still reading) leaves the file and every later
// write under the old key.
TEST_F(EncryptedDatabase, FailedRekeyKeepsWritingUnderTheOldKey) {
    auto db = Keyed();
    Fill(*db, 300);
    sqlite3_stmt* reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db->Handle(), "SELECT id FROM t", -1, &reading, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
    const QByteArray newKey = "aes-256:another key";
    EXPECT_NE(sqlite3_rekey(db->Handle(), newKey.constData(), newKey.size()), 0);
    sqlite3_finalize(reading);
    db->ExecSQL("UPDATE t SET body = 'after the failed key change ' || id");
    db.reset();
    db = Keyed();
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t WHERE body LIKE 'after the failed%'").toInt(), 300);
    EXPECT_EQ(IntegrityCheck(*db), "ok");
}

// A rollback that read pages back from the journal must not shape how later pages are written.
TEST_F(EncryptedDatabase, RekeyAfterRollbackInMemoryJournalMode) {
    auto db = Keyed();
    Fill(*db, 300);
    // In normal locking mode the rollback deletes its journal rather than writing to it again.
    db->ExecSQL("PRAGMA locking_mode = NORMAL");
    db->ExecSQL("PRAGMA cache_size = 5");
    db->ExecSQL("BEGIN");
    db->ExecSQL("UPDATE t SET body = 'rolled back'");
    db->ExecSQL("ROLLBACK");
    db->ExecSQL("PRAGMA journal_mode = MEMORY");
    const QByteArray newKey = "aes-256:another key";
    ASSERT_EQ(sqlite3_rekey(db->Handle(), newKey.constData(), newKey.size()), 0);
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 300);
    db.reset();
    auto reopened = Connect(Path("keyed.edb"), "", QString(newKey));
    EXPECT_EQ(Scalar(*reopened, "SELECT count(*) FROM t WHERE body LIKE 'confidential%'").toInt(), 300);
    EXPECT_EQ(IntegrityCheck(*reopened), "ok");
}

// A file cut inside its last page: the damaged page is the codec's to report, as a bad tag is.
TEST_F(EncryptedDatabase, TornLastPageIsReportedByTheCodec) {
    {
        auto db = Keyed();
        Fill(*db, 300);
    }
    QFile file(Path("keyed.edb"));
    ASSERT_TRUE(file.resize(file.size() - 1000));
    auto db = Keyed();
    try {
        Scalar(*db, "SELECT count(*) FROM t WHERE body LIKE '%row 299 %'");
        ADD_FAILURE() << "the torn page was read";
    } catch (const TDbError& error) {
        EXPECT_EQ(error.Message(), "Cipher: Invalid password is specified or DB is corrupted");
        EXPECT_EQ(error.Code(), erCipherPassword);
    }
}

// A page 1 that fails its tag is damaged or tampered with, whatever lies beside the file: the
// journal an exclusive connection keeps while it runs (and leaves after a crash), which holds page 1
// as it was before the last commit, or such a journal planted there. The file is refused, not read
// under an older schema or a header nobody checked.
TEST_F(EncryptedDatabase, PageOneThatFailsItsTagIsRefusedWhateverLiesBesideIt) {
    const QString live = Path("keyed.edb");
    QByteArray olderPageOne, leftFile, leftJournal;
    {
        auto db = Keyed();
        Fill(*db, 120);
        db->ExecSQL("CREATE TABLE dropped (v TEXT)");
        olderPageOne = ReadFile(live).left(4096);
        db->ExecSQL("BEGIN");
        db->ExecSQL("DROP TABLE dropped");
        db->ExecSQL("CREATE TABLE newest (v TEXT)");
        db->ExecSQL("COMMIT");
        // What a kill with the connection open leaves on disk.
        leftFile = ReadFile(live);
        leftJournal = ReadFile(live + "-journal");
    }
    ASSERT_GT(leftJournal.size(), 4096) << "the running connection keeps its journal";
    ASSERT_EQ(olderPageOne.size(), 4096);
    // A journal as the engine leaves it after a commit (header zeroed) with the older page 1 as its
    // first record.
    QByteArray planted(512, '\0');
    planted += QByteArray("\0\0\0\1", 4) + olderPageOne + QByteArray(4, '\0');
    const struct {
        const char* name;
        QByteArray journal; // empty: none
    } besides[] = {{"the journal the connection left", leftJournal},
                   {"a planted journal with an older page 1", planted},
                   {"no journal", {}}};
    const QString file = Path("copy.edb");
    const std::string damage =
        Refusal("Cipher: Invalid password is specified or DB is corrupted", erCipherPassword);
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile::remove(path);
        QFile out(path);
        if (!bytes.isEmpty() && (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()))
            ADD_FAILURE() << "cannot write " << path.toStdString();
    };
    auto tables = [&] {
        auto db = Connect(file, Mode, Password);
        return Scalar(*db,
                      "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master ORDER BY name)")
            .toString();
    };
    for (const auto& beside : besides) {
        SCOPED_TRACE(beside.name);
        write(file, leftFile);
        write(file + "-journal", beside.journal);
        EXPECT_EQ(tables(), "newest t") << "undamaged, the copy opens with its newest schema";
        for (const int offset : {200, 2000, 4000, 4090}) {
            SCOPED_TRACE(offset);
            QByteArray damaged = leftFile;
            damaged[offset] = static_cast<char>(damaged[offset] ^ 0x01);
            write(file, damaged);
            write(file + "-journal", beside.journal);
            EXPECT_EQ(OpeningError("copy.edb"), damage);
            EXPECT_EQ(ReadFile(file), damaged) << "the damaged file is left as it is";
        }
    }
}

// Nothing that a keyed connection stores may leave the cipher: each way to a plain file is refused.
TEST_F(EncryptedDatabase, NoPlainCopyLeavesAKeyedConnection) {
    auto db = Keyed();
    Fill(*db, 50);
    const QString copy = Path("copy.db");
    const QString attach = QString("ATTACH '%1' AS a").arg(copy);
    const QString statements[][2] = {
        {attach, "CREATE TABLE a.t AS SELECT * FROM main.t"},
        {attach + " KEY 'aes-256:attached key'", "CREATE TABLE a.t AS SELECT * FROM main.t"},
        {QString("VACUUM INTO '%1'").arg(copy), ""},
        {"PRAGMA temp.temp_store = FILE", "CREATE TEMP TABLE c AS SELECT * FROM t"},
        {"PRAGMA temp_store = DEFAULT", "CREATE TEMP TABLE c AS SELECT * FROM t"},
    };
    for (const auto& statement : statements) {
        SCOPED_TRACE(statement[0].toStdString());
        try {
            db->ExecSQL(statement[0]);
            if (!statement[1].isEmpty())
                db->ExecSQL(statement[1]);
            ADD_FAILURE() << "not refused";
        } catch (const TDbError& error) {
            EXPECT_TRUE(error.Message().startsWith("Cipher: ")) << error.Message().toStdString();
        }
        EXPECT_EQ(ReadFile(copy).indexOf(Secret), -1);
        EXPECT_EQ(Scalar(*db, "PRAGMA temp_store").toInt(), 2) << "temporary data stays in memory";
    }
    EXPECT_FALSE(QFileInfo::exists(copy));
    db->ExecSQL("ATTACH ':memory:' AS scratch");
    db->ExecSQL("CREATE TABLE scratch.t AS SELECT * FROM main.t");
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM scratch.t").toInt(), 50) << "memory needs no cipher";
}

// A caller of the codec that opens and keys the file itself, without the data-access layer,
// still gets its temporary data kept in memory.
TEST_F(EncryptedDatabase, AttachingAKeyKeepsTemporaryDataInMemory) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Path("raw.edb").toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, CodecVfsName()),
              SQLITE_OK);
    const QByteArray key = TDbConnection::KeyText(Mode, Password);
    ASSERT_EQ(sqlite3_key(db, key.constData(), key.size()), 0);
    auto scalar = [db](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        int value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    };
    EXPECT_EQ(scalar("PRAGMA temp_store"), 2) << "MEMORY";
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('confidential-needle'); VACUUM",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    EXPECT_NE(sqlite3_exec(db, "PRAGMA temp_store = FILE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(scalar("PRAGMA temp_store"), 2);
    sqlite3_close(db);
    EXPECT_EQ(ReadFile(Path("raw.edb")).indexOf(Secret), -1);
}

// The temporary files the process has open, as they lie on disk: the engine unlinks each one as
// soon as it is made, so they are found through the process's descriptors.
QByteArray OpenTemporaryFiles() {
    QByteArray contents;
    const QDir descriptors("/proc/self/fd");
    for (const QString& fd : descriptors.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n =
            ::readlink(descriptors.filePath(fd).toLocal8Bit().constData(), target, sizeof target);
        if (n <= 0 || !QByteArray(target, n).contains("etilqs_"))
            continue;
        QFile file(descriptors.filePath(fd));
        if (file.open(QIODevice::ReadOnly))
            contents += file.readAll();
    }
    return contents;
}

class RawConnection : public EncryptedDatabase {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open_v2(Path("raw.edb").toUtf8().constData(), &FDb,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, CodecVfsName()),
                  SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(FDb); }

    int Key() {
        const QByteArray key = TDbConnection::KeyText(Mode, Password);
        return sqlite3_key(FDb, key.constData(), key.size());
    }
    int Exec(const char* sql) { return sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr); }
    QString Scalar(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        QString value = "(failed)";
        if (sqlite3_prepare_v2(FDb, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return value;
    }

    sqlite3* FDb = nullptr;
};

// A key attached while a transaction holds a temporary table cannot move temporary data into
// memory: the key is refused, and the caller learns it, instead of a keyed connection that writes
// its temporary tables to plain files.
TEST_F(RawConnection, KeyThatCannotKeepTemporaryDataInMemoryIsRefused) {
    ASSERT_EQ(Exec("BEGIN; CREATE TEMP TABLE c (v TEXT); INSERT INTO c VALUES ('x')"), SQLITE_OK);
    EXPECT_EQ(Key(), 1);
    const auto error = EngineTakeError(FDb);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->second, "Cipher: the key is refused: temporary data cannot be kept in memory "
                             "(temporary storage cannot be changed from within a transaction)");
    EXPECT_EQ(EngineGetCodec(FDb, "main"), nullptr) << "the database stays without a key";
    ASSERT_EQ(Exec("ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(Key(), 0) << "outside the transaction the key is taken";
    EXPECT_EQ(Scalar("PRAGMA temp_store"), "2");
}

// Whatever a statement does to the temporary storage of a keyed connection (here with the
// connection's guard taken away), its temporary tables and sorts reach the disk enciphered.
TEST_F(RawConnection, TemporaryFilesOfAKeyedConnectionHoldNothingPlain) {
    ASSERT_EQ(Key(), 0);
    ASSERT_EQ(Exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('x')"), SQLITE_OK);
    sqlite3_set_authorizer(FDb, nullptr, nullptr);
    ASSERT_EQ(Exec("PRAGMA temp.temp_store = 1"), SQLITE_OK);
    ASSERT_EQ(Scalar("PRAGMA temp_store"), "1") << "temporary data goes to files";
    ASSERT_EQ(Exec("BEGIN; CREATE TEMP TABLE c (v TEXT);"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                   "INSERT INTO c SELECT 'confidential-needle ' || i || ' ' || hex(zeroblob(200)) FROM n"),
              SQLITE_OK)
        << sqlite3_errmsg(FDb);
    const QByteArray tables = OpenTemporaryFiles();
    EXPECT_GT(tables.size(), 1000000) << "the temporary table went to a file";
    EXPECT_EQ(tables.indexOf(Secret), -1);
    // A sort larger than its memory spills into temporary files of its own.
    sqlite3_stmt* sort = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(FDb, "SELECT v FROM c ORDER BY substr(v, 21) DESC", -1, &sort, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(sort), SQLITE_ROW);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(sort, 0))).left(26),
              "confidential-needle 9999 0");
    const QByteArray sorting = OpenTemporaryFiles();
    EXPECT_GT(sorting.size(), tables.size()) << "the sort went to files";
    EXPECT_EQ(sorting.indexOf(Secret), -1);
    sqlite3_finalize(sort);
    EXPECT_EQ(Scalar("SELECT count(*) FROM c WHERE v LIKE 'confidential-needle %'"), "20000");
    EXPECT_EQ(Exec("COMMIT"), SQLITE_OK);
}

int FreedCodecs = 0;

// A codec that cannot be installed (the file is not one of the codec's) is freed, not lost.
TEST_F(EncryptedDatabase, CodecThatCannotBeInstalledIsFreed) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Path("plain-vfs.db").toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix"),
              SQLITE_OK);
    FreedCodecs = 0;
    int codec = 0;
    EXPECT_FALSE(EngineInstallCodec(
        db, "main", &codec, [](void*, void* page, uint32_t, int32_t) { return page; },
        [](void*, int32_t, int32_t) {}, [](void*) { ++FreedCodecs; }));
    EXPECT_EQ(FreedCodecs, 1);
    EXPECT_EQ(EngineGetCodec(db, "main"), nullptr);
    sqlite3_close(db);
}

TEST_F(EncryptedDatabase, KeyForAFileOutsideTheCodecIsRefused) {
    const QString file = Path("other-vfs.edb");
    try {
        Connect("file:" + file + "?vfs=unix", Mode, Password);
        ADD_FAILURE() << "opened";
    } catch (const TDbError& error) {
        EXPECT_EQ(error.Message(), "Cipher: the database file is not opened through the codec");
    }
    EXPECT_EQ(ReadFile(file).size(), 0) << "nothing stored";
}

// What a first opener of a file with a hot journal does; the sqlite3 shell opens it over the
// plain unix VFS.
struct FirstOpener {
    const char* name;
    const char* keyText; // nullptr: the sqlite3 shell
};

const FirstOpener RightKeyOpener{"RightKey", "aes-256:Xq7Lm2Rt9Vb4Kp1Zs8Hd"};
const FirstOpener FirstOpeners[] = {
    RightKeyOpener,
    {"NoKey", ""},
    {"CounterMode", "aes-ctr-128:Xq7Lm2Rt9Vb4Kp1Zs8Hd"},
    {"EcbMode", "aes-ecb-256:Xq7Lm2Rt9Vb4Kp1Zs8Hd"},
    {"Aes128Mode", "aes-128:Xq7Lm2Rt9Vb4Kp1Zs8Hd"},
    {"WrongPassword", "aes-256:Not1The2Right3Key4x"},
    {"Sqlite3Shell", nullptr},
};

struct WriterSettings {
    const char* synchronous;
    int cachePages;
};

// A writer process that dies before its N-th write, on a copy of one original file.
class KilledWriter : public EncryptedDatabase {
protected:
    static void OpenFirst(const QString& file, const FirstOpener& opener) {
        if (!opener.keyText) {
            const QString shell = QStandardPaths::findExecutable("sqlite3");
            ASSERT_FALSE(shell.isEmpty()) << "the sqlite3 shell is installed by scripts/setup.sh";
            QProcess process;
            process.start(shell, {file, "SELECT count(*) FROM sqlite_master;"});
            process.closeWriteChannel();
            ASSERT_TRUE(process.waitForFinished(60000));
            return;
        }
        try {
            TDbConnection db;
            db.SetParam("Database", file);
            db.SetParam("Password", opener.keyText);
            db.Open();
            Scalar(db, "SELECT count(*) FROM t");
        } catch (const TDbError&) {
            // Refused or unreadable under this key: what counts is what it left behind.
        }
    }

    // The rows of the crash writer's table in a few figures that tell before from after its
    // transaction, with the integrity check; the error text when the file does not open.
    static QString TableState(const QString& file, const QString& keyText) {
        try {
            TDbConnection db;
            db.SetParam("Database", file);
            db.SetParam("Password", keyText);
            db.Open();
            return QString("%1 rows, %2 upper, %3 new, integrity %4")
                .arg(Scalar(db, "SELECT count(*) FROM t").toInt())
                .arg(Scalar(db, "SELECT count(*) FROM t WHERE substr(body, 1, 4) = 'CONF'").toInt())
                .arg(Scalar(db, "SELECT count(*) FROM t WHERE id >= 2000").toInt())
                .arg(Scalar(db, "PRAGMA integrity_check").toString());
        } catch (const TDbError& error) {
            return error.Message();
        }
    }

    void MakeOriginal(const QString& keyText) {
        auto db = Connect(FOriginal, "", keyText);
        Fill(*db, 120);
    }

    // Restores the original file and runs the writer killed before its write number killPoint
    // (from 0; -1 lets it live and print its number of writes); its exit code (0 lived, 42 killed).
    int RunWriter(const QString& keyText, const WriterSettings& settings, int killPoint,
                  const QStringList& extra = {}, QString* output = nullptr) {
        return RunWriter(keyText, settings, QString::number(killPoint), extra, output);
    }

    int RunWriter(const QString& keyText, const WriterSettings& settings, const QString& killPoint,
                  const QStringList& extra = {}, QString* output = nullptr) {
        QFile::remove(File());
        QFile::remove(File() + "-journal");
        EXPECT_TRUE(QFile::copy(FOriginal, File()));
        QProcess writer;
        writer.start(CRASH_WRITER, QStringList{File(), keyText, killPoint, settings.synchronous,
                                               QString::number(settings.cachePages)} +
                                       extra);
        EXPECT_TRUE(writer.waitForFinished(60000));
        if (output)
            *output = QString::fromUtf8(writer.readAllStandardOutput()).trimmed();
        return writer.exitCode();
    }

    QString File() const { return Path("crash.edb"); }

    const QString FOriginal = Path("original.edb");
};

// For every write of a transaction (journal writes, cache spills and the commit) the writer is
// killed there; then each first opener opens the file as the kill left it, and after it the right
// key must find the transaction wholly undone or wholly done.
class CrashRecovery : public KilledWriter, public testing::WithParamInterface<WriterSettings> {
protected:
    // Keeps the files a kill left, or puts them back; a journal may or may not be among them.
    void CopyFiles(const QString& from, const QString& to) {
        for (const QString& suffix : {QString(), QString("-journal")}) {
            QFile::remove(to + suffix);
            if (QFileInfo::exists(from + suffix)) {
                ASSERT_TRUE(QFile::copy(from + suffix, to + suffix));
            }
        }
    }
};

TEST_P(CrashRecovery, HotJournalOutlivesEveryFirstOpener) {
    const WriterSettings settings = GetParam();
    const QString rightKey = TDbConnection::KeyText(Mode, Password);
    MakeOriginal(rightKey);
    QString writes;
    ASSERT_EQ(RunWriter(rightKey, settings, -1, {}, &writes), 0);
    // The writer commits one row of its own before the transaction.
    const QString before = "121 rows, 0 upper, 0 new, integrity ok";
    const QString after = "108 rows, 80 upper, 27 new, integrity ok";
    ASSERT_EQ(TableState(File(), rightKey), after);
    const int writeCount = writes.toInt();
    ASSERT_GT(writeCount, 10);
    const QString killed = Path("killed.edb");
    for (int killPoint = 0; killPoint < writeCount; ++killPoint) {
        ASSERT_EQ(RunWriter(rightKey, settings, killPoint), 42) << "kill point " << killPoint;
        CopyFiles(File(), killed);
        for (const FirstOpener& opener : FirstOpeners) {
            CopyFiles(killed, File());
            OpenFirst(File(), opener);
            const QString state = TableState(File(), rightKey);
            EXPECT_TRUE(state == before || state == after)
                << opener.name << " first, kill point " << killPoint << ": " << state.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KillPoints, CrashRecovery,
                         testing::Values(WriterSettings{"OFF", 10000}, WriterSettings{"FULL", 6}),
                         [](const testing::TestParamInfo<WriterSettings>& info) {
                             return std::string("Synchronous") + info.param.synchronous + "_Cache" +
                                    std::to_string(info.param.cachePages);
                         });

// ---- power loss ------------------------------------------------------------------------------

// A file as a power loss may leave it.
struct FileImage {
    bool exists = false;
    QByteArray bytes;
};

// One step of the writer's recording: 'W' write, 'T' truncation, 'S' sync, 'D' deletion.
struct DiskStep {
    char kind;
    int file; // 0 the database, 1 its journal
    qint64 offset;
    QByteArray data;
};

struct Recording {
    FileImage before[2];
    std::vector<DiskStep> steps;
};

Recording ReadRecording(const QByteArray& log) {
    Recording recording;
    qsizetype at = 0;
    while (at + 14 <= log.size()) {
        DiskStep step;
        step.kind = log[at];
        step.file = static_cast<uint8_t>(log[at + 1]);
        int32_t length = 0;
        std::memcpy(&step.offset, log.constData() + at + 2, 8);
        std::memcpy(&length, log.constData() + at + 10, 4);
        at += 14;
        if (length > 0)
            step.data = log.mid(at, length);
        at += std::max(length, 0);
        if (step.kind == 'B')
            recording.before[step.file] = FileImage{length >= 0, step.data};
        else
            recording.steps.push_back(step);
    }
    return recording;
}

// Applies a step; a torn write keeps only its first keep bytes.
void Apply(FileImage (&files)[2], const DiskStep& step, qsizetype keep) {
    FileImage& file = files[step.file];
    switch (step.kind) {
    case 'W': {
        const QByteArray data = step.data.left(keep);
        file.exists = true;
        if (file.bytes.size() < step.offset + data.size())
            file.bytes.resize(step.offset + data.size(), '\0');
        file.bytes.replace(step.offset, data.size(), data);
        break;
    }
    case 'T':
        if (file.bytes.size() > step.offset)
            file.bytes.resize(step.offset);
        break;
    case 'D':
        file = FileImage{};
        break;
    }
}

enum class Loss { None, OneWrite, TornWrite, WholeFile };

struct CrashState {
    std::string name;
    Loss loss;
    bool endOfTransaction;
    bool tornPageOne; // the one loss is the database's page 1 cut to its first sector
    FileImage files[2];
};

// The states a power loss may leave at each point of the recording, as SQLite's own crash tests
// build them: what was synced is on disk; of the writes since a file's last sync each may be
// missing (so later ones overtook it) or cut to its first sector, and a file may have lost all
// of them. Equal states are kept once.
std::vector<CrashState> PowerLossStates(const Recording& recording) {
    constexpr qsizetype Sector = 512;
    const auto& steps = recording.steps;
    const size_t none = steps.size();
    std::vector<CrashState> states;
    std::set<QByteArray> seen;
    auto add = [&](const std::string& name, Loss loss, size_t end, const std::set<size_t>& lost,
                   size_t torn) {
        const bool tornPageOne = torn != none && steps[torn].file == 0 && steps[torn].offset == 0;
        CrashState state{
            name, loss, end == steps.size(), tornPageOne, {recording.before[0], recording.before[1]}};
        for (size_t i = 0; i < end; ++i)
            if (!lost.count(i))
                Apply(state.files, steps[i], i == torn ? Sector : steps[i].data.size());
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const FileImage& file : state.files)
            hash.addData(QByteArray(file.exists ? "1" : "0") + file.bytes + QByteArray(1, '|'));
        if (seen.insert(hash.result()).second)
            states.push_back(std::move(state));
    };
    for (size_t end = 0; end <= steps.size(); ++end) {
        const std::string at = "after step " + std::to_string(end);
        std::set<size_t> unsynced[2];
        for (size_t i = 0; i < end; ++i) {
            if (steps[i].kind == 'S')
                unsynced[steps[i].file].clear();
            else if (steps[i].kind == 'W' || steps[i].kind == 'T')
                unsynced[steps[i].file].insert(i);
        }
        add(at, Loss::None, end, {}, none);
        for (const auto& file : unsynced) {
            for (size_t i : file) {
                const std::string step = at + ", step " + std::to_string(i);
                add(step + " lost", Loss::OneWrite, end, {i}, none);
                if (steps[i].kind == 'W' && steps[i].data.size() > Sector)
                    add(step + " torn", Loss::TornWrite, end, {}, i);
            }
            if (!file.empty())
                add(at + ", file " + std::to_string(steps[*file.begin()].file) + " lost its unsynced writes",
                    Loss::WholeFile, end, file, none);
        }
    }
    return states;
}

// Every end-of-transaction state and every torn page 1, and of the other states every k-th of each
// kind of loss, so that about `budget` states are left and every kind keeps its share.
std::vector<CrashState> Sample(std::vector<CrashState> states, size_t budget) {
    auto always = [](const CrashState& state) { return state.endOfTransaction || state.tornPageOne; };
    std::map<Loss, std::vector<CrashState*>> inside;
    size_t kept = 0;
    for (CrashState& state : states) {
        if (always(state))
            ++kept;
        else
            inside[state.loss].push_back(&state);
    }
    const size_t room = budget > kept ? budget - kept : inside.size();
    size_t insideCount = 0;
    for (const auto& kind : inside)
        insideCount += kind.second.size();
    const size_t every = std::max<size_t>(1, (insideCount + room - 1) / room);
    std::vector<CrashState> sample;
    for (CrashState& state : states)
        if (always(state))
            sample.push_back(std::move(state));
    for (auto& kind : inside)
        for (size_t i = 0; i < kind.second.size(); i += every)
            sample.push_back(std::move(*kind.second[i]));
    return sample;
}

struct PowerLossCase {
    WriterSettings writer;
    bool durable; // the level promises every state before or after the transaction
};

// A keyed transaction and the connection's close, recorded below the codec and replayed as the
// states a power loss may leave; each state is opened first by the right key and by one other kind
// of first opener (they take turns), and then the right key reads it. Under a durable level it must
// find the transaction wholly undone or wholly done. Without syncs the loss may leave any mix, as
// it would in a plain file; a page 1 of which the commit wrote only the first sector is then
// damaged, and the cipher refuses it rather than reading it.
class PowerLoss : public KilledWriter, public testing::WithParamInterface<PowerLossCase> {
protected:
    void Write(const CrashState& state) {
        for (int i = 0; i < 2; ++i) {
            const QString path = i == 0 ? File() : File() + "-journal";
            QFile::remove(path);
            if (!state.files[i].exists)
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(state.files[i].bytes), state.files[i].bytes.size());
        }
    }
};

TEST_P(PowerLoss, RightKeyFindsTheTransactionUndoneOrDone) {
    const PowerLossCase param = GetParam();
    const QString rightKey = TDbConnection::KeyText(Mode, Password);
    MakeOriginal(rightKey);
    const QString log = Path("writes.log");
    ASSERT_EQ(RunWriter(rightKey, param.writer, "record:" + log), 0);
    const QString before = "121 rows, 0 upper, 0 new, integrity ok";
    const QString after = "108 rows, 80 upper, 27 new, integrity ok";
    ASSERT_EQ(TableState(File(), rightKey), after);
    const Recording recording = ReadRecording(ReadFile(log));
    ASSERT_TRUE(recording.before[0].exists);
    ASSERT_GT(recording.steps.size(), 10u);
    EXPECT_EQ(recording.steps.back().kind, 'D') << "the recording ends with the close deleting the journal";
    const std::vector<CrashState> states = Sample(PowerLossStates(recording), 300);
    ASSERT_TRUE(std::any_of(states.begin(), states.end(), [&](const CrashState& s) {
        return s.tornPageOne && (param.durable || s.endOfTransaction);
    }));
    const size_t otherOpeners = std::size(FirstOpeners) - 1;
    int failures = 0;
    for (size_t n = 0; n < states.size(); ++n) {
        const CrashState& crash = states[n];
        for (const FirstOpener* opener : {&FirstOpeners[0], &FirstOpeners[1 + n % otherOpeners]}) {
            Write(crash);
            OpenFirst(File(), *opener);
            const QString state = TableState(File(), rightKey);
            const bool whole = state == before || state == after;
            const bool fine = param.durable
                                  ? whole
                                  : !(crash.tornPageOne && crash.endOfTransaction) ||
                                        state == "Cipher: Invalid password is specified or DB is corrupted";
            if (!fine && ++failures <= 20)
                ADD_FAILURE() << opener->name << " first, " << crash.name << ": " << state.toStdString();
        }
    }
    EXPECT_EQ(failures, 0) << "of " << states.size() << " states";
}

INSTANTIATE_TEST_SUITE_P(Synchronous, PowerLoss,
                         testing::Values(PowerLossCase{{"FULL", 10000}, true},
                                         PowerLossCase{{"FULL", 6}, true},
                                         PowerLossCase{{"OFF", 10000}, false}),
                         [](const testing::TestParamInfo<PowerLossCase>& info) {
                             return std::string(info.param.writer.synchronous) + "_Cache" +
                                    std::to_string(info.param.writer.cachePages);
                         });

TEST_F(EncryptedDatabase, HotJournalWaitsForTheRightKey) {
    const QString file = Path("crash.edb");
    {
        auto db = Keyed("crash.edb");
        Fill(*db, 120);
    }
    const QByteArray keyText = TDbConnection::KeyText(Mode, Password);
    // Late in the transaction: the journal is complete and database pages are being overwritten.
    ASSERT_EQ(QProcess::execute(CRASH_WRITER, {file, QString(keyText), "40", "OFF", "10000"}), 42);
    ASSERT_TRUE(QFileInfo::exists(file + "-journal"));
    const QByteArray journal = ReadFile(file + "-journal");
    EXPECT_THROW(Connect(file, Mode, "Not1The2Right3Key4x"), TDbError);
    EXPECT_EQ(ReadFile(file + "-journal"), journal) << "a wrong key leaves the hot journal alone";
    auto db = Keyed("crash.edb");
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 121);
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t WHERE id >= 2000").toInt(), 0);
    EXPECT_EQ(IntegrityCheck(*db), "ok");
}

// A key change killed at any of its writes, then opened first with the old or the new key: the
// file ends whole under one of the two keys.
struct KeyChange {
    const char* name;
    const char* oldKey; // empty: a plain file
    const char* newKey;
    bool newKeyFirst;
};

class InterruptedKeyChange : public KilledWriter, public testing::WithParamInterface<KeyChange> {};

TEST_P(InterruptedKeyChange, EitherKeyFirstDestroysNothing) {
    const KeyChange change = GetParam();
    const WriterSettings settings{"FULL", 100};
    MakeOriginal(change.oldKey);
    QString writes;
    ASSERT_EQ(RunWriter(change.oldKey, settings, -1, {change.newKey}, &writes), 0);
    const QString whole = "121 rows, 0 upper, 0 new, integrity ok";
    ASSERT_EQ(TableState(File(), change.newKey), whole) << "the key change itself works";
    const int writeCount = writes.toInt();
    ASSERT_GT(writeCount, 5);
    for (int killPoint = 0; killPoint < writeCount; ++killPoint) {
        ASSERT_EQ(RunWriter(change.oldKey, settings, killPoint, {change.newKey}), 42)
            << "kill point " << killPoint;
        OpenFirst(File(), FirstOpener{"", change.newKeyFirst ? change.newKey : change.oldKey});
        const QString underOld = TableState(File(), change.oldKey);
        const QString underNew = TableState(File(), change.newKey);
        EXPECT_TRUE(underOld == whole || underNew == whole)
            << "kill point " << killPoint << ": old key " << underOld.toStdString() << "; new key "
            << underNew.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    KillPoints, InterruptedKeyChange,
    testing::Values(KeyChange{"OldKeyFirst", "aes-256:old Key 1", "aes-256:new Key 2", false},
                    KeyChange{"NewKeyFirst", "aes-256:old Key 1", "aes-256:new Key 2", true},
                    KeyChange{"NewModeFirst", "aes-256:old Key 1", "aes-ctr-192:new Key 2", true},
                    KeyChange{"PlainFileNewKeyFirst", "", "aes-256:new Key 2", true}),
    [](const testing::TestParamInfo<KeyChange>& info) { return std::string(info.param.name); });

TEST(KeyText, FormedFromModeAndPassword) {
    struct Case {
        const char* encrypt;
        const char* password;
        const char* keyText;
    } cases[] = {{"aes-256", "pw", "aes-256:pw"},
                 {"No", "pw", "pw"},
                 {"NO", "pw", "pw"},
                 {"", "pw", "pw"},
                 {"aes-256", "", ""},
                 {"aes-256", "a:b", "a:b"},
                 {"aes-ctr-128", "pw", "aes-ctr-128:pw"},
                 {"aes-256", "пароль", "aes-256:пароль"}};
    for (const Case& c : cases)
        EXPECT_EQ(TDbConnection::KeyText(QString::fromUtf8(c.encrypt), QString::fromUtf8(c.password)),
                  QByteArray(c.keyText))
            << c.encrypt << " / " << c.password;
}

} // namespace
