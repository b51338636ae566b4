// The program tree, its description and the user's own programs on the real main window, with the
// sample databases of the database tool.
#include "AppFixture.h"

#include "core/DatabaseConnections.h"
#include "library/EditProgramForm.h"
#include "library/ProgramDescription.h"
#include "library/ProgramTree.h"
#include "platform/database/DbConnection.h"
#include "tests/fixtures/QueryRows.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <ostream>
#include <set>

namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

struct TRow {
    int Number = 0;
    int Parent = 0;
    int Level = 0;
    QString Name;
    QString Frequencies;
    int Hidden = 0;
};

// Answers the editor's modal showing by closing it, and counts how it was shown.
class TEditorProbe : public QObject {
public:
    // The filter goes on at construction, so the probe has to exist before the editor is first
    // shown or that showing is neither answered nor counted.
    explicit TEditorProbe(TEditProgramForm* editor) : FEditor(editor) { editor->installEventFilter(this); }
    int ModalShows = 0;

protected:
    // Returning false lets the Show event go on as usual. The reject is queued with a zero timer,
    // so it runs inside the dialog's own event loop and exec() returns instead of blocking the
    // test.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FEditor && event->type() == QEvent::Show) {
            // Only a show with a modality other than NonModal is counted, but the editor is
            // rejected on every show.
            if (FEditor->windowModality() != Qt::NonModal)
                ++ModalShows;
            QTimer::singleShot(0, FEditor, &QDialog::reject);
        }
        return false;
    }

private:
    TEditProgramForm* FEditor;
};

class ProgramLibraryWindow : public AppTest {
protected:
    // Dialogs->Shown is cleared last, so later counts and texts hold only the dialogs raised by
    // the test's own steps, not those from start-up or from the page switch.
    void StartOnComplexPage() {
        Start();
        Form->show();
        QTest::mouseClick(Ui().gbtnCreateComplex, Qt::LeftButton);
        ASSERT_EQ(Ui().PageControl->currentIndex(), 1);
        Dialogs->Shown.clear();
    }

    QTreeWidget* Tree() { return Ui().DBTreeView; }
    QString Memo() { return Ui().ProgramInfoMemo->toPlainText(); }
    void ChooseSection(int index) { Ui().cboxListOfSections->setCurrentIndex(index); }
    void Search(const QString& text) { Ui().SearchDBEdit->setText(text); }

    // The image index of a node's icon, compared by picture.
    int ImageIndex(const QTreeWidgetItem* item) {
        // Icons are compared as 16 by 16 images, because the tree items carry their own QIcon and
        // not the list index.
        const QImage icon = item->icon(0).pixmap(16, 16).toImage();
        // The three indices are tried in order, and -1 comes back when the picture matches none of
        // them; the icon test relies on that value to find a node with an unknown picture.
        for (int index : {GroupNodeImage, ProgramNodeImage, CountNodeImage})
            if (icon == Form->vImageListIcons16px.Icon(index).pixmap(16, 16).toImage())
                return index;
        return -1;
    }

    // Visits nodes depth first, each item before its children, which is the order the tree shows
    // them when it is fully expanded. The walk lambda calls itself through the reference it
    // captures, which is why it is a std::function and not plain auto.
    void ForEachItem(const std::function<void(QTreeWidgetItem*)>& visit) {
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            visit(item);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            walk(Tree()->topLevelItem(i));
    }

    // Programs are told apart by their icon and not by their data, so group nodes and the count
    // node are left out. Comparing this list with ProgramNamesWhere means the tree must list
    // programs in fNumber order.
    QStringList ProgramNames() {
        QStringList names;
        ForEachItem([&](QTreeWidgetItem* item) {
            if (ImageIndex(item) == ProgramNodeImage)
                names << item->text(0);
        });
        return names;
    }

    // The count node is taken to be the last top-level item. On an empty tree, as after a failed
    // query, this returns nullptr.
    QTreeWidgetItem* CountNode() {
        const int count = Tree()->topLevelItemCount();
        return count == 0 ? nullptr : Tree()->topLevelItem(count - 1);
    }

    QTreeWidgetItem* Item(const QString& text) {
        // The match is exact and searches the whole tree. If two nodes share a name, the first one
        // in display order is returned; if none matches, the result is nullptr.
        const QList<QTreeWidgetItem*> items = Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }

