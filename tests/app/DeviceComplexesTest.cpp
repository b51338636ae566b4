// The device complex list of the Device page on the real main window: adding within the device
// memory, the information panel, moving, removing, clearing and the gauge.
#include "AppFixture.h"

#include "device/DeviceComplexes.h"
#include "device/DeviceImage.h"
#include "device/LinkFrames.h"
#include "library/FrequencyText.h"
#include "platform/database/DbConnection.h"
#include "platform/deviceio/UsbDeviceList.h"
#include "tests/fixtures/QueryRows.h"
#include "tools/DeviceSimulator.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <ostream>

// Lets googletest print QString values, in quotes, when an expectation on them fails.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// Prints a QStringList as its items joined by commas inside braces, so a failed list comparison
// shows readable rows.
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{" << list.join(", ").toStdString() << "}";
}

namespace {

// Indexes of the message lists.
constexpr int erID9 = 8, erID18 = 17, erID19 = 18, erID20 = 19, erID21 = 20, erID22 = 21;
// As with the erID constants, each wIDn is the zero-based index n − 1, here into
// WarningMessageList.
constexpr int wID7 = 6, wID17 = 16;

// Builds the text that Dialogs->Texts() is compared with for a message box showing
// ErrorMessageList entry error. QList::value gives an empty string for an index outside the list,
// so a missing entry yields just "message: " and does not fail here.
QString Message(int error) {
    return "message: " + ErrorMessageList.value(error);
}

// One row of a user complex table. Count and Seconds go into fQuantityFreq and fDuration.
struct TProgramRow {
    QString Name;
    QString Frequencies; // empty: a row without a program
    int Count = 1;
    int Seconds = 10;
};

// Fixture on the real main window. Its helpers write the test database directly and read back the
// Device page's two lists, the information tree, the gauge and the log.
class DeviceComplexesWindow : public AppTest {
public:
    // Starts the window on its first page, the Device page, and forgets the dialogs shown during
    // start-up. Each test then sees only the dialogs raised by its own steps.
    void StartOnDevicePage() {
        Start();
        Form->show();
        ASSERT_EQ(Ui().PageControl->currentIndex(), 0);
        Dialogs->Shown.clear();
    }

    QListWidget* UserList() { return Ui().lvT1UserComplexes; }
    QListWidget* DeviceList() { return Ui().lvDeviceComplexes; }
    QTreeWidget* Info() { return Ui().lvComplexInfo; }
    QProgressBar* Gauge() { return Ui().DeviceComplexesProgressBar; }

    // Runs SQL on the form's own connection, so the window and the test share one database.
    void Exec(const QString& sql, const std::map<QString, QVariant>& params = {}) {
        Form->FDConnection2.ExecSQL(sql, params);
    }

    // A user complex at list position number in table Complex<id>; AllComplexes counts the rows
    // that hold a program, as saving does.
    void AddUserComplex(int number, int id, const QString& name, const std::vector<TProgramRow>& rows) {
        // fProgram is UNIQUE; the loop below keeps it so by numbering the rows 0, 1, 2 and so on.
        Exec("CREATE TABLE Complex" + QString::number(id) +
             " (fProgram INTEGER NOT NULL UNIQUE, fHidden INTEGER, fName VARCHAR(300), fFrequencies "
             "VARCHAR(5000), fQuantityFreq INTEGER, fDuration INTEGER)");
        int position = 0;
        int programs = 0;
        qint64 seconds = 0;
        for (const TProgramRow& row : rows) {
            Exec("INSERT INTO Complex" + QString::number(id) +
                     " VALUES (:p, 0, :name, :text, :count, :seconds)",
                 {{"p", position++},
                  {"name", row.Name},
                  {"text", row.Frequencies},
                  {"count", row.Count},
                  {"seconds", row.Seconds}});
            // Rows with an empty frequency text go into the table but are left out of the program
            // count and the duration. For example, rows of 60 s, an empty 500 s and 10 s give 2
            // programs and 70 seconds.
            if (!row.Frequencies.isEmpty()) {
                ++programs;
                seconds += row.Seconds;
            }
        }
        // Columns in order: list position, table id, name, program count and total seconds.
        Exec("INSERT INTO AllComplexes VALUES (:n, :id, :name, :programs, :seconds)",
             {{"n", number}, {"id", id}, {"name", name}, {"programs", programs}, {"seconds", seconds}});
    }

    // A device list row with the columns position, complex id, name, program count, a fixed 100
    // seconds, and its program text size in bytes. DeviceRows shows it as, for example,
    // "0|2|B|1|100|1052".
    void AddDeviceRow(int number, int id, const QString& name, int programs, int size) {
        Exec("INSERT INTO DeviceComplexes VALUES (:n, :id, :name, :programs, 100, :size)",
             {{"n", number}, {"id", id}, {"name", name}, {"programs", programs}, {"size", size}});
    }

    // Rebuilds the active page from the tables after direct SQL, then drops any dialog that the
    // rebuild raised.
    void Refresh() {
        Form->UpdateActivePage();
        Dialogs->Shown.clear();
    }

    QStringList DeviceRows() {
        // One "|"-joined string per row, ordered by position, so gaps between positions stay
        // visible.
        return QueryRows(Form->FDConnection2, "SELECT * FROM DeviceComplexes ORDER BY fNumber");
    }

    // "position|name" of every device row.
    QStringList DeviceOrder() {
        QStringList order;
        for (const QString& row : DeviceRows())
            order << row.section('|', 0, 0) + "|" + row.section('|', 2, 2);
        return order;
    }

    static QStringList Captions(const QListWidget* list) {
        QStringList captions;
        for (int i = 0; i < list->count(); ++i)
            captions << list->item(i)->text();
        return captions;
    }

    QStringList InfoItems() {
        QStringList items;
        for (int i = 0; i < Info()->topLevelItemCount(); ++i)
            items << Info()->topLevelItem(i)->text(0) + "|" + Info()->topLevelItem(i)->text(1);
        return items;
    }

    static int SelectedRow(const QListWidget* list) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        // -1 stands for no selection, the same value TEditCase uses.
        return selected.isEmpty() ? -1 : list->row(selected.first());
    }

    static void Select(QListWidget* list, int row) {
        // Clearing first means that row -1 leaves the list with nothing selected.
        list->clearSelection();
        if (row >= 0)
            list->setCurrentRow(row);
    }

