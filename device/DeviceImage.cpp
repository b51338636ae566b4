/*
 * Compiles the list of complexes into the packets of the device's complex area. CompileDeviceImage
 * first renders every text and counts entries and text bytes, so the whole size is checked before
 * anything is written. It then hands the directory entries, and afterwards the text stream, to one
 * TPageWriter. The writer fills 528-byte pages, each wrapped in a 543-byte packet with the write
 * guard, the page number and a CRC, and appends a packet when its page is full or closed. Entries
 * refer to one another and to texts by page and offset, computed from entry numbers and text
 * positions, so the writing order must match that arithmetic.
 */
#include "device/DeviceImage.h"

#include <climits>
#include <cstring>

namespace {

// Fills each of the four bytes of an absent link and the two closing bytes of every directory
// entry.
constexpr quint8 NoLink = 0xFF;

// Writes the pages one after another from ComplexAreaFirstPage: a page is appended to the image when
// its last byte is written or when the writer is closed with bytes in it.
class TPageWriter {
public:
    // Opens the first page at once, so the first Write lands at offset 0 of the packet for page
    // ComplexAreaFirstPage.
    TPageWriter(QByteArray& image, quint32 writeGuard) : FImage(image), FGuard(writeGuard) {
        Start(ComplexAreaFirstPage);
    }

    // A run of bytes may span pages: 30 bytes written at offset 520 put 8 on this page, close it,
    // and the other 22 start the next page at offset 0.
    void Write(QByteArrayView bytes) {
        while (!bytes.isEmpty()) {
            const qsizetype room = DevicePageSize - FOffset;
            const qsizetype count = qMin(room, bytes.size());
            std::memcpy(FPacket + PacketPageDataAt + FOffset, bytes.data(), size_t(count));
            FOffset += int(count);
            bytes = bytes.sliced(count);
            if (FOffset == DevicePageSize)
                CloseAndStartNext();
        }
    }

    // Ends the open page early; an empty page is not part of the image.
    void CloseIfUsed() {
        if (FOffset > 0)
            CloseAndStartNext();
    }

private:
    void Start(quint32 page) {
        FPage = page;
        FOffset = 0;
        // Filling first leaves the unused data bytes of a part-filled last page at 0xFF.
        std::memset(FPacket, 0xFF, sizeof FPacket);
        // Multi-byte header fields go high byte first: a length that counts every byte after these
        // two (541), then the write guard, the write command, a 3-byte page number and the data
        // length 528; the data start at byte 12.
        FPacket[0] = quint8((DevicePacketSize - 2) >> 8);
        FPacket[1] = quint8(DevicePacketSize - 2);
        for (int i = 0; i < 4; ++i)
            FPacket[PacketWriteGuardAt + i] = quint8(FGuard >> (24 - 8 * i));
        FPacket[PacketCommandAt] = PacketCommandWritePage;
        FPacket[PacketPageNumberAt] = quint8(page >> 16);
        FPacket[PacketPageNumberAt + 1] = quint8(page >> 8);
        FPacket[PacketPageNumberAt + 2] = quint8(page);
        FPacket[PacketDataLengthAt] = quint8(DevicePageSize >> 8);
        FPacket[PacketDataLengthAt + 1] = quint8(DevicePageSize);
        // The pad byte sits between the data and the CRC; the CRC bytes are filled only when the
        // page closes.
        FPacket[PacketPadAt] = 0x00;
    }

    void CloseAndStartNext() {
        // The size was checked before the first page; this only keeps the buffer's bound.
        if (FImage.size() + DevicePacketSize > DeviceImageBufferSize)
            throw TDeviceImageTooLarge(int(FImage.size() / DevicePacketSize) + 1);
        // The CRC is taken only once the page is finished, so it covers every data byte.
        PacketCrc16(FPacket, DevicePacketSize);
        FImage.append(reinterpret_cast<const char*>(FPacket), DevicePacketSize);
        Start(FPage + 1);
    }

