#include "KMCommon/common/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

template <typename T>
std::string Shortest(T value)
{
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Whole numbers in full digits, as scripts write them; "%.0f" of a whole
    // double is exact, so it reads back unchanged.
    if (value == std::floor(value)) {
        char buffer[400];  // the largest double has 309 digits
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string ShortestDoubleText(double value) { return Shortest(value); }

std::string ShortestFloatText(float value) { return Shortest(value); }