    // Clicks once before the double-click, as a user would, so the item is already selected when
    // the double-click handler looks for the selection.
    static void DoubleClick(QListWidget* list, int row) {
        QListWidgetItem* item = list->item(row);
        // ASSERT in a void helper returns only from the helper, and the calling test goes on.
        ASSERT_NE(item, nullptr);
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    static void Click(QListWidget* list, int row) {
        QListWidgetItem* item = list->item(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(item).center());
    }

    // Lines of the Device page log without empty ones; the list is empty when nothing was logged.
    QStringList Memo() { return Ui().DeviceTabMemo->toPlainText().split('\n', Qt::SkipEmptyParts); }
};

TEST_F(DeviceComplexesWindow, DoubleClickAddsACopyOfTheUserComplexWithItsSingleByteTextSize) {
    StartOnDevicePage();
    // "Сон" is three bytes in the code page; the row without a frequency text counts for nothing.
    AddUserComplex(0, 4, "Вечір",
                   {{"Сон", "[60] 10;.", 1, 60}, {"Gap", "", 1, 500}, {"日", "[5] 1; 2;.", 2, 10}});
    AddUserComplex(1, 2, "Day", {{"Focus", "[120] 20;.", 1, 120}});
    Refresh();
    ASSERT_EQ(Captions(UserList()), (QStringList{"Вечір", "Day"}));

    // Each add appends a row at the next free position, so the same complex can appear twice.
    DoubleClick(UserList(), 1);
    DoubleClick(UserList(), 0);
    DoubleClick(UserList(), 1);
    // Sizes: "Focus: [120] 20;." = 17; "Сон: [60] 10;." = 14 plus "?: [5] 1; 2;." = 13.
    EXPECT_EQ(DeviceRows(), (QStringList{"0|2|Day|1|120|17", "1|4|Вечір|2|70|27", "2|2|Day|1|120|17"}));
    EXPECT_EQ(Captions(DeviceList()), (QStringList{"Day", "Вечір", "Day"}));
    EXPECT_EQ(Gauge()->maximum(), DeviceMemoryPages);
    EXPECT_EQ(Gauge()->value(), 2) << "7 entries fill one page, 61 text bytes another";
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(DeviceComplexesWindow, ValuesAreCopiesThatARenameDoesNotReach) {
    StartOnDevicePage();
    AddUserComplex(0, 0, "Old", {{"A", "[5] 1;."}});
    Refresh();
    DoubleClick(UserList(), 0);
    Exec("UPDATE AllComplexes SET fName = 'New', fQuantityPrograms = 9");
    Refresh();
    EXPECT_EQ(Captions(DeviceList()), QStringList{"Old"});
    // The device row keeps the name and count taken when it was added. Its size of 10 is "A: [5]
    // 1;." and its 10 seconds are the TProgramRow default.
    EXPECT_EQ(DeviceRows(), QStringList{"0|0|Old|1|10|10"});
}

TEST_F(DeviceComplexesWindow, NothingSelectedAddsNothing) {
    StartOnDevicePage();
    AddUserComplex(0, 0, "A", {{"A", "[5] 1;."}});
    Refresh();
    Select(UserList(), -1);
    // Calls the handler directly, so the empty selection is what it sees.
    Form->lvT1UserComplexesDblClick();
    EXPECT_TRUE(DeviceRows().isEmpty());
    EXPECT_EQ(DeviceList()->count(), 0);
}

// Ten listed complexes with 3,990 programs (one 22-byte entry each, plus one per complex), the
// given program text bytes and their own texts "Big:;." and nine "Small:;." (78 bytes). The check
// counts the list as the image compiler writes it with the new complex: its entry, its programs'
// entries and texts and its own text "New:;." (6 bytes).
struct TLimitCase {
    const char* Name;
    int NewPrograms; // each "Pnn: [5] 1;." is 12 bytes
    // Program text bytes of the listed complexes, all carried by Big.
    int ListedBytes;
    quint64 Pages; // of the list with the new complex
};

// Names the case in googletest's output and test names.
void PrintTo(const TLimitCase& c, std::ostream* os) {
    *os << c.Name;
}

class DeviceMemoryLimit : public DeviceComplexesWindow, public testing::WithParamInterface<TLimitCase> {};

TEST_P(DeviceMemoryLimit, AComplexIsAddedOnlyWhileTheListWithItFitsInto191Pages) {
    StartOnDevicePage();
    const TLimitCase& c = GetParam();
    // Big carries 3,981 programs and every listed text byte. With the nine one-program Smalls, the
    // list has 3,990 programs in 10 complexes, which makes 4,000 directory entries.
    AddDeviceRow(0, 50, "Big", 3981, c.ListedBytes);
    for (int i = 1; i < 10; ++i)
        AddDeviceRow(i, 50, "Small", 1, 0);
    std::vector<TProgramRow> rows;
    for (int i = 0; i < c.NewPrograms; ++i)
        rows.push_back({QString("P%1").arg(i, 2, 10, QChar('0')), "[5] 1;."});
    AddUserComplex(0, 7, "New", rows);
    Refresh();
    // Snapshots that show a refused add changes no row and leaves the gauge as it was.
    const QStringList before = DeviceRows();
    const int gaugeBefore = Gauge()->value();

    DoubleClick(UserList(), 0);
    if (c.Pages <= DeviceMemoryPageLimit) {
        EXPECT_EQ(DeviceRows().size(), 11);
        EXPECT_EQ(
            DeviceRows().last(),
            QString("10|7|New|%1|%2|%3").arg(c.NewPrograms).arg(c.NewPrograms * 10).arg(c.NewPrograms * 12));
        EXPECT_EQ(DeviceList()->count(), 11);
        EXPECT_EQ(quint64(Gauge()->value()), c.Pages); // the gauge counts as the check did
        EXPECT_TRUE(Dialogs->Shown.isEmpty());
        EXPECT_TRUE(Memo().isEmpty());
    } else {
        EXPECT_EQ(DeviceRows(), before);
        EXPECT_EQ(DeviceList()->count(), 10);
        EXPECT_EQ(Gauge()->value(), gaugeBefore);
        // The log line ends with the page count of the refused list, for example 192.
        EXPECT_EQ(Memo(), QStringList{"Warning: Out of memory  " + QString::number(c.Pages)});
        EXPECT_EQ(Dialogs->Texts(), QStringList{"message: " + WarningMessageList.value(wID17)});
    }
}

// Pages is ceil(entries × 22 / 528) + ceil(text bytes / 528). For ThirtyFourProgramsAreRefused:
// 4,035 entries need 169 pages, and 12,000 + 78 + 6 + 408 = 12,492 bytes need 24, so 193.
// OneTextByteMoreNeedsAnotherPage has 12,145 text bytes, one over 23 full pages.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, DeviceMemoryLimit,
    testing::Values(
        // 20 new programs: 4,021 entries are 168 pages; 11,820 + 78 + 6 + 240 bytes exactly 23.
        TLimitCase{"TextsFillTheirLastPage", 20, 11820, 191},
        TLimitCase{"OneTextByteMoreNeedsAnotherPage", 20, 11821, 192},
        // 12,000 listed bytes: the new complex's own texts take the list to 24 text pages.
        TLimitCase{"TheNewComplexsOwnTextsCount", 20, 12000, 192},
        TLimitCase{"ThirtyFourProgramsAreRefused", 34, 12000, 193},
        // 4,032 entries are exactly 168 directory pages, 4,033 need 169; the texts 23 pages each time.
        TLimitCase{"EntriesFillTheirLastPage", 31, 11688, 191},
        TLimitCase{"OneEntryMoreNeedsAnotherPage", 32, 11676, 192}),
    [](const testing::TestParamInfo<TLimitCase>& info) { return std::string(info.param.Name); });

TEST_F(DeviceComplexesWindow, TheGaugeShowsTheEstimateOfTheStoredListAndStaysInItsRange) {
    StartOnDevicePage();
    // 3,990 programs plus 10 complexes give the 4,000 entries, and the ten four-byte own texts
    // "X:;." give the 40 bytes.
    AddDeviceRow(0, 1, "A", 3990, 0);
    AddDeviceRow(1, 1, "B", 0, 12000);
    for (int i = 2; i < 10; ++i)
        AddDeviceRow(i, 1, "C", 0, 0);
    Refresh();
    EXPECT_EQ(Gauge()->value(), 190) << "ceil(4000 * 22 / 528) + ceil((12000 + 40) / 528) = 167 + 23";

    // Rows kept from a longer list than the device holds fill the bar instead of leaving it stale.
    Exec("UPDATE DeviceComplexes SET fSize = 60000 WHERE fNumber = 1");
    Refresh();
    // 60,000 bytes alone exceed the gauge's range, and the value is held at the maximum.
    EXPECT_EQ(Gauge()->value(), DeviceMemoryPages);
}

// The pixels of the bar's chunk in the middle row of an image of the gauge.
int ChunkPixels(const QImage& gauge) {
    int pixels = 0;
    for (int x = 0; x < gauge.width(); ++x) {
        // Only the middle row is sampled, away from the bar's frame.
        const QColor colour = gauge.pixelColor(x, gauge.height() / 2);
        pixels += colour.blue() - colour.red() > 60 ? 1 : 0; // the chunk is the blue of the accent
    }
    return pixels;
}

TEST_F(DeviceComplexesWindow, TheGaugeIsRedrawnAfterEveryAdd) {
    StartOnDevicePage();
    // The window must be shown on screen for grabWindow to return what it displays.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    std::vector<TProgramRow> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back({QString("P%1").arg(i, 2, 10, QChar('0')), "[5] 1;."});
    AddUserComplex(0, 7, "Thirty", rows);
    Refresh();
    QScreen* screen = Form->screen();
    ASSERT_NE(screen, nullptr);
    // What the window shows of the gauge, as the window system has it; a grab of the widget itself
    // would paint it afresh.
    const auto drawn = [&] {
        // Delivers pending paint events, so the grab shows the state after the add rather than a
        // queued one.
        QCoreApplication::processEvents();
        // The gauge's rectangle in window coordinates, which is what grabWindow expects.
        const QRect rect(Gauge()->mapTo(Form.get(), QPoint(0, 0)), Gauge()->size());
        return screen->grabWindow(Form->winId(), rect.x(), rect.y(), rect.width(), rect.height()).toImage();
    };
    drawn();
    for (int add = 1; add <= 6; ++add) {
        DoubleClick(UserList(), 0);
        SCOPED_TRACE(add);
        ASSERT_EQ(DeviceList()->count(), add);
        // Gauge()->grab() paints the gauge afresh with its current value, giving what the screen
        // ought to show.
        const int expected = ChunkPixels(Gauge()->grab().toImage());
        // A gauge whose value changed without a repaint differs from the fresh paint here.
        EXPECT_EQ(ChunkPixels(drawn()), expected) << "gauge value " << Gauge()->value();
    }
    // Without this, two empty bars would make every comparison above pass whatever the value was.
    EXPECT_GT(ChunkPixels(Gauge()->grab().toImage()), 10) << "six adds fill a visible part of the bar";
}

TEST_F(DeviceComplexesWindow, ClickingAComplexShowsItsProgramsCountAndDuration) {
    StartOnDevicePage();
    AddUserComplex(
        0, 3, "Evening",
        {{"Sleep", "[180] 728; 880;.", 2, 360}, {"Gap", "", 5, 999}, {"Calm", "[60] 10;.", 1, 3600}});
    AddUserComplex(1, 5, "Short", {{"Focus", "[120] 20;.", 1, 120}});
    AddDeviceRow(0, 5, "Short", 1, 17);
    AddDeviceRow(1, 3, "Evening", 2, 38);
    Refresh();
    EXPECT_EQ(Info()->columnCount(), 2);
    // The first column's header is the lID5 label of the Labels section in the English language
    // file.
    EXPECT_EQ(Info()->headerItem()->text(0), Text(ExePath("languages/english.ini"), "Labels", "lID5"));

    Click(UserList(), 0);
    // The Gap row has no frequency text and is not listed; each item shows a program name and its
    // fQuantityFreq.
    EXPECT_EQ(InfoItems(), (QStringList{"Sleep|2", "Calm|1"}));
    EXPECT_EQ(Ui().lblProgramsQuantityValue->text(), "2");
    // 3,960 = 360 + 3,600 seconds; the Gap row's 999 is left out, as in AllComplexes.
    EXPECT_EQ(Ui().lblT1ComplexDurationValue->text(), FormatDuration(3960, AuxTextList));

    // The device list's own order: its first item is the user list's second complex.
    Click(DeviceList(), 0);
    // Each click refills the tree, so only the clicked complex's programs show.
    EXPECT_EQ(InfoItems(), QStringList{"Focus|1"});
    EXPECT_EQ(Ui().lblProgramsQuantityValue->text(), "1");
    EXPECT_EQ(Ui().lblT1ComplexDurationValue->text(), FormatDuration(120, AuxTextList));
    Click(DeviceList(), 1);
    EXPECT_EQ(InfoItems(), (QStringList{"Sleep|2", "Calm|1"}));
    EXPECT_TRUE(Dialogs->Shown.isEmpty());
}

TEST_F(DeviceComplexesWindow, InformationOfAComplexWhoseTableIsGoneReachesTheExceptionBox) {
    StartOnDevicePage();
    AddUserComplex(0, 3, "Evening", {{"Sleep", "[180] 728;.", 1, 180}});
    Refresh();
    Click(UserList(), 0);
    Exec("DROP TABLE Complex3");
    Click(UserList(), 0);
    // Only the second click fails, since the table still existed for the first.
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Kind, "exception");
}

