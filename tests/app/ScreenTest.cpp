// What the windows show a user, drawn with the program's style sheet as at a real start: titles,
// icons, the side bar, the texts and icons of the boxes, the widths of the lists' columns.
#include "AppFixture.h"

#include "app/AboutForm.h"
#include "library/EditProgramForm.h"
#include "platform/widgets/Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <functional>
#include <ostream>

namespace {

// Fixture base shared by every test here: it shows the main form at its minimum size, switches
// pages through the side bar, and looks at modal dialogs while they are open.
class Screen : public AppTest {
protected:
    // Showing before resizing lets the resize act on a visible window; processing events
    // afterwards handles pending layout and resize work before the caller measures any geometry.
    void ShowAtMinimumSize() {
        Form->show();
        Form->resize(Form->minimumSize());
        QCoreApplication::processEvents();
    }
    // The click runs the button's connected slot as a user's click would; processing events lets
    // the page switch and relayout finish before the page is measured.
    void ShowPage(QPushButton* sideBarButton) {
        sideBarButton->click();
        QCoreApplication::processEvents();
    }
    // Runs a dialog of the standard dialog service, hands it over to be looked at, then closes it.
    template <class TDialog>
    static void Inspect(const std::function<void()>& show, const std::function<void(TDialog&)>& look) {
        TDialogs::Install(nullptr);
        // Stays false unless the timer callback found a modal dialog of the asked type, so a
        // show() that returns without opening one still fails below.
        bool seen = false;
        // A zero-delay timer fires from the next event loop that runs. This needs show() to run a
        // nested loop, as a modal dialog's exec does, so the callback runs while the dialog is
        // active.
        QTimer::singleShot(0, [&] {
            // qobject_cast yields null when the active modal widget is missing or of another
            // class, so a wrong dialog type fails the assert.
            auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
            // An assert inside the lambda returns only from the lambda, which leaves seen false.
            ASSERT_NE(dialog, nullptr);
            seen = true;
            look(*dialog);
            // Rejecting ends the dialog's loop so that show() returns and the test goes on; how
            // the dialog is closed does not matter to any caller.
            static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
        });
        show();
        EXPECT_TRUE(seen);
    }
    // Shorthand for the common case of a message box.
    static void InspectBox(const std::function<void()>& show, const std::function<void(QMessageBox&)>& look) {
        Inspect<QMessageBox>(show, look);
    }
    // Strips mnemonic markers, so "&Yes" becomes "Yes"; every ampersand is removed, including a
    // doubled one meant as a literal.
    static QString WithoutMnemonic(QString text) { return text.remove('&'); }
};

// The window system appends an application display name of its own to every window title.
bool WindowTitlesGetASuffix() {
    // applicationDisplayName falls back to applicationName when no display name is set. Changing
    // the name for a moment shows whether the display name follows it or was set on its own.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(name + " probe");
    const bool suffix = QGuiApplication::applicationDisplayName() != name + " probe";
    // The original name is restored before returning, since titles and later checks read it.
    QCoreApplication::setApplicationName(name);
    return suffix;
}

TEST_F(Screen, WindowsShowTheirCaptionsAndTheProgramIcon) {
    Start();
    Form->show();
    // Both extra windows are children of the main form and are destroyed with this test's scope.
    TAboutForm about(Form.get(), Form->Product());
    TEditProgramForm editor(Form.get(), Form->Product());
    // Connects the editor to the form in the same way the program does before the editor is used.
    Form->ConnectEditor(editor);
    about.show();
    editor.show();
    QCoreApplication::processEvents();
    // Checked first, because a suffix would make the platform window titles compared below differ
    // from the widget captions.
    EXPECT_FALSE(WindowTitlesGetASuffix());
    // The reference icon is rendered at the same 32×32 size as each window's icon, so equal images
    // mean the same picture is set.
    const QImage programIcon = QIcon(":/images/AppIcon.svg").pixmap(32, 32).toImage();
    ASSERT_FALSE(programIcon.isNull());
    const std::pair<QWidget*, const char*> windows[] = {
        {Form.get(), "Kavrel Utility"}, {&about, "About"}, {&editor, "Edit Program"}};
    for (const auto& [window, caption] : windows) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(window->windowTitle(), caption);
        // A widget has a window handle only once it is shown, which happened above before events
        // were processed.
        ASSERT_NE(window->windowHandle(), nullptr);
        // The title the platform window carries may differ from the widget's own title, so both
        // are compared.
        EXPECT_EQ(window->windowHandle()->title(), caption);
        EXPECT_EQ(window->windowIcon().pixmap(32, 32).toImage(), programIcon);
    }
    InspectBox([] { TDialogs::Instance().ShowMessage("Plain"); },
               [&](QMessageBox& box) {
                   // A message box has no window caption of its own; it is expected to carry the
                   // application's title and the program icon.
                   EXPECT_EQ(box.windowTitle(), "KavrelUtility") << "the application's title";
                   EXPECT_EQ(box.windowIcon().pixmap(32, 32).toImage(), programIcon);
               });
}

