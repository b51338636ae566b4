#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace {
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
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    Parent());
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
    return QFileDialog::getOpenFileName(Parent(), caption, QString(), filter);
}

QStringList TDialogs::OpenFileNames(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileNames(Parent(), caption, QString(), filter);
}

QString TDialogs::SaveFileName(const QString& caption, const QString& filter, const QString& suggestedName) {
    return QFileDialog::getSaveFileName(Parent(), caption, suggestedName, filter);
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