struct TEditCase {
    const char* Name;
    // Member function called on the form, so one parameter table covers moving up, moving down,
    // removing and clearing.
    void (TMainForm::*Handler)();
    int Selected; // -1: none
    // Expected "position|name" of each row after the handler, in position order.
    QStringList Order;
    int SelectedAfter; // -2: not looked at
    bool Refilled;
};

void PrintTo(const TEditCase& c, std::ostream* os) {
    *os << c.Name;
}

class DeviceListEdits : public DeviceComplexesWindow, public testing::WithParamInterface<TEditCase> {
public:
    // The complexes A, B and C listed at the given positions, one page of text each with "A:;." and
    // the others.
    void ListABCAt(int a, int b, int c) {
        AddDeviceRow(a, 1, "A", 1, 524);
        AddDeviceRow(b, 2, "B", 1, 524);
        AddDeviceRow(c, 3, "C", 1, 524);
        Refresh();
    }

    // Runs the case's handler on the listed rows and checks the table, the list and the selection.
    void RunAndCheck(const TEditCase& c) {
        Select(DeviceList(), c.Selected);
        // A mark that only a refill removes.
        DeviceList()->item(0)->setData(Qt::UserRole, "stale");

        (Form.get()->*c.Handler)();
        EXPECT_EQ(DeviceOrder(), c.Order);
        QStringList names;
        for (const QString& row : c.Order)
            names << row.section('|', 1, 1);
        EXPECT_EQ(Captions(DeviceList()), names);
        // An item still carrying the mark means the list was not refilled. The count check keeps
        // item(0) from being read on a list that clearing emptied.
        EXPECT_EQ(DeviceList()->count() > 0 && DeviceList()->item(0)->data(Qt::UserRole).isValid(),
                  !c.Refilled);
        // -2 leaves the selection unchecked, as after a remove.
        if (c.SelectedAfter != -2) {
            EXPECT_EQ(SelectedRow(DeviceList()), c.SelectedAfter);
        }
        EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    }
};

