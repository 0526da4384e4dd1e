#include "KMCommon/common/NumberText.h"

#include <charconv>
#include <cmath>

namespace {

template <typename T>
std::string Shortest(T value)
{
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Whole numbers in plain digits, as scripts write them; other values in
    // whichever of the plain and the exponent form is shorter.
    char buffer[400];  // the largest double has 309 digits
    const auto result = value == std::floor(value)
                            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string ShortestDoubleText(double value) { return Shortest(value); }

std::string ShortestFloatText(float value) { return Shortest(value); }
