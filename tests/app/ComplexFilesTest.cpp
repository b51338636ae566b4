// Complex files on the real main window: export, import through the dialog and by dropping files
// on the user complex list, with the sample databases of the database tool.
#include "AppFixture.h"

#include "complexes/ComplexFile.h"
#include "core/ProductSettings.h"
#include "library/ExchangeFile.h"
#include "platform/DbConnection.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDropEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <ostream>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{" << list.join(", ").toStdString() << "}";
}

namespace {

// Indexes of the message lists.
constexpr int erID32 = 31, erID33 = 32, erID34 = 33, erID35 = 34;
constexpr int wID8 = 7, wID18 = 17;

QString Error(int index) {
    return "message: " + ErrorMessageList.value(index);
}
QString Warning(int index) {
    return "message: " + WarningMessageList.value(index);
}

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// A program row of a complex table: hidden flag (null when empty), name, text, count, seconds.
struct TRow {
    QVariant Hidden;
    QString Name;
    QString Text;
    int Count = 0;
    qint64 Seconds = 0;
};

class ComplexFiles : public AppTest {
public:
    void StartOnComplexPage() {
        Start();
        Form->show();
        Ui().gbtnCreateComplex->click();
        ASSERT_EQ(Ui().PageControl->currentIndex(), 1);
        Dialogs->Shown.clear();
    }

    TDbConnection& UserDb() { return Form->FDConnection2; }
    QListWidget* UserList() { return Ui().lvT2UserComplexes; }

    // A user complex in table number id at the end of AllComplexes, shown after a refresh.
    void AddComplex(int id, const QString& name, const std::vector<TRow>& rows) {
        const QString table = "Complex" + QString::number(id);
        UserDb().ExecSQL("CREATE TABLE " + table +
                         " (fProgram INTEGER NOT NULL UNIQUE, fHidden INTEGER, fName VARCHAR(300), "
                         "fFrequencies VARCHAR(5000), fQuantityFreq INTEGER, fDuration INTEGER)");
        int position = 0;
        for (const TRow& row : rows)
            UserDb().ExecSQL("INSERT INTO " + table + " VALUES (:p, :h, :n, :t, :c, :s)",
                             {{"p", position++},
                              {"h", row.Hidden},
                              {"n", row.Name},
                              {"t", row.Text},
                              {"c", row.Count},
                              {"s", row.Seconds}});
        const int number = int(Query("SELECT COUNT(*) FROM AllComplexes").value(0).toInt());
        UserDb().ExecSQL("INSERT INTO AllComplexes VALUES (:number, :id, :name, 0, 0)",
                         {{"number", number}, {"id", id}, {"name", name}});
        Refresh();
    }

    void Refresh() {
        Form->UpdateActivePage();
        Dialogs->Shown.clear();
    }