TEST_P(DeviceListEdits, PositionsStayDenseAndTheListMirrorsTheTable) {
    StartOnDevicePage();
    ListABCAt(0, 1, 2);
    // Three programs and three complexes make six entries, which fit one directory page. 3 × 524 +
    // 3 × 4 own-text bytes = 1,584 fill exactly three text pages, so the gauge shows 4.
    ASSERT_EQ(Gauge()->value(), 4);
    RunAndCheck(GetParam());
}

// The order when a handler changes nothing.
const QStringList ABC{"0|A", "1|B", "2|C"};

// A move swaps two neighbours' positions and keeps the moved item selected, and a remove renumbers
// the rows behind it. With no selection, or an end item moved outward, neither the table nor the
// list changes.
INSTANTIATE_TEST_SUITE_P(
    Handlers, DeviceListEdits,
    testing::Values(
        TEditCase{"UpSwapsWithTheItemBefore",
                  &TMainForm::btnDeviceComplexMoveUpClick,
                  2,
                  {"0|A", "1|C", "2|B"},
                  1,
                  true},
        TEditCase{"UpOfTheFirstChangesNothing", &TMainForm::btnDeviceComplexMoveUpClick, 0, ABC, 0, false},
        TEditCase{"UpWithoutSelectionChangesNothing", &TMainForm::btnDeviceComplexMoveUpClick, -1, ABC, -1,
                  false},
        TEditCase{"DownSwapsWithTheItemAfter",
                  &TMainForm::btnDeviceComplexMoveDownClick,
                  1,
                  {"0|A", "1|C", "2|B"},
                  2,
                  true},
        TEditCase{"DownWithoutSelectionChangesNothing", &TMainForm::btnDeviceComplexMoveDownClick, -1, ABC,
                  -1, false},
        TEditCase{"DownOfTheLastChangesNothing", &TMainForm::btnDeviceComplexMoveDownClick, 2, ABC, 2, false},
        TEditCase{"RemoveRenumbersTheRowsBehind",
                  &TMainForm::btnDeviceComplexDeleteClick,
                  0,
                  {"0|B", "1|C"},
                  -2,
                  true},
        TEditCase{"RemoveInTheMiddle", &TMainForm::btnDeviceComplexDeleteClick, 1, {"0|A", "1|C"}, -2, true},
        TEditCase{"RemoveWithoutSelectionChangesNothing", &TMainForm::btnDeviceComplexDeleteClick, -1, ABC,
                  -1, false},
        TEditCase{"RemoveTheLast", &TMainForm::btnDeviceComplexDeleteClick, 2, {"0|A", "1|B"}, -2, true},
        TEditCase{"ClearRemovesAll", &TMainForm::btnDeviceClearComplexesClick, 1, {}, -2, true}),
    [](const testing::TestParamInfo<TEditCase>& info) { return std::string(info.param.Name); });

// Reuses the edit cases' fixture on positions 0, 2 and 5 with its own cases.
class DeviceListWithGaps : public DeviceListEdits {};

// Positions with gaps between them: each handler acts on the row of the item chosen, found by its
// position, and the rows behind a removed one move up by one.
TEST_P(DeviceListWithGaps, HandlersActOnThePositionOfTheItem) {
    StartOnDevicePage();
    // Positions with gaps between them: each handler acts on the row of the item chosen, found by
    // its position, and the rows behind a removed one move up by one.
    ListABCAt(0, 2, 5);
    RunAndCheck(GetParam());
}

// The gapped order when a handler changes nothing.
const QStringList GappedABC{"0|A", "2|B", "5|C"};

