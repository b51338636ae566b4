#pragma once
// Single-byte text in the program's code page (the system code page of the files it exchanges),
// converted with iconv. A character that the code page cannot hold becomes "?", in both directions.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TCodePage {
public:
    static constexpr const char* DefaultName = "windows-1251";

    // An empty name is the default code page. The name is checked when text is converted.
    explicit TCodePage(const QString& name = QString());

    QString Name() const { return FName; }

    // Throws std::runtime_error when iconv does not know the code page.
    QByteArray FromUnicode(const QString& text) const;
    QString ToUnicode(QByteArrayView bytes) const;
    // The first character of the text (a surrogate pair as one) that does not come back from the
    // code page as it was; empty when every one does.
    QString FirstMissingCharacter(const QString& text) const;

private:
    QString FName;
};
