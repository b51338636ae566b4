// The complex memory image byte by byte: packets, their CRC, the directory links and the texts.
#include "device/DeviceImage.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A single-byte code page, so every character of a name or frequency text is one byte in the
// image; the Cyrillic test below counts bytes on that basis.
const TCodePage CodePage("windows-1251");
// The guard appears in every packet header right after the two-byte record length, as 12 34 56 78.
constexpr quint32 Guard = 0x12345678;

// Spaces are removed before decoding, so expected bytes can be written in spaced groups.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray Packet(const TDeviceImage& image, int index) {
    return image.Bytes.mid(qsizetype(index) * DevicePacketSize, DevicePacketSize);
}

QByteArray PageData(const TDeviceImage& image, int index) {
    return Packet(image, index).mid(PacketPageDataAt, DevicePageSize);
}

// The page number is a 24-bit big-endian value in bytes 7 to 9, just after the 03 page command at
// byte 6.
int PageNumber(const QByteArray& packet) {
    return (quint8(packet[7]) << 16) | (quint8(packet[8]) << 8) | quint8(packet[9]);
}

struct TLinkValue {
    int Page;
    int Offset;
    // The defaulted equality lets EXPECT_EQ compare a TLinkValue with the std::optional that Link
    // returns.
    friend bool operator==(const TLinkValue&, const TLinkValue&) = default;
};

// gtest uses this overload to print a link as (page, offset) when an expectation fails.
void PrintTo(const TLinkValue& link, std::ostream* os) {
    *os << "(" << link.Page << ", " << link.Offset << ")";
}

// The bytes at a page and offset of the image, read across pages as the device reads a text.
QByteArray ReadAt(const TDeviceImage& image, TLinkValue at, int length) {
    QByteArray bytes;
    // Pages are absolute device page numbers, so subtracting the first page of the complex area
    // gives the packet index.
    int index = at.Page - ComplexAreaFirstPage;
    int offset = at.Offset;
    // Stops at the end of the image, so a link that runs past it returns fewer than length bytes.
    while (bytes.size() < length && index < image.PacketCount()) {
        const QByteArray data = PageData(image, index);
        // Takes what is left on the current page, then continues at offset 0 on the next page. For
        // example, offset 500 and length 100 take 28 bytes here and 72 bytes from the next page.
        const int take = qMin(length - int(bytes.size()), DevicePageSize - offset);
        bytes += data.mid(offset, take);
        offset = 0;
        ++index;
    }
    return bytes;
}

// Entries are numbered from 1 and laid out back to back. Entry 25 starts at 24 * 22 = 528, which
// is offset 0 of the second directory page.
QByteArray Entry(const TDeviceImage& image, int entry) {
    const int at = (entry - 1) * DirectoryEntrySize;
    return ReadAt(image, {ComplexAreaFirstPage + at / DevicePageSize, at % DevicePageSize},
                  DirectoryEntrySize);
}

// Each field is a 4-byte link. A field's index times 4 is its byte offset within an entry.
enum TField { Next = 0, Prev = 1, Parent = 2, Child = 3, Text = 4 };

// A link is a little-endian page followed by a little-endian offset, and all four bytes 0xFF mean
// no link. For example, 48 00 42 00 is (72, 66), which is entry 4.
std::optional<TLinkValue> Link(const QByteArray& entry, TField field) {
    const QByteArray bytes = entry.mid(field * 4, 4);
    if (bytes == QByteArray(4, char(0xFF)))
        return std::nullopt;
    return TLinkValue{quint8(bytes[0]) | (quint8(bytes[1]) << 8), quint8(bytes[2]) | (quint8(bytes[3]) << 8)};
}

// Gives where entry n should sit without reading the image, so tests can check links against it.
TLinkValue EntryAt(int entry) {
    const int at = (entry - 1) * DirectoryEntrySize;
    return {ComplexAreaFirstPage + at / DevicePageSize, at % DevicePageSize};
}