// A move trades the two position values as they are: B at 2 and C at 5 become C at 2 and B at 5. A
// remove lowers each later position by one, so 5 becomes 4 and the gaps stay.
INSTANTIATE_TEST_SUITE_P(
    Handlers, DeviceListWithGaps,
    testing::Values(
        TEditCase{"UpSwapsWithTheItemBefore",
                  &TMainForm::btnDeviceComplexMoveUpClick,
                  2,
                  {"0|A", "2|C", "5|B"},
                  1,
                  true},
        TEditCase{
            "UpOfTheSecond", &TMainForm::btnDeviceComplexMoveUpClick, 1, {"0|B", "2|A", "5|C"}, 0, true},
        TEditCase{"DownSwapsWithTheItemAfter",
                  &TMainForm::btnDeviceComplexMoveDownClick,
                  0,
                  {"0|B", "2|A", "5|C"},
                  1,
                  true},
        TEditCase{"DownOfTheLastChangesNothing", &TMainForm::btnDeviceComplexMoveDownClick, 2, GappedABC, 2,
                  false},
        TEditCase{"RemoveTheSecond", &TMainForm::btnDeviceComplexDeleteClick, 1, {"0|A", "4|C"}, -2, true},
        TEditCase{"RemoveTheFirst", &TMainForm::btnDeviceComplexDeleteClick, 0, {"1|B", "4|C"}, -2, true},
        TEditCase{"RemoveWithoutSelectionChangesNothing", &TMainForm::btnDeviceComplexDeleteClick, -1,
                  GappedABC, -1, false},
        TEditCase{"RemoveTheLast", &TMainForm::btnDeviceComplexDeleteClick, 2, {"0|A", "2|B"}, -2, true}),
    [](const testing::TestParamInfo<TEditCase>& info) { return std::string(info.param.Name); });

