#pragma once
// Every message box, question, file dialog, print dialog and the standard exception box of the
// program goes through this service, so tests can answer and record them.
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

class TDialogs {
public:
    virtual ~TDialogs() = default;

    // A plain message box with an OK button.
    virtual void ShowMessage(const QString& text);
    // A confirmation box with Yes and No; true for Yes.
    virtual bool Confirm(const QString& text);
    // The application's standard box for an exception that no handler caught.
    virtual void ShowException(const QString& message);
    // File dialogs; an empty result (or list) when the user cancels. The save dialog asks nothing
    // about an existing file.
    virtual QString OpenFileName(const QString& caption, const QString& filter);
    virtual QStringList OpenFileNames(const QString& caption, const QString& filter);
    virtual QString SaveFileName(const QString& caption, const QString& filter, const QString& suggestedName);
    // The print dialog alone, nothing printed; true when the user chose to print.
    virtual bool ShowPrintDialog();

    static TDialogs& Instance();
    // Replaces the service (tests); nullptr restores the standard dialogs.
    static void Install(std::unique_ptr<TDialogs> dialogs);

protected:
    static QWidget* Parent();
};