// Every packet: record length 541, the guard, the page command, its page number in sequence, the data
// length, the pad and a CRC over bytes 2-540 (whose residue with the CRC appended is 0).
void ExpectWellFormedPackets(const TDeviceImage& image) {
    // An assertion here ends only this helper, which stops the per-packet checks on an image of
    // ragged length.
    ASSERT_EQ(image.Bytes.size() % DevicePacketSize, 0);
    for (int i = 0; i < image.PacketCount(); ++i) {
        const QByteArray packet = Packet(image, i);
        // 02 1D is the record length 541, then the guard, then the page command 03.
        EXPECT_EQ(packet.left(PacketPageNumberAt), Hex("02 1D 12 34 56 78 03")) << "packet " << i;
        EXPECT_EQ(PageNumber(packet), ComplexAreaFirstPage + i);
        // 02 10 is the 528 bytes of page data.
        EXPECT_EQ(packet.mid(PacketDataLengthAt, 2), Hex("02 10"));
        EXPECT_EQ(packet[PacketPadAt], '\0');
        // The CRC is stored high byte first and is not reflected. Running it over bytes 2 to 542,
        // the stored CRC included, therefore leaves 0.
        EXPECT_EQ(Crc16(QByteArrayView(packet).sliced(2)), 0) << "packet " << i;
    }
}

// Two complexes and three programs give five directory entries: Alpha, Sleep, Calm, Beta, Focus.
std::vector<TImageComplex> WorkedExample() {
    return {{"Alpha", {{"Sleep", "[180] 728; 880;."}, {"Calm", "[60] 10;."}}},
            {"Beta", {{"Focus", "[120] 20; (30) 40;."}}}};
}

// ---- CRC ----

TEST(Crc16, MatchesTheCatalogueCheckValue) {
    EXPECT_EQ(Crc16("123456789"), 0xFEE8);
    EXPECT_EQ(Crc16(""), 0);
    // With an initial value of 0, any run of zero bytes keeps the register at 0.
    EXPECT_EQ(Crc16(Hex("00 00 00")), 0) << "initial value 0 and no final XOR";
}

TEST(Crc16, ASingleBitGivesThePolynomialShiftedThrough) {
    // 0x01 followed by 16 zero bits divided by x^16 + x^15 + x^2 + 1, not reflected.
    EXPECT_EQ(Crc16(Hex("01")), 0x8005);
    // 0x80 is x^7. Reducing x^23 gives x^15+x^9+x^8+x+1, which is 0x8303.
    EXPECT_EQ(Crc16(Hex("80")), 0x8303);
}

TEST(PacketCrc16, CoversBytes2To540AndWritesHighByteFirst) {
    quint8 packet[DevicePacketSize];
    for (int i = 0; i < DevicePacketSize; ++i)
        packet[i] = quint8(i * 7);
    PacketCrc16(packet, DevicePacketSize);
    // 539 bytes from offset 2 cover bytes 2 to 540, which stop just before the CRC at 541 and 542.
    const quint16 crc = Crc16(QByteArrayView(reinterpret_cast<const char*>(packet) + 2, 539));
    EXPECT_EQ(packet[541], crc >> 8);
    EXPECT_EQ(packet[542], crc & 0xFF);

    // The record length is not covered; the pad byte is.
    packet[0] ^= 0xFF;
    // Flipping both length bytes must leave the CRC unchanged.
    packet[1] ^= 0xFF;
    PacketCrc16(packet, DevicePacketSize);
    EXPECT_EQ((packet[541] << 8) | packet[542], crc);
    // Byte 540 is the pad, and it is inside the CRC.
    packet[540] ^= 0x01;
    PacketCrc16(packet, DevicePacketSize);
    EXPECT_NE((packet[541] << 8) | packet[542], crc);
}

// ---- the worked example ----

TEST(DeviceImage, TwoComplexesGiveADirectoryPageAndATextPage) {
    const TDeviceImage image = CompileDeviceImage(WorkedExample(), Guard, CodePage);
    // Two packets of 543 bytes each: one directory page and one text page.
    ASSERT_EQ(image.Bytes.size(), 1086);
    // Text starts on page 73, right after the single directory page.
    EXPECT_EQ(image.DataAreaFirstPage, 73);
    ExpectWellFormedPackets(image);

    const QByteArray directory = PageData(image, 0);
    // Five entries of 22 bytes make 110 bytes. Entry 2 (Sleep) has its text at 49 00 08 00, which
    // is (73, 8), because "Alpha:;." takes 8 bytes. Entry 1's Next, 48 00 42 00, is entry 4
    // (Beta).
    EXPECT_EQ(directory.left(110), Hex("48 00 42 00 FF FF FF FF 48 00 00 00 48 00 16 00 49 00 00 00 FF FF"
                                       "48 00 2C 00 FF FF FF FF 48 00 00 00 FF FF FF FF 49 00 08 00 FF FF"
                                       "FF FF FF FF 48 00 16 00 48 00 00 00 FF FF FF FF 49 00 1F 00 FF FF"
                                       "FF FF FF FF 48 00 00 00 48 00 00 00 48 00 58 00 49 00 2E 00 FF FF"
                                       "FF FF FF FF FF FF FF FF 48 00 42 00 FF FF FF FF 49 00 35 00 FF FF"));
    EXPECT_EQ(directory.mid(110), QByteArray(528 - 110, char(0xFF)));

    const QByteArray texts = PageData(image, 1);
    // The complex and program texts follow each other with no separator. Together they make 79
    // bytes.
    EXPECT_EQ(texts.left(79),
              "Alpha:;.Sleep: [180] 728; 880;.Calm: [60] 10;.Beta:;.Focus: [120] 20; (30) 40;.");
    EXPECT_EQ(texts.mid(79), QByteArray(528 - 79, char(0xFF)));
}