TEST_F(DeviceComplexesWindow, InformationOfADeviceItemIsThatOfItsPosition) {
    StartOnDevicePage();
    AddUserComplex(0, 3, "Evening", {{"Sleep", "[180] 728; 880;.", 2, 360}});
    AddUserComplex(1, 5, "Short", {{"Focus", "[120] 20;.", 1, 120}});
    AddDeviceRow(0, 3, "Evening", 1, 17);
    // Position 3 leaves a gap, so list row 1 holds position 3 and not 1.
    AddDeviceRow(3, 5, "Short", 1, 9);
    Refresh();
    Click(DeviceList(), 1);
    EXPECT_EQ(InfoItems(), QStringList{"Focus|1"});
    EXPECT_EQ(Ui().lblProgramsQuantityValue->text(), "1");
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();

    // Added after the last position, and acted on by it at once.
    Select(UserList(), 0);
    // The new row takes 4, one past the highest position, and not the row count of 2.
    Form->lvT1UserComplexesDblClick();
    EXPECT_EQ(DeviceOrder(), (QStringList{"0|Evening", "3|Short", "4|Evening"}));
    Select(DeviceList(), 2);
    // The move swaps positions 3 and 4, and the selection follows the moved item to row 1.
    Form->btnDeviceComplexMoveUpClick();
    EXPECT_EQ(DeviceOrder(), (QStringList{"0|Evening", "3|Evening", "4|Short"}));
    EXPECT_EQ(SelectedRow(DeviceList()), 1);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(DeviceComplexesWindow, RemovingAndClearingUpdateTheGaugeMovingLeavesIt) {
    StartOnDevicePage();
    // Texts of one and two pages with "A:;." and "B:;.".
    AddDeviceRow(0, 1, "A", 1, 524);
    AddDeviceRow(1, 2, "B", 1, 1052);
    Refresh();
    // Two complexes and two programs fit one directory page, and 524 + 1,052 + 8 own-text bytes =
    // 1,584 make three text pages.
    ASSERT_EQ(Gauge()->value(), 4);
    // No handler would compute 50, so a move that leaves the gauge untouched still shows 50.
    Gauge()->setValue(50);
    Select(DeviceList(), 0);
    Form->btnDeviceComplexMoveDownClick();
    EXPECT_EQ(Gauge()->value(), 50);
    // The moved complex A stays selected and goes.
    Form->btnDeviceComplexDeleteClick();
    EXPECT_EQ(DeviceRows(), QStringList{"0|2|B|1|100|1052"});
    // B alone has 1,052 + 4 = 1,056 bytes, two text pages, plus one directory page.
    EXPECT_EQ(Gauge()->value(), 3);
    Form->btnDeviceClearComplexesClick();
    EXPECT_EQ(Gauge()->value(), 0);
    // Clearing an empty list still sets the gauge.
    Gauge()->setValue(50);
    Form->btnDeviceClearComplexesClick();
    EXPECT_EQ(Gauge()->value(), 0);
    EXPECT_EQ(DeviceList()->count(), 0);
    EXPECT_TRUE(Dialogs->Shown.isEmpty());
}

TEST_F(DeviceComplexesWindow, AFailedMoveOrRemovalLosesNoRow) {
    StartOnDevicePage();
    AddDeviceRow(0, 1, "A", 1, 0);
    AddDeviceRow(1, 2, "B", 1, 0);
    AddDeviceRow(2, 3, "C", 1, 0);
    Refresh();
    // The second renumbering statement of a move or removal fails.
    Exec("CREATE TRIGGER Refuse BEFORE UPDATE ON DeviceComplexes WHEN OLD.fNumber = 2 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Marks item 0, so a refill would show up as the mark being gone.
    DeviceList()->item(0)->setData(Qt::UserRole, "stale");

    Select(DeviceList(), 1);
    // Moving row 1 down renumbers rows 1 and 2. The update of row 2 aborts, and the unchanged
    // order shows that the first update did not survive either.
    Form->btnDeviceComplexMoveDownClick();
    EXPECT_EQ(DeviceOrder(), ABC);
    Select(DeviceList(), 1);
    Form->btnDeviceComplexDeleteClick();
    EXPECT_EQ(DeviceOrder(), ABC);
    // The failed move down reports erID19 and the failed remove erID22, one message each.
    EXPECT_EQ(Dialogs->Texts(), (QStringList{Message(erID19), Message(erID22)}));
    EXPECT_TRUE(DeviceList()->item(0)->data(Qt::UserRole).isValid()) << "no refill after a failure";
}

TEST_F(DeviceComplexesWindow, FailuresShowTheHandlersOwnEntries) {
    StartOnDevicePage();
    AddUserComplex(0, 0, "A", {{"A", "[5] 1;."}});
    AddDeviceRow(0, 0, "A", 1, 9);
    AddDeviceRow(1, 0, "A", 1, 9);
    Refresh();
    // From here on, every handler's SQL fails.
    Exec("DROP TABLE DeviceComplexes");

    Select(DeviceList(), 1);
    Form->btnDeviceComplexMoveUpClick();
    Form->btnDeviceComplexMoveDownClick();
    Form->btnDeviceComplexDeleteClick();
    Form->btnDeviceClearComplexesClick();
    EXPECT_EQ(Captions(DeviceList()), (QStringList{"A", "A"})) << "no refill after a failure";
    DeviceList()->clear();
    Form->FillDeviceComplexes();
    // Up reports erID18, down erID19, remove and clear both erID22, and the refill erID9.
    EXPECT_EQ(Dialogs->Texts(), (QStringList{Message(erID18), Message(erID19), Message(erID22),
                                             Message(erID22), Message(erID9)}));

    // Adding reports in the log only, and shows no item without a row.
    Dialogs->Shown.clear();
    // The list emptied above stays empty, because a failed add creates no item.
    DoubleClick(UserList(), 0);
    EXPECT_EQ(Memo(), QStringList{"When adding complex error has occured"});
    EXPECT_TRUE(Dialogs->Shown.isEmpty());
    EXPECT_EQ(DeviceList()->count(), 0);
}

TEST_F(DeviceComplexesWindow, AnInsertThatFailsLeavesNoItem) {
    StartOnDevicePage();
    AddUserComplex(0, 0, "A", {{"A", "[5] 1;."}});
    AddUserComplex(1, 1, "B", {{"B", "[5] 1;."}});
    Refresh();
    DoubleClick(UserList(), 0);
    Exec("CREATE TRIGGER Refuse BEFORE INSERT ON DeviceComplexes BEGIN SELECT RAISE(ABORT, 'refused'); END");
    DoubleClick(UserList(), 1);
    EXPECT_EQ(Captions(DeviceList()), QStringList{"A"});
    EXPECT_EQ(Memo(), QStringList{"When adding complex error has occured"});
    // The next add takes the next position, in step with the list.
    Exec("DROP TRIGGER Refuse");
    // The failed insert used up no position, so B goes to 1.
    DoubleClick(UserList(), 1);
    EXPECT_EQ(DeviceOrder(), (QStringList{"0|A", "1|B"}));
    EXPECT_EQ(Captions(DeviceList()), (QStringList{"A", "B"}));
}

TEST_F(DeviceComplexesWindow, DropsComeFromTheUserComplexListOnly) {
    StartOnDevicePage();
    AddUserComplex(0, 0, "A", {{"A", "[5] 1;."}});
    Refresh();
    // Only a drag whose source is this page's user complex list is accepted; the device list, the
    // second page's list and a null source are refused.
    EXPECT_TRUE(Form->lvDeviceComplexesDragOver(UserList()));
    EXPECT_FALSE(Form->lvDeviceComplexesDragOver(DeviceList()));
    EXPECT_FALSE(Form->lvDeviceComplexesDragOver(Ui().lvT2UserComplexes));
    EXPECT_FALSE(Form->lvDeviceComplexesDragOver(nullptr));

    Select(UserList(), 0);
    // Dropping with the device list as the source adds nothing, even though a user complex is
    // selected.
    Form->lvDeviceComplexesDragDrop(DeviceList());
    EXPECT_TRUE(DeviceRows().isEmpty());
    Form->lvDeviceComplexesDragDrop(UserList());
    EXPECT_EQ(DeviceOrder(), QStringList{"0|A"});
    EXPECT_EQ(Captions(DeviceList()), QStringList{"A"});
}

// ---- writing the complexes into the device ----

class DeviceWrite : public DeviceComplexesWindow {
public:
    // What one uploader call received: a copy of the device record and the compiled image.
    struct TUpload {
        TDeviceInfo Device;
        QByteArray Image;
    };

    // The device as the search finds it: an STM port whose node leads to device.
    void FindDevice(const TDeviceSimulator& device) {
        // A fresh fake device tree, kept in FTree so that the search and a later
        // MoveToAnotherUsbPort work on the same tree.
        FTree = std::make_unique<TFakeSysfs>();
        FTree->AddPort(
            {"ttyACM0", "0483", "5740", "0123456789AB", "STM32 Virtual ComPort", device.PortPath()});
        PointDeviceSearchAt(*FTree);
        // Runs the real search through the Find Device button; the assert checks that it chose the
        // fake port's node.
        Ui().btnFindDevice->click();
        ASSERT_EQ(Form->ComPorts().NodeOf(DeviceInfo.ComPort), FTree->NodeOf("ttyACM0"));
        // Drops the search's log lines, so the tests' expected logs start at the write.
        Ui().DeviceTabMemo->clear();
    }

    // The found device plugged in again at another USB port, on the same node.
    void MoveToAnotherUsbPort(const TDeviceSimulator& device) {
        FTree->Unplug("ttyACM0");
        FTree->AddPort(
            {"ttyACM0", "0483", "5740", "0123456789AB", "STM32 Virtual ComPort", device.PortPath(), true, 7});
    }

    void RecordUploads(quint32 result) {
        // Replaces the real upload so nothing reaches a port; each call records its arguments and
        // returns result.
        Form->ImageUploader = [this, result](const TDeviceInfo& device, const QByteArray& image) {
            Uploads.push_back({device, image});
            return result;
        };
    }

    // The worked example of two complexes: Alpha with Sleep and Calm, Beta with Focus.
    void AddTwoComplexes() {
        AddUserComplex(0, 0, "Alpha", {{"Sleep", "[180] 728; 880;.", 2, 360}, {"Calm", "[60] 10;.", 1, 60}});
        AddUserComplex(1, 3, "Beta", {{"Focus", "[120] 20; (30) 40;.", 2, 150}});
        // Sizes of "name: text": Sleep 23 + Calm 15 = 38, and Focus 26.
        AddDeviceRow(0, 0, "Alpha", 2, 38);
        AddDeviceRow(1, 3, "Beta", 1, 26);
        Refresh();
    }

    static QByteArray PageData(const QByteArray& image, int packet) {
        // A packet's page data starts PacketPageDataAt bytes into it and is DevicePageSize bytes
        // long.
        return image.mid(qsizetype(packet) * DevicePacketSize + PacketPageDataAt, DevicePageSize);
    }

    // Clicks the button, so the whole write path runs from the UI.
    void Write() { Ui().btnDeviceWriteComplexes->click(); }

    std::vector<TUpload> Uploads;

private:
    // Owns the fake tree for the fixture's lifetime, because the device search was pointed at it.
    std::unique_ptr<TFakeSysfs> FTree;
};

TEST_F(DeviceWrite, TheListIsCompiledAndHandedOverWithACopyOfTheDeviceRecord) {
    StartOnDevicePage();
    AddTwoComplexes();
    // Set after the list is ready, to check that the uploader sees these values in its copy of the
    // record.
    DeviceInfo.ComPort = 7;
    DeviceInfo.Model = "Kavrel Ruvo";
    RecordUploads(dlOk);
    Write();
    ASSERT_EQ(Uploads.size(), 1u);
    EXPECT_EQ(Uploads[0].Device.ComPort, 7);
    EXPECT_EQ(Uploads[0].Device.Model, "Kavrel Ruvo");
    const QByteArray& image = Uploads[0].Image;
    // Two packets: one directory page and one text page.
    ASSERT_EQ(image.size(), 2 * DevicePacketSize);
    // The guard of product.ini (1), the page command and page 72.
    EXPECT_EQ(image.left(12), QByteArray::fromHex("021D00000001030000480210"));
    EXPECT_EQ(PageData(image, 1).left(80),
              "Alpha:;.Sleep: [180] 728; 880;.Calm: [60] 10;.Beta:;.Focus: [120] 20; (30) 40;.\xFF");
    EXPECT_EQ(Memo(), (QStringList{"Completed compile the complexes", "User complexes have been updated"}));
    // A successful write shows warning wID7.
    EXPECT_EQ(Dialogs->Texts(), QStringList{"message: " + WarningMessageList.value(wID7)});
}

struct TResultCase {
    quint32 Result;
    const char* Line;
    int Error; // -1: the notice wID7
};

class DeviceWriteResult : public DeviceWrite, public testing::WithParamInterface<TResultCase> {};

TEST_P(DeviceWriteResult, EachResultHasItsLineAndMessage) {
    StartOnDevicePage();
    AddTwoComplexes();
    RecordUploads(GetParam().Result);
    Write();
    EXPECT_EQ(Uploads.size(), 1u);
    EXPECT_EQ(Memo(), (QStringList{"Completed compile the complexes", GetParam().Line}));
    EXPECT_EQ(Dialogs->Texts(),
              QStringList{GetParam().Error < 0 ? "message: " + WarningMessageList.value(wID7)
                                               : Message(GetParam().Error)});
}

// Only dlDeviceChanged gets its own log line and erID55; the other failures share the generic line
// and erID21.
INSTANTIATE_TEST_SUITE_P(
    Results, DeviceWriteResult,
    testing::Values(TResultCase{dlOk, "User complexes have been updated", -1},
                    TResultCase{dlPortUnavailable, "User complexes updating error occurred", erID21},
                    TResultCase{dlRetriesExhausted, "User complexes updating error occurred", erID21},
                    TResultCase{dlNoReply, "User complexes updating error occurred", erID21},
                    TResultCase{dlDeviceChanged,
                                "User complexes updating error: Not the device that was found, press Find "
                                "Device again",
                                erID55}));

TEST_F(DeviceWrite, AnEmptyListSendsAnEmptyImage) {
    StartOnDevicePage();
    RecordUploads(dlOk);
    Write();
    ASSERT_EQ(Uploads.size(), 1u);
    // An empty list still calls the uploader, with an image of no bytes.
    EXPECT_TRUE(Uploads[0].Image.isEmpty());
    EXPECT_EQ(Memo(), (QStringList{"Completed compile the complexes", "User complexes have been updated"}));
}

TEST_F(DeviceWrite, TheImageGoesToTheDeviceRecordByRecord) {
    StartOnDevicePage();
    AddTwoComplexes();
    TDeviceSimulator device;
    FindDevice(device);
    Write();
    const std::vector<QByteArray> records = device.Records();
    // One record per packet of the two-packet image.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].left(12), QByteArray::fromHex("021D00000001030000480210"));
    EXPECT_EQ(records[1].size(), DevicePacketSize);
    EXPECT_EQ(records[1].mid(7, 3), QByteArray::fromHex("000049")) << "page 73";
    // The write sends only the data-mode opcode as a frame.
    EXPECT_EQ(device.FrameOpcodes(), std::vector<uint8_t>{CommandDataMode});
    // The real upload path logs a transfer line between the compile line and the success line.
    EXPECT_EQ(Memo(), (QStringList{"Completed compile the complexes", "Transferring...      ",
                                   "User complexes have been updated"}));
    EXPECT_EQ(Dialogs->Texts(), QStringList{"message: " + WarningMessageList.value(wID7)});
}

// Refusals, and answers that are neither acceptance nor refusal: the first record goes four times
// and nothing is reported as written.
TEST_F(DeviceWrite, ADeviceThatNeverTakesARecordIsAFailure) {
    const struct {
        const char* Name;
        std::vector<int> Replies;
        int Default;
    } cases[] = {
        {"four refusals", {ReplyResend, ReplyResend, ReplyResend, ReplyResend}, ReplyAck},
        {"0x33 to every record", {}, 0x33},
        {"0x44 to every record", {}, 0x44},
        {"unknown bytes between refusals", {ReplyResend, 0x00, ReplyResend}, 0xFF},
    };
    StartOnDevicePage();
    AddTwoComplexes();
    // The loop reuses one window, so the log and the dialogs are cleared and a new simulator is
    // found each time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Ui().DeviceTabMemo->clear();
        Dialogs->Shown.clear();
        TDeviceSimulator device({c.Replies, c.Default});
        FindDevice(device);
        Write();
        const std::vector<QByteArray> records = device.Records();
        // Four records with the last equal to the first: the first record is sent four times, and
        // the write never moves on to the next.
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[3], records[0]);
        EXPECT_EQ(Memo().last(), "User complexes updating error occurred");
        EXPECT_EQ(Dialogs->Texts(), QStringList{Message(erID21)});
    }
}

