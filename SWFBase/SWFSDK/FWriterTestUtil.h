// Helpers shared by the writer tests: run a writer into a fresh stream and
// show the bytes as lower-case hex.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "SWFBase/SWFSDK/FSWFStream.h"

namespace vex::swfsdk::test {

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char buf[3];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        s += buf;
    }
    return s;
}

inline std::vector<uint8_t> Written(const std::function<void(FSWFStream*)>& write) {
    FSWFStream s;
    write(&s);
    s.FlushBits();
    return s.TakeBytes();
}

}  // namespace vex::swfsdk::test
