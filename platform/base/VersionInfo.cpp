/*
 * Reads the version numbers from a file. It opens the file read-only, finds the version section of
 * a 64-bit little-endian ELF image through its section headers and section-name table, checks the
 * block's magic, and copies its four numbers into a TFileVersion. Any failure along the way yields
 * no version rather than an error.
 */
#include "platform/base/VersionInfo.h"

#include "platform/base/VersionBlock.h"

#include <QFile>

#include <cstring>
#include <elf.h>

QString TFileVersion::ToText() const {
    return QString("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build);
}

namespace {

// Seeks, then reads exactly size bytes into out. A failed seek or a short read returns false, so a
// truncated file fails instead of leaving out partly filled.
template <typename T> bool ReadAt(QFile& file, qint64 offset, T* out, qint64 size = sizeof(T)) {
    return file.seek(offset) && file.read(reinterpret_cast<char*>(out), size) == size;
}

// The named section of a 64-bit little-endian ELF file, or an empty array.
QByteArray ElfSection(QFile& file, const char* wanted) {
    Elf64_Ehdr header;
    // Only a 64-bit little-endian ELF header whose section-header entries have the expected size
    // is accepted, and the name-table index must lie within the section count.
    if (!ReadAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return {};
    Elf64_Shdr names;
    if (!ReadAt(file, header.e_shoff + qint64(header.e_shstrndx) * sizeof(Elf64_Shdr), &names))
        return {};
    const qint64 wantedLength = static_cast<qint64>(std::strlen(wanted)) + 1;
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        if (!ReadAt(file, header.e_shoff + qint64(i) * sizeof(Elf64_Shdr), &section))
            return {};
        // The whole name and its terminating zero must fit inside the name table; otherwise this
        // section cannot carry that name.
        if (Elf64_Xword(section.sh_name) + Elf64_Xword(wantedLength) > names.sh_size)
            continue;
        QByteArray name(wantedLength, '\0');
        if (!ReadAt(file, names.sh_offset + section.sh_name, name.data(), wantedLength))
            continue;
        // The compared bytes include the terminator, so a longer name that merely starts with the
        // wanted one does not match. A SHT_NOBITS section holds no bytes in the file.
        if (std::memcmp(name.constData(), wanted, wantedLength) != 0 || section.sh_type == SHT_NOBITS)
            continue;
        // A matching section larger than 4096 bytes ends the search with nothing.
        if (section.sh_size > 4096)
            return {};
        QByteArray bytes(static_cast<qsizetype>(section.sh_size), '\0');
        return ReadAt(file, section.sh_offset, bytes.data(), bytes.size()) ? bytes : QByteArray();
    }
    return {};
}

} // namespace

std::optional<TFileVersion> ReadFileVersion(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray block = ElfSection(file, VersionBlockSection);
    // A larger block is accepted; only its first sizeof(TVersionBlock) bytes are used.
    if (block.size() < static_cast<qsizetype>(sizeof(TVersionBlock)))
        return std::nullopt;
    TVersionBlock stored;
    std::memcpy(&stored, block.constData(), sizeof stored);
    if (std::memcmp(stored.Magic, VersionBlockMagic, sizeof stored.Magic) != 0)
        return std::nullopt;
    return TFileVersion{stored.Numbers[0], stored.Numbers[1], stored.Numbers[2], stored.Numbers[3]};
}
