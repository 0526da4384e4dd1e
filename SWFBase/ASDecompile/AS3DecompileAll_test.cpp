#include "SWFBase/ASDecompile/AS3DecompileAll.h"

#include <gtest/gtest.h>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/AS3TestMovie_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The fuzz target's seeds (the real movies' blocks), replayed, and blocks cut
// and damaged from them: every view of every one gives text without a fault.
TEST(AS3DecompileAll, SeedsAndDamagedSeedsReplay) {
    VEX_REQUIRE_FIXTURES();
    for (const char* movie : {"real/ZeroClipboard.swf", "real/jquery.jplayer.swf", "real/soundmanager2_flash9.swf"}) {
        for (const auto& block : as3test::ReadAbcBlocks(vex::test::Fixture(movie))) {
            EXPECT_GT(AS3DecompileAll(block.body.data(), block.body.size(), block.tagCode), 0u) << movie;
            // Flip bytes through the block (deterministically) and cut it short.
            Bytes damaged = block.body;
            for (size_t i = 37; i < damaged.size(); i += 97) damaged[i] = static_cast<uint8_t>(damaged[i] * 31 + 7);
            AS3DecompileAll(damaged.data(), damaged.size(), block.tagCode);
            AS3DecompileAll(damaged.data(), damaged.size() / 2, block.tagCode);
        }
    }
}

TEST(AS3DecompileAll, TinyAndEmptyBlocks) {
    const Bytes cases[] = {{}, {0x10}, {0x10, 0x00, 0x2E, 0x00}, Bytes(64, 0xFF), Bytes(64, 0x00)};
    for (const auto& b : cases) {
        AS3DecompileAll(b.data(), b.size(), 72);
        AS3DecompileAll(b.data(), b.size(), 82);
    }
}

}  // namespace
