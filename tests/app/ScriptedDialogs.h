#pragma once
// A dialog service for tests: records every text shown and answers from a script.
#include "platform/widgets/Dialogs.h"

#include <QQueue>
#include <QStringList>

struct TShownDialog {
    QString Kind; // "message", "question", "exception", "print dialog"
    QString Text;
};

class TScriptedDialogs : public TDialogs {
public:
    QList<TShownDialog> Shown;
    QQueue<bool> Answers;          // answers to questions; No when the script runs out
    QQueue<QString> FileNames;     // answers to open/save dialogs; cancel when empty
    QQueue<QStringList> FileLists; // answers to multi-file dialogs

    void ShowMessage(const QString& text) override { Shown.append({"message", text}); }
    bool Confirm(const QString& text) override {
        Shown.append({"question", text});
        return Answers.isEmpty() ? false : Answers.dequeue();
    }
    void ShowException(const QString& message) override { Shown.append({"exception", message}); }
    QString OpenFileName(const QString&, const QString&) override {
        return FileNames.isEmpty() ? QString() : FileNames.dequeue();
    }
    QStringList OpenFileNames(const QString&, const QString&) override {
        return FileLists.isEmpty() ? QStringList() : FileLists.dequeue();
    }
    QString SaveFileName(const QString&, const QString&, const QString&) override {
        return FileNames.isEmpty() ? QString() : FileNames.dequeue();
    }
    bool ShowPrintDialog() override {
        Shown.append({"print dialog", QString()});
        return true;
    }

    QStringList Texts() const {
        QStringList texts;
        for (const TShownDialog& shown : Shown)
            texts << shown.Kind + ": " + shown.Text;
        return texts;
    }
};
