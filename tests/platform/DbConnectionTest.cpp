// What every open of a connection applies, seen from outside: the locks a second connection meets
// and when changed pages reach the file.
#include "DatabaseFixture.h"

#include <QFileInfo>

namespace {

struct TOpenCase {
    const char* Name;
    const char* Encrypt;
    const char* Password;
};

void PrintTo(const TOpenCase& c, std::ostream* os) {
    *os << c.Name;
}

class ConnectionOpen : public DatabaseTest, public testing::WithParamInterface<TOpenCase> {
protected:
    std::unique_ptr<TDbConnection> Open() {
        return Connect(Path("locked.db"), GetParam().Encrypt, GetParam().Password);
    }
};

// The process keeps its lock from the first read or write until the connection closes, so a
// second copy of the program cannot change a file that this one uses.
TEST_P(ConnectionOpen, LocksAreKeptUntilTheConnectionCloses) {
    auto first = Open();
    first->ExecSQL("CREATE TABLE t (id INTEGER)");
    first->ExecSQL("INSERT INTO t VALUES (1)");
    EXPECT_THROW(Open(), TDbError) << "written: another connection cannot even read";

    first.reset();
    first = Open();
    EXPECT_EQ(Scalar(*first, "SELECT count(*) FROM t").toInt(), 1);
    auto second = Open();
    EXPECT_EQ(Scalar(*second, "SELECT count(*) FROM t").toInt(), 1) << "read: others may read too";
    EXPECT_THROW(second->ExecSQL("INSERT INTO t VALUES (2)"), TDbError) << "but not write";

    first.reset();
    second->ExecSQL("INSERT INTO t VALUES (2)");
    EXPECT_EQ(Scalar(*second, "SELECT count(*) FROM t").toInt(), 2);
}

// A large cache keeps a transaction's pages in memory: the file is not touched before the commit.
TEST_P(ConnectionOpen, TransactionOfThousandsOfPagesReachesTheFileOnlyAtCommit) {
    auto db = Open();
    db->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, body BLOB)");
    const qint64 sizeBefore = QFileInfo(Path("locked.db")).size();
    db->ExecSQL("BEGIN");
    constexpr int rows = 3000; // some 3000 pages of 4 KiB, well past the engine's default cache
    for (int i = 0; i < rows; ++i)
        db->ExecSQL("INSERT INTO t VALUES (:id, zeroblob(4000))", {{"id", i}});
    EXPECT_EQ(QFileInfo(Path("locked.db")).size(), sizeBefore) << "no page was spilled to the file";
    db->ExecSQL("COMMIT");
    EXPECT_GT(QFileInfo(Path("locked.db")).size(), qint64(rows) * 4000);
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t").toInt(), rows);
}

INSTANTIATE_TEST_SUITE_P(Files, ConnectionOpen,
                         testing::Values(TOpenCase{"Plain", "", ""},
                                         TOpenCase{"Enciphered", "aes-256", "Xq7Lm2Rt9Vb4Kp1Zs8Hd"}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
