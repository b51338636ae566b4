#pragma once
// The program's file dialog: Qt's own dialog in the program's language, with dates, sizes and
// kinds of files written in the language's locale, columns wide enough for their texts and the
// dialog wide enough for the columns and the names of its places (the file names give way when it
// is narrowed). The locale is the dialog's alone; numbers elsewhere in the program keep their own
// format.
#include <QFileDialog>
#include <QLocale>
#include <QStringList>

// The locale of the chosen language, for the dialogs only.
void SetDialogLocale(const QLocale& locale);
QLocale DialogLocale();

// Runs a file dialog of the given mode; the chosen files, or none when the user cancels.
// initialSelection is a folder or a file name to start from.
QStringList RunFileDialog(QWidget* parent, const QString& caption, const QString& initialSelection,
                          const QString& filter, QFileDialog::AcceptMode acceptMode,
                          QFileDialog::FileMode fileMode, QFileDialog::Options options = {});