    void Click(QTreeWidgetItem* item) {
        // Scrolling first keeps visualItemRect inside the viewport; otherwise the click point
        // could fall outside the visible area and hit nothing.
        Tree()->scrollToItem(item);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          Tree()->visualItemRect(item).center());
    }

    // Rows are keyed by fNumber, so a number that appears twice keeps only its last row read.
    // Fields are read by position, with fHidden at index 5 only when withHidden is set; otherwise
    // Hidden stays 0.
    static std::map<int, TRow> ReadRows(TDbConnection& connection, const QString& table, bool withHidden) {
        TDbQuery query(&connection);
        query.SetSQL("SELECT fNumber, fParent, fLevel, fName, fFrequencies" +
                     QString(withHidden ? ", fHidden" : "") + " FROM " + table);
        query.Open();
        std::map<int, TRow> rows;
        for (; !query.Eof(); query.Next())
            rows[query.Field(0).toInt()] = {
                query.Field(0).toInt(),    query.Field(1).toInt(),
                query.Field(2).toInt(),    query.Field(3).toString(),
                query.Field(4).toString(), withHidden ? query.Field(5).toInt() : 0};
        return rows;
    }

    std::map<int, TRow> SectionRows(const QString& table) {
        // Only tables whose name starts with "Section3" are read with fHidden. For example,
        // "Section3En" includes it, while "Section1Ua" and "UserPrograms" do not.
        return ReadRows(Form->FDConnection1, table, table.startsWith("Section3"));
    }

    QStringList ProgramNamesWhere(const QString& table, const std::function<bool(const QString&)>& matches) {
        QStringList names;
        // Rows with fLevel of 3 or more are programs and lower levels are groups. The std::map
        // hands them out in fNumber order.
        for (const auto& [number, row] : SectionRows(table))
            if (row.Level >= 3 && matches(row.Name))
                names << row.Name;
        return names;
    }

    void ExecOnProgramDatabaseBeforeStart(const QString& sql) {
        // Uses a connection of its own on the database file. It has to run before Start so the
        // first fill of the tree already sees the new rows; the connection ends with this scope.
        TDbConnection db;
        ConfigureConnection(db, WorkPath("db/KavrelDB.edb"), Password("ProgramDatabasePassword"));
        db.ExecSQL(sql);
    }

    void AddUserProgram(int number, const QString& name, const QVariant& frequencies) {
        // Writes straight through the application's connection, bypassing SaveMyProgram, with the
        // last two columns fixed to 1 and 300. The tree is not refilled here, so tests choose the
        // section afterwards. A null QVariant stores a NULL text.
        Form->FDConnection2.ExecSQL("INSERT INTO UserPrograms VALUES (:number, :name, :frequencies, 1, 300)",
                                    {{"number", number}, {"name", name}, {"frequencies", frequencies}});
    }

    // "number|name|text|count|seconds" for every row, in fNumber order.
    QStringList UserRows() {
        // ORDER BY makes the comparison independent of the order in which rows were inserted.
        return QueryRows(Form->FDConnection2,
                         "SELECT fNumber, fName, fFrequencies, fQuantityFreq, fDuration FROM "
                         "UserPrograms ORDER BY fNumber");
    }

    QString ExpectedDescription(const TRow& row, bool isProtected) {
        // Builds the expected text with the same ProgramDescriptionLines the window uses, joined
        // by newlines, so tests check the memo against it instead of a written-out copy.
        return ProgramDescriptionLines(row.Name, row.Frequencies, isProtected, AuxTextList).join('\n');
    }
};

// ---- the tree ----

TEST_F(ProgramLibraryWindow, EmptySearchShowsEachSectionWholeAndCollapsed) {
    StartOnComplexPage();
    // Without WriteSettings the section index i selects table Section{i+1}En; for example, index 2
    // selects Section3En.
    for (int section = 0; section < 3; ++section) {
        ChooseSection(section);
        const QString table = "Section" + QString::number(section + 1) + "En";
        ASSERT_EQ(CurrentSectionTable, table);
        const std::map<int, TRow> rows = SectionRows(table);
        int programRows = 0;
        for (const auto& [number, row] : rows)
            programRows += row.Level >= 3 ? 1 : 0;

        QTreeWidgetItem* countNode = CountNode();
        ASSERT_NE(countNode, nullptr);
        EXPECT_EQ(countNode->text(0), "Programs - " + QString::number(programRows));
        EXPECT_EQ(ImageIndex(countNode), CountNodeImage);
        // The count node carries no node data, so clicks and edits on it have no row to act on.
        EXPECT_FALSE(NodeData(countNode).has_value());

        // Every group and program row once, under the node of its own fParent, with its image.
        int shown = 0;
        ForEachItem([&](QTreeWidgetItem* item) {
            if (item == countNode)
                return;
            ++shown;
            const std::optional<TProgramNodeData> data = NodeData(item);
            ASSERT_TRUE(data.has_value()) << item->text(0).toStdString();
            ASSERT_TRUE(rows.count(data->ProgramNumber));
            const TRow& row = rows.at(data->ProgramNumber);
            EXPECT_EQ(item->text(0), row.Name);
            EXPECT_EQ(data->ProgramName, row.Name);
            EXPECT_EQ(ImageIndex(item), row.Level <= 2 ? GroupNodeImage : ProgramNodeImage)
                << row.Name.toStdString();
            EXPECT_FALSE(item->isExpanded());
            const std::optional<TProgramNodeData> parent = NodeData(item->parent());
            // Rows at levels 1 and 3 sit at the root. Every other level hangs under the node whose
            // ProgramNumber equals the row's fParent.
            if (row.Level == 1 || row.Level == 3)
                EXPECT_EQ(item->parent(), nullptr) << row.Name.toStdString();
            else
                EXPECT_EQ(parent ? parent->ProgramNumber : -1, row.Parent) << row.Name.toStdString();
        });
        EXPECT_EQ(shown, static_cast<int>(rows.size()) - 1) << "all rows but the title";
    }
    // Switching between the three sections must not raise any box.
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ProgramLibraryWindow, TypingFiltersAndExpandsFromTheThirdCharacter) {
    StartOnComplexPage();
    const QString table = CurrentSectionTable;
    auto allExpanded = [&](bool expanded) {
        bool all = true;
        ForEachItem([&](QTreeWidgetItem* item) {
            if (item->childCount() > 0 && item->isExpanded() != expanded)
                all = false;
        });
        return all;
    };
    // keyClicks sends real key events, so the tree is refilled after each character. With only
    // "pa" typed, the tree is filtered but every node stays collapsed.
    QTest::keyClicks(Ui().SearchDBEdit, "pa");
    const QStringList twoLetters =
        ProgramNamesWhere(table, [](const QString& n) { return n.contains("pa", Qt::CaseInsensitive); });
    EXPECT_EQ(ProgramNames(), twoLetters);
    EXPECT_TRUE(allExpanded(false));

    // The third character, making "pai", is the point from which every node that has children is
    // expanded.
    QTest::keyClick(Ui().SearchDBEdit, 'i');
    const QStringList threeLetters =
        ProgramNamesWhere(table, [](const QString& n) { return n.contains("pai", Qt::CaseInsensitive); });
    // These guards keep the expand check meaningful: the sample must have at least two "pai"
    // programs and fewer than it has "pa" programs.
    ASSERT_GE(threeLetters.size(), 2);
    ASSERT_LT(threeLetters.size(), twoLetters.size());
    EXPECT_EQ(ProgramNames(), threeLetters);
    EXPECT_EQ(CountNode()->text(0), "Programs - " + QString::number(threeLetters.size()));
    EXPECT_TRUE(allExpanded(true));

    // Going back to two characters collapses the tree again while keeping the two-letter filter.
    QTest::keyClick(Ui().SearchDBEdit, Qt::Key_Backspace);
    EXPECT_EQ(ProgramNames(), twoLetters);
    EXPECT_TRUE(allExpanded(false));

    // The field now holds "paqqq", which matches no name, so only the count node is left.
    QTest::keyClicks(Ui().SearchDBEdit, "qqq");
    ASSERT_EQ(Tree()->topLevelItemCount(), 1) << "no match: only the count node";
    EXPECT_EQ(CountNode()->text(0), "Programs - 0");
}