TEST_F(Screen, NoEmptyBandAboveThePages) {
    Start();
    ShowAtMinimumSize();
    for (QPushButton* page :
         {Ui().gbtnControlDevice, Ui().gbtnCreateComplex, Ui().gbtnSettings, Ui().gbtnHelp}) {
        ShowPage(page);
        // Mapping the top-left corner into the form's coordinates gives 0 only when nothing lies
        // above the split view or the page control.
        EXPECT_EQ(Ui().SplitView->mapTo(Form.get(), QPoint(0, 0)).y(), 0);
        EXPECT_EQ(Ui().PageControl->mapTo(Form.get(), QPoint(0, 0)).y(), 0);
    }
}

// Each button's height is checked after every page switch, because the button of the current page
// is styled differently and could change its height.
TEST_F(Screen, SideBarButtonsAreAsHighAsDesigned) {
    Start();
    ShowAtMinimumSize();
    const QList<QPushButton*> buttons{Ui().gbtnControlDevice, Ui().gbtnCreateComplex, Ui().gbtnSettings,
                                      Ui().gbtnHelp};
    for (QPushButton* page : buttons) {
        ShowPage(page); // the button of the page shown has a style of its own
        for (QPushButton* button : buttons)
            EXPECT_EQ(button->height(), 150)
                << page->objectName().toStdString() << "/" << button->objectName().toStdString();
    }
}

TEST_F(Screen, PlainBoxesHaveNoIcon) {
    Start();
    InspectBox([] { TDialogs::Instance().ShowMessage("Plain"); },
               [](QMessageBox& box) {
                   EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
                   // The icon label is found by Qt's internal object name. A missing label, an
                   // empty pixmap or a hidden label all mean that no icon is drawn.
                   auto* icon = box.findChild<QLabel*>("qt_msgboxex_icon_label");
                   EXPECT_TRUE(!icon || icon->pixmap().isNull() || !icon->isVisible());
               });
    // A confirmation, unlike a plain message, is expected to carry the question icon.
    InspectBox([] { TDialogs::Instance().Confirm("Question"); },
               [](QMessageBox& box) { EXPECT_EQ(box.icon(), QMessageBox::Question); });
}

// Expected button texts for one language, as UTF-8 literals that are compared after mnemonics are
// stripped.
struct QtTextsCase {
    const char* Language;
    const char* Yes;
    const char* No;
    const char* Save; // the file dialog's accept button
};

class QtTexts : public Screen, public testing::WithParamInterface<QtTextsCase> {};

TEST_P(QtTexts, StandardButtonsAndFileDialogsSpeakTheLanguage) {
    const QtTextsCase& c = GetParam();
    // Settings are written before Start so that the program reads the language while it starts.
    WriteSettings(c.Language);
    Start();
    InspectBox([] { TDialogs::Instance().Confirm("Question"); },
               [&](QMessageBox& box) {
                   // Guards the dereference below; the No button is assumed to be present whenever
                   // Yes is.
                   ASSERT_NE(box.button(QMessageBox::Yes), nullptr);
                   EXPECT_EQ(WithoutMnemonic(box.button(QMessageBox::Yes)->text()), QString::fromUtf8(c.Yes));
                   EXPECT_EQ(WithoutMnemonic(box.button(QMessageBox::No)->text()), QString::fromUtf8(c.No));
               });
    Inspect<QFileDialog>([] { TDialogs::Instance().SaveFileName(QString(), "*.kvc", "complex.kvc"); },
                         [&](QFileDialog& dialog) {
                             // The accept button is taken to be the first button of the dialog's
                             // button box.
                             auto* buttons = dialog.findChild<QDialogButtonBox*>();
                             ASSERT_NE(buttons, nullptr);
                             ASSERT_FALSE(buttons->buttons().isEmpty());
                             EXPECT_EQ(WithoutMnemonic(buttons->buttons().first()->text()),
                                       QString::fromUtf8(c.Save));
                         });
}

