/*
 * Writes and reads the frame of exchange files: the MD5 digest of the content's text, then the
 * content scrambled byte by byte, all as hexadecimal text. On writing, ExchangeFrame joins the
 * digest and the scrambled bytes, and EncodeExchangeFile passes that frame to a hex writer. On
 * reading, ReadExchangeFile and ReadExchangeBytes feed the file's pieces into a single THexParser,
 * whose state carries over from piece to piece. DecodeExchangeFile then splits off the digest,
 * unscrambles the rest and compares the digest with one computed afresh.
 */
#include "library/ExchangeFile.h"

#include "crypto/Md5Hash.h"
#include "platform/base/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Returns -1 for any character that is not a hexadecimal digit, so the caller can treat it as a
// blank or as a stop.
int HexValue(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// The amount is 0 to 7, and the bits pushed out on the left come back on the right: 0x81 rotated
// by 1 gives 0x102 | 0x01, which is cut to 0x03.
quint8 RotateLeft(quint8 byte, int amount) {
    return amount == 0 ? byte : static_cast<quint8>((byte << amount) | (byte >> (8 - amount)));
}

// The hexadecimal reader's state, kept between the pieces of a file.
class THexParser {
public:
    // False once the text has ended (a stopping character or too many bytes).
    bool Feed(QByteArrayView text) {
        // A digit left pending when a piece ends stays in FPending, so a pair split across two 64
        // KiB pieces still makes one byte.
        for (const char ch : text) {
            const int value = HexValue(ch);
            if (value >= 0) {
                if (FPending < 0) {
                    FPending = value;
                } else {
                    // The first digit is the high half: "5F" gives 5 * 16 + 15 = 95.
                    Emit(FPending * 16 + value);
                    FPending = -1;
                }
            } else {
                // Any character that is not a digit first closes a single pending digit as a byte
                // of its own; "A 5F" gives 0x0A and then 0x5F.
                EndPending();
                if (!IsBlank(ch))
                    FStopped = true;
            }
            // Returning false makes ReadExchangeBytes stop reading, so nothing after the end of
            // the text is read.
            if (FStopped || FResult.TooLong)
                return false;
        }
        return true;
    }

    // Flushes a last single digit and moves the result out, so each parser serves one text only.
    TExchangeBytes Finish() {
        EndPending();
        return std::move(FResult);
    }

private:
    // A single digit before a blank, a stop or the end is a byte of its own.
    void EndPending() {
        if (FPending >= 0)
            Emit(FPending);
        FPending = -1;
    }
    // Once the cap is reached the byte is dropped and TooLong is set; Feed returns false at its
    // next check.
    void Emit(int byte) {
        if (FResult.Bytes.size() >= ExchangeBufferSize)
            FResult.TooLong = true;
        else
            FResult.Bytes.append(static_cast<char>(byte));
    }

    TExchangeBytes FResult;
    int FPending = -1;
    bool FStopped = false;
};

} // namespace

// Wraps modulo 256: 250 + 10 gives 4, and Unscramble takes 4 back to 250.
quint8 TProgramFileScrambler::Scramble(quint8 byte, qsizetype) const {
    return static_cast<quint8>(byte + FOffset);
}

quint8 TProgramFileScrambler::Unscramble(quint8 byte, qsizetype) const {
    return static_cast<quint8>(byte - FOffset);
}

// Every entry is checked here as well as in ParseSchedule, so a schedule built any other way still
// rotates only by 0 to 7 bits; an empty schedule is allowed.
TComplexFileScrambler::TComplexFileScrambler(QList<int> schedule) : FSchedule(std::move(schedule)) {
    for (const int amount : FSchedule)
        if (amount < 0 || amount > 7)
            throw std::invalid_argument("A rotation must be from 0 to 7 bits");
}

// Blank text gives the empty schedule; "1, 3" gives {1, 3}; an empty entry, as in "1,,3", fails
// toInt and throws.
QList<int> TComplexFileScrambler::ParseSchedule(const QString& text) {
    QList<int> schedule;
    if (text.trimmed().isEmpty())
        return schedule;
    for (const QString& entry : text.split(',')) {
        bool ok = false;
        const int amount = entry.trimmed().toInt(&ok);
        if (!ok || amount < 0 || amount > 7)
            throw std::invalid_argument("Invalid rotation schedule entry '" + entry.toStdString() + "'");
        schedule << amount;
    }
    return schedule;
}

