// Script string literals: escaping raw text and undoing the escapes.
// With `quoted` set the result is wrapped in double quotes (by all four).
#pragma once

#include <string>

// UTF-8 text in and out; bytes of multi-byte characters pass unchanged.
std::string GetBackslashStringUTF8(std::string text, bool quoted);
std::string RemoveBackslashStringUTF8(std::string text, bool quoted);

// Text in the legacy code page (see CodePage.h) in and out.
std::string GetBackslashStringANSI(std::string text, bool quoted);
std::string RemoveBackslashStringANSI(std::string text, bool quoted);