TEST_F(DeviceWrite, ADeviceMovedSinceTheSearchGetsNothingAndTheUserIsToldToSearchAgain) {
    StartOnDevicePage();
    AddTwoComplexes();
    TDeviceSimulator device;
    FindDevice(device);
    MoveToAnotherUsbPort(device);
    Write();
    // After the move, the write sends nothing at all to the device.
    EXPECT_TRUE(device.Units().empty());
    EXPECT_EQ(Memo(), (QStringList{"Completed compile the complexes",
                                   "User complexes updating error: Not the device that was found, press "
                                   "Find Device again"}));
    // Makes sure the comparison below is not between two empty strings.
    ASSERT_FALSE(ErrorMessageList.value(erID55).isEmpty());
    EXPECT_EQ(Dialogs->Texts(), QStringList{Message(erID55)});
}

TEST_F(DeviceWrite, WithoutADeviceNoSuccessIsReported) {
    StartOnDevicePage();
    AddTwoComplexes();
    // Without a found device, and with the real uploader still in place, the write fails.
    Write();
    EXPECT_EQ(Memo(),
              (QStringList{"Completed compile the complexes", "User complexes updating error occurred"}));
    EXPECT_EQ(Dialogs->Texts(), QStringList{Message(erID21)});
}

TEST_F(DeviceWrite, TheSameComplexTwiceIsCompiledTwiceWithItsProgramsCountedAgain) {
    StartOnDevicePage();
    // The Gap row takes the default count and seconds but has no text, so it counts as no program.
    AddUserComplex(0, 0, "A", {{"P", "[5] 1;."}, {"Gap", ""}});
    // A row whose count is out of date: the directory follows the table's rows.
    AddDeviceRow(0, 0, "A", 4, 10);
    AddDeviceRow(1, 0, "A", 1, 10);
    Refresh();
    RecordUploads(dlOk);
    Write();
    ASSERT_EQ(Uploads.size(), 1u);
    const QByteArray directory = PageData(Uploads[0].Image, 0);
    // Entry 1 links to the second complex at entry 3 (72, 44), not past the four programs it claims.
    EXPECT_EQ(directory.left(4), QByteArray::fromHex("48002C00"));
    // The fifth entry slot is 0xFF: two complexes with one program each.
    EXPECT_EQ(directory.mid(4 * DirectoryEntrySize, 4), QByteArray(4, char(0xFF))) << "four entries only";
    // Each copy writes "A:;." and "P: [5] 1;.", 14 bytes, so 28 in all.
    EXPECT_EQ(PageData(Uploads[0].Image, 1).left(28), "A:;.P: [5] 1;.A:;.P: [5] 1;.");
}

