#include "platform/base/CodePage.h"

#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <vector>

namespace {

// UTF-32 in the machine's byte order, so that QString::toUcs4 and fromUcs4 need no swapping.
constexpr const char* Ucs4Name = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-32LE" : "UTF-32BE";

class TIconv {
public:
    TIconv(const QString& to, const QString& from)
        : FHandle(iconv_open(to.toLatin1().constData(), from.toLatin1().constData())) {
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("Unknown code page " + (to == Ucs4Name ? from : to).toStdString());
    }
    ~TIconv() { iconv_close(FHandle); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // Converts the input; at an input unit that cannot be converted, appends replacement and skips
    // skipUnit input bytes.
    QByteArray Convert(const char* data, size_t length, size_t skipUnit, QByteArrayView replacement) {
        QByteArray out;
        std::vector<char> chunk(4096);
        char* in = const_cast<char*>(data);
        size_t inLeft = length;
        while (inLeft > 0) {
            char* outPtr = chunk.data();
            size_t outLeft = chunk.size();
            const size_t result = iconv(FHandle, &in, &inLeft, &outPtr, &outLeft);
            out.append(chunk.data(), static_cast<qsizetype>(chunk.size() - outLeft));
            if (result != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ (not representable or invalid) or EINVAL (cut off at the end): one unit becomes
            // the replacement.
            iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
            out.append(replacement);
            const size_t skip = qMin(skipUnit, inLeft);
            in += skip;
            inLeft -= skip;
        }
        // Flush a stateful encoder's final shift sequence.
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        iconv(FHandle, nullptr, nullptr, &outPtr, &outLeft);
        out.append(chunk.data(), static_cast<qsizetype>(chunk.size() - outLeft));
        return out;
    }

private:
    iconv_t FHandle;
};

} // namespace

TCodePage::TCodePage(const QString& name) : FName(name.isEmpty() ? QString(DefaultName) : name) {}

QByteArray TCodePage::FromUnicode(const QString& text) const {
    TIconv converter(FName, Ucs4Name);
    // toUcs4 turns a lone surrogate into U+FFFD, which the code page then replaces by "?".
    const QList<uint> ucs4 = text.toUcs4();
    return converter.Convert(reinterpret_cast<const char*>(ucs4.constData()), ucs4.size() * sizeof(uint),
                             sizeof(uint), "?");
}

QString TCodePage::ToUnicode(QByteArrayView bytes) const {
    TIconv converter(Ucs4Name, FName);
    uint question = '?';
    const QByteArray ucs4 =
        converter.Convert(bytes.data(), static_cast<size_t>(bytes.size()), 1,
                          QByteArrayView(reinterpret_cast<const char*>(&question), sizeof(question)));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()), ucs4.size() / 4);
}

QString TCodePage::FirstMissingCharacter(const QString& text) const {
    if (ToUnicode(FromUnicode(text)) == text)
        return QString();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        if (ToUnicode(FromUnicode(character)) != character)
            return character;
        i += length - 1;
    }
    return QString();
}
