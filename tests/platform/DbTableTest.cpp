// The table component behind the editor's grid: rows appended one by one are held in the order a
// fresh read of the table gives, without reading the whole table for each of them.
#include "DatabaseFixture.h"

#include <sqlite3.h>

#include <QVariantList>

#include <ostream>

namespace {

// Every row as "value|value|...", with the type of each value, as the table holds them.
QStringList HeldRows(TDbTable& table) {
    QStringList rows;
    const int current = table.RecNo();
    for (table.First(); !table.Eof(); table.Next()) {
        QStringList cells;
        for (const QString& column : table.FieldNames()) {
            const QVariant value = table.FieldValue(column);
            cells << (value.isNull() ? "NULL" : QString(value.typeName()) + ":" + value.toString());
        }
        rows << cells.join('|');
    }
    table.MoveTo(current);
    return rows;
}

struct TAppendCase {
    const char* Name;
    QString IndexField; // empty: rowid order
    QVariantList Keys;  // the key column's value of each appended row, in the order appended
};

std::ostream& operator<<(std::ostream& out, const TAppendCase& c) {
    return out << c.Name;
}

class DbTableAppend : public DatabaseTest, public testing::WithParamInterface<TAppendCase> {
protected:
    void SetUp() override {
        Db = Connect(Path("table.db"), QString(), QString());
        Db->ExecSQL("CREATE TABLE Rows (ID INTEGER, Frequency TEXT, Duration INTEGER)");
    }

    void OpenTable(TDbTable& table, const QString& indexField) {
        table.SetConnection(Db.get());
        table.SetTableName("Rows");
        table.SetIndexFieldNames(indexField);
        table.Open();
    }

    std::unique_ptr<TDbConnection> Db;
};

TEST_P(DbTableAppend, RowsAreHeldAsAFreshReadGivesThem) {
    const TAppendCase& c = GetParam();
    TDbTable table;
    OpenTable(table, c.IndexField);
    Db->ExecSQL("INSERT INTO Rows VALUES (5, 'there before', 60)");
    table.Refresh();
    int appended = 0;
    for (const QVariant& key : c.Keys) {
        table.Append();
        table.SetFieldValue("ID", key);
        table.SetFieldValue("Frequency", QString("f%1").arg(++appended));
        // Stored with the column's type, as the engine keeps it: text "7" becomes the number 7.
        table.SetFieldValue("Duration", "7");
        table.Post();
        ASSERT_FALSE(table.Editing());

        TDbTable fresh;
        OpenTable(fresh, c.IndexField);
        ASSERT_EQ(HeldRows(table), HeldRows(fresh)) << "after row " << appended;
        EXPECT_EQ(table.FieldValue("Frequency").toString(), QString("f%1").arg(appended))
            << "the row appended is the current one";
        EXPECT_EQ(table.RecordCount(), appended + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, DbTableAppend,
    testing::Values(TAppendCase{"RisingIds", "ID", {6, 7, 8, 9}},
                    TAppendCase{"IdsBelowTheLast", "ID", {9, 1, 6, 2}},
                    TAppendCase{"EqualIdsInTheOrderAppended", "ID", {6, 6, 5, 6}},
                    TAppendCase{"FractionsAmongWholeNumbers", "ID", {5.5, 6, 5.75, 7.0}},
                    TAppendCase{"NullAndTextKeys", "ID", {QVariant(), "a", 6, "B", QVariant()}},
                    TAppendCase{"RowidOrder", "", {9, 1, 6}}),
    [](const testing::TestParamInfo<TAppendCase>& info) { return std::string(info.param.Name); });

// Counts the result rows the engine hands out on a connection.
int CountRow(unsigned type, void* counter, void*, void*) {
    if (type == SQLITE_TRACE_ROW)
        ++*static_cast<int*>(counter);
    return 0;
}

TEST_F(DatabaseTest, AppendingARowReadsThatRowAndNotTheTable) {
    auto db = Connect(Path("table.db"), QString(), QString());
    db->ExecSQL("CREATE TABLE Rows (ID INTEGER, Frequency TEXT, Duration INTEGER)");
    db->ExecSQL("BEGIN");
    for (int id = 1; id <= 500; ++id)
        db->ExecSQL("INSERT INTO Rows VALUES (:id, 'x', 300)", {{"id", id}});
    db->ExecSQL("COMMIT");
    TDbTable table(db.get());
    table.SetTableName("Rows");
    table.SetIndexFieldNames("ID");
    table.Open();

    int rowsRead = 0;
    sqlite3_trace_v2(db->Handle(), SQLITE_TRACE_ROW, CountRow, &rowsRead);
    for (int id = 501; id <= 510; ++id) {
        table.Append();
        table.SetFieldValue("ID", id);
        table.Post();
    }
    sqlite3_trace_v2(db->Handle(), 0, nullptr, nullptr);
    EXPECT_LE(rowsRead, 10) << "ten appends read their ten rows back, not the 500 before them";
    EXPECT_EQ(table.RecordCount(), 510);
    EXPECT_EQ(table.FieldValue("ID").toInt(), 510);
}

} // namespace