    QByteArray& FImage;
    quint32 FGuard;
    quint32 FPage = 0;
    int FOffset = 0;
    quint8 FPacket[DevicePacketSize];
};

// A directory link as a page and an offset within it; a default TLink is the absent link.
struct TLink {
    quint16 Page = 0;
    quint16 Offset = 0;
    bool None = true;
};

// Entries are numbered from 1 in directory order: entry 25 starts at byte 24 × 22 = 528, which is
// page 73, offset 0.
TLink EntryLink(quint32 entry) {
    const quint32 at = (entry - 1) * DirectoryEntrySize;
    return {quint16(ComplexAreaFirstPage + at / DevicePageSize), quint16(at % DevicePageSize), false};
}

// A position in the text stream as a page and offset counted from the data area: position 600 with
// data from page 74 is page 75, offset 72.
TLink TextLink(quint16 dataAreaFirstPage, quint32 position) {
    return {quint16(dataAreaFirstPage + position / DevicePageSize), quint16(position % DevicePageSize),
            false};
}

const TLink None{};

// Four bytes: the page, low byte first, then the offset, low byte first; an absent link is four
// NoLink bytes.
void AppendLink(QByteArray& entry, const TLink& link) {
    if (link.None) {
        entry.append(4, char(NoLink));
        return;
    }
    entry.append(char(link.Page & 0xFF)).append(char(link.Page >> 8));
    entry.append(char(link.Offset & 0xFF)).append(char(link.Offset >> 8));
}

// Five 4-byte links in the order next, previous, parent, child, text, then two NoLink bytes: 22
// bytes, one DirectoryEntrySize.
QByteArray DirectoryEntry(const TLink& next, const TLink& prev, const TLink& parent, const TLink& child,
                          const TLink& text) {
    QByteArray entry;
    entry.reserve(DirectoryEntrySize);
    for (const TLink* link : {&next, &prev, &parent, &child, &text})
        AppendLink(entry, *link);
    entry.append(2, char(NoLink));
    return entry;
}

// Rounds up: 0 bytes need 0 pages, 528 need 1, 529 need 2.
quint64 PagesFor(quint64 bytes) {
    return quint64((bytes + DevicePageSize - 1) / DevicePageSize);
}

// The single-byte texts of one complex: its own first, then its programs'.
struct TComplexTexts {
    QByteArray Own;
    std::vector<QByteArray> Programs;
};

} // namespace

QByteArray ComplexDeviceText(const QString& name, const TCodePage& codePage) {
    return codePage.FromUnicode(name) + ":;.";
}

QByteArray ProgramDeviceText(const QString& name, const QString& frequencies, const TCodePage& codePage) {
    return codePage.FromUnicode(name) + ": " + codePage.FromUnicode(frequencies);
}

quint64 ImagePages(quint64 entries, quint64 textBytes) {
    return PagesFor(entries * DirectoryEntrySize) + PagesFor(textBytes);
}

quint16 Crc16(QByteArrayView data) {
    quint16 crc = 0;
    // Each byte enters the top of the register and is shifted out bit by bit, most significant
    // first.
    for (const char byte : data) {
        crc ^= quint16(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x8005) : quint16(crc << 1);
    }
    return crc;
}

void PacketCrc16(quint8* packet, quint16 length) {
    // Leaves out bytes 0 and 1 (the length) and the two CRC bytes themselves.
    const quint16 crc = Crc16(QByteArrayView(reinterpret_cast<const char*>(packet) + 2, length - 4));
    packet[length - 2] = quint8(crc >> 8);
    packet[length - 1] = quint8(crc);
}

quint32 ParseWriteGuard(const QString& text) {
    bool ok = false;
    const QString trimmed = text.trimmed();
    // " 42 " gives 42 and "0x1F" gives 31; "0x" alone leaves an empty text, which toUInt rejects.
    const quint32 value = trimmed.startsWith("0x", Qt::CaseInsensitive) ? trimmed.mid(2).toUInt(&ok, 16)
                                                                        : trimmed.toUInt(&ok, 10);
    if (!ok || trimmed.isEmpty())
        throw std::invalid_argument("the device write guard setting is not a 32-bit number");
    return value;
}

