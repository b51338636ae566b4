#pragma once
// The device's complex memory image: one 543-byte packet per device page of 528 bytes, each ready to
// go out as one image record. From page 72 a linked two-level directory (an entry per complex, its
// programs' entries under it), then the texts of the complexes and programs as one byte stream.
#include "platform/base/CodePage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

inline constexpr quint16 ComplexAreaFirstPage = 72;
// The device's complex area holds this many pages from ComplexAreaFirstPage on.
inline constexpr int ComplexAreaPages = 192;
// Data bytes of one device page and of one directory entry; 24 entries fill a page.
inline constexpr int DevicePageSize = 528;
inline constexpr int DirectoryEntrySize = 22;
inline constexpr int DevicePacketSize = 543;
inline constexpr int DeviceImageBufferSize = 131072;
inline constexpr quint8 PacketCommandWritePage = 0x03;

// Packet layout.
inline constexpr int PacketWriteGuardAt = 2;
inline constexpr int PacketCommandAt = 6;
inline constexpr int PacketPageNumberAt = 7;
inline constexpr int PacketDataLengthAt = 10;
inline constexpr int PacketPageDataAt = 12;
inline constexpr int PacketPadAt = 540;
inline constexpr int PacketCrcAt = 541;

// One complex of the device list with its program rows in fProgram order; rows without a frequency
// text have no place in the image.
struct TImageProgram {
    QString Name;
    QString Frequencies;
};

struct TImageComplex {
    QString Name;
    std::vector<TImageProgram> Programs;
};

struct TDeviceImage {
    QByteArray Bytes;            // the packets, one after another
    quint16 DataAreaFirstPage{}; // first page of the texts; 0 for an empty list
    int PacketCount() const { return int(Bytes.size() / DevicePacketSize); }
};

// The list does not fit into the device's complex area.
class TDeviceImageTooLarge : public std::runtime_error {
public:
    explicit TDeviceImageTooLarge(int pages)
        : std::runtime_error("the complexes need " + std::to_string(pages) + " device pages"), FPages(pages) {
    }
    int Pages() const { return FPages; }

private:
    int FPages;
};

// The single-byte texts of the image: a complex's name and ":;.", and a program's name, ": " and its
// frequency text.
QByteArray ComplexDeviceText(const QString& name, const TCodePage& codePage);
QByteArray ProgramDeviceText(const QString& name, const QString& frequencies, const TCodePage& codePage);
// The pages of an image of this many directory entries (one per complex and per program) and text
// bytes: the directory pages, 24 entries a page, then the text pages.
quint64 ImagePages(quint64 entries, quint64 textBytes);

// CRC-16 with polynomial 0x8005, initial value 0, not reflected, no final XOR; computed bit by bit.
quint16 Crc16(QByteArrayView data);
// Writes the CRC of bytes 2 to length - 3 of the packet into its last two bytes, high byte first.
void PacketCrc16(quint8* packet, quint16 length);

// The write guard from its setting: decimal, or hexadecimal after "0x". Throws std::invalid_argument
// for any other text, so that no packet goes out with a guard nobody chose.
quint32 ParseWriteGuard(const QString& text);

// Compiles the list into packets. An empty list gives an empty image. Throws TDeviceImageTooLarge
// when the image needs more than ComplexAreaPages pages; iconv errors of the code page pass.
TDeviceImage CompileDeviceImage(const std::vector<TImageComplex>& complexes, quint32 writeGuard,
                                const TCodePage& codePage);
