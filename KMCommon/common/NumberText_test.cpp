/*
 * Checks number text for scripts: exact strings for doubles and floats, covering signed zero, huge
 * whole numbers, exponent forms and non-finite values, then round trips through strtod for
 * fractions and for the largest double.
 */
#include "KMCommon/common/NumberText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace {

TEST(NumberText, ShortestTextOfDoubles)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-7.0, "-7"},
        {4294967295.0, "4294967295"},
        {1e21, "1000000000000000000000"},
        {1e39, "999999999999999939709166371603178586112"},
        {10485760.5, "10485760.5"},
        {0.99999999999, "0.99999999999"},
        {127.99609375, "127.99609375"},
        {0.1, "0.1"},
        {-2.25, "-2.25"},
        {1e-15, "1e-15"},
        {1.5e-7, "1.5e-07"},
        {0.1f, "0.10000000149011612"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    // Whole values print every digit of the stored double, so 1e39 shows its binary value rather
    // than a 1 and 39 zeros; 0.1f widened to double prints the double's digits; exponents have at
    // least two digits, as in "1.5e-07".
    for (const auto& c : cases) EXPECT_EQ(ShortestDoubleText(c.value), c.text) << c.text;
}

TEST(NumberText, ShortestTextOfFloats)
{
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"}, {0.5f, "0.5"}, {-2.25f, "-2.25"}, {3.0f, "3"}, {16777216.0f, "16777216"},
        {1e-10f, "1e-10"}, {3.4028235e38f, "340282346638528859811704183484516925440"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortestFloatText(c.value), c.text) << c.text;
}

TEST(NumberText, FractionsReadBackExactly)
{
    // These fractions have long shortest forms, so the result is checked by parsing it back
    // instead of by text.
    const double values[] = {1.0 / 3, 2.0 / 3, 1e300 / 7, 123456.789e-200, 0.30000000000000004};
    for (double v : values) {
        const std::string text = ShortestDoubleText(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
}

TEST(NumberText, LargestDoubleIsWholeAndExact)
{
    const double max = std::numeric_limits<double>::max();
    const std::string text = ShortestDoubleText(max);
    // The largest double is whole, so it prints in fixed form with 309 digits, within the 400-byte
    // buffer.
    EXPECT_EQ(text.size(), 309u);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), max);
}

}  // namespace
