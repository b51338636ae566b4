// The content of complex files: its records, the reader that rebuilds the programs from them, and
// the name a file gives its complex.
#include "complexes/ComplexFile.h"

#include "complexes/UserComplexes.h"
#include "core/DatabaseConnections.h"
#include "library/IntegerText.h"
#include "platform/database/DbConnection.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

// gtest prints a value through a PrintTo overload visible for its type, so a failing comparison
// shows each program as {position, hidden, name, text, count, seconds} and not as raw bytes.
void PrintTo(const TComplexFileProgram& p, std::ostream* os) {
    *os << "{" << p.Position << ", " << p.Hidden << ", \"" << p.Name.toStdString() << "\", \""
        << p.Frequencies.toStdString() << "\", " << p.FrequencyCount << ", " << p.Seconds << "}";
}

namespace {

// Builds the string from UTF-16 code units, so letters of other scripts and characters beyond the
// basic plane arrive exact, whatever a narrow literal would be decoded as.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

using TPrograms = std::vector<TComplexFileProgram>;

// One content and the programs the reader must give back, in order; Name only labels a failure.
struct TParseCase {
    const char* Name;
    QString Content;
    TPrograms Programs;
};

TEST(ComplexFileTest, ReaderRebuildsThePrograms) {
    // Fields run position, hidden, name, text, count, seconds. In the first case the text starts
    // at "[": its first entry plays its override of 60 and its second the default of 300, so 60 +
    // 300 = 360. Only the first character is the hidden flag: "12X" gives flag 1 and name "2X". A
    // record without a default keeps the blank after its colon as the text's first character and
    // plays the 60 of the record before. The last wide case is 2 × 2000000000 = 4000000000, which
    // a 32-bit int cannot hold.
    const TParseCase cases[] = {
        {"one record",
         "0Sleep: [300] (60) 1000; 2000;.",
         {{0, 0, "Sleep", "[300] (60) 1000; 2000;.", 2, 360}}},
        {"records are numbered from 0",
         "1A: [10] 1;.0B: [20] 1; 2;.",
         {{0, 1, "A", "[10] 1;.", 1, 10}, {1, 0, "B", "[20] 1; 2;.", 2, 40}}},
        {"a decimal point belongs to its frequency",
         "0Relax: [300] 7.83; (600) 10; .5;.",
         {{0, 0, "Relax", "[300] 7.83; (600) 10; .5;.", 3, 1200}}},
        {"a point in the name only collects", "0Dr. No: [5] 1;.", {{0, 0, "Dr. No", "[5] 1;.", 1, 5}}},
        {"a colon in the name stays in it", "0A:B: [5] 1;.", {{0, 0, "A:B", "[5] 1;.", 1, 5}}},
        {"a colon and a digit in the name", "0A:5B: [5] 1;.", {{0, 0, "A:5B", "[5] 1;.", 1, 5}}},
        {"a colon in a frequency", "0P: [300] 1:2; 3.5;.", {{0, 0, "P", "[300] 1:2; 3.5;.", 2, 600}}},
        {"colons, blanks and points in the name", "0P: x.y: [5] 1;.", {{0, 0, "P: x.y", "[5] 1;.", 1, 5}}},
        {"a colon of the name before a text without a default",
         "0A:B:  (60) 1;.",
         {{0, 0, "A:B", " (60) 1;.", 1, 60}}},
        {"a hidden flag of 12 becomes 1", "12X: [5] 1;.", {{0, 1, "2X", "[5] 1;.", 1, 5}}},
        {"no default takes the one before",
         "0A: [60] 1;.0B: 2;.",
         {{0, 0, "A", "[60] 1;.", 1, 60}, {1, 0, "B", " 2;.", 1, 60}}},
        {"an override of 0 is none", "0A: [300] (0) 1;.", {{0, 0, "A", "[300] (0) 1;.", 1, 300}}},
        {"a later default", "0A: [300] 1; [60] 2;.", {{0, 0, "A", "[300] 1; [60] 2;.", 2, 360}}},
        {"an unclosed record is left out", "0A: [1] 1;.0B: [2] 2;", {{0, 0, "A", "[1] 1;.", 1, 1}}},
        {"bytes after the last record", "0A: [1] 1;.tail", {{0, 0, "A", "[1] 1;.", 1, 1}}},
        {"a program without entries", "0A: [300].", {{0, 0, "A", "[300].", 0, 0}}},
        {"an empty record", "0:.", {{0, 0, "", ".", 0, 0}}},
        {"letters of another script", U(u"0Сон: [60] ж;."), {{0, 0, U(u"Сон"), U(u"[60] ж;."), 1, 60}}},
        {"wide durations do not overflow",
         "0A: [2000000000] 1; 2;.",
         {{0, 0, "A", "[2000000000] 1; 2;.", 2, 4000000000}}},
        {"empty", "", {}},
    };
    // EXPECT and not ASSERT, so every case is checked and each failure is named.
    for (const TParseCase& c : cases)
        EXPECT_EQ(ParseComplexContent(c.Content), c.Programs) << c.Name;
}

// The callback form hands over each program as soon as it is read, so the programs before a bad
// record reach the caller although the call throws.
TEST(ComplexFileTest, FailuresKeepTheProgramsBefore) {
    const struct {
        const char* Name;
        QString Content;
    } cases[] = {
        {"a hidden flag that is no digit", "0A: [1] 1;.xB: [1] 1;."},
        {"a negative hidden flag", "0A: [1] 1;.-1B: [1] 1;."},
        {"a default that is no integer", "0A: [1] 1;.0B: [x] 1;."},
        {"an empty default", "0A: [1] 1;.0B: [] 1;."},
        {"an override that is no integer", "0A: [1] 1;.0B: [1] (1 ) 1;."},
        {"a colon right after a record", "0A: [1] 1;.: [1] 1;."},
        {"a parenthesis after a colon of the name", "0A: [1] 1;.0Set: 1 (weak): [1] 1;."},
        // Read as written, what comes before such a colon is part of the text already.
        {"a colon after an override", "0A: [1] 1;.0P: (60) 1:2;."},
        {"a colon and a digit after an override", "0A: [1] 1;.0P: (60)5x:2;."},
        {"a colon after an entry", "0A: [1] 1;.0P: a;5Q: [1] 1;."},
        {"a colon after an opening parenthesis", "0A: [1] 1;.0P: x(y:z [1] q;."},
        {"a colon of the name without the blank after it", "0A: [1] 1;.0P: 1:2;."},
        {"a colon of the name right before the default", "0A: [1] 1;.0A:B:[5] 1;."},
        {"a colon of the name right before the end", "0A: [1] 1;.0A:B:."},
    };
    // Each case starts from an empty list, so the check sees only what this content delivered.
    for (const auto& c : cases) {
        TPrograms programs;
        EXPECT_THROW(
            ParseComplexContent(c.Content, [&](const TComplexFileProgram& p) { programs.push_back(p); }),
            TConversionError)
            << c.Name;
        // Only A is delivered: the bad second record yields no program before the throw.
        EXPECT_EQ(programs, (TPrograms{{0, 0, "A", "[1] 1;.", 1, 1}})) << c.Name;
    }
}

// A complex of any length, and a default of 0, are read as every reader of frequency texts reads
// them; only an entry that lasts less than no time is refused, wherever its time comes from.
TEST(ComplexFileTest, ReaderTakesEveryDurationAComplexHolds) {
    // A default of 0 with overrides gives 60 + 120 = 180, and a default of 0 alone plays 0
    // seconds. In the "#0,1,7:" record the counts 1 and 7 match the lengths of "A" and "[0] 1;.".
    const TParseCase taken[] = {
        {"longer than thirty-six hours",
         "0A: [129600] 1;.0B: [1] 1;.",
         {{0, 0, "A", "[129600] 1;.", 1, 129600}, {1, 0, "B", "[1] 1;.", 1, 1}}},
        {"one program of forty hours",
         "0Long: [144000] 7.83;.",
         {{0, 0, "Long", "[144000] 7.83;.", 1, 144000}}},
        {"a default of 0 with overrides",
         "0A: [0] (60) 1; (120) 2;.",
         {{0, 0, "A", "[0] (60) 1; (120) 2;.", 2, 180}}},
        {"a default of 0 played as it is", "0A: [0] 1;.", {{0, 0, "A", "[0] 1;.", 1, 0}}},
        {"a negative default that no entry plays",
         "0A: [-5] (60) 1;.",
         {{0, 0, "A", "[-5] (60) 1;.", 1, 60}}},
        {"a default of 0 in a record with lengths", "#0,1,7:A[0] 1;.", {{0, 0, "A", "[0] 1;.", 1, 0}}},
    };
    for (const TParseCase& c : taken) {
        // A throw is caught and reported with the case's name, so one case cannot stop the loop.
        try {
            EXPECT_EQ(ParseComplexContent(c.Content), c.Programs) << c.Name;
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.Name << ": " << error.what();
        }
    }

    const struct {
        const char* Name;
        QString Content;
    } refused[] = {
        {"a negative default", "0A: [1] 1;.0B: [-5] 1;."},
        {"a negative override", "0A: [1] 1;.0B: [5] (-5) 1;."},
        {"a negative default carried from the record before", "0A: [1] 1;.0B: [-5].0C: 1;."},
        {"a negative default in a record with lengths", "0A: [1] 1;.#0,1,7:B[-1] ;."},
    };
    // Each content holds a valid A first, then an entry that would play a negative time.
    for (const auto& c : refused) {
        TPrograms programs;
        EXPECT_THROW(
            ParseComplexContent(c.Content, [&](const TComplexFileProgram& p) { programs.push_back(p); }),
            TComplexNegativeDuration)
            << c.Name;
        // Only the first program is checked: in the carried case B has no entry to play its -5 and
        // may be delivered before C is refused.
        EXPECT_EQ(programs.front(), (TComplexFileProgram{0, 0, "A", "[1] 1;.", 1, 1})) << c.Name;
    }
}

TEST(ComplexFileTest, ProgramsBeyondTheColumnSizesAreRefused) {
    // A name of exactly the longest length is still taken; one more character is refused.
    const QString longestName(MaxProgramNameLength, 'n');
    EXPECT_EQ(ParseComplexContent("0" + longestName + ": [1] 1;.").front().Name, longestName);
    EXPECT_THROW(ParseComplexContent("0" + longestName + "n: [1] 1;."), TComplexRecordTooLong);
    // The name here is the longest run, a colon and an x, so the colon and what follows count
    // towards the name's length.
    EXPECT_THROW(ParseComplexContent("0" + longestName + ":x: [1] 1;."), TComplexRecordTooLong)
        << "a name that grows by its colons";

    // "[1] " + frequency + ";." of exactly the longest text.
    const QString frequency(MaxFrequencyTextLength - 6, '1');
    // Four characters of "[1] " plus the run plus ";." make exactly MaxFrequencyTextLength; the
    // extra "1" below makes it one too many.
    EXPECT_EQ(ParseComplexContent("0A: [1] " + frequency + ";.").front().Frequencies.size(),
              MaxFrequencyTextLength);
    EXPECT_THROW(ParseComplexContent("0A: [1] 1" + frequency + ";."), TComplexRecordTooLong);
}

TEST(ComplexFileTest, WrittenProgramsComeBackUnchanged) {
    // The code page the records are written in; the whole content is decoded through it before
    // reading.
    const TCodePage codePage("windows-1251");
    // The second program has a colon and a point in its name and an entry with an empty frequency,
    // still counted (120 + 5 = 125). The third has an entry of 0, which plays the default of 60.
    const std::vector<TComplexFileProgram> programs = {
        {0, 0, "Sleep", BuildFrequencyText(300, {{"7.83", 300}, {"10", 600}, {"20", 300}}), 3, 1200},
        {1, 1, "Dr.: Relax", BuildFrequencyText(120, {{"1:2", 120}, {"", 5}}), 2, 125},
        {2, 9, U(u"Ранок"), BuildFrequencyText(60, {{U(u"ж"), 0}}), 1, 60},
        {3, 0, "Empty", BuildFrequencyText(5, {}), 0, 0},
    };
    QByteArray content;
    // Records are joined with no separator; each one ends with its text's closing point.
    for (const TComplexFileProgram& p : programs)
        content += ComplexProgramRecord(p.Hidden, p.Name, p.Frequencies, codePage);
    EXPECT_EQ(ParseComplexContent(codePage.ToUnicode(content)), programs);
}

// A stored complex in a database of the memory, its rows as (hidden, name, text, count, seconds),
// count and seconds null where empty.
struct TStoredRow {
    // Count and Seconds are QVariants so that an empty value is stored as NULL.
    int Hidden;
    QString Name;
    QString Text;
    QVariant Count;
    QVariant Seconds;
};

// Owns an in-memory database holding table Complex0, filled by the constructor; Content exports
// that table.
class StoredComplex {
public:
    explicit StoredComplex(const std::vector<TStoredRow>& rows) {
        // ":memory:" keeps the table in memory only, so each StoredComplex starts from nothing.
        ConfigureConnection(FConnection, ":memory:");
        CreateComplexTable(FQuery, ComplexTableName(0));
        // Rows are stored at positions 0, 1, 2 in the order given; the six values follow the
        // table's column order.
        int position = 0;
        for (const TStoredRow& row : rows)
            FConnection.ExecSQL("INSERT INTO Complex0 VALUES (:p, :h, :n, :t, :c, :s)", {{"p", position++},
                                                                                         {"h", row.Hidden},
                                                                                         {"n", row.Name},
                                                                                         {"t", row.Text},
                                                                                         {"c", row.Count},
                                                                                         {"s", row.Seconds}});
    }
    QByteArray Content(const TCodePage& codePage) { return BuildComplexContent(FQuery, 0, codePage); }

private:
    TDbConnection FConnection;
    // Declared after FConnection, so the query is built on an already constructed connection.
    TDbQuery FQuery{&FConnection};
};

// The file carries the texts only, and the import counts from them: stored counts and seconds that
// the texts do not give are no reason to refuse a complex, and nor is its length.
TEST(ComplexFileTest, ExportWritesWhatTheImportCountsFromTheTexts) {
    // Each case gives the rows stored, the exact bytes the export must write and what the import
    // reads back from them. A stored count of 1 or seconds of 11 are not written; the text gives 2
    // entries and 2 × 5 = 10 seconds. B moved to the front is written in the
    // "#hidden,length,length:" form and reads back with 0 seconds, since no record before it has a
    // default; stored after A it is written plainly and plays A's 60.
    const TCodePage codePage("windows-1251");
    const struct {
        const char* Name;
        std::vector<TStoredRow> Rows;
        QByteArray Content;
        TPrograms Imported;
    } cases[] = {
        {"a stale count",
         {{0, "A", "[5] 1; 2;.", 1, 10}},
         "0A: [5] 1; 2;.",
         {{0, 0, "A", "[5] 1; 2;.", 2, 10}}},
        {"stale seconds",
         {{0, "A", "[5] 1; 2;.", 2, 11}},
         "0A: [5] 1; 2;.",
         {{0, 0, "A", "[5] 1; 2;.", 2, 10}}},
        {"no count and no seconds",
         {{0, "A", "[5] 1; 2;.", QVariant(), QVariant()}},
         "0A: [5] 1; 2;.",
         {{0, 0, "A", "[5] 1; 2;.", 2, 10}}},
        // Imported from a record without a default of its own, then moved to the front: the text
        // alone gives its frequency no time.
        {"a default taken from a record no longer before it",
         {{0, "B", " 2;.", 1, 60}, {0, "A", "[60] 1;.", 1, 60}},
         "#0,1,4:B 2;.0A: [60] 1;.",
         {{0, 0, "B", " 2;.", 1, 0}, {1, 0, "A", "[60] 1;.", 1, 60}}},
        {"the default of the record before, stored",
         {{0, "A", "[60] 1;.", 1, 60}, {0, "B", " 2;.", 1, 60}},
         "0A: [60] 1;.0B: 2;.",
         {{0, 0, "A", "[60] 1;.", 1, 60}, {1, 0, "B", " 2;.", 1, 60}}},
        {"longer than thirty-six hours",
         {{0, "Long", "[129599] 1;.", 1, 129599}, {0, "More", "[2] 1;.", 1, 2}},
         "0Long: [129599] 1;.0More: [2] 1;.",
         {{0, 0, "Long", "[129599] 1;.", 1, 129599}, {1, 0, "More", "[2] 1;.", 1, 2}}},
        {"a default of 0",
         {{0, "A", "[0] (60) 10;.", 1, 60}},
         "0A: [0] (60) 10;.",
         {{0, 0, "A", "[0] (60) 10;.", 1, 60}}},
    };
    for (const auto& c : cases) {
        // A new StoredComplex per case, so the rows of one case never meet those of another.
        StoredComplex stored(c.Rows);
        try {
            const QByteArray content = stored.Content(codePage);
            EXPECT_EQ(content, c.Content) << c.Name;
            EXPECT_EQ(ParseComplexContent(codePage.ToUnicode(content)), c.Imported) << c.Name;
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.Name << ": " << error.what();
        }
    }
}

// What no record gives back is refused with the cause, the program and the character.
TEST(ComplexFileTest, RefusalNamesItsCause) {
    // Character is the one the code page cannot carry or the control character; the length,
    // duration and other causes give none.
    const TCodePage codePage("windows-1251");
    const struct {
        const char* Name;
        TStoredRow Row;
        TComplexRefusal Cause;
        QString Character;
    } cases[] = {
        {"a letter the code page lacks in the name",
         {0, U(u"Сон 漢方"), "[5] 1;.", 1, 5},
         TComplexRefusal::MissingFromCodePage,
         U(u"漢")},
        {"a letter the code page lacks in the text",
         {0, "A", U(u"[5] 1; Ω;."), 2, 10},
         TComplexRefusal::MissingFromCodePage,
         U(u"Ω")},
        {"a letter beyond the basic plane",
         {0, U(u"A 😀"), "[5] 1;.", 1, 5},
         TComplexRefusal::MissingFromCodePage,
         U(u"😀")},
        {"a control character", {0, "A", "[5] \t;.", 1, 5}, TComplexRefusal::ControlCharacter, "\t"},
        {"a name beyond its column",
         {0, QString(MaxProgramNameLength + 1, 'n'), "[5] 1;.", 1, 5},
         TComplexRefusal::NameTooLong,
         {}},
        {"a text beyond its column",
         {0, "A", "[5] " + QString(MaxFrequencyTextLength, '1') + ";.", 1, 5},
         TComplexRefusal::TextTooLong,
         {}},
        {"a negative override", {0, "A", "[5] (-5) 1;.", 1, -5}, TComplexRefusal::NegativeDuration, {}},
        {"a text no reader takes", {0, "A", "[5] x);.", 0, 0}, TComplexRefusal::Other, {}},
    };
    for (const auto& c : cases) {
        // A valid program comes first, so the refusal must name the second row and not simply the
        // first one read.
        StoredComplex stored({{0, "Before", "[1] 1;.", 1, 1}, c.Row});
        try {
            stored.Content(codePage);
            // Reached only when the export writes the complex without refusing it.
            ADD_FAILURE() << c.Name << " is written";
        } catch (const TComplexProgramNotCarried& refusal) {
            EXPECT_EQ(refusal.Name, c.Row.Name) << c.Name;
            // Compared as ints so that a mismatch prints the two numbers.
            EXPECT_EQ(int(refusal.Cause), int(c.Cause)) << c.Name;
            EXPECT_EQ(refusal.Character, c.Character) << c.Name;
        }
    }
}

TEST(ComplexFileTest, RecordIsHiddenFlagNameAndText) {
    const TCodePage codePage("windows-1251");
    // A record is the hidden flag in decimal, the name, ": " and the text unchanged.
    EXPECT_EQ(ComplexProgramRecord(0, "Sleep", "[300] (60) 1000; 2000;.", codePage),
              QByteArray("0Sleep: [300] (60) 1000; 2000;."));
    EXPECT_EQ(ComplexProgramRecord(-3, U(u"Сон€"), "[1].", codePage), QByteArray("-3\xD1\xEE\xED\x88: [1]."));
    // A character the code page lacks is written as a question mark and does not stop the record.
    EXPECT_EQ(ComplexProgramRecord(12, U(u"漢"), "[1] 1;.", codePage), QByteArray("12?: [1] 1;."))
        << "a character the code page lacks becomes ?";
}

// The name is the file name without a last ".kvc" of any letter case; other files lose their last
// suffix but are no complex files. "/tmp/.kvc" gives an empty name, and "a.kvcx" is no complex
// file.
TEST(ComplexFileTest, FileNames) {
    const struct {
        QString Path;
        QString Name;
        bool IsComplexFile;
    } cases[] = {
        {"/tmp/Evening.kvc", "Evening", true},
        {"/tmp/x.y/My.Evening.KVC", "My.Evening", true},
        {"/tmp/a.kvc.kvc", "a.kvc", true},
        {"/tmp/.kvc", "", true},
        {"/tmp/notes.txt", "notes", false},
        {"/tmp/kvc", "kvc", false},
        {"/tmp/a.kvc/b", "b", false},
        {"/tmp/a.kvcx", "a", false},
        {U(u"/tmp/Вечір.Kvc"), U(u"Вечір"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComplexNameOfFile(c.Path), c.Name) << c.Path.toStdString();
        EXPECT_EQ(IsComplexFileName(c.Path), c.IsComplexFile) << c.Path.toStdString();
    }
}

// Generated complexes, their programs stored as the current complex stores them (count and seconds
// from the text alone): every content the export writes gives back every program in every field, as
// the import reads it; the rest is refused. Names and texts are made of the characters special to
// some reader, so that records without a default of their own follow records with one. The tables
// are held in memory: what is checked is the content written, not how the rows outlast a crash, and
// thousands of commits synced to a file would take most of the test's time.
TEST(ComplexFileTest, ExportedContentGivesBackEveryField) {
    TDbConnection connection;
    ConfigureConnection(connection, ":memory:");
    TDbQuery query(&connection);
    const TCodePage codePage("windows-1251");

    // A fixed seed, so every run builds the same complexes and a failure shows again.
    std::mt19937 random(17);
    const auto pick = [&random](const auto& from) { return from[random() % std::size(from)]; };
    // The characters some reader treats specially, with a digit, a Latin and a Cyrillic letter to
    // fill names and frequencies.
    const QString characters[] = {":", ";", "(", ")", "[", "]", ".", " ", "#", ",", "7", "a", U(u"Ж")};
    // A text of 0 to `longest` characters drawn from the list above.
    const auto text = [&](int longest) {
        QString made;
        for (int n = int(random() % (longest + 1)); n > 0; --n)
            made += pick(characters);
        return made;
    };
    const int defaults[] = {5, 60, 300};
    const int durations[] = {0, 5, 30, 60};
    const int hiddenFlags[] = {0, 1, 9, 12, -1};

    int written = 0;
    // 2400 complexes spread over 100 table names; each table is dropped and created again before
    // it is filled.
    for (int complex = 0; complex < 2400; ++complex) {
        const QString table = ComplexTableName(complex % 100);
        connection.ExecSQL("DROP TABLE IF EXISTS " + table);
        CreateComplexTable(query, table);
        std::vector<TComplexFileProgram> stored;
        // Counts down from 0 to 5, so one to six programs are tried; the loop variable is not the
        // stored position.
        for (int position = int(random() % 6); position >= 0; --position) {
            QString frequencies;
            if (random() % 3 == 0) {
                // As an earlier version's record without a default of its own was imported.
                const char* starts[] = {" ", " (30) ", "(30) ", " (0) "};
                // One text in three has no default of its own, starting with a blank, an override
                // or both, and holding one or two entries.
                frequencies = pick(starts) + text(3) + ";" + (random() % 2 ? " " + text(2) + ";." : ".");
            } else {
                const int defaultDuration = pick(defaults);
                std::vector<TFrequencyEntry> entries;
                for (int n = int(random() % 3); n >= 0; --n)
                    entries.push_back({text(3), random() % 2 ? defaultDuration : pick(durations)});
                frequencies = BuildFrequencyText(defaultDuration, entries);
            }
            TFrequencySummary summary;
            try {
                // Count and seconds come from the text alone, as the current complex stores them.
                summary = ParseFrequencyText(frequencies);
            } catch (const TConversionError&) {
                // Skipped before storing, so the stored list and the table hold the same programs.
                continue; // a text that no complex takes
            }
            // The position is the number of programs already stored, so skipped texts leave no
            // gap.
            const TComplexFileProgram program{int(stored.size()), pick(hiddenFlags), text(6),
                                              frequencies,        summary.Count,     summary.TotalSeconds};
            connection.ExecSQL("INSERT INTO " + table + " VALUES (:p, :h, :n, :t, :c, :s)",
                               {{"p", program.Position},
                                {"h", program.Hidden},
                                {"n", program.Name},
                                {"t", program.Frequencies},
                                {"c", program.FrequencyCount},
                                {"s", program.Seconds}});
            stored.push_back(program);
        }
        QByteArray content;
        try {
            // The export may refuse a complex with a TComplexProgramNotCarried; only what it
            // writes is read back.
            content = BuildComplexContent(query, complex % 100, codePage);
        } catch (const TComplexProgramNotCarried&) {
            continue; // refused, which the export reports
        }
        ++written;
        try {
            // Every field of every program must come back, in order, from the decoded bytes.
            EXPECT_EQ(ParseComplexContent(codePage.ToUnicode(content)), stored)
                << complex << ": " << content.toStdString();
        } catch (const std::exception& error) {
            ADD_FAILURE() << complex << ": " << error.what() << ": " << content.toStdString();
        }
    }
    // More than half of the 2400 must be written, so the round trip cannot pass by the export
    // refusing almost everything.
    EXPECT_GT(written, 1200) << "most complexes are written";
}

} // namespace