// Runs the test once for each language, each time with settings written for that language.
INSTANTIATE_TEST_SUITE_P(Languages, QtTexts,
                         testing::Values(QtTextsCase{"English", "Yes", "No", "Save"},
                                         QtTextsCase{"Ukrainian", "Так", "Ні", "Зберегти"},
                                         QtTextsCase{"Russian", "Да", "Нет", "Сохранить"}));

// The Complex page with a few programs in the current complex, at the window's minimum size.
class ListsAtMinimumSize : public Screen, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // The base set-up runs first; then this fixture writes the settings for the language and
        // starts the program.
        Screen::SetUp();
        WriteSettings(GetParam());
        Start();
        ShowAtMinimumSize();
        ShowPage(Ui().gbtnCreateComplex);
        // Every top-level tree item without children is made current and then added through the
        // double-click handler, which fills the current complex with programs.
        for (int i = 0; i < Ui().DBTreeView->topLevelItemCount(); ++i)
            if (Ui().DBTreeView->topLevelItem(i)->childCount() == 0) {
                Ui().DBTreeView->setCurrentItem(Ui().DBTreeView->topLevelItem(i));
                Form->DBTreeViewDblClick();
            }
        QCoreApplication::processEvents();
        // An assert in SetUp skips the test body, so every test below can rely on at least two
        // rows.
        ASSERT_GE(Ui().lvCurrentComplex->topLevelItemCount(), 2);
    }
    // A cell is drawn whole when its rectangle holds what the cell's delegate asks for.
    static void ExpectWhole(QTreeView* view, const QModelIndex& index) {
        // A cell is whole when the width of its rectangle is at least the width its delegate asks
        // for.
        EXPECT_GE(view->visualRect(index).width(), view->sizeHintForIndex(index).width())
            << view->objectName().toStdString() << ": " << index.data().toString().toStdString();
    }
    static void ExpectWholeHeaders(QTreeView* view) {
        // Each header section must be at least as wide as its hint, so no column caption is cut.
        for (int column = 0; column < view->header()->count(); ++column)
            EXPECT_GE(view->header()->sectionSize(column), view->header()->sectionSizeHint(column))
                << view->objectName().toStdString() << ": "
                << view->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
    // A cell's text is drawn whole when, broken at words at the width the cell leaves for text, no
    // line is wider than that and all lines fit the cell's height.
    static void ExpectWholeOnItsLines(QTreeView* view, const QModelIndex& index) {
        const QRect cell = view->visualRect(index);
        // The focus frame margin plus one pixel is kept clear on each side. For example, a cell
        // 200 wide with a metric of 2 gives a margin of 3 and a text width of 194.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int width = cell.width() - 2 * margin;
        // The height of 1 << 20 leaves height effectively unlimited, so only the width decides
        // where words break; the resulting height is then compared with the cell's height.
        const QRect text = view->fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap,
                                                            index.data().toString());
        EXPECT_LE(text.width(), width) << index.data().toString().toStdString();
        EXPECT_LE(text.height(), cell.height()) << index.data().toString().toStdString();
    }
    // Both lines of a cell's grid: right of it and under it.
    static void ExpectGridLines(QTreeView* view, const QModelIndex& index) {
        // Grabbing renders the viewport into an image, so the pixels checked are the ones actually
        // drawn.
        const QImage image = view->viewport()->grab().toImage();
        const QRect cell = view->visualRect(index);
        // The pixel at the middle of the cell's right edge, and below it the pixel at the middle
        // of its bottom edge, must each be darker than gray level 235 out of 255 to count as a
        // grid line.
        EXPECT_LT(qGray(image.pixel(cell.right(), cell.center().y())), 235)
            << view->objectName().toStdString();
        EXPECT_LT(qGray(image.pixel(cell.center().x(), cell.bottom())), 235)
            << view->objectName().toStdString();
    }
};