TDeviceImage CompileDeviceImage(const std::vector<TImageComplex>& complexes, quint32 writeGuard,
                                const TCodePage& codePage) {
    TDeviceImage image;
    if (complexes.empty())
        return image;

    // The programs are counted here, from the rows themselves, so the links always match the
    // entries that are written.
    std::vector<TComplexTexts> texts;
    quint64 entries = 0;
    quint64 textBytes = 0;
    for (const TImageComplex& complex : complexes) {
        TComplexTexts complexTexts;
        complexTexts.Own = ComplexDeviceText(complex.Name, codePage);
        textBytes += quint64(complexTexts.Own.size());
        for (const TImageProgram& program : complex.Programs) {
            // A program without a frequency text gets neither an entry nor a text.
            if (program.Frequencies.isEmpty())
                continue;
            complexTexts.Programs.push_back(ProgramDeviceText(program.Name, program.Frequencies, codePage));
            textBytes += quint64(complexTexts.Programs.back().size());
        }
        // One entry for the complex and one for each program that was kept.
        entries += 1 + complexTexts.Programs.size();
        texts.push_back(std::move(complexTexts));
    }
    const auto directoryPages = quint32(PagesFor(entries * DirectoryEntrySize));
    const quint64 pages = ImagePages(entries, textBytes);
    // The check runs before any page is written, so a list that is too large leaves no partial
    // image; the page count is clamped to fit the exception's int.
    if (pages > quint64(ComplexAreaPages))
        throw TDeviceImageTooLarge(int(qMin<quint64>(pages, INT_MAX)));
    // The texts start on the first page after the directory: 30 entries take 660 bytes, which is
    // two pages, so the texts start on page 74.
    image.DataAreaFirstPage = quint16(ComplexAreaFirstPage + directoryPages);
    image.Bytes.reserve(qsizetype(pages * DevicePacketSize));

    TPageWriter writer(image.Bytes, writeGuard);
    // Every complex names entry 1 as its parent, the first complex included.
    const TLink root = EntryLink(1);
    quint32 complexEntry = 1;
    quint32 previousComplex = 0;
    quint32 textPosition = 0;
    for (size_t c = 0; c < texts.size(); ++c) {
        const quint32 programs = quint32(texts[c].Programs.size());
        const bool last = c + 1 == texts.size();
        // Entries are numbered in writing order. With two complexes of 2 and 1 kept programs, the
        // entries are 1 (first complex), 2 and 3 (its programs), 4 (second complex) and 5; entry
        // 1's next is 4, entry 4's previous is 1, and the last complex has no next.
        writer.Write(DirectoryEntry(
            last ? None : EntryLink(complexEntry + programs + 1), c == 0 ? None : EntryLink(previousComplex),
            root, EntryLink(complexEntry + 1), TextLink(image.DataAreaFirstPage, textPosition)));
        // textPosition advances in the same order in which the texts are written below, so each
        // text link points at its own text.
        textPosition += quint32(texts[c].Own.size());
        for (quint32 j = 1; j <= programs; ++j) {
            const quint32 entry = complexEntry + j;
            // A program links only to its neighbours within its complex (the first has no
            // previous, the last no next) and to its complex as parent; it has no child.
            writer.Write(DirectoryEntry(j == programs ? None : EntryLink(entry + 1),
                                        j == 1 ? None : EntryLink(entry - 1), EntryLink(complexEntry), None,
                                        TextLink(image.DataAreaFirstPage, textPosition)));
            textPosition += quint32(texts[c].Programs[j - 1].size());
        }
        previousComplex = complexEntry;
        complexEntry += programs + 1;
    }
    // Closing the directory's last page here makes the texts start exactly on DataAreaFirstPage.
    writer.CloseIfUsed();

    // The texts run on as one stream across page boundaries, each complex's own text before its
    // programs'.
    for (const TComplexTexts& complexTexts : texts) {
        writer.Write(complexTexts.Own);
        for (const QByteArray& text : complexTexts.Programs)
            writer.Write(text);
    }
    // The last, part-filled text page goes out too, its unused bytes left at 0xFF.
    writer.CloseIfUsed();
    return image;
}
