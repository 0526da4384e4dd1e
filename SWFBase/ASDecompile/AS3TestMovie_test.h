// Test support: DoABC blocks of a movie file, and an independent count of an
// ABC block's tables to check the reader against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace as3test {

struct AbcBlock {
    uint8_t tagCode = 0;              // 72 or 82
    std::vector<uint8_t> body;        // the whole tag body
};

// Reads FWS and CWS movies (not LZMA ones) and answers their DoABC tag bodies;
// empty when the file cannot be read.
std::vector<AbcBlock> ReadAbcBlocks(const std::string& path);

struct AbcCounts {
    bool ok = false;
    uint32_t ints = 0, uints = 0, doubles = 0, strings = 0, namespaces = 0, nsSets = 0,
             multinames = 0, methods = 0, metadata = 0, classes = 0, scripts = 0, bodies = 0;
    std::vector<std::string> strings_;  // the string pool, entry 0 included
};

// Walks the block (after the DoABC2 header when there is one) on its own.
AbcCounts CountAbc(const AbcBlock& block);

// Every movie under the fixture folders that holds DoABC tags.
std::vector<std::string> AbcFixtureMovies();

}  // namespace as3test