int TComplexFileScrambler::Amount(qsizetype position) const {
    // The schedule repeats: with {1, 3}, position 5 takes index 5 % 2 = 1 and so 3 bits.
    return FSchedule.isEmpty() ? 0 : FSchedule[position % FSchedule.size()];
}

quint8 TComplexFileScrambler::Scramble(quint8 byte, qsizetype position) const {
    return RotateLeft(byte, Amount(position));
}

quint8 TComplexFileScrambler::Unscramble(quint8 byte, qsizetype position) const {
    // Rotating left by 8 - a undoes a left rotation by a; the % 8 turns an amount of 0 into 0
    // rather than 8.
    return RotateLeft(byte, (8 - Amount(position)) % 8);
}

QByteArray HexOfBytes(QByteArrayView data) {
    // The high half of each byte comes first, so 0x3C gives "3C".
    QByteArray text(data.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<quint8>(data[i]);
        text[2 * i] = HexDigits[byte >> 4];
        text[2 * i + 1] = HexDigits[byte & 0x0F];
    }
    return text;
}

// The content is decoded through the code page and then turned into UCS-4 code points, so a
// character outside the basic plane becomes one "?" rather than two.
QByteArray ExchangeDigest(QByteArrayView content, const TCodePage& codePage) {
    QByteArray ascii;
    const QString text = codePage.ToUnicode(content);
    ascii.reserve(text.size());
    for (const char32_t ch : text.toUcs4())
        ascii.append(ch < 128 ? static_cast<char>(ch) : '?');
    const TFDDigest128 digest = TFDMD5Hash::Hash(ascii.constData(), static_cast<size_t>(ascii.size()));
    uint8_t bytes[16];
    digest.ToBytes(bytes);
    return HexOfBytes(QByteArrayView(bytes, 16));
}

QByteArray ExchangeFrame(QByteArrayView content, const TExchangeScrambler& scrambler,
                         const TCodePage& codePage) {
    // The size is checked before anything is built, so a frame written here never exceeds
    // ExchangeBufferSize and the reader's cap never cuts it short.
    if (content.size() > ExchangeContentLimit)
        throw TExchangeFileTooLarge();
    // The digest is taken of the unscrambled content, and the scrambling positions count from 0 at
    // the first content byte, not from the start of the digest.
    QByteArray frame = ExchangeDigest(content, codePage);
    frame.reserve(ExchangeDigestLength + content.size());
    for (qsizetype i = 0; i < content.size(); ++i)
        frame.append(static_cast<char>(scrambler.Scramble(static_cast<quint8>(content[i]), i)));
    return frame;
}

QByteArray EncodeExchangeFile(QByteArrayView content, const TExchangeScrambler& scrambler,
                              const TCodePage& codePage, const THexWriter& toHex) {
    return toHex(ExchangeFrame(content, scrambler, codePage));
}

TExchangeBytes HexToBytes(QByteArrayView text) {
    THexParser parser;
    parser.Feed(text);
    return parser.Finish();
}

TExchangeBytes ReadExchangeBytes(QIODevice& file) {
    THexParser parser;
    QByteArray piece;
    // Stops on an empty read (end of file or a read error) or when the parser reports that the
    // text has ended.
    do {
        piece = file.read(64 * 1024);
    } while (!piece.isEmpty() && parser.Feed(piece));
    return parser.Finish();
}

TExchangeFileReading DecodeExchangeFile(const TExchangeBytes& bytes, const TExchangeScrambler& scrambler,
                                        const TCodePage& codePage) {
    TExchangeFileReading reading;
    // A file shorter than 32 bytes leaves a short digest and empty content, and such a digest can
    // never equal the 32-character one computed from the content.
    reading.Digest = bytes.Bytes.left(ExchangeDigestLength);
    const QByteArrayView scrambled = QByteArrayView(bytes.Bytes).sliced(reading.Digest.size());
    reading.Content.reserve(scrambled.size());
    for (qsizetype i = 0; i < scrambled.size(); ++i)
        reading.Content.append(static_cast<char>(scrambler.Unscramble(static_cast<quint8>(scrambled[i]), i)));
    // A text that overflowed the buffer is refused even when its kept bytes match their digest.
    reading.Matches = !bytes.TooLong && reading.Digest == ExchangeDigest(reading.Content, codePage);
    return reading;
}

std::optional<TExchangeBytes> ReadExchangeFile(const QString& path) {
    // The check comes before the open, so a pipe or a device is never read.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ReadExchangeBytes(file);
}
