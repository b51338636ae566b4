#pragma once
// The file version block that the build embeds in the executable, read back from a file by path.
#include <QString>

#include <cstdint>
#include <optional>

struct TFileVersion {
    uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
    QString ToText() const; // "2.0.10.8"
};

// The version block of an executable or shared object, or nothing when the file has none.
std::optional<TFileVersion> ReadFileVersion(const QString& path);
