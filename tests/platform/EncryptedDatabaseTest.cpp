// Whole databases through the data-access layer and the page codec: what reaches the disk, what
// comes back, and what survives failures.
#include "DatabaseFixture.h"

#include "crypto/Codec.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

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

// A writer process dies before its N-th write; the next open with the key rolls the hot journal back.
class CrashRecovery : public EncryptedDatabase,
                      public testing::WithParamInterface<std::tuple<const char*, int>> {};

TEST_P(CrashRecovery, HotJournalRollsBackAtEveryKillPoint) {
    const auto [synchronous, cachePages] = GetParam();
    const QString file = Path("crash.edb");
    const QByteArray keyText = TDbConnection::KeyText(Mode, Password);
    int survived = 0, died = 0;
    for (int killPoint = 1; killPoint < 400 && survived == 0; killPoint += killPoint < 40 ? 1 : 9) {
        QFile::remove(file);
        QFile::remove(file + "-journal");
        {
            auto db = Keyed("crash.edb");
            Fill(*db, 120);
        }
        const int exitCode =
            QProcess::execute(CRASH_WRITER, {file, QString(keyText), QString::number(killPoint), synchronous,
                                             QString::number(cachePages)});
        ASSERT_TRUE(exitCode == 42 || exitCode == 0) << "writer failed: " << exitCode;
        auto db = Keyed("crash.edb");
        const int rows = Scalar(*db, "SELECT count(*) FROM t").toInt();
        const int bigTransactionRows = Scalar(*db, "SELECT count(*) FROM t WHERE id >= 2000").toInt();
        if (exitCode == 0) {
            ++survived;
            EXPECT_GT(bigTransactionRows, 0) << "the writer committed";
        } else {
            ++died;
            EXPECT_EQ(rows, 121) << "kill point " << killPoint;
            EXPECT_EQ(bigTransactionRows, 0) << "kill point " << killPoint;
            EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t WHERE substr(body, 1, 4) = 'CONF'").toInt(), 0)
                << killPoint;
        }
        EXPECT_EQ(IntegrityCheck(*db), "ok") << "kill point " << killPoint;
    }
    EXPECT_GT(died, 20);
}

TEST_F(EncryptedDatabase, HotJournalWaitsForTheRightKey) {
    const QString file = Path("crash.edb");
    {
        auto db = Keyed("crash.edb");
        Fill(*db, 120);
    }
    const QByteArray keyText = TDbConnection::KeyText(Mode, Password);
    // Late in the transaction: the journal is complete and database pages are being overwritten.
    ASSERT_EQ(QProcess::execute(CRASH_WRITER, {file, QString(keyText), "60", "OFF", "10000"}), 42);
    ASSERT_TRUE(QFileInfo::exists(file + "-journal"));
    const QByteArray journal = ReadFile(file + "-journal");
    EXPECT_THROW(Connect(file, Mode, "Not1The2Right3Key4x"), TDbError);
    EXPECT_EQ(ReadFile(file + "-journal"), journal) << "a wrong key leaves the hot journal alone";
    auto db = Keyed("crash.edb");
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), 121);
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t WHERE id >= 2000").toInt(), 0);
    EXPECT_EQ(IntegrityCheck(*db), "ok");
}

INSTANTIATE_TEST_SUITE_P(Modes, CrashRecovery,
                         testing::Values(std::make_tuple("OFF", 10000), std::make_tuple("FULL", 10),
                                         std::make_tuple("NORMAL", 3)));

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
