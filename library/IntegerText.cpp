/*
 * Parses decimal integers of 32 bits by the one strict rule in ParseStrict. StrToIntStrict turns a
 * refusal into a TConversionError that carries the text, and StrToIntDef turns it into the
 * caller's fallback.
 */
#include "library/IntegerText.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace {

std::optional<int> ParseStrict(QStringView text) {
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // An empty text, blanks only, or a sign with no digits after it is refused here; without this
    // check the loop would not run and 0 would come back.
    if (i == size)
        return std::nullopt;
    // The magnitude of the most negative value is one more than the largest positive one.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                        : std::numeric_limits<int>::max();
    std::int64_t value = 0;
    for (; i < size; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        value = value * 10 + (ch - u'0');
        if (value > limit) // checked at every digit, so the value never grows past 64 bits
            return std::nullopt;
    }
    // Example: "-2147483648" reaches 2147483648, which equals the negative limit, and is negated
    // in 64 bits before the cast, giving the smallest int; "2147483648" with no sign stops at the
    // check above.
    return static_cast<int>(negative ? -value : value);
}

} // namespace

TConversionError::TConversionError(const QString& text)
    : std::runtime_error("'" + text.toStdString() + "' is not a valid integer value"), FText(text) {}

int StrToIntStrict(QStringView text) {
    if (const std::optional<int> value = ParseStrict(text))
        return *value;
    throw TConversionError(text.toString());
}

int StrToIntStrict(const QString& text) {
    return StrToIntStrict(QStringView(text));
}

int StrToIntDef(QStringView text, int fallback) {
    return ParseStrict(text).value_or(fallback);
}
