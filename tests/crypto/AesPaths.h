#pragma once
// The two ways the AES cryptor computes: the table code and the processor's AES instructions.
#include "crypto/AesBlockCryptor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

enum class TAesPath { Table, Instructions };

inline std::string AesPathName(const testing::TestParamInfo<TAesPath>& info) {
    return info.param == TAesPath::Table ? "TableCode" : "AesInstructions";
}

inline const auto AllAesPaths = testing::Values(TAesPath::Table, TAesPath::Instructions);

// Cryptors initialised while it lives take the given path.
class TAesPathScope {
public:
    explicit TAesPathScope(TAesPath path) : FForcedBefore(TFDBlockAESCryptor::TableCodeForced()) {
        TFDBlockAESCryptor::ForceTableCode(path == TAesPath::Table);
    }
    ~TAesPathScope() { TFDBlockAESCryptor::ForceTableCode(FForcedBefore); }
    TAesPathScope(const TAesPathScope&) = delete;
    TAesPathScope& operator=(const TAesPathScope&) = delete;

private:
    bool FForcedBefore;
};

// A test run once per path; the instructions' run is skipped on a processor without them.
template <typename TBase = testing::Test>
class TAesPathTest : public TBase, public testing::WithParamInterface<TAesPath> {
protected:
    void SetUp() override {
        TBase::SetUp();
        if (GetParam() == TAesPath::Instructions && !TFDBlockAESCryptor::HardwareAvailable())
            GTEST_SKIP() << "this processor has no AES instructions";
        FScope.emplace(GetParam());
    }
    void TearDown() override {
        FScope.reset();
        TBase::TearDown();
    }
    bool ExpectHardware() const { return GetParam() == TAesPath::Instructions; }

private:
    std::optional<TAesPathScope> FScope;
};
