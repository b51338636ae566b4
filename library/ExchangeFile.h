#pragma once
// The frame of program files and complex files: the MD5 digest of the content as 32 characters of
// text, then the content with each byte scrambled, all written as hexadecimal text.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class QIODevice;
class TCodePage;

// The largest frame: the digest text and at most ExchangeContentLimit content bytes.
inline constexpr qsizetype ExchangeBufferSize = 20480;
inline constexpr qsizetype ExchangeDigestLength = 32;
inline constexpr qsizetype ExchangeContentLimit = ExchangeBufferSize - ExchangeDigestLength;

// A content whose frame would not fit ExchangeBufferSize.
class TExchangeFileTooLarge : public std::length_error {
public:
    TExchangeFileTooLarge() : std::length_error("The content does not fit an exchange file") {}
};

// Scrambles each content byte by itself; position counts the content bytes from 0.
class TExchangeScrambler {
public:
    virtual ~TExchangeScrambler() = default;
    virtual quint8 Scramble(quint8 byte, qsizetype position) const = 0;
    virtual quint8 Unscramble(quint8 byte, qsizetype position) const = 0;
};

// Program files: the byte plus a fixed offset, modulo 256.
class TProgramFileScrambler : public TExchangeScrambler {
public:
    explicit TProgramFileScrambler(quint8 offset) : FOffset(offset) {}
    quint8 Scramble(quint8 byte, qsizetype position) const override;
    quint8 Unscramble(quint8 byte, qsizetype position) const override;

private:
    quint8 FOffset;
};

// Complex files: the byte rotated left within its 8 bits by the schedule's entry for its position
// (the schedule repeats); an empty schedule rotates nothing.
class TComplexFileScrambler : public TExchangeScrambler {
public:
    explicit TComplexFileScrambler(QList<int> schedule);
    // "1,3,5,7" with optional blanks; every entry from 0 to 7. Throws std::invalid_argument.
    static QList<int> ParseSchedule(const QString& text);

    quint8 Scramble(quint8 byte, qsizetype position) const override;
    quint8 Unscramble(quint8 byte, qsizetype position) const override;

private:
    int Amount(qsizetype position) const;
    QList<int> FSchedule;
};

// Two uppercase hexadecimal digits per byte; no bytes give the empty text.
QByteArray HexOfBytes(QByteArrayView data);
using THexWriter = std::function<QByteArray(QByteArrayView)>;

// MD5 of the content taken as text of the code page, where every character outside 7-bit ASCII
// counts as one "?", as 32 uppercase hexadecimal digits. So the digest does not depend on which
// single-byte code page wrote the file.
QByteArray ExchangeDigest(QByteArrayView content, const TCodePage& codePage);

// The digest text followed by the scrambled content. Throws TExchangeFileTooLarge.
QByteArray ExchangeFrame(QByteArrayView content, const TExchangeScrambler& scrambler,
                         const TCodePage& codePage);
// The text of an exchange file: the frame through toHex.
QByteArray EncodeExchangeFile(QByteArrayView content, const TExchangeScrambler& scrambler,
                              const TCodePage& codePage, const THexWriter& toHex = HexOfBytes);

// The bytes of a file's hexadecimal text: white space is skipped, one or two digits of either case
// make a byte, and the first other character ends the text. At most ExchangeBufferSize bytes are
// kept; TooLong tells that the text held more.
struct TExchangeBytes {
    QByteArray Bytes;
    bool TooLong = false;
};
TExchangeBytes HexToBytes(QByteArrayView text);
// The same, read from a file in pieces, so a huge file is never held whole.
TExchangeBytes ReadExchangeBytes(QIODevice& file);

struct TExchangeFileReading {
    QByteArray Digest;  // the digest text read (fewer than 32 bytes in a short file)
    QByteArray Content; // unscrambled
    bool Matches = false;
};
// Splits the bytes into digest text and content and checks the digest exactly, letter case included.
// A file beyond ExchangeBufferSize never matches.
TExchangeFileReading DecodeExchangeFile(const TExchangeBytes& bytes, const TExchangeScrambler& scrambler,
                                        const TCodePage& codePage);

// The bytes of the exchange file at path; none when it is not a regular file (reading a pipe or a
// device would wait for ever) or cannot be opened.
std::optional<TExchangeBytes> ReadExchangeFile(const QString& path);
