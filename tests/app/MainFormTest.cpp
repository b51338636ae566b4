// The main window started as the program starts it: languages, databases, section list, pages.
#include "AppFixture.h"

#include "app/AboutForm.h"
#include "ui_AboutForm.h"

#include "core/DatabaseConnections.h"
#include "core/Languages.h"
#include "platform/database/DbConnection.h"
#include "platform/widgets/Handlers.h"
#include "platform/widgets/Styles.h"

#include <QHeaderView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <ostream>

namespace {

class MainWindow : public AppTest {
protected:
    // Reads the title row (fLevel 0) of one section table through its own connection to the work
    // copy of the program database, so expected titles follow the sample data instead of being
    // copied into the tests. It returns an empty string when the table has no such row, which is
    // also what the window shows for that section (see SectionTableWithoutTitleRow). The table
    // name is pasted into the SQL, so only names written in the tests go in.
    QString SectionTitle(const QString& table) {
        TDbConnection db;
        ConfigureConnection(db, WorkPath("db/KavrelDB.edb"), Password("ProgramDatabasePassword"));
        TDbQuery query(&db);
        query.SetSQL("SELECT fName FROM " + table + " WHERE fLevel = 0");
        query.Open();
        return query.Eof() ? QString() : query.Field(0).toString();
    }

    // Runs one statement on the work copy of the program database through a fresh connection; the
    // tests call it before Start, so the window reads the altered data.
    void ExecOnProgramDatabase(const QString& sql) {
        TDbConnection db;
        ConfigureConnection(db, WorkPath("db/KavrelDB.edb"), Password("ProgramDatabasePassword"));
        db.ExecSQL(sql);
    }

    // Texts of the section combo in list order; with a full database the fourth entry is the
    // user-programs item, whose text is atID7 and comes from no table.
    QStringList SectionEntries() {
        QStringList entries;
        for (int i = 0; i < Ui().cboxListOfSections->count(); ++i)
            entries << Ui().cboxListOfSections->itemText(i);
        return entries;
    }