TEST_F(ProgramLibraryWindow, CyrillicNamesFoundInLowerCaseOrCapitalisedOnly) {
    // The settings are written before Start, so the window opens on the Ukrainian tables and
    // section 0 maps to Section1Ua.
    WriteSettings("Ukrainian");
    // The two inserted names hold the word only in all capitals or in mixed case, so they show
    // that case in the name matters even though case in the typed text does not.
    ExecOnProgramDatabaseBeforeStart(
        U(u"INSERT INTO Section1Ua VALUES (1000, 0, 3, 'ГОСТРИЙ БІЛЬ', '[300] 1;.'), "
          u"(1001, 0, 3, 'бІЛЬ у вусі', '[300] 1;.')"));
    StartOnComplexPage();
    ASSERT_EQ(CurrentSectionTable, "Section1Ua");
    const QString lower = U(u"біль");
    const QString capitalised = U(u"Біль");
    const QStringList expected = ProgramNamesWhere(
        "Section1Ua", [&](const QString& n) { return n.contains(lower) || n.contains(capitalised); });
    // Without names in both forms, the loop could not tell lower-case matching from capitalised
    // matching.
    ASSERT_TRUE(expected.filter(lower).size() > 0 && expected.filter(capitalised).size() > 0)
        << "the sample has names with both forms";
    // Each spelling of the typed word must give the same list, made of names holding it in lower
    // case or with a capital first letter and nothing else.
    for (const QString& typed : {U(u"біль"), U(u"БІЛЬ"), U(u"бІлЬ")}) {
        Search(typed);
        EXPECT_EQ(ProgramNames(), expected) << typed.toStdString();
        EXPECT_FALSE(ProgramNames().contains(U(u"ГОСТРИЙ БІЛЬ")));
        EXPECT_FALSE(ProgramNames().contains(U(u"бІЛЬ у вусі")));
    }
    EXPECT_TRUE(Dialogs->Shown.isEmpty());
}

TEST_F(ProgramLibraryWindow, ApostropheAndWildcardsInTheSearchText) {
    WriteSettings("Ukrainian");
    StartOnComplexPage();
    // In Ukrainian, section index 1 is table Section2Ua.
    ChooseSection(1);
    const QString table = "Section2Ua";
    // The apostrophe goes into the engine's pattern, so this search checks that it is taken as a
    // letter and does not break the query.
    Search(U(u"м'яз"));
    const QStringList apostrophe = ProgramNamesWhere(
        table, [](const QString& n) { return n.contains(U(u"м'яз")) || n.contains(U(u"М'яз")); });
    ASSERT_GE(apostrophe.size(), 2);
    EXPECT_EQ(ProgramNames(), apostrophe);

    // "%" is the engine's wildcard: any run of characters between the two letters.
    Search(U(u"м%з"));
    // The regular expression stands for the expected meaning of "%" between "м" or "М" and "з".
    const QRegularExpression wildcard(U(u"[мМ].*з"));
    const QStringList anyBetween =
        ProgramNamesWhere(table, [&](const QString& n) { return wildcard.match(n).hasMatch(); });
    // Every name holding "м'яз" also matches the wildcard, so a strictly larger list proves that
    // "%" actually widens the search.
    ASSERT_GT(anyBetween.size(), apostrophe.size());
    EXPECT_EQ(ProgramNames(), anyBetween);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ProgramLibraryWindow, UserProgramsWithoutFrequencyTextAreNotListed) {
    StartOnComplexPage();
    // The numbers are not consecutive on purpose. Row 5 has an empty text and row 6 a NULL text,
    // and neither may appear in the list.
    AddUserProgram(2, "Evening walk", "[300] 1;.");
    AddUserProgram(5, "Unfinished", "");
    AddUserProgram(6, "Never written", QVariant());
    AddUserProgram(9, "Walk in the morning", "[60] 2; 3;.");
    ChooseSection(UserProgramsSection);
    EXPECT_EQ(CurrentSectionTable, "UserPrograms");
    EXPECT_EQ(ProgramNames(), (QStringList{"Evening walk", "Walk in the morning"}));
    // User programs have no groups: two programs plus the count node.
    EXPECT_EQ(Tree()->topLevelItemCount(), 3) << "a flat list and the count node";
    EXPECT_EQ(CountNode()->text(0), "Programs - 2");
    // The node data holds the row's name and its fNumber, 9, not its position in the list.
    EXPECT_EQ(NodeData(Item("Walk in the morning")), (TProgramNodeData{"Walk in the morning", 9}));

    // "WALK" matches both names, so case is ignored for Latin letters too. "morn" then narrows the
    // list to one name.
    Search("WALK");
    EXPECT_EQ(ProgramNames(), (QStringList{"Evening walk", "Walk in the morning"}));
    Search("morn");
    EXPECT_EQ(ProgramNames(), QStringList{"Walk in the morning"});
}

