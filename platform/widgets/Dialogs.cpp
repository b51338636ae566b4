#include "platform/widgets/Dialogs.h"

#include "platform/widgets/FileDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

namespace {
// A symbol alone at the start of a line reads as a stray mark: each one that stands as a word of its
// own keeps to the word before it (a list of forbidden characters wraps as a whole).
QString KeepLoneSymbolsWithTheWordBefore(QString text) {
    static const QRegularExpression loneSymbol(" (?=[^\\s\\w](\\s|$))",
                                               QRegularExpression::UseUnicodePropertiesOption);
    return text.replace(loneSymbol, QString(QChar(0x00A0)));
}

std::unique_ptr<TDialogs>& Current() {
    static std::unique_ptr<TDialogs> dialogs = std::make_unique<TDialogs>();
    return dialogs;
}
} // namespace

TDialogs& TDialogs::Instance() {
    return *Current();
}

void TDialogs::Install(std::unique_ptr<TDialogs> dialogs) {
    Current() = dialogs ? std::move(dialogs) : std::make_unique<TDialogs>();
}

QWidget* TDialogs::Parent() {
    return QApplication::activeWindow();
}

namespace {
// A box shows its text as it is: texts of the language files, databases and the server may look
// like markup.
QMessageBox::StandardButton ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

void TDialogs::ShowMessage(const QString& text) {
    // A plain box: the text and OK, no icon.
    ShowBox(Parent(), QMessageBox::NoIcon, KeepLoneSymbolsWithTheWordBefore(text), QMessageBox::Ok);
}

bool TDialogs::Confirm(const QString& text) {
    return ShowBox(Parent(), QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void TDialogs::ShowException(const QString& message) {
    ShowBox(Parent(), QMessageBox::Critical, message, QMessageBox::Ok);
}

QString TDialogs::OpenFileName(const QString& caption, const QString& filter) {
    return RunFileDialog(Parent(), caption, QString(), filter, QFileDialog::AcceptOpen,
                         QFileDialog::ExistingFile)
        .value(0);
}

QStringList TDialogs::OpenFileNames(const QString& caption, const QString& filter) {
    return RunFileDialog(Parent(), caption, QString(), filter, QFileDialog::AcceptOpen,
                         QFileDialog::ExistingFiles);
}

QString TDialogs::SaveFileName(const QString& caption, const QString& filter, const QString& suggestedName) {
    // The caller adds the extension and asks about the file it will write, so the dialog does not
    // ask about another name.
    return RunFileDialog(Parent(), caption, suggestedName, filter, QFileDialog::AcceptSave,
                         QFileDialog::AnyFile, QFileDialog::DontConfirmOverwrite)
        .value(0);
}

bool TDialogs::ShowPrintDialog() {
    QPrinter printer;
    QPrintDialog dialog(&printer, Parent());
    return dialog.exec() == QDialog::Accepted;
}
