// Font tests pin one face: every name and style opens DejaVu Sans regular, so
// bold and italic requests come out synthetic.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KMCommon/common/AppHooks.h"
#include "VAVIza/CSWFLib/kroModel_test.h"

namespace kro_test {

inline const char* PinnedFontPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

class PinnedFontTest : public ModelTest {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(PinnedFontPath())) GTEST_SKIP() << PinnedFontPath() << " missing (fonts-dejavu-core)";
        LibHooks hooks;
        hooks.fontPathByName = [](const char*, bool, bool, bool*, bool*) { return std::string(PinnedFontPath()); };
        RegisterLibHooks(hooks);
        ModelTest::SetUp();
    }
    void TearDown() override
    {
        ModelTest::TearDown();
        RegisterLibHooks(LibHooks());
    }
};

}  // namespace kro_test
