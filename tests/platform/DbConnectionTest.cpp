// What every open of a connection applies, seen from outside: the locks a second connection meets
// and when changed pages reach the file.
#include "DatabaseFixture.h"

#include <QFileInfo>
#include <QStringList>

#include <map>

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

// A parameter the statement does not have is refused before anything is stored, on both ways of
// running a statement; the names the statement has are bound.
struct TParameterCase {
    const char* Name;
    const char* Parameter;
    bool Known;
};

void PrintTo(const TParameterCase& c, std::ostream* os) {
    *os << c.Name;
}

class StatementParameters : public DatabaseTest, public testing::WithParamInterface<TParameterCase> {
protected:
    void SetUp() override {
        FDb = Connect(Path("params.db"), "", "");
        FDb->ExecSQL("CREATE TABLE t (id INTEGER, name TEXT)");
    }
    // The rows of t as "id:name", NULL shown as "null".
    QStringList Rows() {
        TDbQuery query(FDb.get());
        query.SetSQL("SELECT id, name FROM t ORDER BY rowid");
        QStringList rows;
        for (query.Open(); !query.Eof(); query.Next())
            rows << query.Field(0).toString() + ":" +
                        (query.Field(1).isNull() ? QString("null") : query.Field(1).toString());
        return rows;
    }
    std::unique_ptr<TDbConnection> FDb;
};

const char* const InsertStatement = "INSERT INTO t (id, name) VALUES (:id, :name)";

TEST_P(StatementParameters, ConnectionBindsKnownNamesAndRefusesOthers) {
    const std::map<QString, QVariant> params{{"id", 7}, {GetParam().Parameter, "seven"}};
    if (GetParam().Known) {
        FDb->ExecSQL(InsertStatement, params);
        EXPECT_EQ(Rows(), QStringList{"7:seven"});
    } else {
        EXPECT_THROW(FDb->ExecSQL(InsertStatement, params), TDbError);
        EXPECT_EQ(Rows(), QStringList{});
    }
}

TEST_P(StatementParameters, QueryBindsKnownNamesAndRefusesOthers) {
    TDbQuery query(FDb.get());
    query.SetSQL(InsertStatement);
    query.ParamByName("id", 7);
    query.ParamByName(GetParam().Parameter, "seven");
    if (GetParam().Known) {
        query.ExecSQL();
        EXPECT_EQ(Rows(), QStringList{"7:seven"});
    } else {
        EXPECT_THROW(query.ExecSQL(), TDbError);
        EXPECT_EQ(Rows(), QStringList{});
    }
    // An opened statement is checked the same way, and the query can be used again afterwards.
    query.SetSQL("SELECT name FROM t WHERE id = :id");
    query.ParamByName("id", 7);
    query.ParamByName(GetParam().Known ? "id" : GetParam().Parameter, 7);
    if (GetParam().Known) {
        query.Open();
        EXPECT_EQ(query.Field(0).toString(), "seven");
    } else {
        EXPECT_THROW(query.Open(), TDbError);
        EXPECT_FALSE(query.Active());
    }
}

INSTANTIATE_TEST_SUITE_P(Names, StatementParameters,
                         testing::Values(TParameterCase{"Known", "name", true},
                                         TParameterCase{"Unknown", "title", false},
                                         TParameterCase{"WithColon", ":name", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A parameter the statement has but that is given no value is refused too, before anything is
// stored: SQLite would bind NULL in its place.
TEST_F(DatabaseTest, StatementParameterWithoutAValueIsRefused) {
    auto db = Connect(Path("unbound.db"), "", "");
    db->ExecSQL("CREATE TABLE t (id INTEGER, name TEXT)");
    const auto count = [&] {
        TDbQuery query(db.get());
        query.SetSQL("SELECT count(*) FROM t");
        query.Open();
        return query.Field(0).toInt();
    };
    EXPECT_THROW(db->ExecSQL(InsertStatement, {{"id", 7}}), TDbError);
    EXPECT_THROW(db->ExecSQL("INSERT INTO t (id) VALUES (?)"), TDbError);
    TDbQuery query(db.get());
    query.SetSQL(InsertStatement);
    query.ParamByName("name", "seven");
    EXPECT_THROW(query.ExecSQL(), TDbError);
    query.SetSQL("SELECT name FROM t WHERE id = :id");
    EXPECT_THROW(query.Open(), TDbError);
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(count(), 0);
    db->ExecSQL(InsertStatement, {{"id", 7}, {"name", "seven"}});
    EXPECT_EQ(count(), 1);
}

} // namespace