TEST_P(ListsAtMinimumSize, CurrentComplexShowsWholeCaptionsAndCountsInAGrid) {
    QTreeWidget* list = Ui().lvCurrentComplex;
    ExpectWholeHeaders(list);
    // Only the count columns 1 and 2 are checked whole here; names in column 0 may wrap and are
    // tested separately.
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        for (int column : {1, 2})
            ExpectWhole(list, list->model()->index(row, column));
    ExpectGridLines(list, list->model()->index(0, 0));
}

TEST_P(ListsAtMinimumSize, CurrentComplexShowsWholeNamesOnOneLineWhereThereIsRoomElseOnMore) {
    QTreeWidget* list = Ui().lvCurrentComplex;
    const int lineHeight = list->fontMetrics().height();
    bool wrapped = false;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QModelIndex name = list->model()->index(row, 0);
        ExpectWholeOnItsLines(list, name);
        // A row at least two font lines high is taken to be a name wrapped onto a second line.
        wrapped = wrapped || list->visualRect(name).height() >= 2 * lineHeight;
    }
    EXPECT_TRUE(wrapped) << "at the minimum size some name of the sample complex takes two lines";
    // At this larger size every name has room, so each must fit on one line and also be whole.
    Form->resize(1400, 900);
    QCoreApplication::processEvents();
    ExpectWholeHeaders(list);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QModelIndex name = list->model()->index(row, 0);
        ExpectWhole(list, name);
        EXPECT_LT(list->visualRect(name).height(), 2 * lineHeight) << name.data().toString().toStdString();
    }
}

TEST_P(ListsAtMinimumSize, ProgramTreeShowsWholeNames) {
    QTreeWidget* tree = Ui().DBTreeView;
    // Expanding the whole tree makes every child row get a rectangle that can be measured.
    tree->expandAll();
    QCoreApplication::processEvents();
    // Declared as std::function so the lambda can call itself for each level of the tree.
    const std::function<void(const QModelIndex&)> expectWholeBelow = [&](const QModelIndex& parent) {
        for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
            const QModelIndex index = tree->model()->index(row, 0, parent);
            ExpectWhole(tree, index);
            // A program name may need the sideways scroll bar, a group's name does not.
            if (tree->model()->hasChildren(index)) {
                // Items with children (groups) must end inside the viewport, while leaf programs
                // only need a whole cell and may scroll sideways.
                EXPECT_LE(tree->visualRect(index).left() + tree->sizeHintForIndex(index).width(),
                          tree->viewport()->width())
                    << index.data().toString().toStdString();
            }
            expectWholeBelow(index);
        }
    };
    // The invalid index is the model's root, so the walk starts from the top-level rows.
    expectWholeBelow(QModelIndex());
}

TEST_P(ListsAtMinimumSize, ComplexInfoShowsWholeCaptionsAndSeveralRows) {
    ShowPage(Ui().gbtnControlDevice);
    QTreeWidget* list = Ui().lvComplexInfo;
    // Two rows are added: a short one, and a long name with a long duration that forces the name
    // to wrap.
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{"Program", "12"}));
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{
        "Immunity support and general strengthening of the whole body after illness", "1 h 7 min 30 s"}));
    QCoreApplication::processEvents();
    ExpectWholeHeaders(list);
    for (int row = 0; row < 2; ++row) {
        ExpectWholeOnItsLines(list, list->model()->index(row, 0));
        ExpectWhole(list, list->model()->index(row, 1));
    }
    // Integer division of the viewport height by the height of one row counts the whole rows that
    // fit; for example, 130 / 24 gives 5, which passes.
    EXPECT_GE(list->viewport()->height() / list->sizeHintForRow(0), 5);
    ExpectGridLines(list, list->model()->index(0, 0));
}

