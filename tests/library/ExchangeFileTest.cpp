// The exchange-file frame: hexadecimal text, the digest rule, both scramblers, the reader's rules
// and the size limit.
#include "library/ExchangeFile.h"
#include "platform/base/CodePage.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Turns UTF-16 literals into QString so that Cyrillic text can be written directly in the tests.
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Every digest, encode and decode below takes this single-byte page, because the digest rule
// depends on which bytes are ASCII.
const TCodePage Cyrillic("windows-1251");
const QByteArray RelaxContent = "Relax: [300] 7.83; (600) 10; 20;.";

// Covers every byte value 0..255 in order, for the hex writer and the round trips.
QByteArray AllBytes() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

TEST(ExchangeFileTest, HexOfBytesWritesTwoUppercaseDigitsPerByte) {
    EXPECT_EQ(HexOfBytes(QByteArray("\x00\x0A\xFF", 3)), "000AFF");
    EXPECT_EQ(HexOfBytes(QByteArray()), "");
    const QByteArray hex = HexOfBytes(AllBytes());
    EXPECT_EQ(hex.size(), 512);
    EXPECT_EQ(hex.left(8), "00010203");
    // Each byte takes two digits, so byte 0x9E starts at digit 2*0x9E = 316.
    EXPECT_EQ(hex.mid(2 * 0x9E, 6), "9E9FA0");
}

