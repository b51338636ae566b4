// The page estimate of the device list and the single-byte sizes of the device program texts.
#include "device/DeviceComplexes.h"

#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

namespace {

struct TEstimateCase {
    quint64 Programs;
    quint64 Complexes;
    quint64 TextBytes;
    quint64 Pages;
};

class PageEstimateOf : public testing::TestWithParam<TEstimateCase> {};

TEST_P(PageEstimateOf, DirectoryPagesPlusTextPages) {
    const TEstimateCase& c = GetParam();
    EXPECT_EQ(PageEstimate(c.Programs, c.Complexes, c.TextBytes), c.Pages);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PageEstimateOf,
    testing::Values(TEstimateCase{0, 0, 0, 0},
                    // 24 entries fill a page, the 25th starts the next.
                    TEstimateCase{23, 1, 0, 1}, TEstimateCase{24, 1, 0, 2},
                    // 528 text bytes fill a page.
                    TEstimateCase{0, 1, 528, 2}, TEstimateCase{0, 1, 529, 3},
                    TEstimateCase{3990, 10, 12000, 190}, TEstimateCase{4020, 10, 12000, 191},
                    TEstimateCase{4034, 10, 12000, 192},
                    // After the accepted add of 20 programs: 4,010 programs in 11 complexes.
                    TEstimateCase{4010, 11, 17000, 201},
                    // Counts past 32 bits do not wrap round to a small estimate.
                    TEstimateCase{0xFFFFFFFFull, 1, 0, (0x100000000ull * 22 + 527) / 528}));

struct TSizeCase {
    const char* Name;
    QString ProgramName;
    QString Frequencies;
    quint32 Bytes;
};

void PrintTo(const TSizeCase& c, std::ostream* os) {
    *os << c.Name;
}

class DeviceTextSizeOf : public testing::TestWithParam<TSizeCase> {};

TEST_P(DeviceTextSizeOf, CountsBytesInTheCodePage) {
    const TSizeCase& c = GetParam();
    const TCodePage codePage("windows-1251");
    EXPECT_EQ(DeviceProgramTextSize({c.ProgramName, c.Frequencies, 1, 0}, codePage), c.Bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, DeviceTextSizeOf,
                         testing::Values(TSizeCase{"Latin", "Sleep", "[180] 728; 880;.", 23},
                                         // Six bytes in UTF-8, three in the code page.
                                         TSizeCase{"Cyrillic", u"Сон"_qs, "[60] 10;.", 14},
                                         TSizeCase{"CyrillicInTheText", u"Ї"_qs, u"[5] ю;."_qs, 10},
                                         // Outside the code page: one "?" each, a surrogate pair included.
                                         TSizeCase{"Unmappable", u"日😀"_qs, "[5] 1;.", 11}),
                         [](const testing::TestParamInfo<TSizeCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST(DeviceTextSize, SumsTheProgramTexts) {
    const TCodePage codePage("windows-1251");
    EXPECT_EQ(DeviceTextSize({}, codePage), 0u);
    EXPECT_EQ(DeviceTextSize({{"Sleep", "[180] 728; 880;.", 2, 0}, {u"Сон"_qs, "[60] 10;.", 1, 0}}, codePage),
              37u);
}

} // namespace