TEST_P(ListsAtMinimumSize, ColumnTitlesStayOnOneLine) {
    // The titles of the three columns of the Complex page are one line each, so the columns below
    // them start level.
    QLabel* title = Ui().lblT2UserComplexes;
    // The title stays on one line when its contents width is at least the full advance of its
    // text.
    EXPECT_GE(title->contentsRect().width(), title->fontMetrics().horizontalAdvance(title->text()))
        << title->text().toStdString();
    // The other two column titles must end at the same bottom edge, so the three columns below
    // them start level.
    for (QLabel* other : {Ui().lblDBPrograms, Ui().lblProgramDescription})
        EXPECT_EQ(title->geometry().bottom(), other->geometry().bottom())
            << other->objectName().toStdString();
    // From the top of the title to the top of the list there must be exactly the title's height,
    // the height of the buttons and two gaps of 6 pixels.
    EXPECT_EQ(Ui().lvT2UserComplexes->mapTo(Form.get(), QPoint(0, 0)).y() -
                  Ui().lblT2UserComplexes->mapTo(Form.get(), QPoint(0, 0)).y(),
              Ui().btnImportUserComplex->height() + Ui().lblT2UserComplexes->height() + 2 * 6)
        << "title, buttons, list, 6 pixels apart";
}

TEST_P(ListsAtMinimumSize, LongComplexNamesWrapAtWordsNotAfterEachWord) {
    const QString name = QString::fromUtf8("Вечірній відпочинок після довгого дня");
    Ui().ComplexNameEdit->setText(name);
    // Saves the current complex under the long name, which then appears in both lists of user
    // complexes.
    Form->btnSaveComplexClick();
    ShowPage(Ui().gbtnCreateComplex);
    for (QListWidget* list : {Ui().lvT2UserComplexes, Ui().lvT1UserComplexes}) {
        // The second list lies on the device control page, so that page is shown before the list
        // is measured.
        if (list == Ui().lvT1UserComplexes)
            ShowPage(Ui().gbtnControlDevice);
        SCOPED_TRACE(list->objectName().toStdString());
        const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
        // Exactly one match is required; a duplicate, or no match at all, fails and skips this
        // list.
        ASSERT_EQ(items.size(), 1);
        const QRect rect = list->visualItemRect(items.first());
        const QFontMetrics metrics(list->font());
        // Two words share a line, and the caption has fewer lines than words.
        EXPECT_GE(rect.width(), metrics.horizontalAdvance(QString::fromUtf8("Вечірній відпочинок")));
        // Leaving out the icon's height, the caption must take fewer than four line spacings.
        EXPECT_LT(rect.height() - list->iconSize().height(), 4 * metrics.lineSpacing());
        EXPECT_LE(rect.right(), list->viewport()->width());
    }
}

// The lines of a word-wrapped plain-text label, laid out as the label lays them out to draw them:
// at the width of its contents, breaking at words.
QStringList LinesOf(QLabel* label) {
    // Lays the text out with the label's own font, so line breaks match the ones it draws.
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // createLine returns an invalid line once the text is used up; each line is given the contents
    // width before the next one is made, and all of this happens between beginLayout and
    // endLayout.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        // Trimming drops the spaces at a break, so a line holding only a symbol shows as one
        // character.
        lines << label->text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

TEST_P(ListsAtMinimumSize, NoLineOfAMessageHoldsALoneSymbol) {
    constexpr int wID18 = 17; // the characters a complex's name may not contain
    // An assert that the text ends with an asterisk makes sure there is a trailing symbol that
    // could end up alone on a line.
    const QString text = WarningMessageList.value(wID18);
    ASSERT_TRUE(text.endsWith("*"));
    InspectBox([&] { TDialogs::Instance().ShowMessage(text); },
               [&](QMessageBox& box) {
                   auto* label = box.findChild<QLabel*>("qt_msgbox_label");
                   ASSERT_NE(label, nullptr);
                   // The box is as wide as the screen allows; every width it may take is tried.
                   const int symbol = label->fontMetrics().horizontalAdvance("W");
                   for (int width = 12 * symbol; width < label->fontMetrics().horizontalAdvance(text);
                        width += symbol / 2) {
                       // Fixing the width, and the height the label needs at that width, forces
                       // the label to lay out as a box of that size would.
                       label->setFixedSize(width, label->heightForWidth(width));
                       const QStringList lines = LinesOf(label);
                       // Every width tried is below the text's single-line width, so at least two
                       // lines are expected.
                       ASSERT_GE(lines.size(), 2) << width;
                       for (const QString& line : lines)
                           EXPECT_FALSE(line.size() == 1 && !line[0].isLetterOrNumber())
                               << "a line of \"" << line.toStdString() << "\" at " << width;
                   }
               });
}

INSTANTIATE_TEST_SUITE_P(Languages, ListsAtMinimumSize, testing::Values("English", "Ukrainian", "Russian"));

} // namespace