    void ClickSideBar(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

// One language setting and everything the start is expected to pick for it.
struct LanguageCase {
    // Only the null case skips writing settings.ini; an empty string would still write one.
    const char* setting; // nullptr: no settings.ini
    const char* file;
    // Index in cboxProgramLanguage: the cases give Ukrainian 0, English 1, Russian 2.
    int item;
    // Appended to Section1..Section3, so "En" expects the window to read Section1En, Section2En
    // and Section3En.
    const char* suffix;
    const char* help;
};

class MainWindowLanguage : public MainWindow, public testing::WithParamInterface<LanguageCase> {};

TEST_P(MainWindowLanguage, TextsSectionsAndHelpOfTheLanguage) {
    const LanguageCase& c = GetParam();
    // The null case writes no settings file; it still ends in the English files and item 1.
    if (c.setting)
        WriteSettings(c.setting);
    Start();
    const QString file = ExePath(c.file);
    // CurrentLanguage keeps the setting's text as written, even "english" or "ukrainian", which
    // are not matched and so open the English files; with no settings file it is empty.
    EXPECT_EQ(CurrentLanguage, QString(c.setting ? c.setting : ""));
    EXPECT_EQ(Ui().cboxProgramLanguage->currentIndex(), c.item);
    EXPECT_EQ(Ui().lblDeviceComplexes->text(), Text(file, "Labels", "lID1"));
    EXPECT_EQ(Ui().btnFindDevice->text(), Text(file, "Buttons", "bID5"));
    EXPECT_EQ(Ui().btnSaveComplex->toolTip(), Text(file, "Hints", "hID12"));
    EXPECT_EQ(Ui().gbtnHelp->text(), Text(file, "Buttons", "bID4"))
        << "side-bar captions come from the hints";
    // ErrorMessageList is filled in key order from erID1 at index 0, so index 9 holds erID10.
    EXPECT_EQ(ErrorMessageList.value(9), Text(file, "ErrorMessages", "erID10"));
    const QString suffix = c.suffix;
    // Three section titles from the language's tables, then atID7 for the user programs.
    EXPECT_EQ(SectionEntries(),
              (QStringList{SectionTitle("Section1" + suffix), SectionTitle("Section2" + suffix),
                           SectionTitle("Section3" + suffix), Text(file, "AuxText", "atID7")}));
    EXPECT_EQ(Ui().cboxListOfSections->currentIndex(), 0);
    // The first entry is selected and its table is the one in use.
    EXPECT_EQ(CurrentSectionTable, "Section1" + suffix);
    EXPECT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();

    ClickSideBar(Ui().gbtnHelp);
    // Page 3 of PageControl is the help page.
    EXPECT_EQ(Ui().PageControl->currentIndex(), 3);
    // Only the ending of the local path is compared, so the check holds wherever the executable's
    // folder is.
    EXPECT_TRUE(Ui().WebBrowser->source().toLocalFile().endsWith(c.help))
        << Ui().WebBrowser->source().toString().toStdString();
    // The page is not only named but loaded with readable text.
    EXPECT_FALSE(Ui().WebBrowser->toPlainText().trimmed().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MainWindowLanguage,
    testing::Values(LanguageCase{nullptr, "languages/english.ini", 1, "En", "help/Quick_Guide_En.html"},
                    LanguageCase{"English", "languages/english.ini", 1, "En", "help/Quick_Guide_En.html"},
                    LanguageCase{"Ukrainian", "languages/ukrainian.ini", 0, "Ua", "help/Quick_Guide_Ua.html"},
                    LanguageCase{"Russian", "languages/russian.ini", 2, "Ru", "help/Quick_Guide_Ru.html"},
                    // Names are compared exactly: lower case is another value, which means English.
                    LanguageCase{"english", "languages/english.ini", 1, "En", "help/Quick_Guide_En.html"},
                    LanguageCase{"ukrainian", "languages/english.ini", 1, "En", "help/Quick_Guide_En.html"}));

// Each row of the language table is an item of the window's list, at its position, and names files
// that ship beside the executable.
TEST_F(MainWindow, LanguageTableMatchesTheLanguageListAndTheShippedFiles) {
    Start();
    // The language combo has exactly one item per row of the language table.
    ASSERT_EQ(Ui().cboxProgramLanguage->count(), static_cast<int>(Languages().size()));
    for (int item = 0; item < static_cast<int>(Languages().size()); ++item) {
        const TLanguageFacts& language = Languages()[item];
        SCOPED_TRACE(language.Name);
        // A row's ItemIndex must equal its position, since the lookups below go both ways.
        EXPECT_EQ(language.ItemIndex, item);
        // LanguageOfItem maps a combo index back to the very row object, compared by address.
        EXPECT_EQ(LanguageOfItem(item), &language);
        // LanguageNamed returns a reference to the table's row itself, not to a copy.
        EXPECT_EQ(&LanguageNamed(language.Name), &language);
        EXPECT_TRUE(QFile::exists(ExePath(language.File)));
        EXPECT_TRUE(QFile::exists(ExePath(language.HelpPage)));
    }
    // An index one past the last row and -1 both give nullptr rather than a row.
    EXPECT_EQ(LanguageOfItem(static_cast<int>(Languages().size())), nullptr);
    EXPECT_EQ(LanguageOfItem(-1), nullptr);
}

TEST_F(MainWindow, MissingSectionsAndKeysGiveEmptyTexts) {
    // The shipped file is removed first, so the rewritten file holds only the two keys below.
    QFile::remove(ExePath("languages/english.ini"));
    TIniFile partial(ExePath("languages/english.ini"));
    partial.WriteString("Labels", "lID2", "Only this label");
    partial.WriteString("AuxText", "atID7", "Mine");
    Start();
    // A missing key still replaces the text set in the designer, with an empty one.
    EXPECT_EQ(Ui().lblDeviceComplexes->text(), "") << "the design text is replaced by the empty text";
    EXPECT_EQ(Ui().lblT1UserComplexes->text(), "Only this label");
    EXPECT_EQ(Ui().btnFindDevice->text(), "");
    // The lists keep their full length when keys are missing: 7 aux texts, ErrorMessageCount
    // errors and 18 warnings, each missing key giving an empty entry.
    EXPECT_EQ(AuxTextList.size(), 7);
    EXPECT_EQ(ErrorMessageList.size(), ErrorMessageCount);
    EXPECT_EQ(WarningMessageList.size(), 18);
    // Index 6 is atID7, the one aux key written.
    EXPECT_EQ(AuxTextList.value(6), "Mine");
    // Joined to nothing, so every error message read as empty.
    EXPECT_EQ(ErrorMessageList.join(""), "");
    // The user-programs entry of the section list still takes its text from atID7.
    EXPECT_EQ(SectionEntries().value(3), "Mine");
}

TEST_F(MainWindow, UnreadLabelKeysChangeNothing) {
    // One "name=text" entry per label and "name=text/tooltip" per button, in the order
    // findChildren gives.
    auto captions = [this] {
        QStringList texts;
        for (QLabel* label : Form->findChildren<QLabel*>())
            texts << label->objectName() + "=" + label->text();
        for (QAbstractButton* button : Form->findChildren<QAbstractButton*>())
            texts << button->objectName() + "=" + button->text() + "/" + button->toolTip();
        return texts;
    };
    Start();
    const QStringList before = captions();
    // The first window goes before the file changes, so the second Start builds a new one that
    // reads the changed file.
    Form.reset();
    // If any widget read one of these keys, its caption would turn into "CHANGED" and the lists
    // would differ.
    for (const char* key : {"lID17", "lID20", "lID22", "lID23"})
        TIniFile(ExePath("languages/english.ini")).WriteString("Labels", key, "CHANGED");
    Start();
    EXPECT_EQ(captions(), before);
}

TEST_F(MainWindow, ListColumnsFromTheLanguageFile) {
    Start();
    const QString file = ExePath("languages/english.ini");
    // The column counts are asserted first, because the header texts below index into them.
    ASSERT_EQ(Ui().lvComplexInfo->columnCount(), 2);
    ASSERT_EQ(Ui().lvCurrentComplex->columnCount(), 3);
    EXPECT_EQ(Ui().lvComplexInfo->headerItem()->text(1), Text(file, "Labels", "lID6"));
    EXPECT_EQ(Ui().lvCurrentComplex->headerItem()->text(2), Text(file, "Labels", "lID16"));
    // Column 0 takes the remaining width of the current-complex list.
    EXPECT_EQ(Ui().lvCurrentComplex->header()->sectionResizeMode(0), QHeaderView::Stretch);
    // The other columns are as wide as their captions, longer in some languages than designed.
    EXPECT_GE(Ui().lvCurrentComplex->columnWidth(1), Ui().lvCurrentComplex->header()->sectionSizeHint(1));
    // Same rule for the second column of the complex-info list.
    EXPECT_GE(Ui().lvComplexInfo->columnWidth(1), Ui().lvComplexInfo->header()->sectionSizeHint(1));
}

TEST_F(MainWindow, UnopenableProgramDatabase) {
    // 8192 bytes of 'x' take the place of the program database, so opening it fails.
    QFile garbage(WorkPath("db/KavrelDB.edb"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    Start();
    const QString file = ExePath("languages/english.ini");
    // The device memo shows the connection problem in place of program data.
    EXPECT_EQ(Ui().DeviceTabMemo->toPlainText(), "Error has occurred - connection problem");
    // The first two boxes are erID1 and then erID3; any later boxes are not checked.
    ASSERT_GE(Dialogs->Shown.size(), 2);
    EXPECT_EQ(Dialogs->Shown[0].Text, Text(file, "ErrorMessages", "erID1"));
    EXPECT_EQ(Dialogs->Shown[1].Text, Text(file, "ErrorMessages", "erID3"));
    // No section is listed when the database cannot be read.
    EXPECT_EQ(Ui().cboxListOfSections->count(), 0);
    // Had the start recreated or emptied the file, its size would no longer be 8192.
    EXPECT_EQ(QFile(WorkPath("db/KavrelDB.edb")).size(), 8192) << "the file is left as it was";
}

TEST_F(MainWindow, MissingUserDatabaseIsCreatedEmpty) {
    // The user database is removed before the start, and the start must make it again.
    ASSERT_TRUE(QFile::remove(WorkPath("db/userDB.edb")));
    Start();
    EXPECT_TRUE(QFile::exists(WorkPath("db/userDB.edb")));
    // An empty memo shows that the new file opened without error.
    EXPECT_EQ(Ui().DeviceTabMemo->toPlainText(), "");
    // FDConnection2 is the window's user-database connection; zero rows in sqlite_master means the
    // new file holds no tables yet.
    TDbQuery query(&Form->FDConnection2);
    query.SetSQL("SELECT count(*) FROM sqlite_master");
    query.Open();
    EXPECT_EQ(query.Field(0).toInt(), 0);
}

TEST_F(MainWindow, SectionTableWithoutTitleRow) {
    // Only the title row of the second section goes; its program rows stay.
    ExecOnProgramDatabase("DELETE FROM Section2En WHERE fLevel = 0");
    Start();
    const QStringList entries = SectionEntries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], SectionTitle("Section1En"));
    // The entry stays in its place with an empty text, so the entries after it keep their indexes.
    EXPECT_EQ(entries[1], "");
    EXPECT_EQ(entries[2], SectionTitle("Section3En"));
    // A missing title row is not an error: no box.
    EXPECT_TRUE(Dialogs->Shown.isEmpty());
}

TEST_F(MainWindow, MissingSectionTableStopsTheList) {
    // The third section table is dropped outright.
    ExecOnProgramDatabase("DROP TABLE Section3En");
    Start();
    // The list stops at the missing table: neither its title nor the user-programs entry is added.
    EXPECT_EQ(SectionEntries(), (QStringList{SectionTitle("Section1En"), SectionTitle("Section2En")}));
    ASSERT_EQ(Dialogs->Shown.size(), 1);
    // Index 2 holds erID3.
    EXPECT_EQ(Dialogs->Shown[0].Text, ErrorMessageList.value(2));
    EXPECT_EQ(Ui().cboxListOfSections->currentIndex(), 0);
}

TEST_F(MainWindow, PageSwitchesStyleTheSideBarAndRefreshThePage) {
    Start();
    // The buttons are listed in page order, so buttons[page] opens page number page.
    const QList<QPushButton*> buttons{Ui().gbtnControlDevice, Ui().gbtnCreateComplex, Ui().gbtnSettings,
                                      Ui().gbtnHelp};
    // The order leaves and re-enters page 2 and also reaches page 0 after other pages.
    for (int page : {1, 2, 0, 3, 2}) {
        // Enabled before each click, so the check on page 2 sees that entering that page disables
        // it again.
        Ui().btnInstallUpdate->setEnabled(true);
        ClickSideBar(buttons[page]);
        EXPECT_EQ(Ui().PageControl->currentIndex(), page);
        for (int i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(ControlStyleName(buttons[i]), i == page ? "Tablet Light" : "") << page << "/" << i;
        if (page == 2) {
            EXPECT_FALSE(Ui().btnInstallUpdate->isEnabled());
        }
        if (page == 0) {
            // Entering the Device page refreshes its totals: with no complex loaded, 0 programs
            // and "0" followed by aux index 4, which is atID5.
            EXPECT_EQ(Ui().lblProgramsQuantityValue->text(), "0");
            EXPECT_EQ(Ui().lblT1ComplexDurationValue->text(), "0" + AuxTextList.value(4));
        }
    }
}

TEST_F(MainWindow, HelpPageIsReadAfreshOnEveryVisit) {
    Start();
    ClickSideBar(Ui().gbtnHelp);
    // The shipped guide does not hold the marker text.
    EXPECT_FALSE(Ui().WebBrowser->toPlainText().contains("Edited guide"));
    QFile page(ExePath("help/Quick_Guide_En.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
    page.write("<html><body><p>Edited guide</p></body></html>");
    page.close();
    // The file is changed while the help page is shown, then the page is left and entered again.
    ClickSideBar(Ui().gbtnSettings);
    ClickSideBar(Ui().gbtnHelp);
    // The new text shows, so the page is read from the file on each entry.
    EXPECT_TRUE(Ui().WebBrowser->toPlainText().contains("Edited guide"));
}

// The program comes without firmware files: the guide says what Update Firmware answers then.
class HelpPage : public MainWindow, public testing::WithParamInterface<const char*> {};

TEST_P(HelpPage, TellsWhatUpdateFirmwareAnswersWithoutFirmwareFiles) {
    // GetParam is the language name written to the settings.
    WriteSettings(GetParam());
    Start();
    ClickSideBar(Ui().gbtnHelp);
    const QString guide = Ui().WebBrowser->toPlainText().simplified();
    constexpr int erID11 = 10; // no firmware file for the device
    // Only the text before the first full stop is looked for, the part of the message that names
    // the answer.
    const QString answer = ErrorMessageList.value(erID11).section('.', 0, 0);
    ASSERT_FALSE(answer.isEmpty());
    EXPECT_TRUE(guide.contains(answer)) << answer.toStdString();
    // The guide names the button by its caption in the same language.
    EXPECT_TRUE(guide.contains(Ui().btnUpdateFirmware->text()))
        << Ui().btnUpdateFirmware->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpPage, testing::Values("English", "Ukrainian", "Russian"));

TEST_F(MainWindow, SplitViewFollowsTheWindowWidth) {
    Start();
    Form->show();
    // Widths at or above the window's minimum, going up and back down.
    for (int width : {1000, 1400, 1000}) {
        Form->resize(width, 720);
        QCoreApplication::processEvents();
        // The side strip stays 240 wide, with each caption equal to its tooltip.
        EXPECT_EQ(Ui().SplitView->width(), 240) << width;
        EXPECT_EQ(Ui().gbtnSettings->text(), Ui().gbtnSettings->toolTip()) << width;
    }
    // Below the window's minimum only by code: a narrow window leaves the compact strip.
    Form->setMinimumSize(0, 0);
    // Without SetNoConstraint the layout would bring the minimum size back and the resize below
    // would not take.
    Form->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    Form->resize(600, 700);
    QCoreApplication::processEvents();
    // Asserted so the checks below really see a 600-wide window.
    ASSERT_EQ(Form->width(), 600);
    // At 600 the strip narrows to 60 and the captions are emptied.
    EXPECT_EQ(Ui().SplitView->width(), 60);
    EXPECT_EQ(Ui().gbtnSettings->text(), "");
    // Widening again brings the 240 strip and its captions back.
    Form->resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(Ui().SplitView->width(), 240);
    EXPECT_EQ(Ui().gbtnSettings->text(), Ui().gbtnSettings->toolTip());
}

TEST_F(MainWindow, VersionTextFromTheExecutable) {
    // VERSION_PROBE takes the executable's place beside the program files, so the start reads its
    // version block.
    ASSERT_TRUE(QFile::copy(VERSION_PROBE, ExePath("KavrelUtility")));
    Start();
    // The panel shows "v" and the four version numbers joined by dots.
    EXPECT_EQ(Ui().DeviceStatusBarPanel3->text(), "v1.2.3.40");
    // The first window goes before the executable is swapped, so the second start reads the new
    // file.
    Form.reset();
    // A file without version block leaves the panel as it was designed.
    QFile::remove(ExePath("KavrelUtility"));
    // CRASH_FREE_EXECUTABLE is a file with no version block.
    ASSERT_TRUE(QFile::copy(CRASH_FREE_EXECUTABLE, ExePath("KavrelUtility")));
    Start();
    EXPECT_EQ(Ui().DeviceStatusBarPanel3->text(), "");
}

} // namespace

namespace {

TEST_F(MainWindow, ExceptionLeavingAHandlerReachesTheExceptionBox) {
    // The test handler is connected after Start, so it is the window's only path to the box that
    // is checked here.
    Start();
    // A handler of the window, guarded as every handler is.
    QObject::connect(Ui().btnSettingsTestButton, &QPushButton::clicked,
                     Guarded([] { throw TDbError("Statement failed on purpose", 1); }));
    // A disabled or hidden button does not react to the mouse, so both are set before the click.
    Ui().btnSettingsTestButton->setEnabled(true);
    Ui().btnSettingsTestButton->show();
    QTest::mouseClick(Ui().btnSettingsTestButton, Qt::LeftButton);
    // Any other exception that reaches the event loop ends in the same box.
    struct TThrowingObject : QObject {
        // Every event sent to this object throws.
        bool event(QEvent*) override { throw std::runtime_error("Reached the loop"); }
    } throwing;
    QEvent event(QEvent::User);
    // sendEvent delivers the event at once, so the throw happens inside this call.
    QCoreApplication::sendEvent(&throwing, &event);
    // Exactly two boxes: one for each exception, in the order they were thrown.
    ASSERT_EQ(Dialogs->Shown.size(), 2);
    EXPECT_EQ(Dialogs->Shown[0].Kind, "exception");
    // The box shows the exception's own message.
    EXPECT_EQ(Dialogs->Shown[0].Text, "Statement failed on purpose");
    EXPECT_EQ(Dialogs->Shown[1].Kind, "exception");
    EXPECT_EQ(Dialogs->Shown[1].Text, "Reached the loop");
    // The application goes on: the window still answers.
    QTest::mouseClick(Ui().gbtnHelp, Qt::LeftButton);
    // After both exceptions a page switch still works.
    EXPECT_EQ(Ui().PageControl->currentIndex(), 3);
}

} // namespace

namespace {

TEST_F(MainWindow, SaveSettingsWritesTheLanguageAndAsks) {
    struct Case {
        int item;
        const char* saved;
    } cases[] = {{0, "Ukrainian"}, {1, "English"}, {2, "Russian"}};
    Start();
    for (const Case& c : cases) {
        // Only the boxes of this round are counted.
        Dialogs->Shown.clear();
        // No to the question keeps the program running for the next round.
        Dialogs->Answers.enqueue(false);
        Ui().cboxProgramLanguage->setCurrentIndex(c.item);
        QTest::mouseClick(Ui().btnSaveSettings, Qt::LeftButton);
        // The language is written to settings.ini as soon as Save is clicked.
        EXPECT_EQ(Text(ExePath("settings.ini"), "Settings", "Language"), c.saved);
        ASSERT_EQ(Dialogs->Shown.size(), 1);
        EXPECT_EQ(Dialogs->Shown[0].Kind, "question");
        // Warning index 9 is the question asked after the save.
        EXPECT_EQ(Dialogs->Shown[0].Text, WarningMessageList.value(9));
    }
    EXPECT_EQ(Ui().lblDeviceComplexes->text(), Text(ExePath("languages/english.ini"), "Labels", "lID1"))
        << "the window keeps its language until the next start";
}

TEST_F(MainWindow, AboutBoxShowsTheBuildVersion) {
    ASSERT_TRUE(QFile::copy(VERSION_PROBE, ExePath("KavrelUtility")));
    Start();
    // Built with the main window as parent and its product settings.
    TAboutForm about(Form.get(), Form->Product());
    EXPECT_EQ(about.Form()->stVersionBuild->text(), "Build Version - 1.2.3.40");
    // The address shown comes from MakerWebAddress in product.ini.
    EXPECT_EQ(about.Form()->LabelURL->text(), Text(ExePath("product.ini"), "Product", "MakerWebAddress"));
    // The executable goes away before the second box is built.
    QFile::remove(ExePath("KavrelUtility"));
    TAboutForm withoutVersion(Form.get(), Form->Product());
    // Without a version block the label keeps its designed text, its own object name, so the
    // version is read when the box is built.
    EXPECT_EQ(withoutVersion.Form()->stVersionBuild->text(), "stVersionBuild");
}

} // namespace

namespace {

TEST_F(MainWindow, IncompleteSectionListRunsNoChangeHandler) {
    // The first section's title can be read but not its programs; the second section is missing.
    ExecOnProgramDatabase("DROP TABLE Section1En");
    ExecOnProgramDatabase("CREATE TABLE Section1En (fNumber INTEGER, fLevel INTEGER, fName TEXT)");
    ExecOnProgramDatabase("INSERT INTO Section1En VALUES (0, 0, 'Only a title')");
    // The second section table is missing, so the list stops after the first entry.
    ExecOnProgramDatabase("DROP TABLE Section2En");
    Start();
    // Only the first title: neither the second section nor the user programs are listed.
    EXPECT_EQ(SectionEntries(), QStringList{"Only a title"});
    EXPECT_EQ(Ui().cboxListOfSections->currentIndex(), 0);
    // The list's own box, then the tree fill of the page refresh that ends the start.
    EXPECT_EQ(Dialogs->Texts(), (QStringList{"message: " + ErrorMessageList.value(2),
                                             "message: " + ErrorMessageList.value(3)}));
}

TEST_F(MainWindow, EnteringAnyPageEmptiesTheSearchTextAndRebuildsTheTree) {
    Start();
    ClickSideBar(Ui().gbtnCreateComplex);
    QTreeWidget* tree = Ui().DBTreeView;
    // The last top-level item is the count node, for example "Programs - 0".
    auto countNode = [tree] { return tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0); };
    const QString everyProgram = countNode();
    // The sample data has programs, so the full count differs from the empty one.
    ASSERT_NE(everyProgram, "Programs - 0");
    for (QPushButton* button : {Ui().gbtnControlDevice, Ui().gbtnCreateComplex, Ui().gbtnSettings,
                                Ui().gbtnHelp, Ui().gbtnCreateComplex}) {
        // A text no program matches; the tree follows the search text at once.
        Ui().SearchDBEdit->setText("no program is called so");
        ASSERT_EQ(countNode(), "Programs - 0");
        ClickSideBar(button);
        // Entering any page, the Complex page again included, empties the search text.
        EXPECT_EQ(Ui().SearchDBEdit->text(), "") << button->objectName().toStdString();
        // The tree is rebuilt with every program, so its count node is back to the full number.
        EXPECT_EQ(countNode(), everyProgram) << button->objectName().toStdString();
    }
}

struct TSaveAnswerCase {
    const char* Name;
    bool Yes;
    int LoopResult; // 0 when the program ends, 1 when it still runs
};

// Used by GoogleTest to print the case by its name.
void PrintTo(const TSaveAnswerCase& c, std::ostream* os) {
    *os << c.Name;
}

class MainWindowSaveAnswer : public MainWindow, public testing::WithParamInterface<TSaveAnswerCase> {};

TEST_P(MainWindowSaveAnswer, YesEndsTheProgramAndNoGoesOn) {
    Start();
    Form->show();
    // Russian is chosen so the file written differs from the English of the start.
    Ui().cboxProgramLanguage->setCurrentIndex(2);
    // The one answer the question will get.
    Dialogs->Answers.enqueue(GetParam().Yes);
    // The click waits for exec below, so a Yes can end the running event loop.
    QTimer::singleShot(0, Form.get(), [this] { QTest::mouseClick(Ui().btnSaveSettings, Qt::LeftButton); });
    // If the program is still running after 500 ms, the loop is ended with 1.
    QTimer::singleShot(500, Form.get(), [] { QCoreApplication::exit(1); });
    // 0 means the Yes ended the loop before the timer; No leaves the timer to end it with 1.
    EXPECT_EQ(QCoreApplication::exec(), GetParam().LoopResult);
    // Exactly one box: the question, with warning index 9.
    EXPECT_EQ(Dialogs->Texts(), QStringList{"question: " + WarningMessageList.value(9)});
    EXPECT_EQ(Text(ExePath("settings.ini"), "Settings", "Language"), "Russian") << "written before asking";
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowSaveAnswer,
                         testing::Values(TSaveAnswerCase{"Yes", true, 0}, TSaveAnswerCase{"No", false, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainWindow, AboutButtonShowsTheAboutBoxModallyEachTime) {
    ASSERT_TRUE(QFile::copy(VERSION_PROBE, ExePath("KavrelUtility")));
    Start();
    Form->show();
    TAboutForm about(Form.get(), Form->Product());
    // Reset each round, so a value left from round 1 cannot pass round 2.
    bool modal = false;
    QString version;
    for (int time = 1; time <= 2; ++time) {
        modal = false;
        version.clear();
        // Runs inside the modal loop the About click starts: records whether the box is visible
        // and modal and its version text, then closes it with OK.
        QTimer::singleShot(0, &about, [&] {
            modal = about.isVisible() && about.isModal();
            version = about.Form()->stVersionBuild->text();
            QTest::mouseClick(about.Form()->btnOK, Qt::LeftButton);
        });
        // The click returns only when the box has closed, after the timer above has run.
        QTest::mouseClick(Ui().btnAbout, Qt::LeftButton);
        EXPECT_TRUE(modal) << time;
        EXPECT_EQ(version, "Build Version - 1.2.3.40") << time;
        // OK has hidden the box again before the second round.
        EXPECT_FALSE(about.isVisible()) << time;
    }
}

} // namespace
