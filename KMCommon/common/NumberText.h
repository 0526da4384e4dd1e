// Numbers as script source text.
#pragma once

#include <string>

// The shortest decimal text that reads back as the same double. Whole numbers
// print without a fraction or exponent ("-0" keeps its sign); NaN and the
// infinities print as "NaN", "Infinity" and "-Infinity".
std::string ShortestDoubleText(double value);
// The same for a single-precision value: the shortest text that reads back as
// the same float ("0.1" for the float nearest to 0.1).
std::string ShortestFloatText(float value);