TEST(DeviceImage, AnEmptyListHasNoPage) {
    // With no complexes, not even a directory page is produced.
    const TDeviceImage image = CompileDeviceImage({}, Guard, CodePage);
    EXPECT_TRUE(image.Bytes.isEmpty());
}

// ---- directory pages ----

struct TDirectoryCase {
    // The entries are these programs plus one for the complex. 23 programs give 24 entries, one
    // full page. 24 programs give 25 entries, so a second directory page moves the text to page
    // 74.
    int Programs; // of one complex
    int DataAreaFirstPage;
};

class DirectoryPages : public testing::TestWithParam<TDirectoryCase> {};

TEST_P(DirectoryPages, TwentyFourEntriesFillAPage) {
    TImageComplex complex{"C", {}};
    for (int i = 0; i < GetParam().Programs; ++i)
        complex.Programs.push_back({QString("P%1").arg(i, 2, 10, QChar('0')), "[5] 1;."});
    const TDeviceImage image = CompileDeviceImage({complex}, Guard, CodePage);
    ExpectWellFormedPackets(image);
    EXPECT_EQ(image.DataAreaFirstPage, GetParam().DataAreaFirstPage);
    // "C:;." is 4 bytes, plus 12 per program. For 48 programs that is 580 bytes: 3 directory pages
    // plus 2 text pages make 5 packets.
    const int textBytes = 4 + 12 * GetParam().Programs;
    EXPECT_EQ(image.PacketCount(), GetParam().DataAreaFirstPage - ComplexAreaFirstPage +
                                       (textBytes + DevicePageSize - 1) / DevicePageSize);
    EXPECT_EQ(PageData(image, image.DataAreaFirstPage - ComplexAreaFirstPage).left(4), "C:;.");

    // The last program's entry, on the second page when there are 25 entries, still links back.
    const int last = GetParam().Programs + 1;
    // last is Programs + 1. Entry 2 holds P00, so the last entry's name is P(last - 2).
    const QByteArray entry = Entry(image, last);
    EXPECT_EQ(Link(entry, Prev), EntryAt(last - 1));
    // A program's parent is its complex, entry 1.
    EXPECT_EQ(Link(entry, Parent), EntryAt(1));
    EXPECT_EQ(Link(entry, Next), std::nullopt);
    EXPECT_EQ(ReadAt(image, *Link(entry, Text), 12),
              QString("P%1: [5] 1;.").arg(last - 2, 2, 10, QChar('0')).toLatin1());
}

INSTANTIATE_TEST_SUITE_P(Entries, DirectoryPages,
                         testing::Values(TDirectoryCase{23, 73}, TDirectoryCase{24, 74},
                                         TDirectoryCase{47, 74}, TDirectoryCase{48, 75}));

// ---- texts across pages ----

