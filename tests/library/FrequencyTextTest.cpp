/*
 * Exercises the frequency text format end to end. BuildFrequencyText writes a default and entries
 * as text. ReadFrequencyRows turns that text back into numbered rows, and ParseFrequencyText
 * reduces it to a count and total seconds. ReadableFrequencyText writes only texts that read back
 * unchanged, and FirstSeparator names the character that spoils one. FormatDuration renders
 * seconds with unit words taken from a language file's AuxText list. Parameter tables pin each
 * function's output, and round-trip tests feed the writer's text to both readers, including 4000
 * programs from a seeded generator.
 */
#include "library/FrequencyText.h"

#include "GeneratedPrograms.h"

#include "platform/base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

// gtest finds these PrintTo overloads by argument lookup, so a failed comparison shows a row as
// (id, "frequency", duration) and a summary as its count and total instead of raw bytes.
void PrintTo(const TFrequencyRow& row, std::ostream* os) {
    *os << "(" << row.Id << ", \"" << row.Frequency.toStdString() << "\", " << row.Duration << ")";
}

void PrintTo(const TFrequencySummary& summary, std::ostream* os) {
    *os << "{count " << summary.Count << ", total " << summary.TotalSeconds
        << (summary.NegativeDuration ? ", negative" : "") << "}";
}

