#include "platform/Dialogs.h"

#include "platform/FileDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>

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

void TDialogs::ShowMessage(const QString& text) {
    // A plain box: the text and OK, no icon.
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                    KeepLoneSymbolsWithTheWordBefore(text), QMessageBox::Ok, Parent());
    box.exec();
}

bool TDialogs::Confirm(const QString& text) {
    return QMessageBox::question(Parent(), QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TDialogs::ShowException(const QString& message) {
    QMessageBox::critical(Parent(), QApplication::applicationDisplayName(), message);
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

bool TDialogs::Print(QTextDocument& document) {
    QPrinter printer;
    QPrintDialog dialog(&printer, Parent());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    document.print(&printer);
    return true;
}

bool TDialogs::ShowPrintDialog() {
    QPrinter printer;
    QPrintDialog dialog(&printer, Parent());
    return dialog.exec() == QDialog::Accepted;
}
