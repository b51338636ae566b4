// Texts of the language files and of product.ini are shown exactly as written: in labels, in the
// message boxes of the real dialog service, in tool tips and in the About box. A text that looks
// like markup stays its letters; one naming a picture never makes the window read that file.
#include "AppFixture.h"

#include "app/AboutForm.h"
#include "library/EditProgramForm.h"
#include "ui_AboutForm.h"
#include "ui_EditProgramForm.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolTip>

namespace {

const QString Bold = "<b>x</b>";
// Reading this picture would never end.
const QString EndlessPicture = "<img src=\"/dev/zero\">";

// Markup drawn as markup takes far less room than its letters: a label that draws the letters on
// one line is about as wide as they are.
void ExpectDrawnAsWritten(QLabel* label, const QString& text) {
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), text);
    label->grab(); // lays the text out and draws it, as the screen would
    ASSERT_FALSE(label->wordWrap()) << "the width tells only for one line";
    EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(text) * 9 / 10)
        << label->objectName().toStdString();
}

class ShownTexts : public AppTest {
protected:
    void WriteEnglish(const char* section, const char* key, const QString& value) {
        TIniFile(ExePath("languages/english.ini")).WriteString(section, key, value);
    }

    // The real boxes; each box that opens is read and closed with its last button (OK, or No).
    void UseRealBoxesClosedByThePoller() {
        TDialogs::Install(nullptr);
        Dialogs = nullptr;
        FPoller.setInterval(5);
        QObject::connect(&FPoller, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            BoxTexts << box->text();
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            BoxesDrawnAsWritten = BoxesDrawnAsWritten && label && label->textFormat() == Qt::PlainText &&
                                  label->text() == box->text();
            const QList<QAbstractButton*> buttons = box->buttons();
            box->done(buttons.isEmpty() ? 0 : box->standardButton(buttons.last()));
        });
        FPoller.start();
    }

    QStringList BoxTexts;
    bool BoxesDrawnAsWritten = true;

private:
    QTimer FPoller;
};

TEST_F(ShownTexts, LabelsOfTheLanguageFile) {
    const struct {
        const char* key;
        QString text;
        const char* label;
    } cases[] = {
        {"lID1", Bold, "lblDeviceComplexes"},
        {"lID2", EndlessPicture, "lblT1UserComplexes"},
        {"lID12", "<i>Name</i> &amp; <a href=\"https://example.invalid\">link</a>", "lblComplexName"},
    };
    for (const auto& c : cases)
        WriteEnglish("Labels", c.key, c.text);
    Start();
    Form->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ExpectDrawnAsWritten(Form->findChild<QLabel*>(c.label), c.text);
    }
    // A label that a handler writes from the language file: "0" and the minutes unit word.
    WriteEnglish("AuxText", "atID5", Bold);
    Form.reset();
    Start();
    ExpectDrawnAsWritten(Ui().lblT1ComplexDurationValue, "0" + Bold);
}

TEST_F(ShownTexts, LabelsOfTheProgramEditor) {
    WriteEnglish("Labels", "lepID1", Bold);
    WriteEnglish("Labels", "lepID2", EndlessPicture);
    Start();
    TEditProgramForm editor(Form.get(), Form->Product());
    Form->ConnectEditor(editor);
    editor.show();
    ExpectDrawnAsWritten(editor.Form()->lblFrequencies, Bold);
    ExpectDrawnAsWritten(editor.Form()->lblProgramName, EndlessPicture);
    editor.hide();
}

TEST_F(ShownTexts, MessageBoxesAndQuestions) {
    // The program database is unreadable: its box and the section list's open at start.
    QFile garbage(WorkPath("db/KavrelDB.edb"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    WriteEnglish("ErrorMessages", "erID1", Bold);
    WriteEnglish("ErrorMessages", "erID3", EndlessPicture);
    WriteEnglish("WarningMessages", "wID10", "<h1>Quit?</h1>");
    UseRealBoxesClosedByThePoller();
    Start();
    ASSERT_GE(BoxTexts.size(), 2);
    EXPECT_EQ(BoxTexts[0], Bold);
    EXPECT_EQ(BoxTexts[1], EndlessPicture);
    BoxTexts.clear();
    QTest::mouseClick(Ui().btnSaveSettings, Qt::LeftButton);
    EXPECT_EQ(BoxTexts, QStringList{"<h1>Quit?</h1>"});
    EXPECT_TRUE(BoxesDrawnAsWritten);
}

TEST_F(ShownTexts, ToolTipsOfTheLanguageFile) {
    WriteEnglish("Hints", "hID12", Bold);
    WriteEnglish("Hints", "hID11", EndlessPicture);
    Start();
    Form->show();
    for (QToolButton* button : {Ui().btnSaveComplex, Ui().btnCreateComplex}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QToolTip::hideText();
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &hover);
        QLabel* tip = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QTipLabel") && widget->isVisible())
                tip = qobject_cast<QLabel*>(widget);
        ASSERT_NE(tip, nullptr) << "no tool tip shown";
        tip->grab();
        if (button == Ui().btnSaveComplex) {
            EXPECT_GE(tip->sizeHint().width(), tip->fontMetrics().horizontalAdvance(Bold) * 9 / 10);
        }
    }
    QToolTip::hideText();
}

TEST_F(ShownTexts, MakersWebAddressInTheAboutBox) {
    for (const QString& address : {Bold, EndlessPicture}) {
        SCOPED_TRACE(address.toStdString());
        TIniFile(ExePath("product.ini")).WriteString("Product", "MakerWebAddress", address);
        Start();
        TAboutForm about(Form.get(), Form->Product());
        about.show();
        ExpectDrawnAsWritten(about.Form()->LabelURL, address);
        about.hide();
    }
}

} // namespace