namespace {

// Locale is used to format the expected date and size; Folder is the expected text in the kind
// column for a folder.
struct FileDialogCase {
    const char* Language;
    QLocale Locale;
    const char* Folder; // the kind of a folder
};

// GoogleTest uses this to print the parameter as its language in failure messages instead of its
// bytes.
void PrintTo(const FileDialogCase& c, std::ostream* os) {
    *os << c.Language;
}

class FileDialogTexts : public Screen, public testing::WithParamInterface<FileDialogCase> {
protected:
    // A folder and a file in the working folder, for the dialog to list; the file's time.
    QDateTime MakeFolderAndFile() {
        // Makes a folder and a ten-byte file, so that the size column has a known value to format.
        EXPECT_TRUE(QDir(WorkPath("")).mkpath("Folder one"));
        QFile file(WorkPath("day.kvc"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
        file.close();
        // The time is read after closing the file, so it matches the modification time the dialog
        // shows.
        return QFileInfo(file.fileName()).lastModified();
    }
    // Opens a file dialog on the working folder, waits until it lists the folder and the file and
    // hands the dialog and its detail view over to be looked at.
    void
    InspectWorkFolder(const std::function<void(QFileDialog&, QTreeView&, const QHash<QString, int>&)>& look) {
        // Opens the dialog through the dialog service, so it is built the way the program builds
        // it.
        Inspect<QFileDialog>([] { TDialogs::Instance().OpenFileName(QString(), "*.kvc"); },
                             [&](QFileDialog& dialog) {
                                 // The detail view is found by its object name inside the file
                                 // dialog.
                                 auto* view = dialog.findChild<QTreeView*>("treeView");
                                 ASSERT_NE(view, nullptr);
                                 // The dialog opens where the last one was left; this one looks here.
                                 dialog.setDirectory(WorkPath(""));
                                 const QHash<QString, int> rows = Rows(view, {"Folder one", "day.kvc"});
                                 // Both entries must be listed before the caller looks at
                                 // anything.
                                 ASSERT_EQ(rows.size(), 2);
                                 look(dialog, *view, rows);
                             });
    }
    // Waits until the dialog's view lists the given names; their rows.
    static QHash<QString, int> Rows(QTreeView* view, const QStringList& names) {
        QHash<QString, int> rows;
        // Polls up to 1000 times at 10 ms each, about ten seconds in all, and stops once every
        // name has been found.
        for (int wait = 0; wait < 1000 && rows.size() < names.size(); ++wait) {
            QTest::qWait(10);
            // The map is rebuilt on each pass because rows can shift while the model loads and
            // sorts entries.
            rows.clear();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                const QString name = view->model()->index(row, 0, root).data().toString();
                if (names.contains(name))
                    rows.insert(name, row);
            }
        }
        // The map may be partial if time runs out; callers check its size.
        return rows;
    }
};

TEST_P(FileDialogTexts, DatesKindsAndColumnsInTheLanguageNumbersUnchanged) {
    const FileDialogCase& c = GetParam();
    // The default locale is captured before Start, to show that the language setting leaves number
    // formatting unchanged.
    const QLocale before;
    WriteSettings(c.Language);
    Start();
    EXPECT_EQ(QLocale(), before) << "the program's own numbers keep their format";
    // Formats a sample number in both locales to compare the decimal separator as well.
    EXPECT_EQ(QLocale().toString(7.83), before.toString(7.83));
    const QDateTime modified = MakeFolderAndFile();
    InspectWorkFolder([&](QFileDialog&, QTreeView& view, const QHash<QString, int>& rows) {
        const QModelIndex root = view.rootIndex();
        const auto cell = [&](const char* name, int column) {
            return view.model()->index(rows.value(name), column, root).data().toString();
        };
        // Column 2 holds the kind, column 3 the date and column 1 the size; each is compared with
        // what the case's locale produces.
        EXPECT_EQ(cell("Folder one", 2), QString::fromUtf8(c.Folder));
        EXPECT_EQ(cell("day.kvc", 3), c.Locale.toString(modified, QLocale::ShortFormat));
        EXPECT_EQ(cell("day.kvc", 1), c.Locale.formattedDataSize(10));
        QHeaderView* header = view.header();
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(column);
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
                << header->model()->headerData(column, Qt::Horizontal).toString().toStdString();
            if (column > 0) {
                // Every column except the name column must also be as wide as its widest content.
                EXPECT_GE(header->sectionSize(column),
                          static_cast<QAbstractItemView&>(view).sizeHintForColumn(column));
            }
        }
    });
}

// Where a cell of the view lies and whether its text shows whole there.
void ExpectWholeInView(QTreeView& view, const QModelIndex& index) {
    // Checks that the cell lies entirely within the viewport horizontally and is wide enough for
    // its text.
    const QRect cell = view.visualRect(index);
    const std::string text = index.data().toString().toStdString();
    EXPECT_GE(cell.left(), 0) << text;
    EXPECT_LE(cell.right(), view.viewport()->width() - 1) << text;
    EXPECT_GE(cell.width(), view.sizeHintForIndex(index).width()) << text;
}

TEST_P(FileDialogTexts, SizeKindAndDateShowWholeNamesGiveWay) {
    WriteSettings(GetParam().Language);
    Start();
    MakeFolderAndFile();
    // Enough files for the view to scroll: its scroll bar takes room from the columns.
    QStringList names;
    // Sixty empty files make the list scroll, so the vertical scroll bar takes room from the
    // columns.
    for (int file = 0; file < 60; ++file) {
        names << QString("complex %1.kvc").arg(file);
        ASSERT_TRUE(QFile(WorkPath(names.back())).open(QIODevice::WriteOnly));
    }
    InspectWorkFolder([&](QFileDialog& dialog, QTreeView& view, QHash<QString, int> rows) {
        // Waits for the extra files as well and merges their rows with the folder and the file.
        rows.insert(Rows(&view, names));
        ASSERT_EQ(rows.size(), 2 + names.size());
        // qWaitFor polls until the scroll bar shows, so the columns are measured with it in place.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.verticalScrollBar()->isVisible(); }));
        QHeaderView* header = view.header();
        const auto expectWhole = [&](const char* when) {
            SCOPED_TRACE(when);
            // The last column must end inside the viewport, and there must be no sideways
            // scrolling.
            EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3), view.viewport()->width())
                << "the dialog is " << dialog.width() << " wide";
            EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
            const QModelIndex root = view.rootIndex();
            for (const int row : rows)
                for (int column = 1; column < 4; ++column)
                    ExpectWholeInView(view, view.model()->index(row, column, root));
        };
        expectWhole("as opened");
        int widths[4];
        for (int column = 0; column < 4; ++column)
            widths[column] = header->sectionSize(column);
        // Narrowing the dialog by 100 pixels must take the room from the name column alone.
        dialog.resize(dialog.width() - 100, dialog.height());
        QCoreApplication::processEvents();
        expectWhole("made narrower");
        EXPECT_LT(header->sectionSize(0), widths[0]) << "the names give way";
        // The size, kind and date columns keep the widths they had when the dialog opened.
        for (int column = 1; column < 4; ++column)
            EXPECT_EQ(header->sectionSize(column), widths[column]) << column;
    });
}