    // The first column of every result row, or the whole rows joined by "|".
    QStringList Query(const QString& sql, bool wholeRows = false) {
        TDbQuery query(&UserDb());
        query.SetSQL(sql);
        query.Open();
        QStringList rows;
        for (; !query.Eof(); query.Next()) {
            QStringList values;
            for (int i = 0; i < (wholeRows ? query.FieldCount() : 1); ++i)
                values << query.Field(i).toString();
            rows << values.join('|');
        }
        return rows;
    }
    QStringList Rows(int id) {
        return Query("SELECT * FROM Complex" + QString::number(id) + " ORDER BY fProgram", true);
    }
    QStringList AllComplexes() { return Query("SELECT * FROM AllComplexes ORDER BY fNumber", true); }
    QStringList Tables() {
        return Query(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'Complex%' ORDER BY name");
    }
    QStringList Captions() {
        QStringList captions;
        for (int i = 0; i < UserList()->count(); ++i)
            captions << UserList()->item(i)->text();
        return captions;
    }

    // Exports the complex at row to path (without ".kvc") and gives the file's text.
    QByteArray Export(int row, const QString& path) {
        UserList()->setCurrentRow(row);
        Dialogs->FileNames.enqueue(path);
        Ui().btnExportUserComplexes->click();
        return ReadFile(path + ".kvc");
    }
    void Import(const QString& path) {
        Dialogs->FileNames.enqueue(path);
        Ui().btnImportUserComplex->click();
    }

    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteFile(const QString& path, const QByteArray& data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }
    // A sound complex file of the given content, as this installation writes it.
    QByteArray FileOf(const QByteArray& content) {
        const TComplexFileFormat format = TComplexFileFormat::FromProduct(TProductSettings::Load());
        return EncodeExchangeFile(content, format.Scrambler, format.CodePage);
    }

    QStringList Shown() { return Dialogs->Texts(); }
};

// The worked example, with the frame made here from MD5 and the rotation schedule of product.ini.
TEST_F(ComplexFiles, ExportWritesDigestTextAndRotatedRecords) {
    StartOnComplexPage();
    AddComplex(4, "Evening",
               {{0, "Sleep", "[300] (60) 1000; 2000;.", 2, 360},
                {1, "Note", "", 0, 0},
                {QVariant(), "Wake", "[5].", 0, 0}});
    const QByteArray text = Export(0, WorkPath("Evening"));

    const QByteArray content = "0Sleep: [300] (60) 1000; 2000;.0Wake: [5].";
    QByteArray frame = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toUpper();
    const QStringList schedule = Text(ExePath("product.ini"), "Product", "ComplexFileRotation").split(',');
    ASSERT_FALSE(schedule.isEmpty());
    for (int i = 0; i < content.size(); ++i) {
        const int amount = schedule[i % schedule.size()].toInt();
        const auto byte = quint8(content[i]);
        frame.append(char(quint8(byte << amount | byte >> (8 - amount))));
    }
    EXPECT_EQ(text, frame.toHex().toUpper());
    EXPECT_EQ(text.size(), 2 * (32 + content.size()));
    EXPECT_EQ(Form->FHexBuffer, text) << "the text is made in the window's buffer";
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
}

struct TRoundTrip {
    const char* Name;
    std::vector<TRow> Rows;
    QStringList Imported; // rows of the new table
    QString Totals;       // programs|seconds of its AllComplexes row
};

void PrintTo(const TRoundTrip& c, std::ostream* os) {
    *os << c.Name;
}

class ComplexFileRoundTrip : public ComplexFiles, public testing::WithParamInterface<TRoundTrip> {};

TEST_P(ComplexFileRoundTrip, ImportGivesBackTheExportedPrograms) {
    StartOnComplexPage();
    AddComplex(0, "Other", {{0, "X", "[1] 1;.", 1, 1}});
    AddComplex(3, U(u"Ранок і вечір"), GetParam().Rows);
    Export(1, WorkPath(U(u"Ранок і вечір")));
    ASSERT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();

    Import(WorkPath(U(u"Ранок і вечір.kvc")));
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
    EXPECT_EQ(Rows(1), GetParam().Imported) << "the first free table number";
    EXPECT_EQ(AllComplexes().last(), U(u"2|1|Ранок і вечір|") + GetParam().Totals);
    EXPECT_EQ(Captions(), (QStringList{"Other", U(u"Ранок і вечір"), U(u"Ранок і вечір")}))
        << "refilled, the same name twice";
}

INSTANTIATE_TEST_SUITE_P(
    Complexes, ComplexFileRoundTrip,
    testing::Values(TRoundTrip{"ProgramsAndHiddenFlags",
                               {{0, "Relax", "[300] 7.83; (600) 10; 20;.", 3, 1200},
                                {1, "Protected", "[60] (120) 5;.", 1, 120},
                                {9, U(u"Сон №2"), U(u"[10] ж; (0) 1.5;."), 2, 20}},
                               {"0|0|Relax|[300] 7.83; (600) 10; 20;.|3|1200",
                                "1|1|Protected|[60] (120) 5;.|1|120",
                                U(u"2|9|Сон №2|[10] ж; (0) 1.5;.|2|20")},
                               "3|1340"},
                    TRoundTrip{"NamesWithPointsAndColons",
                               {{0, "Dr. No", "[5] 1;.", 1, 5}, {0, "Set: 1, 2.", "[5] 1:2;.", 1, 5}},
                               {"0|0|Dr. No|[5] 1;.|1|5", "1|0|Set: 1, 2.|[5] 1:2;.|1|5"},
                               "2|10"},
                    TRoundTrip{"EmptyTextsAreLeftOutAndCountsAreComputedAgain",
                               {{QVariant(), "Note", "", 7, 99}, {QVariant(), "A", "[30] 1; 2;.", 0, 0}},
                               {"0|0|A|[30] 1; 2;.|2|60"},
                               "1|60"},
                    TRoundTrip{"LongerThanThirtySixHours",
                               {{0, "Long", "[129600] 1;.", 1, 129600}, {0, "More", "[1] 1;.", 1, 1}},
                               {"0|0|Long|[129600] 1;.|1|129600", "1|0|More|[1] 1;.|1|1"},
                               "2|129601"},
                    TRoundTrip{"NoProgramsAtAll", {{0, "Note", "", 0, 0}}, {}, "0|0"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComplexFiles, EmptyComplexExportsTheDigestTextOnly) {
    StartOnComplexPage();
    AddComplex(0, "Empty", {{0, "Note", "", 0, 0}});
    const QByteArray text = Export(0, WorkPath("Empty"));
    EXPECT_EQ(text,
              QCryptographicHash::hash("", QCryptographicHash::Md5).toHex().toUpper().toHex().toUpper());
}

TEST_F(ComplexFiles, ExportMenuItemExports) {
    StartOnComplexPage();
    AddComplex(0, "Menu", {{0, "A", "[1] 1;.", 1, 1}});
    UserList()->setCurrentRow(0);
    Dialogs->FileNames.enqueue(WorkPath("FromMenu"));
    QAction* item = Form->PopupMenuUserComplexes->findChild<QAction*>("PopupMenuItemExport");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(ReadFile(WorkPath("FromMenu.kvc")), FileOf("0A: [1] 1;."));
}

TEST_F(ComplexFiles, ExportWithoutSelectionOrCancelledWritesNothing) {
    StartOnComplexPage();
    AddComplex(0, "A", {{0, "A", "[1] 1;.", 1, 1}});
    UserList()->clearSelection();
    Dialogs->FileNames.enqueue(WorkPath("Unselected"));
    Ui().btnExportUserComplexes->click();
    EXPECT_EQ(Dialogs->FileNames.size(), 1) << "no dialog without a selected complex";
    Dialogs->FileNames.clear();

    UserList()->setCurrentRow(0);
    Ui().btnExportUserComplexes->click(); // the dialog is cancelled
    EXPECT_EQ(QDir(WorkPath(".")).entryList({"*.kvc*"}, QDir::Files), QStringList{});
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
}

TEST_F(ComplexFiles, ExportAppendsTheExtensionAlways) {
    StartOnComplexPage();
    AddComplex(0, "A", {{0, "A", "[1] 1;.", 1, 1}});
    WriteFile(WorkPath("a.kvc"), "old");
    Export(0, WorkPath("a.kvc"));
    EXPECT_EQ(ReadFile(WorkPath("a.kvc")), "old");
    EXPECT_EQ(ReadFile(WorkPath("a.kvc.kvc")), FileOf("0A: [1] 1;."));
}

TEST_F(ComplexFiles, ExportFailures) {
    StartOnComplexPage();
    AddComplex(0, "Missing folder", {{0, "A", "[1] 1;.", 1, 1}});
    // One program whose text alone exceeds what a file may hold.
    AddComplex(1, "Too long", {{0, "Big", "[1] " + QString(ExchangeContentLimit, '1') + ";.", 1, 1}});
    AddComplex(2, "Fits", {{0, "Big", "[1] " + QString(ExchangeContentLimit - 12, '1') + ";.", 1, 1}});

    Export(0, WorkPath("no/such/folder/x"));
    EXPECT_EQ(Shown(), QStringList{Error(erID33)});
    Dialogs->Shown.clear();

    WriteFile(WorkPath("big.kvc"), "kept");
    Export(1, WorkPath("big"));
    EXPECT_EQ(Shown(), QStringList{Error(erID32)});
    EXPECT_EQ(ReadFile(WorkPath("big.kvc")), "kept") << "a failed export leaves the old file alone";
    Dialogs->Shown.clear();

    // "0Big: [1] " + digits + ";." fills the content exactly.
    EXPECT_EQ(Export(2, WorkPath("big")).size(), 2 * ExchangeBufferSize);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();

    // A list item without its AllComplexes row exports no other complex.
    UserList()->addItem("Stray");
    Export(3, WorkPath("stray"));
    EXPECT_EQ(Shown(), QStringList{Error(erID32)});
    EXPECT_FALSE(QFile::exists(WorkPath("stray.kvc")));
}

struct TDamagedCase {
    const char* Name;
    std::function<QByteArray(const QByteArray& sound)> Make;
    int Error;
};

void PrintTo(const TDamagedCase& c, std::ostream* os) {
    *os << c.Name;
}

class DamagedComplexFile : public ComplexFiles, public testing::WithParamInterface<TDamagedCase> {};

TEST_P(DamagedComplexFile, IsRefusedAndCreatesNothing) {
    StartOnComplexPage();
    AddComplex(0, "Kept", {{0, "A", "[1] 1;.", 1, 1}});
    const QStringList tables = Tables();
    const QStringList all = AllComplexes();
    WriteFile(WorkPath("Damaged.kvc"), GetParam().Make(FileOf("0A: [300] 7.83; 10;.0B: [5] (6) 1;.")));
    Import(WorkPath("Damaged.kvc"));
    EXPECT_EQ(Shown(), QStringList{Error(GetParam().Error)});
    EXPECT_EQ(Tables(), tables) << "no table is left behind";
    EXPECT_EQ(AllComplexes(), all);
    EXPECT_EQ(Captions(), QStringList{"Kept"});
}

QByteArray Replaced(QByteArray text, qsizetype at, const QByteArray& by) {
    return text.replace(at, by.size(), by);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedComplexFile,
    testing::Values(
        TDamagedCase{"Empty", [](const QByteArray&) { return QByteArray(); }, erID34},
        TDamagedCase{"DigestTextInLowerCase",
                     [](const QByteArray& s) {
                         return QByteArray::fromHex(s.left(64)).toLower().toHex().toUpper() + s.mid(64);
                     },
                     erID34},
        TDamagedCase{"ContentByteChanged",
                     [](const QByteArray& s) { return Replaced(s, 70, s.mid(70, 2) == "00" ? "01" : "00"); },
                     erID34},
        TDamagedCase{"NoHexDigit", [](const QByteArray& s) { return Replaced(s, 80, "G"); }, erID34},
        TDamagedCase{"Truncated", [](const QByteArray& s) { return s.chopped(2); }, erID34},
        TDamagedCase{"DigestOnly", [](const QByteArray& s) { return s.left(64); }, erID34},
        TDamagedCase{"LongerThanAFrame",
                     [](const QByteArray& s) { return s + QByteArray(2 * ExchangeBufferSize, '0'); }, erID35},
        TDamagedCase{"BadDefault",
                     [](const QByteArray&) {
                         QByteArray content = "0A: [1] 1;.0B: [x] 1;.";
                         const TComplexFileFormat format =
                             TComplexFileFormat::FromProduct(TProductSettings::Load());
                         return EncodeExchangeFile(content, format.Scrambler, format.CodePage);
                     },
                     erID35},
        TDamagedCase{"HiddenFlagNoDigit",
                     [](const QByteArray&) {
                         const TComplexFileFormat format =
                             TComplexFileFormat::FromProduct(TProductSettings::Load());
                         return EncodeExchangeFile("0A: [1] 1;.-1B: [1] 1;.", format.Scrambler,
                                                   format.CodePage);
                     },
                     erID35},
        TDamagedCase{"NameLongerThanItsColumn",
                     [](const QByteArray&) {
                         const TComplexFileFormat format =
                             TComplexFileFormat::FromProduct(TProductSettings::Load());
                         return EncodeExchangeFile("0" + QByteArray(MaxProgramNameLength + 1, 'n') +
                                                       ": [1] 1;.",
                                                   format.Scrambler, format.CodePage);
                     },
                     erID35}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ComplexFiles, FilesThatCannotBeReadAreRefused) {
    StartOnComplexPage();
    QDir().mkpath(WorkPath("Folder.kvc"));
    for (const QString& path : {WorkPath("Missing.kvc"), WorkPath("Folder.kvc")}) {
        Dialogs->Shown.clear();
        Import(path);
        EXPECT_EQ(Shown(), QStringList{Error(erID35)}) << path.toStdString();
    }
    EXPECT_EQ(Tables(), QStringList{});
    EXPECT_EQ(AllComplexes(), QStringList{});
}

TEST_F(ComplexFiles, NameChecksComeBeforeReading) {
    StartOnComplexPage();
    const struct {
        QString FileName;
        int Warning;
    } cases[] = {
        {"a;b.kvc", wID18}, {"x@y.kvc", wID18}, {"100%.kvc", wID18},
        {"*.kvc", wID18},   {";.kvc", wID18},   {".kvc", wID8},
    };
    for (const auto& c : cases) {
        Dialogs->Shown.clear();
        WriteFile(WorkPath(c.FileName), FileOf("0A: [1] 1;."));
        Import(WorkPath(c.FileName));
        EXPECT_EQ(Shown(), QStringList{Warning(c.Warning)}) << c.FileName.toStdString();
    }
    EXPECT_EQ(Tables(), QStringList{});
    EXPECT_EQ(AllComplexes(), QStringList{});

    Dialogs->Shown.clear();
    Ui().btnImportUserComplex->click(); // cancelled
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ComplexFiles, ExistingNamesAndTableNumbersAreNoObstacle) {
    StartOnComplexPage();
    AddComplex(0, "Same", {{0, "A", "[1] 1;.", 1, 1}});
    AddComplex(2, "Gap", {{0, "A", "[1] 1;.", 1, 1}});
    WriteFile(WorkPath("Same.kvc"), FileOf("1B: [2] 1; 2;."));
    Import(WorkPath("Same.kvc"));
    Import(WorkPath("Same.kvc"));
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join("; ").toStdString();
    EXPECT_EQ(AllComplexes(), (QStringList{"0|0|Same|0|0", "1|2|Gap|0|0", "2|1|Same|1|4", "3|3|Same|1|4"}));
    EXPECT_EQ(Rows(3), QStringList{"0|1|B|[2] 1; 2;.|2|4"});
    EXPECT_EQ(Captions(), (QStringList{"Same", "Gap", "Same", "Same"}));
}

TEST_F(ComplexFiles, NewComplexGoesAfterTheLastRowWhateverTheListShows) {
    StartOnComplexPage();
    AddComplex(0, "A", {{0, "A", "[1] 1;.", 1, 1}});
    UserList()->addItem("left over from a failed save");
    WriteFile(WorkPath("B.kvc"), FileOf("0B: [1] 1;."));
    Import(WorkPath("B.kvc"));
    EXPECT_EQ(AllComplexes(), (QStringList{"0|0|A|0|0", "1|1|B|1|1"})) << "positions stay dense";
    EXPECT_EQ(Captions(), (QStringList{"A", "B"}));
}

TEST_F(ComplexFiles, EveryTableNumberTaken) {
    StartOnComplexPage();
    for (int n = 0; n <= 100; ++n)
        UserDb().ExecSQL("CREATE TABLE Complex" + QString::number(n) + " (fProgram INTEGER)");
    WriteFile(WorkPath("Full.kvc"), FileOf("0B: [1] 1;."));
    Import(WorkPath("Full.kvc"));
    EXPECT_EQ(Shown(), QStringList{Error(erID35)});
    EXPECT_EQ(Tables().size(), 101);
    EXPECT_EQ(AllComplexes(), QStringList{});
}

TEST_F(ComplexFiles, DroppedFilesAreImportedInTheirOrder) {
    StartOnComplexPage();
    WriteFile(WorkPath("First.kvc"), FileOf("0A: [1] 1;."));
    WriteFile(WorkPath("Broken.kvc"), "00");
    WriteFile(WorkPath("Second.KVC"), FileOf("1B: [2] 2;."));
    WriteFile(WorkPath("Program.kvp"), FileOf("0C: [3] 3;."));
    WriteFile(WorkPath("kvc"), FileOf("0D: [4] 4;."));
    QList<QUrl> urls;
    for (const char* name : {"First.kvc", "Broken.kvc", "Program.kvp", "Second.KVC", "kvc"})
        urls << QUrl::fromLocalFile(WorkPath(name));
    QMimeData data;
    data.setUrls(urls);
    QWidget* viewport = UserList()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);

    EXPECT_EQ(Shown(), QStringList{Error(erID34)}) << "the broken file's own message";
    EXPECT_EQ(AllComplexes(), (QStringList{"0|0|First|1|1", "1|1|Second|1|2"}));
    EXPECT_EQ(Rows(1), QStringList{"0|1|B|[2] 2;.|1|2"});
    EXPECT_EQ(Captions(), (QStringList{"First", "Second"}));
}

} // namespace
