/*
 * Tests the six-line program description built by ProgramDescriptionLines: the name, a blank line,
 * the frequency line, a blank line, the count and the duration. The labels come from positions 0
 * to 2 of the AuxText list and the unit words from 3 to 5. The frequency line shows
 * DescriptionDisplayText's cut of the text, or "Protected by patent" when protected. Count and
 * duration are still computed from the text either way.
 */
#include "library/ProgramDescription.h"

#include "library/IntegerText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

namespace {

// Each label is followed by ":  ", and the unit words have no blanks, so durations read "10min"
// and "1h 0min".
const QStringList AuxTexts{"Frequencies", "Count", "Duration", "h", "min", "s", "Mine"};

struct TDescriptionCase {
    const char* Name;
    const char16_t* Text;
    bool Protected;
    const char16_t* FrequencyLine;
    const char* CountLine;
    const char* DurationLine;
};

void PrintTo(const TDescriptionCase& c, std::ostream* os) {
    *os << c.Name;
}

class ProgramDescriptionTest : public testing::TestWithParam<TDescriptionCase> {};

TEST_P(ProgramDescriptionTest, SixLines) {
    const TDescriptionCase& c = GetParam();
    const QString name = QString::fromUtf16(u"Головний біль");
    EXPECT_EQ(ProgramDescriptionLines(name, QString::fromUtf16(c.Text), c.Protected, AuxTexts),
              (QStringList{name, "", QString::fromUtf16(c.FrequencyLine), "", c.CountLine, c.DurationLine}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramDescriptionTest,
    testing::Values(TDescriptionCase{"Plain", u"[300] 10; 20;.", false, u"Frequencies:  10; 20", "Count:  2",
                                     "Duration:  10min"},
                    TDescriptionCase{"OverrideStays", u"[300] (60) 10; 20;.", false,
                                     u"Frequencies:  (60) 10; 20", "Count:  2", "Duration:  6min"},
                    TDescriptionCase{"Protected", u"[300] (60) 10; 20;.", true,
                                     u"Frequencies:  Protected by patent", "Count:  2", "Duration:  6min"},
                    TDescriptionCase{"HoursAndNoSeconds", u"[3600] 7.83;.", false, u"Frequencies:  7.83",
                                     "Count:  1", "Duration:  1h 0min"},
                    TDescriptionCase{"SecondsBelowAMinute", u"[45] 1;.", false, u"Frequencies:  1",
                                     "Count:  1", "Duration:  0min 45s"},
                    // Without "]" the cut starts at the second character.
                    TDescriptionCase{"NoClosingBracket", u"10; 20;.", false, u"Frequencies:  0; 20",
                                     "Count:  2", "Duration:  0min"},
                    TDescriptionCase{"NoEntries", u"[300].", false, u"Frequencies:  ", "Count:  0",
                                     "Duration:  0min"},
                    TDescriptionCase{"CyrillicFrequency", u"[60] Альфа;.", false, u"Frequencies:  Альфа",
                                     "Count:  1", "Duration:  1min"}),
    [](const auto& info) { return std::string(info.param.Name); });

// An empty text gives an empty list rather than six lines with the name, whether protected or not.
TEST(ProgramDescriptionLinesTest, EmptyTextGivesNoLinesNotEvenTheName) {
    EXPECT_TRUE(ProgramDescriptionLines("Group", "", false, AuxTexts).isEmpty());
    EXPECT_TRUE(ProgramDescriptionLines("Group", "", true, AuxTexts).isEmpty());
}

TEST(ProgramDescriptionLinesTest, DurationThatIsNoNumberFails) {
    EXPECT_THROW(ProgramDescriptionLines("x", "[abc] 1;.", false, AuxTexts), TConversionError);
    // Protection only hides the frequencies. The text is still parsed for count and duration, so a
    // bad integer still throws.
    EXPECT_THROW(ProgramDescriptionLines("x", "[300] () 1;.", true, AuxTexts), TConversionError);
}

TEST(DescriptionDisplayTextTest, ShortTextsCutToNothingOrAFewCharacters) {
    // The cut starts two characters after the first "]" and drops the last two characters. "[300]
    // 123" keeps "123" minus two, giving "1". Without "]" the start is at position 1, so "abcd"
    // gives "b". Texts shorter than the cut give "".
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"ab", ""},      {"abc", ""},        {"abcd", "b"},         {"[300]", ""},
        {"[300] ;.", ""}, {"[300] 1", ""}, {"[300] 123", "1"}, {"a] b] c;.", "b] c"}, // the first "]" counts
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(DescriptionDisplayText(text), expected) << text;
}

} // namespace