TEST_P(FileDialogTexts, PlacesShowWholeNames) {
    WriteSettings(GetParam().Language);
    Start();
    MakeFolderAndFile();
    // A home folder with a long name: the dialog lists it among its places.
    const QString home = WorkPath("Oleksandra Kovalenko");
    ASSERT_TRUE(QDir().mkpath(home));
    // HOME is saved so that it can be put back afterwards; the dialog lists the home folder among
    // its places.
    const QByteArray previousHome = qgetenv("HOME");
    // encodeName converts the path to the local 8-bit encoding that environment variables use.
    qputenv("HOME", QFile::encodeName(home));
    InspectWorkFolder([&](QFileDialog& dialog, QTreeView& view, const QHash<QString, int>&) {
        // The panel's room is not taken from the columns.
        EXPECT_LE(view.header()->sectionViewportPosition(3) + view.header()->sectionSize(3),
                  view.viewport()->width());
        // The places panel is found by its object name, and each place must end inside the panel's
        // viewport.
        auto* places = dialog.findChild<QListView*>("sidebar");
        ASSERT_NE(places, nullptr);
        ASSERT_GE(places->model()->rowCount(), 1);
        for (int row = 0; row < places->model()->rowCount(); ++row) {
            const QModelIndex place = places->model()->index(row, 0);
            EXPECT_LE(places->visualRect(place).left() + places->sizeHintForIndex(place).width(),
                      places->viewport()->width())
                << place.data().toString().toStdString();
        }
    });
    // Puts HOME back so that later tests see the original home folder.
    qputenv("HOME", previousHome);
}

