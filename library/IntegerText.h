#pragma once
// The one integer conversion that every reader of the program's texts uses.
#include <QString>

#include <stdexcept>

// A text that is not a decimal integer of 32 bits; the message names the text.
class TConversionError : public std::runtime_error {
public:
    explicit TConversionError(const QString& text);

    QString Text() const { return FText; }

private:
    QString FText;
};

// Leading blanks and one sign are allowed; an empty text, anything after the digits or a value outside
// 32 bits throws TConversionError. Only the digits 0-9 count as digits.
int StrToIntStrict(const QString& text);
int StrToIntStrict(QStringView text);

// The same rule, with a fallback in place of the exception.
int StrToIntDef(QStringView text, int fallback);