TEST_F(ProgramLibraryWindow, FailingQueriesLeaveTheTreeEmpty) {
    StartOnComplexPage();
    // The memo is preset so that its emptying shows that the failed fill clears it.
    Ui().ProgramInfoMemo->setPlainText("before");
    // Dropping the table makes the next fill of section 1 fail at the moment it is chosen.
    Form->FDConnection1.ExecSQL("DROP TABLE Section2En");
    ChooseSection(1);
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Text, ErrorMessageList.value(3));
    EXPECT_EQ(Tree()->topLevelItemCount(), 0) << "no count node either";
    EXPECT_EQ(Memo(), "");

    Dialogs->Shown.clear();
    // User programs come through the second connection, so their fill still works with Section2En
    // gone.
    ChooseSection(UserProgramsSection);
    EXPECT_TRUE(Dialogs->Shown.isEmpty());
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    // This table is dropped after a successful fill, so the failure comes from the refill
    // triggered by the search, and its message differs from the section failure.
    Form->FDConnection2.ExecSQL("DROP TABLE UserPrograms");
    Search("x");
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Text, ErrorMessageList.value(4));
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
}

// The icon each node shows is its list's one icon of that index, drawn once from its picture.
TEST_F(ProgramLibraryWindow, NodesShareTheIconOfTheirIndex) {
    StartOnComplexPage();
    // Three more fills, the last of them with every node.
    QTest::keyClicks(Ui().SearchDBEdit, "pa");
    QTest::keyClick(Ui().SearchDBEdit, Qt::Key_Backspace);
    QTest::keyClick(Ui().SearchDBEdit, Qt::Key_Backspace);
    std::map<int, std::set<qint64>> iconsByImage;
    int nodes = 0;
    ForEachItem([&](QTreeWidgetItem* item) {
        ++nodes;
        // cacheKey is the same for QIcon objects that share their contents, so one key per index
        // means every node reuses one icon instead of drawing its own.
        iconsByImage[ImageIndex(item)].insert(item->icon(0).cacheKey());
    });
    // Having more than 40 nodes makes the sharing check cover many nodes and not just a few.
    ASSERT_GT(nodes, 40);
    EXPECT_EQ(iconsByImage.count(-1), 0u) << "every node shows one of the three pictures";
    for (const int image : {GroupNodeImage, ProgramNodeImage, CountNodeImage}) {
        EXPECT_EQ(iconsByImage[image].size(), 1u) << "image " << image;
        // What the node draws is the picture of that index.
        const QString file = QString(":/icons/icon_%1.svg").arg(image, 2, 10, QChar('0'));
        EXPECT_EQ(Form->vImageListIcons16px.Icon(image).pixmap(16, 16).toImage(),
                  QIcon(file).pixmap(16, 16).toImage())
            << "image " << image;
    }
    EXPECT_EQ(Form->vImageListIcons16px.RenderedPictures(), 3)
        << "one picture drawn per index, however many nodes and fills";
}

// Characters that take the most bytes in the engine's pattern: two and three bytes in UTF-8, letters
// that grow when lower-cased or upper-cased, and a letter outside the basic plane.
struct TSearchLengthCase {
    const char* Name;
    const char16_t* Character;
    int Section;
};

// Lets gtest print the case name instead of the raw bytes of the struct when a case fails.
void PrintTo(const TSearchLengthCase& c, std::ostream* os) {
    *os << c.Name;
}

class ProgramLibrarySearchLength : public ProgramLibraryWindow,
                                   public testing::WithParamInterface<TSearchLengthCase> {};

TEST_P(ProgramLibrarySearchLength, TheLongestSearchTextIsTakenByTheQuery) {
    const TSearchLengthCase& c = GetParam();
    StartOnComplexPage();
    AddUserProgram(1, "Walk", "[300] 1;.");
    ChooseSection(c.Section);
    // The text grows to at least 26000 UTF-16 units. For example, "ж" adds one unit per pass,
    // taking 26000 passes, while "𝔸" is a surrogate pair and adds two units, taking 13000 passes.
    QString typed;
    while (typed.size() < 26000)
        typed += U(c.Character);
    Search(typed);
    const QString kept = Ui().SearchDBEdit->text();
    // The edit keeps exactly SearchTextMaxLength UTF-16 units, always the start of what was typed.
    // The query still runs without any box and, with nothing matching, reports 0. For the
    // user-program cases, the single "Walk" row is there for the long text to miss.
    EXPECT_EQ(kept.size(), SearchTextMaxLength);
    EXPECT_TRUE(typed.startsWith(kept));
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    ASSERT_NE(CountNode(), nullptr);
    EXPECT_EQ(CountNode()->text(0), "Programs - 0");
}

