// Single-byte text of the code page: both directions, and "?" for what the code page cannot hold.
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

struct TEncodeCase {
    const char* Name;
    const char* CodePage;
    QString Text;
    QByteArray Bytes;
};

// Each character the page lacks becomes one '?'. A surrogate pair outside the basic plane counts
// as one character, and so does a lone surrogate, so "x\U0001F600y" gives "x?y".
TEST(CodePageTest, UnicodeToSingleByte) {
    const TEncodeCase cases[] = {
        {"ascii", "windows-1251", "Relax: [300] 7.83;.", "Relax: [300] 7.83;."},
        {"cyrillic", "windows-1251", U(u"Сон їЇ"), "\xD1\xEE\xED \xBF\xAF"},
        {"euro sign", "windows-1251", U(u"€"), "\x88"},
        {"latin letter outside the page", "windows-1251", U(u"é"), "?"},
        {"cjk letters", "windows-1251", U(u"a日本b"), "a??b"},
        {"letter outside the basic plane is one character", "windows-1251", U(u"x\U0001F600y"), "x?y"},
        {"lone surrogate", "windows-1251", QString(QChar(0xD800)) + "z", "?z"},
        {"western page", "windows-1252", U(u"é€Сон"), "\xE9\x80???"},
        {"empty", "windows-1251", "", ""},
    };
    for (const TEncodeCase& c : cases)
        EXPECT_EQ(TCodePage(c.CodePage).FromUnicode(c.Text), c.Bytes) << c.Name;
}

TEST(CodePageTest, SingleByteToUnicode) {
    const TCodePage page("windows-1251");
    EXPECT_EQ(page.ToUnicode("\xD1\xEE\xED \x88"), U(u"Сон €"));
    // 0x98 has no character in windows-1251.
    EXPECT_EQ(page.ToUnicode("a\x98z"), "a?z");
    // What a byte means depends on the page: the same three bytes read through windows-1252 give
    // Latin letters.
    EXPECT_EQ(TCodePage("windows-1252").ToUnicode("\xD1\xEE\xED"), U(u"Ñîí"));
    QByteArray all;
    // Round trip over every byte: each decodes to one character and encodes back to itself. The
    // exception is 0x98, which decodes to '?' and so encodes back as the '?' byte.
    for (int byte = 0; byte < 256; ++byte)
        all.append(static_cast<char>(byte));
    const QString text = page.ToUnicode(all);
    EXPECT_EQ(text.size(), 256) << "one character per byte";
    EXPECT_EQ(page.FromUnicode(text), QByteArray(all).replace('\x98', '?'));
}

TEST(CodePageTest, DefaultAndUnknownPages) {
    EXPECT_EQ(TCodePage().Name(), "windows-1251");
    // An empty name falls back to the default windows-1251 page.
    EXPECT_EQ(TCodePage("").FromUnicode(U(u"Я")), "\xDF");
    const TCodePage unknown("no-such-page");
    // Constructing an unknown page does not throw; each conversion does, with std::runtime_error.
    EXPECT_THROW(unknown.FromUnicode("a"), std::runtime_error);
    EXPECT_THROW(unknown.ToUnicode("a"), std::runtime_error);
}

} // namespace