namespace {

// Builds each QString from a UTF-16 literal, so the Cyrillic and astral characters in the tables
// reach the code unit for unit.
QString Text(const char16_t* text) {
    return QString::fromUtf16(text);
}

// ---- writer ----

struct TWriterCase {
    const char* Name;
    int Default;
    std::vector<TFrequencyEntry> Entries;
    // The whole text the writer must return, including the leading "[default]" and the closing
    // ".".
    const char16_t* Expected;
};

class BuildFrequencyTextTest : public ::testing::TestWithParam<TWriterCase> {};

TEST_P(BuildFrequencyTextTest, Text) {
    const TWriterCase& c = GetParam();
    EXPECT_EQ(BuildFrequencyText(c.Default, c.Entries), Text(c.Expected));
}

// The writer puts "[default]" first, then for each entry a blank, "(seconds) " only when the
// duration differs from the default, the frequency and ";", then ".". For example, default 300
// with 7.83/300, 10/600 and 20/300 gives " 7.83;", " (600) 10;" and " 20;". A duration of 0 is
// written as "(0)" because it differs from the default, and frequencies are copied without
// escaping.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildFrequencyTextTest,
    ::testing::Values(
        TWriterCase{"ThreeWithOneOverride",
                    300,
                    {{"7.83", 300}, {"10", 600}, {"20", 300}},
                    u"[300] 7.83; (600) 10; 20;."},
        TWriterCase{"OneAtTheDefault", 120, {{"1000", 120}}, u"[120] 1000;."},
        TWriterCase{"OneOffTheDefault", 120, {{"1000", 300}}, u"[120] (300) 1000;."},
        TWriterCase{"EmptyFrequency", 300, {{"", 300}}, u"[300] ;."},
        TWriterCase{"ZeroDurationIsWrittenAsOverride", 300, {{"a", 300}, {"b", 0}}, u"[300] a; (0) b;."},
        TWriterCase{"FrequencyNotEscaped", 300, {{"10;20", 300}}, u"[300] 10;20;."},
        TWriterCase{"NoRows", 300, {}, u"[300]."},
        TWriterCase{"NegativeNumbers", -5, {{"x", -5}, {"y", 5}}, u"[-5] x; (5) y;."},
        TWriterCase{
            "CyrillicFrequency", 300, {{QString::fromUtf16(u"Частота 1"), 60}}, u"[300] (60) Частота 1;."}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- both readers ----

struct TReaderCase {
    const char* Name;
    const char16_t* Text;
    std::vector<TFrequencyRow> Rows;
    TFrequencySummary Summary;
};

class FrequencyReadersTest : public ::testing::TestWithParam<TReaderCase> {};

// Each case is checked against both readers, so they must agree on the rows' count and on the sum
// of their durations.
TEST_P(FrequencyReadersTest, RowsAndSummary) {
    const TReaderCase& c = GetParam();
    EXPECT_EQ(ReadFrequencyRows(Text(c.Text)), c.Rows);
    EXPECT_EQ(ParseFrequencyText(Text(c.Text)), c.Summary);
}

// Cases the table pins down: an override of 0 counts as none, so the row plays the default. Text
// without a default plays 0 seconds. The first character after "]" or ";" is dropped, so
// "[300]10;" gives "0" and ";20;" gives "0". A final "." is not special, so ". 5;" gives " 5". A
// second "[...]" changes the default for the entries after it. The total is 64-bit, so two rows of
// 2147483647 sum to 4294967294, and a negative override sets the summary's negative flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrequencyReadersTest,
    ::testing::Values(
        TReaderCase{"WriterExample",
                    u"[300] 7.83; (600) 10; 20;.",
                    {{1, "7.83", 300}, {2, "10", 600}, {3, "20", 300}},
                    {3, 1200}},
        TReaderCase{"ZeroOverrideIsNone", u"[300] (0) 10;.", {{1, "10", 300}}, {1, 300}},
        TReaderCase{"WrittenZeroDurationReadsAsDefault",
                    u"[300] a; (0) b;.",
                    {{1, "a", 300}, {2, "b", 300}},
                    {2, 600}},
        TReaderCase{"NoDefault", u"(60) 10;.", {{1, "10", 60}}, {1, 60}},
        TReaderCase{"NoDefaultNoOverride", u" 10;", {{1, "10", 0}}, {1, 0}},
        TReaderCase{"FinalPointNotSpecial", u"[300] 10;. 5;", {{1, "10", 300}, {2, " 5", 300}}, {2, 600}},
        TReaderCase{"NoBlankBeforeEntry", u"[300]10;.", {{1, "0", 300}}, {1, 300}},
        TReaderCase{
            "ColonAndPointInFrequency", u"[300] 1:2; 3.5;.", {{1, "1:2", 300}, {2, "3.5", 300}}, {2, 600}},
        TReaderCase{"SemicolonInFrequencyMakesTwoEntries",
                    u"[300] 10;20;.",
                    {{1, "10", 300}, {2, "0", 300}},
                    {2, 600}},
        TReaderCase{"EmptyFrequency", u"[300] ;.", {{1, "", 300}}, {1, 300}},
        TReaderCase{"LoneSemicolon", u"[300];", {{1, "", 300}}, {1, 300}},
        TReaderCase{"LeadingBlankInDefault", u"[ 300] 1;.", {{1, "1", 300}}, {1, 300}},
        TReaderCase{"SignedDefault", u"[+300] 1;.", {{1, "1", 300}}, {1, 300}},
        TReaderCase{
            "OverrideOnlyForNextEntry", u"[300] (60) 1; 2;.", {{1, "1", 60}, {2, "2", 300}}, {2, 360}},
        TReaderCase{"LaterOverrideReplaces", u"[300] (60) (90) 1;.", {{1, "1", 90}}, {1, 90}},
        TReaderCase{
            "SecondDefaultAppliesAfterIt", u"[300] 1; [60] 2;.", {{1, "1", 300}, {2, "2", 60}}, {2, 360}},
        TReaderCase{"NegativeOverride", u"[300] (-5) 1;.", {{1, "1", -5}}, {1, -5, true}},
        TReaderCase{"TotalWiderThanInt",
                    u"[2147483647] 1; 2;.",
                    {{1, "1", 2147483647}, {2, "2", 2147483647}},
                    {2, 4294967294LL}},
        TReaderCase{"NoEntries", u"[300].", {}, {0, 0}},
        TReaderCase{"NoFinalPoint", u"[300] 1; 2;", {{1, "1", 300}, {2, "2", 300}}, {2, 600}},
        TReaderCase{"EmptyText", u"", {}, {0, 0}},
        TReaderCase{"CyrillicFrequencies",
                    u"[300] Альфа 7,83; (60) ҐЄЇ-ю;.",
                    {{1, QString::fromUtf16(u"Альфа 7,83"), 300}, {2, QString::fromUtf16(u"ҐЄЇ-ю"), 60}},
                    {2, 360}},
        // A letter outside the basic plane is one character, so dropping the first character drops all of it.
        TReaderCase{"PairAsFirstCharacter",
                    u"[300]\U0001D11E7; \U0001D11E;.",
                    {{1, "7", 300}, {2, QString::fromUtf16(u"\U0001D11E"), 300}},
                    {2, 600}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each reader empties its buffer in its own places, so a stray "]" after an entry reads differently.
TEST(FrequencyReadersDiffer, StrayClosingBracketAfterEntry) {
    // The text has no "[...]" at all, so the first row has no default and plays 0 seconds.
    const QString text = " 10; 20]";
    // The row reader emptied the buffer at ";", so "]" reads " 20" as the default.
    EXPECT_EQ(ReadFrequencyRows(text + " 1;"), (std::vector<TFrequencyRow>{{1, "10", 0}, {2, "1", 20}}));
    // The summary reader did not, so "]" reads " 10; 20".
    try {
        ParseFrequencyText(text);
        FAIL() << "no failure";
    } catch (const TConversionError& error) {
        EXPECT_EQ(error.Text(), " 10; 20");
    }
}

// No frequency here holds a separator and no duration is 0, so each row must equal its entry and
// the total is the plain sum, 130506 seconds. The emoji and the empty frequency at 301 test the
// dropped first character and the override path.
TEST(FrequencyRoundTrip, ReadsBackWhatTheWriterWrote) {
    const std::vector<TFrequencyEntry> entries{{"7.83", 300},
                                               {"1000", 5},
                                               {QString::fromUtf16(u"Тета 4:7"), 300},
                                               {QString::fromUtf16(u"\U0001F600x"), 129600},
                                               {"", 301}};
    // The writer's text is what both readers must parse, so any writer change that shifts a blank
    // or ";" shows up here.
    const QString text = BuildFrequencyText(300, entries);
    const std::vector<TFrequencyRow> rows = ReadFrequencyRows(text);
    ASSERT_EQ(rows.size(), entries.size()) << text.toStdString();
    qint64 total = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i], (TFrequencyRow{int(i) + 1, entries[i].Frequency, entries[i].Duration}));
        total += entries[i].Duration;
    }
    EXPECT_EQ(ParseFrequencyText(text), (TFrequencySummary{int(entries.size()), total}));
}

// The editor stores a text only when it reads back as the rows typed; then the text is the writer's.
TEST(FrequencyRoundTrip, GeneratedRowsReadBackOrAreRefused) {
    TProgramGenerator generator(1705);
    int stored = 0;
    int refused = 0;
    for (int i = 0; i < 4000; ++i) {
        const TGeneratedProgram p = generator.Next();
        const QString written = BuildFrequencyText(p.Default, p.Entries);
        bool readsBack = false;
        try {
            // A reader may throw on the written text, for example when a bracket moves a frequency
            // into a duration. That counts as not reading back, the same as a row mismatch.
            readsBack = ReadFrequencyRows(written) == p.ExpectedRows();
        } catch (const TConversionError&) {
        }
        const std::optional<QString> text = ReadableFrequencyText(p.Default, p.Entries);
        // ReadableFrequencyText must give a value exactly when the writer's text reads back as the
        // expected rows.
        ASSERT_EQ(text.has_value(), readsBack) << i << ": " << written.toStdString();
        // What the editor names in its refusal is what makes the text unreadable.
        const bool separator = std::any_of(p.Entries.begin(), p.Entries.end(), [](const TFrequencyEntry& e) {
            return FirstSeparator(e.Frequency).has_value();
        });
        // A separator in some frequency must coincide with the text failing to read back, so
        // FirstSeparator's verdict matches the refusal.
        ASSERT_EQ(separator, !readsBack) << i << ": " << written.toStdString();
        if (!text) {
            ++refused;
            continue;
        }
        ++stored;
        // A stored text is byte for byte the writer's text, not some repaired variant.
        ASSERT_EQ(*text, written);
        qint64 total = 0;
        for (const TFrequencyRow& row : p.ExpectedRows())
            total += row.Duration;
        const TFrequencySummary summary = ParseFrequencyText(*text);
        ASSERT_EQ(summary.Count, int(p.Entries.size())) << written.toStdString();
        ASSERT_EQ(summary.TotalSeconds, total) << written.toStdString();
    }
    // Both thresholds ensure the generator still produces many programs of each kind, so neither
    // branch goes untested.
    EXPECT_GE(stored, 400);
    EXPECT_GE(refused, 400);
}

TEST(FrequencyRoundTrip, SeparatorsInAFrequencyAreRefused) {
    const struct {
        const char* Name;
        std::vector<TFrequencyEntry> Entries;
        // A colon, a point, letters and a zero duration are not separators, as the first three
        // cases show. Only brackets, parentheses and ";" are refused.
        std::optional<QChar> Separator; // of the first row that holds one; none: readable
    } cases[] = {
        {"plain", {{"7.83", 300}, {"10", 600}}, std::nullopt},
        {"an empty duration plays the default", {{"1", 300}, {"2", 0}}, std::nullopt},
        {"a colon, a point and letters", {{Text(u"Тета 4:7."), 300}}, std::nullopt},
        {"a bracket moves the durations", {{"10]", 300}, {"20", 300}}, ']'},
        {"an opening bracket", {{"[10", 300}}, '['},
        {"a semicolon makes two rows", {{"10;20", 300}}, ';'},
        {"a parenthesis", {{"6)", 300}}, ')'},
        {"the first of two", {{"1", 300}, {Text(u"Гц(2)"), 300}}, '('},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadableFrequencyText(300, c.Entries).has_value(), !c.Separator) << c.Name;
        std::optional<QChar> first;
        for (const TFrequencyEntry& e : c.Entries)
            first = first ? first : FirstSeparator(e.Frequency);
        EXPECT_EQ(first, c.Separator) << c.Name;
    }
}