TEST_P(FileDialogTexts, OpensWithItsColumnsWhateverViewWasLeft) {
    WriteSettings(GetParam().Language);
    Start();
    MakeFolderAndFile();
    // The settings scope in which Qt keeps its file dialog's state; the list view mode is written
    // there as if it had been left from an earlier use.
    QSettings left(QSettings::UserScope, "QtProject");
    left.setValue("FileDialog/viewMode", "List");
    // Syncing writes the value out before the dialog reads its state.
    left.sync();
    InspectWorkFolder([&](QFileDialog& dialog, QTreeView& view, const QHash<QString, int>&) {
        // Despite the stored list mode, the dialog must open in detail mode with the view that has
        // columns.
        EXPECT_EQ(dialog.viewMode(), QFileDialog::Detail);
        EXPECT_TRUE(view.isVisible()) << "the view with the dates and kinds";
    });
}

// A font as large as some users need makes the columns wider than the screen: the dialog keeps to it.
TEST_P(FileDialogTexts, KeepsToTheScreen) {
    WriteSettings(GetParam().Language);
    Start();
    MakeFolderAndFile();
    // The application font is saved so that it can be restored after both scales have run.
    const QFont font = QApplication::font();
    for (const qreal scale : {1.0, 2.5}) {
        SCOPED_TRACE(scale);
        QFont larger = font;
        // A scale of 2.5 makes the columns wider than a typical screen, which checks that the
        // dialog still stays within the screen.
        larger.setPointSizeF(font.pointSizeF() * scale);
        QApplication::setFont(larger);
        InspectWorkFolder([&](QFileDialog& dialog, QTreeView&, const QHash<QString, int>&) {
            // The available geometry leaves out areas such as task bars, and the frame includes
            // the window decorations.
            const QRect screen = dialog.screen()->availableGeometry();
            const QRect frame = dialog.frameGeometry();
            EXPECT_TRUE(screen.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
                << screen.width() << "x" << screen.height();
            // With no window to centre on, the dialog is centred on the screen, at the size it opens at.
            EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1) << frame.x();
        });
    }
    // Restores the font so that later tests measure with the usual size.
    QApplication::setFont(font);
}

// The name generator labels each instance by its language instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Languages, FileDialogTexts,
    testing::Values(FileDialogCase{"English", QLocale(QLocale::English, QLocale::UnitedStates), "Folder"},
                    FileDialogCase{"Ukrainian", QLocale(QLocale::Ukrainian, QLocale::Ukraine), "Тека"},
                    FileDialogCase{"Russian", QLocale(QLocale::Russian, QLocale::Russia), "Папка"}),
    [](const testing::TestParamInfo<FileDialogCase>& info) { return std::string(info.param.Language); });

} // namespace