// The last argument names each instance after its case, so failures read like .../Cyrillic.
INSTANTIATE_TEST_SUITE_P(Characters, ProgramLibrarySearchLength,
                         testing::Values(TSearchLengthCase{"Cyrillic", u"ж", 0},
                                         TSearchLengthCase{"Chinese", u"中", 0},
                                         TSearchLengthCase{"GrowsLowerCased", u"İ", 0},
                                         TSearchLengthCase{"GrowsUpperCased", u"ΐ", 0},
                                         TSearchLengthCase{"OutsideTheBasicPlane", u"𝔸", 0},
                                         TSearchLengthCase{"ChineseInTheUserPrograms", u"中", 3},
                                         TSearchLengthCase{"GrowsLowerCasedInTheUserPrograms", u"İ", 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the description ----

TEST_F(ProgramLibraryWindow, ALongDescriptionIsShownFromItsTop) {
    StartOnComplexPage();
    // Builds "[300] 1001.25; 1002.25; … 1150.25;." with 150 entries, so the description is longer
    // than the memo can show.
    QString text = "[300]";
    for (int i = 1; i <= 150; ++i)
        text += " " + QString::number(1000 + i) + ".25;";
    AddUserProgram(1, "Long program", text + ".");
    ChooseSection(UserProgramsSection);
    Click(Item("Long program"));
    QPlainTextEdit* memo = Ui().ProgramInfoMemo;
    // The repaint lays the text out, so the scroll range and cursorForPosition reflect what is
    // actually drawn.
    memo->viewport()->repaint();
    ASSERT_EQ(Memo().split('\n').value(0), "Long program");
    ASSERT_GT(memo->verticalScrollBar()->maximum(), 0) << "the description is longer than the memo";
    EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
    // The first line drawn at the memo's top is the name.
    EXPECT_EQ(memo->cursorForPosition(QPoint(4, 4)).blockNumber(), 0);
}

TEST_F(ProgramLibraryWindow, ClickShowsTheDescriptionOfTheNodesRow) {
    StartOnComplexPage();
    ChooseSection(2);
    const std::map<int, TRow> rows = SectionRows("Section3En");
    const TRow* hidden = nullptr;
    const TRow* open = nullptr;
    // Takes the first hidden and the first open level-3 row in fNumber order. The pointers stay
    // valid because rows is not changed afterwards.
    for (const auto& [number, row] : rows) {
        if (row.Level == 3 && row.Hidden && !hidden)
            hidden = &row;
        if (row.Level == 3 && !row.Hidden && !open)
            open = &row;
    }
    ASSERT_TRUE(hidden && open);

    Click(Item(open->Name));
    EXPECT_EQ(Memo(), ExpectedDescription(*open, false));
    // The expected layout is the name, a blank line, the first label with two spaces and the
    // display text, then a blank line.
    EXPECT_TRUE(Memo().startsWith(open->Name + "\n\n" + AuxTextList.value(0) + ":  " +
                                  DescriptionDisplayText(open->Frequencies) + "\n\n"));

    Click(Item(hidden->Name));
    EXPECT_EQ(Memo(), ExpectedDescription(*hidden, true));
    // For a hidden row, the third line shows the protection text where the frequencies would
    // otherwise be.
    EXPECT_EQ(Memo().split('\n').value(2), AuxTextList.value(0) + ":  Protected by patent");

    // A group row has no frequency text: nothing is shown, not even its name.
    QTreeWidgetItem* group = Tree()->topLevelItem(0);
    // The tree is collapsed, so itemBelow steps from one top-level node to the next until it
    // reaches a group that has children.
    while (group && group->childCount() == 0)
        group = Tree()->itemBelow(group);
    ASSERT_NE(group, nullptr);
    Click(group);
    EXPECT_EQ(Memo(), "");

    // The count node has no row: the click does nothing.
    Click(Item(open->Name));
    const QString before = Memo();
    Click(CountNode());
    EXPECT_EQ(Memo(), before);
    Tree()->clearSelection();
    // With nothing selected, calling the click handler directly leaves the memo as it was.
    Form->DBTreeViewClick();
    EXPECT_EQ(Memo(), before);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ProgramLibraryWindow, KeyDownDescribesTheNodeLeftAndKeyUpTheNodeReached) {
    StartOnComplexPage();
    const std::map<int, TRow> rows = SectionRows(CurrentSectionTable);
    QTreeWidgetItem* first = Tree()->topLevelItem(0);
    QTreeWidgetItem* second = Tree()->topLevelItem(1);
    const TRow& firstRow = rows.at(NodeData(first)->ProgramNumber);
    const TRow& secondRow = rows.at(NodeData(second)->ProgramNumber);
    // Both of the first two nodes have to be root programs, so that Key_Down moves from one
    // program to another.
    ASSERT_EQ(firstRow.Level, 3);
    ASSERT_EQ(secondRow.Level, 3);
    Tree()->setFocus();
    Tree()->setCurrentItem(first);
    // The press handler describes the current node before the tree moves it. Only the release
    // describes the node that was reached.
    QTest::keyPress(Tree(), Qt::Key_Down);
    EXPECT_EQ(Memo(), ExpectedDescription(firstRow, false));
    ASSERT_EQ(Tree()->currentItem(), second);
    QTest::keyRelease(Tree(), Qt::Key_Down);
    EXPECT_EQ(Memo(), ExpectedDescription(secondRow, false));
}

TEST_F(ProgramLibraryWindow, OnlyAKeyPressedInTheTreeCountsAsAKeyUp) {
    StartOnComplexPage();
    // A row whose text cannot be read raises the same message each time it is read, so boxes()
    // counts the reads of the row.
    AddUserProgram(1, "Broken", "[abc] 10;.");
    ChooseSection(UserProgramsSection);
    Tree()->setFocus();
    auto boxes = [this] { return Dialogs->Texts().count("message: " + ErrorMessageList.value(5)); };

    // The click shows the box; Return closes it on its way down, and its release reaches the tree.
    Click(Item("Broken"));
    ASSERT_EQ(boxes(), 1);
    // Neither release had a press in the tree before it, so neither one reads the row again.
    QTest::keyRelease(Tree(), Qt::Key_Return);
    QTest::keyRelease(Tree(), Qt::Key_Return);
    EXPECT_EQ(boxes(), 1) << "the box does not come back";

    // A key pressed and released in the tree: the row is read on the way down and on the way up.
    QTest::keyPress(Tree(), Qt::Key_Space);
    EXPECT_EQ(boxes(), 2);
    QTest::keyRelease(Tree(), Qt::Key_Space);
    EXPECT_EQ(boxes(), 3);

    // The box of a key press takes the focus: that key is released in the box, and the key that
    // closes the box is released in the tree.
    QTest::keyPress(Tree(), Qt::Key_Return);
    EXPECT_EQ(boxes(), 4);
    // This stands in for the box taking the focus. After the focus-out, the tree no longer counts
    // the Return press as its own, so the release does not read the row.
    QFocusEvent toTheBox(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(Tree(), &toTheBox);
    QTest::keyRelease(Tree(), Qt::Key_Return);
    EXPECT_EQ(boxes(), 4);
    EXPECT_EQ(Dialogs->Shown.size(), 4) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ProgramLibraryWindow, ClickOnAnExpanderOrOnEmptySpaceDescribesTheSelectedNode) {
    StartOnComplexPage();
    const std::map<int, TRow> rows = SectionRows(CurrentSectionTable);
    QTreeWidgetItem* program = nullptr;
    QTreeWidgetItem* group = nullptr;
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Tree()->topLevelItem(i);
        if (!program && ImageIndex(item) == ProgramNodeImage)
            program = item;
        if (!group && item->childCount() > 0)
            group = item;
    }
    ASSERT_TRUE(program && group);
    const QString description = ExpectedDescription(rows.at(NodeData(program)->ProgramNumber), false);
    Click(program);
    ASSERT_EQ(Memo(), description);

    // A program of the current complex described meanwhile, as its click does.
    Form->ShowProgramDescription("Other", "[60] 1;.", false);
    const QRect groupRect = Tree()->visualItemRect(group);
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(groupRect.left() - Tree()->indentation() / 2, groupRect.center().y()));
    ASSERT_TRUE(group->isExpanded()) << "the expander was hit";
    EXPECT_EQ(Tree()->currentItem(), program);
    EXPECT_EQ(Memo(), description);

    // Below the last node, with the few user programs listed.
    AddUserProgram(1, "Mine", "[300] 1; 2;.");
    ChooseSection(UserProgramsSection);
    Click(Item("Mine"));
    const QString mine = Memo();
    ASSERT_NE(mine, "");
    Form->ShowProgramDescription("Other", "[60] 1;.", false);
    // With only a few rows, 20 pixels below the count node is empty space, as the ASSERT confirms.
    const QPoint below(10, Tree()->visualItemRect(CountNode()).bottom() + 20);
    ASSERT_EQ(Tree()->itemAt(below), nullptr);
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(Memo(), mine);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ProgramLibraryWindow, ADoubleClickDescribesOnce) {
    StartOnComplexPage();
    AddUserProgram(1, "Broken", "[abc] 10;.");
    ChooseSection(UserProgramsSection);
    QWidget* viewport = Tree()->viewport();
    const QPoint at = Tree()->visualItemRect(Item("Broken")).center();
    // Press, release, double-click and release is the event order Qt sends for a double click, and
    // each round must read the row only once.
    for (int time = 1; time <= 2; ++time) {
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(Dialogs->Texts().count("message: " + ErrorMessageList.value(5)), time)
            << Dialogs->Texts().join("; ").toStdString();
    }
    // The release of a double click can end up in a box that the double click opened; the next
    // click is a click all the same.
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    // The double click above gets no release, and the following click must still read the row,
    // which makes 3 reads in total.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(Dialogs->Texts().count("message: " + ErrorMessageList.value(5)), 3);
}

TEST_F(ProgramLibraryWindow, ClickAndEditGiveTheTreeTheFocus) {
    StartOnComplexPage();
    TEditProgramForm editor(Form.get(), Form->Product());
    Form->ConnectEditor(editor);
    TEditorProbe probe(&editor);
    // The window has to be active for focus changes to take effect; qWaitForWindowActive waits
    // until that is so.
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    Ui().SearchDBEdit->setFocus();
    ASSERT_TRUE(Ui().SearchDBEdit->hasFocus());
    // The handler called directly moves the focus from the search edit to the tree.
    Form->DBTreeViewClick();
    EXPECT_TRUE(Tree()->hasFocus());

    AddUserProgram(1, "Mine", "[300] 1; 2;.");
    ChooseSection(UserProgramsSection);
    Tree()->setCurrentItem(Item("Mine"));
    Ui().SearchDBEdit->setFocus();
    // The editor opens modally and the probe closes it at once, so click() returns.
    Ui().btnEditProgramInDB->click();
    ASSERT_EQ(probe.ModalShows, 1);
    // The window manager gives the window back its focus when the editor has gone.
    QApplication::setActiveWindow(Form.get());
    EXPECT_TRUE(Tree()->hasFocus());
}

TEST_F(ProgramLibraryWindow, DescriptionFailures) {
    StartOnComplexPage();
    AddUserProgram(1, "Good", "[300] 10; 20;.");
    AddUserProgram(2, "Broken", "[abc] 10;.");
    ChooseSection(UserProgramsSection);
    Click(Item("Good"));
    ASSERT_NE(Memo(), "");
    // The unreadable text raises its message, and the memo is emptied before any line is written.
    Click(Item("Broken"));
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Text, ErrorMessageList.value(5));
    EXPECT_EQ(Memo(), "") << "the lines come only after the text was read";

    // The row cannot be read again: the same message, the tree stays.
    Dialogs->Shown.clear();
    // The table is dropped after the fill, so the click fails when it reads the row while the tree
    // keeps both nodes.
    Form->FDConnection2.ExecSQL("DROP TABLE UserPrograms");
    Click(Item("Good"));
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Text, ErrorMessageList.value(5));
    EXPECT_EQ(ProgramNames(), (QStringList{"Good", "Broken"}));
}