// ---- failures at "]" and ")" ----

struct TFailureCase {
    const char* Name;
    const char16_t* Text;
    const char16_t* BadInteger;
    std::vector<TFrequencyRow> RowsBefore;
};

class FrequencyFailureTest : public ::testing::TestWithParam<TFailureCase> {};

// The callback form delivers rows as soon as each is read, so rows finished before the bad integer
// are already collected when the exception leaves. Both readers report the same text in the error:
// the buffer between the opening character and "]" or ")". For example, "[300] 5 x) 1;." reports "
// 5 x" as the override.
TEST_P(FrequencyFailureTest, BothReadersStopWithTheBadText) {
    const TFailureCase& c = GetParam();
    std::vector<TFrequencyRow> rows;
    try {
        ReadFrequencyRows(Text(c.Text), [&rows](const TFrequencyRow& row) { rows.push_back(row); });
        FAIL() << "row reader accepted the text";
    } catch (const TConversionError& error) {
        EXPECT_EQ(error.Text(), Text(c.BadInteger));
    }
    EXPECT_EQ(rows, c.RowsBefore);
    // The form without a callback must throw as well rather than return the rows it has so far.
    EXPECT_THROW(ReadFrequencyRows(Text(c.Text)), TConversionError);
    try {
        ParseFrequencyText(Text(c.Text));
        FAIL() << "summary reader accepted the text";
    } catch (const TConversionError& error) {
        EXPECT_EQ(error.Text(), Text(c.BadInteger));
    }
}