// Adding the same large complex until the device memory is full: every list the gauge accepted is
// one the compiler writes, in as many pages as the gauge shows.
TEST_F(DeviceWrite, WhatTheGaugeAcceptsIsWhatIsWritten) {
    StartOnDevicePage();
    std::vector<TProgramRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({QString("Program %1").arg(i), "[60] " + QString("123; ").repeated(400) + "."});
    AddUserComplex(0, 0, "Large complex with a long name", rows);
    Refresh();
    RecordUploads(dlOk);
    int accepted = 0;
    // Adds copies until an add is refused with a dialog or ten are in.
    for (; accepted < 10; ++accepted) {
        DoubleClick(UserList(), 0);
        if (!Dialogs->Shown.isEmpty())
            break;
        ASSERT_EQ(DeviceList()->count(), accepted + 1);
    }
    // By the estimate, each copy adds 11 entries and 20,203 text bytes (10 × 2,017 + 33 for its
    // own text). Four copies need 154 + 2 = 156 pages and five need 192 + 3 = 195, so the fifth is
    // refused.
    ASSERT_GT(accepted, 0);
    ASSERT_EQ(Dialogs->Texts(), QStringList{"message: " + WarningMessageList.value(wID17)});
    EXPECT_EQ(DeviceList()->count(), accepted);
    EXPECT_LE(Gauge()->value(), DeviceMemoryPageLimit);

    Dialogs->Shown.clear();
    Ui().DeviceTabMemo->clear();
    Write();
    ASSERT_EQ(Uploads.size(), 1u);
    // One packet per page: the compiled image has exactly as many pages as the gauge estimated.
    EXPECT_EQ(Uploads[0].Image.size(), qsizetype(Gauge()->value()) * DevicePacketSize);
    EXPECT_EQ(Memo(), (QStringList{"Completed compile the complexes", "User complexes have been updated"}));
}

struct TFailureCase {
    const char* Name;
    const char* Sql;   // run before the click
    const char* Guard; // DeviceWriteGuard of product.ini; nullptr: as shipped
    // Replaces the recording uploader with one that throws.
    bool UploaderThrows;
    QStringList ExtraLines; // before the error line
};

void PrintTo(const TFailureCase& c, std::ostream* os) {
    *os << c.Name;
}

class DeviceWriteFailure : public DeviceWrite, public testing::WithParamInterface<TFailureCase> {};

TEST_P(DeviceWriteFailure, NothingIsSentAndTheCompileErrorIsShown) {
    const TFailureCase& c = GetParam();
    // Written before StartOnDevicePage, so the value is already in product.ini when the window
    // starts.
    if (c.Guard)
        TIniFile(ExePath("product.ini")).WriteString("Product", "DeviceWriteGuard", c.Guard);
    StartOnDevicePage();
    AddTwoComplexes();
    if (c.Sql)
        Exec(c.Sql);
    RecordUploads(dlOk);
    if (c.UploaderThrows)
        Form->ImageUploader = [](const TDeviceInfo&, const QByteArray&) -> quint32 {
            throw std::runtime_error("port gone");
        };
    Write();
    // No recorded upload in any case; in the throwing case the recorder is no longer installed.
    EXPECT_TRUE(Uploads.empty());
    QStringList lines = c.ExtraLines;
    lines << "Error has occurred - create complexes for the device";
    EXPECT_EQ(Memo(), lines);
    EXPECT_EQ(Dialogs->Texts(), QStringList{Message(erID20)});
}

// In LargerThanTheDevice, hex(zeroblob(59997)) is 59,997 "00" pairs, each replaced by " 1", giving
// 119,994 bytes between "[5]" and ".". The device row still claims 26 bytes, so only the compiler,
// reading Complex3 itself, sees the real size.
INSTANTIATE_TEST_SUITE_P(
    Failures, DeviceWriteFailure,
    testing::Values(
        TFailureCase{"MissingComplexTable", "DROP TABLE Complex3", nullptr, false, {}},
        TFailureCase{"MissingDeviceTable", "DROP TABLE DeviceComplexes", nullptr, false, {}},
        TFailureCase{"GuardNotANumber", nullptr, "guard", false, {}},
        TFailureCase{"UploadFails", nullptr, nullptr, true, {"Completed compile the complexes"}},
        // Some 120,000 text bytes need 228 pages after the directory page; the device holds 192.
        TFailureCase{
            "LargerThanTheDevice",
            "UPDATE Complex3 SET fFrequencies = '[5]' || replace(hex(zeroblob(59997)), '00', ' 1') || '.'",
            nullptr,
            false,
            {"Error: the complexes need 229 pages, the device holds 192"}}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.Name); });

} // namespace