TEST(ExchangeFileTest, DigestIsUppercaseMd5OfTheAsciiText) {
    // The known MD5 values of "" and "abc" show that the digest is plain MD5, written as 32
    // uppercase hexadecimal digits.
    EXPECT_EQ(ExchangeDigest("", Cyrillic), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(ExchangeDigest("abc", Cyrillic), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(ExchangeDigest(RelaxContent, Cyrillic), "9E597B29C2F11A30E2F128D764919B20");
}

TEST(ExchangeFileTest, DigestCountsEveryNonAsciiCharacterAsQuestionMark) {
    const QByteArray cyrillic = Cyrillic.FromUnicode(U(u"Сон: [300] 7.83;."));
    // This guards that the page turned the letters into single non-ASCII bytes; otherwise the next
    // checks would not test the "?" rule.
    ASSERT_EQ(cyrillic.left(3), "\xD1\xEE\xED");
    EXPECT_EQ(ExchangeDigest(cyrillic, Cyrillic), ExchangeDigest("???: [300] 7.83;.", Cyrillic));
    // Another letter in the same place, and an undefined byte of the page, give the same digest.
    EXPECT_EQ(ExchangeDigest("\xC0\x98n: [300] 7.83;.", Cyrillic),
              ExchangeDigest("??n: [300] 7.83;.", Cyrillic));
    // The file passes under another single-byte page.
    EXPECT_EQ(ExchangeDigest(cyrillic, TCodePage("windows-1252")), ExchangeDigest(cyrillic, Cyrillic));
    // But not a change of an ASCII character, or its place.
    EXPECT_NE(ExchangeDigest(cyrillic, Cyrillic), ExchangeDigest("???: [300] 7.84;.", Cyrillic));
    EXPECT_NE(ExchangeDigest(cyrillic, Cyrillic), ExchangeDigest("??: [300] 7.83;.", Cyrillic));
}

TEST(ExchangeFileTest, ProgramFileScramblerAddsTheOffset) {
    const TProgramFileScrambler scrambler(7);
    EXPECT_EQ(scrambler.Scramble('R', 0), 'R' + 7);
    // Adding the offset wraps modulo 256: 250+7=257 gives 1, and unscrambling 1 gives 250 back.
    // The position argument has no effect on this scrambler.
    EXPECT_EQ(scrambler.Scramble(250, 5), 1) << "modulo 256";
    EXPECT_EQ(scrambler.Unscramble(1, 9), 250);
    EXPECT_EQ(scrambler.Unscramble('Y', 0), 'R');
}

TEST(ExchangeFileTest, ComplexFileScramblerRotatesByPosition) {
    const TComplexFileScrambler scrambler({1, 3, 0});
    // The byte at position p is rotated left by schedule[p mod 3]: 0x81 = 10000001 rotated by 1 is
    // 00000011 = 0x03, and rotated by 3 is 00001100 = 0x0C.
    EXPECT_EQ(scrambler.Scramble(0x81, 0), 0x03);
    EXPECT_EQ(scrambler.Scramble(0x81, 1), 0x0C);
    EXPECT_EQ(scrambler.Scramble(0x81, 2), 0x81) << "a rotation of 0";
    EXPECT_EQ(scrambler.Scramble(0x81, 3), 0x03) << "the schedule repeats";
    EXPECT_EQ(scrambler.Scramble(0x81, 4), 0x0C);
    EXPECT_EQ(scrambler.Unscramble(0x03, 0), 0x81);
    EXPECT_EQ(scrambler.Unscramble(0x0C, 4), 0x81);
    // An empty schedule leaves every byte as it is, while a rotation of 8 is refused when the
    // scrambler is built.
    EXPECT_EQ(TComplexFileScrambler({}).Scramble(0x5A, 7), 0x5A);
    EXPECT_THROW(TComplexFileScrambler({8}), std::invalid_argument);
}

TEST(ExchangeFileTest, RotationScheduleText) {
    // The schedule is a comma-separated list in which spaces around entries are allowed; an empty
    // text gives an empty list.
    EXPECT_EQ(TComplexFileScrambler::ParseSchedule("1,3,5,7,2,4,6"), (QList<int>{1, 3, 5, 7, 2, 4, 6}));
    EXPECT_EQ(TComplexFileScrambler::ParseSchedule(" 2 , 0 "), (QList<int>{2, 0}));
    EXPECT_EQ(TComplexFileScrambler::ParseSchedule(""), QList<int>{});
    // A letter, an empty entry, an out-of-range rotation or a separator other than a comma each
    // throw.
    for (const char* bad : {"1,x", "1,,2", "8", "-1", "1;2"})
        EXPECT_THROW(TComplexFileScrambler::ParseSchedule(bad), std::invalid_argument) << bad;
}

TEST(ExchangeFileTest, RelaxFrameHasItsLayout) {
    const QByteArray file = EncodeExchangeFile(RelaxContent, TProgramFileScrambler(7), Cyrillic);
    // RelaxContent has 33 bytes; with the 32-character digest text that makes 65 bytes, written as
    // 130 digits. The digest characters '9' and 'E' appear as their ASCII codes 39 and 45.
    EXPECT_EQ(file.size(), 130);
    EXPECT_TRUE(file.startsWith("3945")) << "the digest text begins with 9E";
    // The content starts at digit 64: 'R' (0x52) plus 7 gives 59.
    EXPECT_EQ(file, "3945353937423239433246313141333045324631323844373634393139423230"
                    "596C73687F4127623A373764273E353F3A42272F3D373730273837422739374235");
}

TEST(ExchangeFileTest, EncodeGoesThroughTheGivenHexWriter) {
    QByteArray seen;
    const QByteArray file =
        EncodeExchangeFile("ab", TProgramFileScrambler(1), Cyrillic, [&](QByteArrayView frame) {
            seen = frame.toByteArray();
            return QByteArray("written");
        });
    EXPECT_EQ(file, "written");
    EXPECT_EQ(seen, ExchangeDigest("ab", Cyrillic) + "bc");
}

struct TRoundTripCase {
    const char* Name;
    QByteArray Content;
};

TEST(ExchangeFileTest, EveryContentComesBackUnderBothScramblers) {
    const TRoundTripCase contents[] = {
        {"empty", ""},
        {"relax", RelaxContent},
        {"cyrillic", Cyrillic.FromUnicode(U(u"Сон: [300] (60) 1000; Ы;."))},
        {"all bytes", AllBytes()},
        {"largest", QByteArray(ExchangeContentLimit, '\xE7')},
    };
    // Offset 0 leaves the content unchanged, and offset 255 is the same as subtracting 1 modulo
    // 256.
    std::unique_ptr<TExchangeScrambler> scramblers[] = {
        std::make_unique<TProgramFileScrambler>(7), std::make_unique<TProgramFileScrambler>(0),
        std::make_unique<TProgramFileScrambler>(255),
        std::make_unique<TComplexFileScrambler>(TComplexFileScrambler::ParseSchedule("1,3,5,7,2,4,6"))};
    for (const auto& scrambler : scramblers) {
        for (const TRoundTripCase& c : contents) {
            const QByteArray file = EncodeExchangeFile(c.Content, *scrambler, Cyrillic);
            // Every frame is two hex digits for each digest character and each content byte.
            EXPECT_EQ(file.size(), 2 * (ExchangeDigestLength + c.Content.size())) << c.Name;
            // The reader's result, including its TooLong flag, goes straight into the decoder.
            const TExchangeFileReading reading = DecodeExchangeFile(HexToBytes(file), *scrambler, Cyrillic);
            EXPECT_TRUE(reading.Matches) << c.Name;
            EXPECT_EQ(reading.Content, c.Content) << c.Name;
            EXPECT_EQ(reading.Digest, ExchangeDigest(c.Content, Cyrillic)) << c.Name;
        }
    }
}

TEST(ExchangeFileTest, ScramblingChangesTheContentBytes) {
    const QByteArray plain = EncodeExchangeFile(RelaxContent, TProgramFileScrambler(0), Cyrillic);
    const QByteArray rotated = EncodeExchangeFile(
        RelaxContent, TComplexFileScrambler(TComplexFileScrambler::ParseSchedule("1,3,5,7,2,4,6")), Cyrillic);
    // The first 64 digits are the digest text, and they are the same under both scramblers.
    EXPECT_EQ(plain.left(64), rotated.left(64)) << "the digest text is not scrambled";
    // With offset 0, the content digits are just the hex of the plain content.
    EXPECT_EQ(plain.mid(64), HexOfBytes(RelaxContent));
    EXPECT_NE(rotated.mid(64), plain.mid(64));
    // Read with the other scrambler, the content differs and the digest fails.
    EXPECT_FALSE(DecodeExchangeFile(HexToBytes(rotated), TProgramFileScrambler(0), Cyrillic).Matches);
}

TEST(ExchangeFileTest, ContentBeyondTheBufferIsRefused) {
    // One byte over ExchangeContentLimit throws a dedicated exception, not a truncated file.
    EXPECT_THROW(
        EncodeExchangeFile(QByteArray(ExchangeContentLimit + 1, 'a'), TProgramFileScrambler(7), Cyrillic),
        TExchangeFileTooLarge);
}

struct THexCase {
    const char* Name;
    QByteArray Text;
    QByteArray Bytes;
    bool TooLong;
};

TEST(ExchangeFileTest, HexReaderRules) {
    const THexCase cases[] = {
        {"plain", "000AFF", QByteArray("\x00\x0A\xFF", 3), false},
        {"lower case", "0aff", "\x0A\xFF", false},
        {"white space around and between", " \t0A\r\nFF \n", "\x0A\xFF", false},
        {"single digit before a blank", "A 0B", "\x0A\x0B", false},
        {"odd count: the last digit alone", "0A1", "\x0A\x01", false},
        {"stops at the first other character", "0A1G22", "\x0A\x01", false},
        {"nothing after a stop is read", "0Ax0B", "\x0A", false},
        {"empty", "", "", false},
        {"a byte order mark stops at once",
         "\xEF\xBB\xBF"
         "0A",
         "", false},
        {"largest", QByteArray(2 * ExchangeBufferSize, '4'), QByteArray(ExchangeBufferSize, 'D'), false},
        {"one byte more", QByteArray(2 * ExchangeBufferSize + 1, '4'), QByteArray(ExchangeBufferSize, 'D'),
         true},
    };
    // Each case goes through both the in-memory reader and the device reader, so the two must
    // agree on every rule.
    for (const THexCase& c : cases) {
        const TExchangeBytes bytes = HexToBytes(c.Text);
        EXPECT_EQ(bytes.Bytes, c.Bytes) << c.Name;
        EXPECT_EQ(bytes.TooLong, c.TooLong) << c.Name;
        // QBuffer stands for a file, so ReadExchangeBytes is tested on a QIODevice without
        // touching the disk.
        QBuffer file;
        file.setData(c.Text);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const TExchangeBytes read = ReadExchangeBytes(file);
        EXPECT_EQ(read.Bytes, c.Bytes) << c.Name << " read from a file";
        EXPECT_EQ(read.TooLong, c.TooLong) << c.Name << " read from a file";
    }
}

TEST(ExchangeFileTest, ReadingAFileInPiecesKeepsADigitAcrossTheBoundary) {
    // The file is read in pieces of 64 KiB: the blanks put the two digits of "a" into two pieces.
    QBuffer file;
    // There are 65535 spaces, so the '6' is the last byte of the first 64 KiB piece and the '1' is
    // the first byte of the second.
    file.setData(QByteArray(64 * 1024 - 1, ' ') + "6162");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadExchangeBytes(file).Bytes, "ab");
}

struct TDamageCase {
    const char* Name;
    std::function<QByteArray(QByteArray)> Damage;
};

TEST(ExchangeFileTest, DamagedFilesDoNotMatch) {
    const TProgramFileScrambler scrambler(7);
    const QByteArray good = EncodeExchangeFile(RelaxContent, scrambler, Cyrillic);
    // Lower-casing the digest text fails because the digest is compared as uppercase text. The 'Z'
    // at digit 80 ends reading partway through the content. Forty digits give only 20 of the 32
    // digest bytes. An extra 00 byte becomes content and changes the digest.
    const TDamageCase cases[] = {
        {"a content byte changed", [](QByteArray f) { return f.replace(64, 2, "5A"); }},
        {"digest text in lower case",
         [](QByteArray f) { return HexOfBytes(HexToBytes(f).Bytes.left(32).toLower()) + f.mid(64); }},
        {"one byte missing", [](QByteArray f) { return f.chopped(2); }},
        {"one digit missing", [](QByteArray f) { return f.chopped(1); }},
        {"a stop in the content", [](QByteArray f) { return f.replace(80, 1, "Z"); }},
        {"only part of the digest", [](QByteArray f) { return f.left(40); }},
        {"empty", [](QByteArray) { return QByteArray(); }},
        {"a byte too many", [](QByteArray f) { return f + "00"; }},
    };
    for (const TDamageCase& c : cases) {
        const TExchangeFileReading reading =
            DecodeExchangeFile(HexToBytes(c.Damage(good)), scrambler, Cyrillic);
        EXPECT_FALSE(reading.Matches) << c.Name;
    }
    // Trailing white space is skipped by the hex reader, so the frame still matches.
    EXPECT_TRUE(DecodeExchangeFile(HexToBytes(good + "\r\n  "), scrambler, Cyrillic).Matches)
        << "white space at the end";
    // Lower-case digits give the same bytes, unlike lower-casing the digest characters themselves.
    EXPECT_TRUE(DecodeExchangeFile(HexToBytes(good.toLower()), scrambler, Cyrillic).Matches)
        << "lower-case hexadecimal digits give the same bytes";
    // Changing a non-ASCII content character into another passes, both count as "?".
    const QByteArray cyrillic = Cyrillic.FromUnicode(U(u"Сон: [300] 1;."));
    QByteArray swapped = EncodeExchangeFile(cyrillic, scrambler, Cyrillic);
    // The first content byte is replaced by 0xC0 scrambled with offset 7, so decoding yields 0xC0
    // in place of the original letter.
    swapped.replace(64, 2, HexOfBytes(QByteArray(1, static_cast<char>(static_cast<quint8>('\xC0') + 7))));
    const TExchangeFileReading reading = DecodeExchangeFile(HexToBytes(swapped), scrambler, Cyrillic);
    EXPECT_TRUE(reading.Matches);
    EXPECT_EQ(Cyrillic.ToUnicode(reading.Content), U(u"Аон: [300] 1;."));
}

TEST(ExchangeFileTest, AFileBeyondTheBufferNeverMatches) {
    // A good largest frame followed by more digits: the digest of the first bytes would match.
    const TProgramFileScrambler scrambler(7);
    const QByteArray largest = EncodeExchangeFile(QByteArray(ExchangeContentLimit, 'a'), scrambler, Cyrillic);
    EXPECT_TRUE(DecodeExchangeFile(HexToBytes(largest), scrambler, Cyrillic).Matches);
    // The extra "00" goes one byte past the buffer, so TooLong is set and the frame fails even
    // though the digest of the kept bytes would match.
    const TExchangeFileReading reading = DecodeExchangeFile(HexToBytes(largest + "00"), scrambler, Cyrillic);
    EXPECT_FALSE(reading.Matches);
    EXPECT_EQ(reading.Content.size(), ExchangeContentLimit) << "nothing is kept past the buffer";
}

} // namespace
