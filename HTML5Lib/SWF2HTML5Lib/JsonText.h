// Texts of a movie made fit for JSON: valid UTF-8 whatever the bytes.
#pragma once

#include <cstdint>
#include <string>

#include "KMCommon/common/UTF8.h"

namespace html5 {

// Invalid sequences, surrogates and overlong forms become U+FFFD.
using ::ValidUtf8;
std::string Utf8Of(const std::wstring& text);
// One code point; U+FFFD for a surrogate or a value past U+10FFFF.
std::string Utf8Char(uint32_t code);

}  // namespace html5
