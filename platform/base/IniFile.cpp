#include "platform/base/IniFile.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace {

// A section header line gives its name; any other line gives a null string.
QString SectionName(const QString& line) {
    QString text = line.trimmed();
    if (text.startsWith(QChar(0xFEFF))) // a byte order mark stays in the first line so Save keeps it
        text = text.mid(1).trimmed();
    if (!text.startsWith('['))
        return QString();
    const qsizetype close = text.indexOf(']');
    if (close < 0)
        return QString();
    const QString name = text.mid(1, close - 1).trimmed();
    return name.isNull() ? QString("") : name;
}

bool IsComment(const QString& text) {
    return text.startsWith(';') || text.startsWith('#');
}

// Splits a key line into key and value; false for blank lines, comments and lines without "=".
bool SplitKeyLine(const QString& line, QString& key, QString& value) {
    QString text = line.trimmed();
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1).trimmed();
    if (text.isEmpty() || IsComment(text) || text.startsWith('['))
        return false;
    const qsizetype equals = text.indexOf('=');
    if (equals <= 0)
        return false;
    key = text.left(equals).trimmed();
    value = text.mid(equals + 1).trimmed();
    return !key.isEmpty();
}

bool SameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

void CheckOneLine(const QString& text, const char* what) {
    if (text.contains('\n') || text.contains('\r'))
        throw std::invalid_argument(std::string("ini ") + what + " must not contain a line break");
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {
    Load();
}

void TIniFile::Load() {
    FLines.clear();
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return; // a missing or unreadable file reads as empty
    const QByteArray data = file.readAll();
    // The decoder would drop a byte order mark; keep it as the first character so Save writes it back.
    const QByteArray bom("\xEF\xBB\xBF");
    const QString text = data.startsWith(bom) ? QChar(0xFEFF) + QString::fromUtf8(data.mid(bom.size()))
                                              : QString::fromUtf8(data);
    if (text.isEmpty())
        return;
    // Each line keeps a "\r" of its own, so a file with Windows line ends is written back unchanged.
    FLines = text.split('\n');
}

void TIniFile::Save() const {
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the ini file " + FFileName.toStdString() + ": " +
                                 file.errorString().toStdString());
    const QByteArray data = FLines.join('\n').toUtf8();
    if (file.write(data) != data.size() || !file.commit())
        throw std::runtime_error("cannot write the ini file " + FFileName.toStdString() + ": " +
                                 file.errorString().toStdString());
}

int TIniFile::FindSection(const QString& section) const {
    for (int i = 0; i < FLines.size(); ++i) {
        const QString name = SectionName(FLines[i]);
        if (!name.isNull() && SameName(name, section))
            return i;
    }
    return -1;
}

int TIniFile::FindKey(int sectionLine, const QString& key) const {
    for (int i = sectionLine + 1; i < FLines.size(); ++i) {
        if (!SectionName(FLines[i]).isNull())
            break;
        QString name, value;
        if (SplitKeyLine(FLines[i], name, value) && SameName(name, key))
            return i;
    }
    return -1;
}

bool TIniFile::SectionExists(const QString& section) const {
    return FindSection(section) >= 0;
}

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    const int start = FindSection(section);
    if (start < 0)
        return keys;
    for (int i = start + 1; i < FLines.size(); ++i) {
        if (!SectionName(FLines[i]).isNull())
            break;
        QString name, value;
        if (SplitKeyLine(FLines[i], name, value))
            keys.append(name);
    }
    return keys;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const int start = FindSection(section);
    if (start < 0)
        return defaultValue;
    const int line = FindKey(start, key);
    if (line < 0)
        return defaultValue;
    QString name, value;
    SplitKeyLine(FLines[line], name, value);
    // As the system's ini reader does, one pair of quotes around a value is removed, so that a
    // text can keep blanks at its ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    const QString text = ReadString(section, key).trimmed();
    bool ok = false;
    int value = 0;
    // Decimal, or hexadecimal written as "0x1F" or "$1F".
    if (text.startsWith("0x", Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else if (text.startsWith('$'))
        value = text.mid(1).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    CheckOneLine(section, "section");
    CheckOneLine(key, "key");
    CheckOneLine(value, "value");
    // Start from the file as it is now, so that changes made since this object read it are kept.
    Load();
    const bool crlf = !FLines.isEmpty() && FLines.first().endsWith('\r');
    const QString lineEnd = crlf ? QString("\r") : QString();
    const QString keyLine = key.trimmed() + "=" + value;

    const int start = FindSection(section);
    if (start < 0) {
        // New section at the end; a final empty element stands for the file's last line end.
        const bool endsWithNewline = FLines.size() > 1 && FLines.last().isEmpty();
        if (endsWithNewline)
            FLines.removeLast();
        if (!FLines.isEmpty() && !FLines.last().trimmed().isEmpty())
            FLines.append(lineEnd);
        FLines.append("[" + section.trimmed() + "]" + lineEnd);
        FLines.append(keyLine + lineEnd);
        FLines.append(QString());
        Save();
        return;
    }

    const int line = FindKey(start, key);
    if (line >= 0) {
        QString name, oldValue;
        SplitKeyLine(FLines[line], name, oldValue);
        const bool ownCr = FLines[line].endsWith('\r');
        FLines[line] = name + "=" + value + (ownCr ? "\r" : "");
        Save();
        return;
    }

    // New key after the last key of its section (the section line when it has none), so blank lines
    // and comments in front of the next section stay in front of it.
    int last = start;
    for (int i = start + 1; i < FLines.size(); ++i) {
        if (!SectionName(FLines[i]).isNull())
            break;
        QString name, oldValue;
        if (SplitKeyLine(FLines[i], name, oldValue))
            last = i;
    }
    if (last == FLines.size() - 1) {
        // The last line of the file had no line end of its own.
        FLines[last] += crlf ? "\r" : "";
        FLines.append(keyLine);
    } else {
        FLines.insert(last + 1, keyLine + lineEnd);
    }
    Save();
}
