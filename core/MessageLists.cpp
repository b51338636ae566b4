/*
 * Defines the three message lists and fills numbered placeholders in their texts.
 */
#include "core/MessageLists.h"

QStringList AuxTextList;
QStringList ErrorMessageList;
QStringList WarningMessageList;

QString MessageText(const QString& text, const QStringList& arguments) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            // "%3" gives index 2, the third argument; with only two arguments, "%3" is copied
            // unchanged.
            const qsizetype index = text[i + 1].unicode() - u'1';
            if (index < arguments.size()) {
                result += arguments[index];
                ++i;
                continue;
            }
        }
        result += ch;
    }
    return result;
}

// Only a single character below space changes: a tab gives "U+0009" and code 31 gives "U+001F",
// since toUpper also capitalises the hex digits.
QString CharacterForMessage(const QString& character) {
    if (character.size() == 1 && character[0].unicode() < u' ')
        return QString("U+%1").arg(character[0].unicode(), 4, 16, QChar(u'0')).toUpper();
    return character;
}