// A trailing blank and a number past 2147483647 fail, while a leading blank passes in the reader
// table. The integer rules are those of StrToIntStrict.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrequencyFailureTest,
    ::testing::Values(TFailureCase{"LettersInDefault", u"[abc] 1;.", u"abc", {}},
                      TFailureCase{"TrailingBlankInDefault", u"[300 ] 1;.", u"300 ", {}},
                      TFailureCase{"EmptyDefault", u"[] 1;.", u"", {}},
                      TFailureCase{"DefaultOutside32Bits", u"[2147483648] 1;.", u"2147483648", {}},
                      TFailureCase{"EmptyOverrideAfterAnEntry", u"[300] 10; () 20;.", u"", {{1, "10", 300}}},
                      TFailureCase{"BadOverrideAfterTwoEntries",
                                   u"[300] 10; (60) 11; (6x) 20;.",
                                   u"6x",
                                   {{1, "10", 300}, {2, "11", 60}}},
                      TFailureCase{"CyrillicInOverride", u"[300] 1; (сто) 2;.", u"сто", {{1, "1", 300}}},
                      TFailureCase{"StrayCloseParenthesis", u"[300] 5 x) 1;.", u" 5 x", {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- duration text ----

// The AuxText list as the main window builds it: entry i is key atID(i + 1), empty when missing.
QStringList AuxTextOf(const QString& languageFile) {
    // Reads keys atID1 to atID7 of the AuxText section into positions 0 to 6. Missing keys come
    // back as empty strings, so the list always has seven entries.
    const TIniFile ini(languageFile);
    QStringList list;
    for (int i = 1; i <= 7; ++i)
        list.append(ini.ReadString("AuxText", QString("atID%1").arg(i)));
    return list;
}

QStringList ShippedAuxText(const char* language) {
    // EXPECT_TRUE does not stop the test, so a missing language file yields empty unit words and
    // shows as text mismatches as well.
    const QString path = QDir(KAVREL_LANGUAGES_DIR).filePath(QString(language) + ".ini");
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    return AuxTextOf(path);
}

struct TDurationCase {
    qint64 Seconds;
    const char16_t* English;
    const char16_t* Ukrainian;
};

TEST(FormatDuration, UnitWordsFromLanguageFiles) {
    const QStringList english = ShippedAuxText("english");
    const QStringList ukrainian = ShippedAuxText("ukrainian");
    // Minutes are always shown and seconds only when nonzero. Hours appear once the value reaches
    // 3600 and do not roll into days, so 129600 gives "36 h 0 min".
    const TDurationCase cases[] = {
        {0, u"0 min", u"0 хв"},
        {1, u"0 min 1 s", u"0 хв 1 с"},
        {45, u"0 min 45 s", u"0 хв 45 с"},
        {59, u"0 min 59 s", u"0 хв 59 с"},
        {60, u"1 min", u"1 хв"},
        {61, u"1 min 1 s", u"1 хв 1 с"},
        {300, u"5 min", u"5 хв"},
        {1200, u"20 min", u"20 хв"},
        {3599, u"59 min 59 s", u"59 хв 59 с"},
        {3600, u"1 h 0 min", u"1 год 0 хв"},
        {3601, u"1 h 0 min 1 s", u"1 год 0 хв 1 с"},
        {3660, u"1 h 1 min", u"1 год 1 хв"},
        {3661, u"1 h 1 min 1 s", u"1 год 1 хв 1 с"},
        {86399, u"23 h 59 min 59 s", u"23 год 59 хв 59 с"},
        {129599, u"35 h 59 min 59 s", u"35 год 59 хв 59 с"},
        {129600, u"36 h 0 min", u"36 год 0 хв"},
    };
    for (const TDurationCase& c : cases) {
        EXPECT_EQ(FormatDuration(c.Seconds, english), Text(c.English)) << c.Seconds;
        EXPECT_EQ(FormatDuration(c.Seconds, ukrainian), Text(c.Ukrainian)) << c.Seconds;
    }
}

TEST(FormatDuration, MissingEntriesAreEmptyWords) {
    // A language file that stops after atID4: the minute and second words are empty.
    const QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("short.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[AuxText]\natID1=a\natID2=b\natID3=c\natID4=h\n");
    file.close();
    // atID5 and atID6 are absent, so the minute and second words are empty. 3661 then gives "1h",
    // "1" and "1" joined by blanks.
    EXPECT_EQ(FormatDuration(3661, AuxTextOf(path)), "1h 1 1");
    // A list shorter than the AuxText layout reads its missing entries as empty words.
    EXPECT_EQ(FormatDuration(3661, QStringList{"a", "b", "c", "H", "M"}), "1H 1M 1");
    EXPECT_EQ(FormatDuration(3661, QStringList{}), "1 1 1");
}

TEST(FormatDuration, WordsKeepTheirBlanks) {
    const TDurationUnits units{" h.", " min ", "  sec"};
    // FormatDuration puts no blank between a number and its word and one blank between parts, so
    // every other blank comes from the words: "1" + " h." + " " + "1" + " min " + " " + "1" + "
    // sec".
    EXPECT_EQ(FormatDuration(3661, units), "1 h. 1 min  1  sec");
    EXPECT_EQ(FormatDuration(60, units), "1 min ");
    EXPECT_EQ(FormatDuration(0, TDurationUnits{"H", "M", "S"}), "0M");
}

// Negative totals come from negative overrides; each part is truncated toward zero.
TEST(FormatDuration, NegativeSeconds) {
    const TDurationUnits units{"H", "M", "S"};
    EXPECT_EQ(FormatDuration(-45, units), "0M -45S");
    EXPECT_EQ(FormatDuration(-60, units), "-1M");
    EXPECT_EQ(FormatDuration(-3600, units), "-1H 0M");
    // -3661 splits into -1 h, -1 min and -1 s. At -45 the hours are 0 and are left out, minutes
    // still show "0M", and seconds are nonzero.
    EXPECT_EQ(FormatDuration(-3661, units), "-1H -1M -1S");
}

} // namespace
