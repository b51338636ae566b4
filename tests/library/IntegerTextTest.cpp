/*
 * Checks StrToIntStrict and StrToIntDef against the same texts. Accepted texts may have leading
 * blanks, one sign, leading zeros and any value in the 32-bit range. Refused texts throw
 * TConversionError, which carries the text and quotes it in what(), and make StrToIntDef return
 * its fallback.
 */
#include "library/IntegerText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TAcceptedCase {
    const char16_t* Text;
    int Expected;
};

class StrToIntStrictAccepts : public ::testing::TestWithParam<TAcceptedCase> {};

TEST_P(StrToIntStrictAccepts, Value) {
    const TAcceptedCase& c = GetParam();
    const QString text = QString::fromUtf16(c.Text);
    EXPECT_EQ(StrToIntStrict(text), c.Expected);
    // -777 is outside every accepted case's value, so a match proves the parsed value was used and
    // not the fallback.
    EXPECT_EQ(StrToIntDef(text, -777), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntStrictAccepts,
                         ::testing::Values(TAcceptedCase{u"0", 0}, TAcceptedCase{u"300", 300},
                                           TAcceptedCase{u"   300", 300}, TAcceptedCase{u"+5", 5},
                                           TAcceptedCase{u"-5", -5}, TAcceptedCase{u"  -60", -60},
                                           TAcceptedCase{u"007", 7}, TAcceptedCase{u"-0", 0},
                                           TAcceptedCase{u"2147483647", 2147483647},
                                           TAcceptedCase{u"-2147483648", -2147483647 - 1},
                                           TAcceptedCase{u"0000000000000000000042", 42}));

class StrToIntStrictRefuses : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(StrToIntStrictRefuses, WithTheTextInTheError) {
    const QString text = QString::fromUtf16(GetParam());
    try {
        StrToIntStrict(text);
        FAIL() << "accepted '" << text.toStdString() << "'";
    } catch (const TConversionError& error) {
        EXPECT_EQ(error.Text(), text);
        EXPECT_NE(std::string(error.what()).find("'" + text.toStdString() + "'"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(StrToIntDef(text, -777), -777);
}

// Only spaces are allowed, and only before the number: a tab is refused on either side, and so is
// a blank after the number or after the sign. Digits outside ASCII are refused even though Unicode
// classes them as digits.
INSTANTIATE_TEST_SUITE_P(Texts, StrToIntStrictRefuses,
                         ::testing::Values(u"", u" ", u"   ", u"+", u"-", u"abc", u"300 ", u"12abc", u"1 2",
                                           u"- 5", u"+-5", u"--5", u"\t5", u"5\t", u"1.5", u"1e3", u"0x1F",
                                           u"$1F", u"2147483648", u"-2147483649", u"99999999999999999999",
                                           u"١٢٣", // Arabic-Indic digits are digits to Unicode, not here
                                           u"５",  // so is a fullwidth five
                                           u"300]"));

} // namespace