TEST_F(ProgramLibraryWindow, DescriptionOfTheCurrentComplexGoesThroughTheSameLines) {
    StartOnComplexPage();
    Form->ShowProgramDescription(U(u"Сон"), "[300] (60) 10; 20;.", false);
    // The text is written out for one input. The first line drops the leading "[300] " and the
    // trailing ";.".
    EXPECT_EQ(Memo(), U(u"Сон\n\n") + AuxTextList.value(0) + ":  (60) 10; 20\n\n" + AuxTextList.value(1) +
                          ":  2\n" + AuxTextList.value(2) + ":  6" + AuxTextList.value(4));
    Form->ShowProgramDescription("Group", "", false);
    // An empty text shows nothing at all, just as a group node does.
    EXPECT_EQ(Memo(), "");
}

// ---- user programs ----

TEST_F(ProgramLibraryWindow, NewProgramsNumberOnFromTheLastRow) {
    StartOnComplexPage();
    // The arguments are name, text, count and seconds, matching the last three fields of UserRows.
    Form->SaveMyProgram("A", "[300] 1;.", 1, 300);
    Form->SaveMyProgram("B", "[300] 1; 2;.", 2, 600);
    EXPECT_EQ(UserRows(), (QStringList{"1|A|[300] 1;.|1|300", "2|B|[300] 1; 2;.|2|600"}));

    ChooseSection(UserProgramsSection);
    Tree()->setCurrentItem(Item("B"));
    // Deleting B, number 2, leaves 1 as the largest number, so C gets 1 + 1 = 2.
    Ui().btnDeleteProgramFromDB->click();
    EXPECT_EQ(ProgramNames(), QStringList{"A"}) << "the list is rebuilt at once";
    Form->SaveMyProgram("C", "[60] 3;.", 1, 60);
    EXPECT_EQ(UserRows(), (QStringList{"1|A|[300] 1;.|1|300", "2|C|[60] 3;.|1|60"}))
        << "the largest number again";

    // Deleting A, number 1, leaves 2 as the largest number, so D gets 3, and the free 1 stays
    // empty.
    Form->ShowMyProgramsSearchResults(); // as the editor does when it closes
    Tree()->setCurrentItem(Item("A"));
    Ui().btnDeleteProgramFromDB->click();
    Form->SaveMyProgram("D", "[60] 4;.", 1, 60);
    EXPECT_EQ(UserRows(), (QStringList{"2|C|[60] 3;.|1|60", "3|D|[60] 4;.|1|60"})) << "a gap is not reused";
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

struct TOverwriteCase {
    const char* Name;
    bool Answer;
    QStringList Rows;
};

void PrintTo(const TOverwriteCase& c, std::ostream* os) {
    *os << c.Name;
}

class ProgramLibraryOverwrite : public ProgramLibraryWindow,
                                public testing::WithParamInterface<TOverwriteCase> {};

TEST_P(ProgramLibraryOverwrite, SameNameAsksFirst) {
    StartOnComplexPage();
    Form->SaveMyProgram("Sleep", "[300] 1;.", 1, 300);
    Form->SaveMyProgram("Calm", "[300] 2;.", 1, 300);
    // The answer is queued before the save asks its question. "No" keeps both rows as they were,
    // while "Yes" rewrites row 1 in place and keeps its number.
    Dialogs->Answers.enqueue(GetParam().Answer);
    Form->SaveMyProgram("Sleep", "[120] 5; 6;.", 2, 240);
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Kind, "question");
    EXPECT_EQ(Dialogs->Shown[0].Text, WarningMessageList.value(12));
    EXPECT_EQ(UserRows(), GetParam().Rows);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProgramLibraryOverwrite,
    testing::Values(TOverwriteCase{"No", false, {"1|Sleep|[300] 1;.|1|300", "2|Calm|[300] 2;.|1|300"}},
                    TOverwriteCase{"Yes", true, {"1|Sleep|[120] 5; 6;.|2|240", "2|Calm|[300] 2;.|1|300"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProgramLibraryWindow, NamesDifferingInCaseAreDifferentPrograms) {
    StartOnComplexPage();
    // Names are compared exactly: "Сон" and "сон", "Sleep" and "SLEEP", and "Sleep" and "Sleep "
    // with a trailing space are all different, so no question is asked and five rows are written.
    Form->SaveMyProgram(U(u"Сон"), "[300] 1;.", 1, 300);
    Form->SaveMyProgram(U(u"сон"), "[300] 2;.", 1, 300);
    Form->SaveMyProgram("Sleep", "[300] 3;.", 1, 300);
    Form->SaveMyProgram("SLEEP", "[300] 4;.", 1, 300);
    Form->SaveMyProgram("Sleep ", "[300] 5;.", 1, 300);
    EXPECT_TRUE(Dialogs->Shown.isEmpty());
    EXPECT_EQ(UserRows().size(), 5);
}

TEST_F(ProgramLibraryWindow, OfSeveralRowsWithTheNameTheLastIsOverwritten) {
    StartOnComplexPage();
    AddUserProgram(1, "Twice", "[300] 1;.");
    AddUserProgram(5, "Twice", "[300] 5;.");
    AddUserProgram(7, "Other", "[300] 7;.");
    Dialogs->Answers.enqueue(true);
    // Of numbers 1 and 5, both named "Twice", only row 5, the one with the larger number, is
    // rewritten.
    Form->SaveMyProgram("Twice", "[90] 9;.", 1, 90);
    EXPECT_EQ(UserRows(),
              (QStringList{"1|Twice|[300] 1;.|1|300", "5|Twice|[90] 9;.|1|90", "7|Other|[300] 7;.|1|300"}));
}

TEST_F(ProgramLibraryWindow, SaveFailureShowsItsMessage) {
    StartOnComplexPage();
    Form->FDConnection2.ExecSQL("DROP TABLE UserPrograms");
    // With the table gone, the save shows its message instead of writing.
    Form->SaveMyProgram("A", "[300] 1;.", 1, 300);
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Text, ErrorMessageList.value(9));
}

TEST_F(ProgramLibraryWindow, EditAndDeleteOnlyAmongTheUserPrograms) {
    StartOnComplexPage();
    TEditProgramForm editor(Form.get(), Form->Product());
    Form->ConnectEditor(editor);
    TEditorProbe probe(&editor);
    // Number 1 is also the first program of the section shown.
    AddUserProgram(1, "Mine", "[300] 1; 2;.");
    // Sentinel values: if they survive, the edit did not start.
    IsNewProgram = true;
    EditedProgramName = "untouched";
    QTreeWidgetItem* sectionProgram = Tree()->topLevelItem(0);
    ASSERT_EQ(NodeData(sectionProgram)->ProgramNumber, 1);
    Tree()->setCurrentItem(sectionProgram);
    // In a program section, edit and delete do nothing, even though a user program has the same
    // number 1. They do not act on the number alone.
    Ui().btnEditProgramInDB->click();
    Ui().btnDeleteProgramFromDB->click();
    EXPECT_EQ(probe.ModalShows, 0);
    EXPECT_EQ(UserRows().size(), 1);
    EXPECT_TRUE(IsNewProgram);
    EXPECT_EQ(EditedProgramName, "untouched");

    // Create works in every section.
    Ui().btnCreateProgramInDB->click();
    EXPECT_EQ(probe.ModalShows, 1);
    EXPECT_TRUE(IsNewProgram);
    EXPECT_EQ(EditedProgramName, "");

    ChooseSection(UserProgramsSection);
    // The count node selected: nothing to edit or delete.
    Tree()->setCurrentItem(CountNode());
    Ui().btnEditProgramInDB->click();
    Ui().btnDeleteProgramFromDB->click();
    EXPECT_EQ(probe.ModalShows, 1);
    EXPECT_EQ(UserRows().size(), 1);

    // Editing a user program fills the shared globals with that row's name and text.
    Tree()->setCurrentItem(Item("Mine"));
    Ui().btnEditProgramInDB->click();
    EXPECT_EQ(probe.ModalShows, 2);
    EXPECT_FALSE(IsNewProgram);
    EXPECT_EQ(EditedProgramName, "Mine");
    EXPECT_EQ(EditedProgramText, "[300] 1; 2;.");

    // The row is looked up again, since closing the editor refills the user programs and can
    // replace the node.
    Tree()->setCurrentItem(Item("Mine"));
    Ui().btnDeleteProgramFromDB->click();
    EXPECT_TRUE(UserRows().isEmpty()) << "deleted at once, without a question";
    EXPECT_EQ(ProgramNames(), QStringList());
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
}

TEST_F(ProgramLibraryWindow, ClosingTheEditorRefillsOnlyTheUserPrograms) {
    StartOnComplexPage();
    TEditProgramForm editor(Form.get(), Form->Product());
    Form->ConnectEditor(editor);
    TEditorProbe probe(&editor);
    AddUserProgram(1, "Mine", "[300] 1; 2;.");
    // The snapshot shows that closing the editor leaves a program section unrefilled.
    const QStringList sectionPrograms = ProgramNames();
    Click(Tree()->topLevelItem(0));
    const QString description = Memo();
    ASSERT_NE(description, "");
    Ui().btnCreateProgramInDB->click();
    ASSERT_EQ(probe.ModalShows, 1);
    EXPECT_EQ(ProgramNames(), sectionPrograms) << "a program section stays as it is";
    EXPECT_EQ(Memo(), description);

    ChooseSection(UserProgramsSection);
    Click(Item("Mine"));
    ASSERT_NE(Memo(), "");
    // The row is added behind the window's back, so it appears only through the refill that
    // follows the editor's closing.
    AddUserProgram(2, "Saved meanwhile", "[60] 3;.");
    Ui().btnCreateProgramInDB->click();
    ASSERT_EQ(probe.ModalShows, 2);
    EXPECT_EQ(ProgramNames(), (QStringList{"Mine", "Saved meanwhile"}));
    EXPECT_EQ(Memo(), "") << "the fill empties the description";
}

TEST_F(ProgramLibraryWindow, EditAndDeleteFailures) {
    StartOnComplexPage();
    TEditProgramForm editor(Form.get(), Form->Product());
    Form->ConnectEditor(editor);
    TEditorProbe probe(&editor);
    AddUserProgram(1, "Mine", "[300] 1;.");
    ChooseSection(UserProgramsSection);
    // The table is dropped after the fill, so both buttons fail when they read the row, with a
    // message of their own each.
    Form->FDConnection2.ExecSQL("DROP TABLE UserPrograms");

    Tree()->setCurrentItem(Item("Mine"));
    Ui().btnEditProgramInDB->click();
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Text, ErrorMessageList.value(23));
    // The row could not be read, so the editor never opened.
    EXPECT_EQ(probe.ModalShows, 0);

    Dialogs->Shown.clear();
    Ui().btnDeleteProgramFromDB->click();
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    EXPECT_EQ(Dialogs->Shown[0].Text, ErrorMessageList.value(24));
    EXPECT_EQ(ProgramNames(), QStringList{"Mine"}) << "the list is not rebuilt";
}

} // namespace
