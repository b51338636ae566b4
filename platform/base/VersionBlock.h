#pragma once
// Layout of the version block in its own ELF section.
#include <cstdint>

inline constexpr const char* VersionBlockSection = ".kavrel_version";
inline constexpr char VersionBlockMagic[8] = {'K', 'V', 'R', 'L', 'V', 'E', 'R', '1'};

struct TVersionBlock {
    char Magic[8];
    uint16_t Numbers[4]; // major, minor, release, build
};