TEST(DeviceImage, ALongTextRunsOnOverSeveralPagesAndTheLinksAfterItFollow) {
    // 3 + 400 * 3 + 1 = 1,204 bytes.
    const QString longText = "[5]" + QString(" 1;").repeated(400) + "."; // 1,204 bytes
    const std::vector<TImageComplex> complexes{{"First", {{"Long", longText}, {"After", "[7] 2;."}}},
                                               {"Second", {{"Last", "[9] 3;."}}}};
    const TDeviceImage image = CompileDeviceImage(complexes, Guard, CodePage);
    ExpectWellFormedPackets(image);
    // 5 entries, then 8 + 1,210 + 14 + 9 + 13 = 1,254 text bytes on three pages.
    EXPECT_EQ(image.PacketCount(), 4);
    EXPECT_EQ(image.DataAreaFirstPage, 73);

    const std::pair<int, QByteArray> texts[] = {{1, "First:;."},
                                                {2, "Long: " + longText.toLatin1()},
                                                {3, "After: [7] 2;."},
                                                {4, "Second:;."},
                                                {5, "Last: [9] 3;."}};
    for (const auto& [entry, text] : texts) {
        const std::optional<TLinkValue> link = Link(Entry(image, entry), Text);
        ASSERT_TRUE(link.has_value()) << "entry " << entry;
        EXPECT_EQ(ReadAt(image, *link, int(text.size())), text) << "entry " << entry;
    }
    // "First:;." (8 bytes) plus "Long: " and the long text (1,210 bytes) put "After" at byte
    // 1,218. That is offset 162 on the third text page, page 75.
    EXPECT_EQ(Link(Entry(image, 3), Text), (TLinkValue{75, 1218 - 1056}));
    // A complex's Next skips its programs and goes to the next complex.
    EXPECT_EQ(Link(Entry(image, 1), Next), EntryAt(4));
    EXPECT_EQ(Link(Entry(image, 4), Prev), EntryAt(1));
    EXPECT_EQ(Link(Entry(image, 4), Child), EntryAt(5));
    // The last page ends with the last text byte and is padded with 0xFF.
    EXPECT_EQ(PageData(image, 3).mid(1254 - 1056), QByteArray(528 - (1254 - 1056), char(0xFF)));
    // Byte 1,253 is the last text byte, at offset 197 of the last page.
    EXPECT_NE(PageData(image, 3).at(1253 - 1056), char(0xFF));
}

class TextEnd : public testing::TestWithParam<int> {};

TEST_P(TextEnd, AnImageEndsWithThePageOfItsLastByte) {
    // "X:;." and "P: " with the frequency text: 7 + n bytes of text.
    const int textBytes = GetParam();
    // "[" plus n - 9 ones plus "]" is n - 7 bytes. With "X:;." and "P: " that totals n bytes.
    const TDeviceImage image =
        CompileDeviceImage({{"X", {{"P", "[" + QString(textBytes - 7 - 2, '1') + "]"}}}}, Guard, CodePage);
    ExpectWellFormedPackets(image);
    // For example, 529 text bytes need two text pages plus the directory page, so 3 packets.
    EXPECT_EQ(image.PacketCount(), 1 + (textBytes + DevicePageSize - 1) / DevicePageSize);
    // The last byte sits at offset (n - 1) % 528 of the last page. That is offset 0 for 529 and
    // 1,057, and 527 for 528 and 1,056.
    EXPECT_NE(PageData(image, image.PacketCount() - 1).at((textBytes - 1) % DevicePageSize), char(0xFF));
}

INSTANTIATE_TEST_SUITE_P(Lengths, TextEnd, testing::Values(527, 528, 529, 1056, 1057));

// ---- links of unusual complexes ----

TEST(DeviceImage, AComplexWithoutProgramsPointsChildAndNextAtTheEntryAfterIt) {
    // Gap's empty frequency text gives it no entry, so Empty has no program entries. Full is entry
    // 2, P is entry 3 and End is entry 4.
    const std::vector<TImageComplex> complexes{
        {"Empty", {{"Gap", ""}}}, {"Full", {{"P", "[5] 1;."}}}, {"End", {}}};
    const TDeviceImage image = CompileDeviceImage(complexes, Guard, CodePage);
    ExpectWellFormedPackets(image);
    EXPECT_EQ(Link(Entry(image, 1), Next), EntryAt(2));
    EXPECT_EQ(Link(Entry(image, 1), Child), EntryAt(2));
    EXPECT_EQ(Link(Entry(image, 2), Next), EntryAt(4));
    EXPECT_EQ(Link(Entry(image, 2), Prev), EntryAt(1));
    EXPECT_EQ(Link(Entry(image, 4), Next), std::nullopt);
    EXPECT_EQ(Link(Entry(image, 4), Prev), EntryAt(2));
    // End has no programs, but its Child still names entry 5, which lies past the last written
    // entry.
    EXPECT_EQ(Link(Entry(image, 4), Child), EntryAt(5)) << "the last complex too";
    // Everything after four entries (88 bytes) is 0xFF. The texts that follow are 8 + 7 + 10 + 6 =
    // 31 bytes, and Gap writes none.
    EXPECT_EQ(PageData(image, 0).mid(4 * DirectoryEntrySize), QByteArray(528 - 88, char(0xFF)));
    // Its complex text is still written.
    EXPECT_EQ(PageData(image, 1).left(32), QByteArray("Empty:;.Full:;.P: [5] 1;.End:;.") + char(0xFF));
}

TEST(DeviceImage, RowsWithoutAFrequencyTextAreSkippedAndTheOthersNumberedOn) {
    const TDeviceImage image =
        CompileDeviceImage({{"C", {{"A", "[5] 1;."}, {"Gap", ""}, {"B", "[6] 2;."}}}}, Guard, CodePage);
    // C is the only complex, so it has no Next.
    EXPECT_EQ(Link(Entry(image, 1), Next), std::nullopt);
    EXPECT_EQ(Link(Entry(image, 2), Next), EntryAt(3));
    EXPECT_EQ(Link(Entry(image, 3), Prev), EntryAt(2));
    EXPECT_EQ(Link(Entry(image, 3), Next), std::nullopt);
    EXPECT_EQ(Link(Entry(image, 3), Child), std::nullopt);
    EXPECT_EQ(ReadAt(image, *Link(Entry(image, 3), Text), 10), "B: [6] 2;.");
    // Gap's row is skipped and B is numbered on as entry 3. No fourth entry exists, so its bytes
    // stay 0xFF.
    EXPECT_EQ(Entry(image, 4), QByteArray(22, char(0xFF)));
}

TEST(DeviceImage, TextsAreSingleByteInTheCodePage) {
    const TDeviceImage image =
        CompileDeviceImage({{u"Ранок"_qs, {{u"Сон日"_qs, "[5] 1;."}}}}, Guard, CodePage);
    // 日 is outside the code page and becomes "?".
    const QByteArray expected = CodePage.FromUnicode(u"Ранок:;.Сон?: [5] 1;."_qs);
    // "Ранок:;." is 8 bytes and "Сон?: [5] 1;." is 13 bytes.
    EXPECT_EQ(expected.size(), 21);
    EXPECT_EQ(PageData(image, 1).left(21), expected);
    // The program text starts at offset 8 because each Cyrillic letter is one byte.
    EXPECT_EQ(Link(Entry(image, 2), Text), (TLinkValue{73, 8}));
}

// ---- the device's complex area ----

TEST(DeviceImage, AnImageLargerThanTheComplexAreaIsRefused) {
    // One directory page and 191 text pages fill the area to its last page, 263.
    const int fits = 191 * DevicePageSize - 7;
    // 4 + 3 + fits = 191 * 528, exactly 191 text pages. Together with the directory page that is
    // 192 pages, ending at page 72 + 191 = 263.
    const TDeviceImage image = CompileDeviceImage({{"C", {{"P", QString(fits, '1')}}}}, Guard, CodePage);
    EXPECT_EQ(image.PacketCount(), ComplexAreaPages);
    EXPECT_EQ(PageNumber(Packet(image, ComplexAreaPages - 1)), 263);
    ExpectWellFormedPackets(image);

    try {
        // One more byte needs a 192nd text page, 193 pages in all.
        CompileDeviceImage({{"C", {{"P", QString(fits + 1, '1')}}}}, Guard, CodePage);
        FAIL() << "an image of 193 pages was compiled";
    } catch (const TDeviceImageTooLarge& error) {
        EXPECT_EQ(error.Pages(), 193);
    }
    // Far beyond the image buffer too: refused, not written past it.
    EXPECT_THROW(CompileDeviceImage({{"C", {{"P", QString(300 * DevicePageSize, '1')}}}}, Guard, CodePage),
                 TDeviceImageTooLarge);
}

// ---- the guard setting ----

TEST(WriteGuard, IsADecimalOrHexadecimal32BitNumber) {
    EXPECT_EQ(ParseWriteGuard("1"), 1u);
    EXPECT_EQ(ParseWriteGuard(" 4294967295 "), 0xFFFFFFFFu);
    EXPECT_EQ(ParseWriteGuard("0x12345678"), 0x12345678u);
    EXPECT_EQ(ParseWriteGuard("0XaBcD"), 0xABCDu);
    // The rejected inputs cover empty, blank, non-numeric, 2^32, a negative value, "0x" with no
    // digits, and a decimal number followed by letters.
    for (const char* bad : {"", "  ", "guard", "4294967296", "-1", "0x", "12ab"})
        EXPECT_THROW(ParseWriteGuard(bad), std::invalid_argument) << bad;

    const TDeviceImage image = CompileDeviceImage(WorkedExample(), 0xA1B2C3D4, CodePage);
    // The guard is written into each packet, here the second one.
    EXPECT_EQ(Packet(image, 1).mid(PacketWriteGuardAt, 4), Hex("A1 B2 C3 D4"))
        << "most significant byte first";
}

} // namespace
