/*
 * Turns converter values into XFL attribute texts and small elements: numbers with fixed decimals,
 * #RRGGBB colours, a per-thread cycle of layer outline colours, and builders that add SolidColor,
 * Matrix, Color and Actionscript elements through XFLAppend. Each builder reads its source object
 * through the pointer given at construction and formats its attributes with the helpers here. A
 * frame script longer than kMaxInlineScript is written to a side file under the thread's AS2ROOT
 * folder when one can be made, and the frame then holds only an include line.
 */
#include "FLAConvert/XFLLib/XFLValues.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/CodePage.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroValues.h"

namespace {

const std::array<const char*, 20> kLayerColors = {
    "#FF800A", "#9933CC", "#4FFF4F", "#FF4F4F", "#4F80FF", "#808080", "#4FFFFF",
    "#FF4FFF", "#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF", "#00FFFF",
    "#000000", "#0066CC", "#663399", "#33CCFF", "#CC33CC", "#CCCCCC",
};

// Per-thread position in the layer colour cycle; Reset puts it back to 0, and fixed-index lookups
// leave it alone.
thread_local int t_nLayer = 0;
thread_local std::string t_as2Root;

std::string Alpha(unsigned alpha)
{
    // Alpha as a fraction of 255 with 8 decimals: 128 gives 128/255, which prints as "0.50196081"
    // after the float rounding.
    return GetString(static_cast<float>(alpha / 255.0), 8);
}

}  // namespace

std::string GetString(int n)
{
    return std::to_string(n);
}

std::string GetString(float x, int decimals)
{
    // Infinities and NaN are written as 0, so infinity with 2 decimals gives "0.00".
    if (!std::isfinite(x))
        x = 0;
    // The magnitude is formatted and the sign prepended, so a negative that rounds to zero keeps
    // it (-0.001 at 2 decimals gives "-0.00"); -0.0f is not below zero and prints without a sign.
    const bool negative = x < 0;
    const double magnitude = std::fabs(static_cast<double>(x));
    // The first call only measures. The string is then sized to that length, and the second call
    // writes into it with size + 1 to count the terminator slot that std::string keeps.
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, magnitude);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, magnitude);
    return negative ? "-" + text : text;
}

std::string GetColorString(unsigned long rgb)
{
    char text[8];
    // Masking to 24 bits keeps the text at seven characters plus the terminator, which is what the
    // 8-byte buffer holds. Bits above the colour are dropped, so 0x1000000 gives "#000000".
    std::snprintf(text, sizeof text, "#%06lX", rgb & 0xFFFFFFul);
    return text;
}

std::string XFLLayerColor::GetLayerColor()
{
    // Wrapping before indexing keeps the counter in 0..19; the 21st call after Reset returns the
    // first colour again.
    t_nLayer %= static_cast<int>(kLayerColors.size());
    return kLayerColors[static_cast<size_t>(t_nLayer++)];
}

std::string XFLLayerColor::GetLayerColor(int index)
{
    const int n = static_cast<int>(kLayerColors.size());
    // The double modulo maps negative indexes into range too: 23 gives 3 ("#FF4F4F") and -1 gives
    // 19.
    return kLayerColors[static_cast<size_t>(((index % n) + n) % n)];
}

void XFLLayerColor::Reset()
{
    t_nLayer = 0;
}

void XFLSolidColor::BuildColor(XFLElement& parent, XFLDocument& doc) const
{
    XFLElement e = XFLAppend(parent, doc, "SolidColor");
    const kroColor& c = *m_pColor;
    e->setAttribute("color", GetColorString((c.red << 16) | (c.green << 8) | c.blue));
    if (c.alpha != 255)
        e->setAttribute("alpha", Alpha(c.alpha));
}

void XFLSolidColor::AppendColorAttribute(XFLElement& element, const std::string& name, unsigned long value)
{
    // The packed value holds red in its lowest byte and alpha in its highest: 0x800000FF gives
    // "#FF0000" with alpha "0.50196081".
    const unsigned long red = value & 0xFF, green = (value >> 8) & 0xFF, blue = (value >> 16) & 0xFF;
    const unsigned alpha = (value >> 24) & 0xFF;
    element->setAttribute(name, GetColorString((red << 16) | (green << 8) | blue));
    if (alpha != 255)
        element->setAttribute("alpha", Alpha(alpha));
}

void XFLMatrix::BuildMatrix(XFLElement& parent, XFLDocument& doc) const
{
    XFLElement holder = XFLAppend(parent, doc, "matrix");
    XFLElement e = XFLAppend(holder, doc, "Matrix");
    const kroMatrix& m = *m_pMatrix;
    e->setAttribute("a", GetString(m.m_e11, 8));
    e->setAttribute("d", GetString(m.m_e22, 8));
    e->setAttribute("b", GetString(m.m_e12, 8));
    e->setAttribute("c", GetString(m.m_e21, 8));
    // Translations are divided by 20 and kept to 2 decimals: 30 becomes "1.50" and -7 becomes
    // "-0.35".
    e->setAttribute("tx", GetString(static_cast<float>(m.m_x / 20.0), 2));
    e->setAttribute("ty", GetString(static_cast<float>(m.m_y / 20.0), 2));
}

void XFLCxForm::BuildMatrix(XFLElement& parent, XFLDocument& doc) const
{
    XFLElement holder = XFLAppend(parent, doc, "color");
    XFLElement e = XFLAppend(holder, doc, "Color");
    const kroCxform& c = *m_pCxform;
    // Multipliers get 8 decimals, and a NaN one prints as 0. Offsets are written as integers.
    e->setAttribute("alphaMultiplier", GetString(c.aa, 8));
    e->setAttribute("redMultiplier", GetString(c.ra, 8));
    e->setAttribute("blueMultiplier", GetString(c.ba, 8));
    e->setAttribute("greenMultiplier", GetString(c.ga, 8));
    e->setAttribute("alphaOffset", GetString(c.ab));
    e->setAttribute("redOffset", GetString(c.rb));
    e->setAttribute("blueOffset", GetString(c.bb));
    e->setAttribute("greenOffset", GetString(c.gb));
}

std::string& XFLAction::AS2ROOT()
{
    // A reference to the calling thread's string, so setting it affects only exports on that
    // thread.
    return t_as2Root;
}

std::string XFLAction::ScriptText() const
{
    std::string text;
    // The init action's text comes first, then the action's; either pointer may be null.
    if (m_pInitAction)
        text = m_pInitAction->m_sourceCode;
    if (m_pAction)
        text += m_pAction->m_sourceCode;
    return text;
}

namespace {

// Writes a long script to a new side file in the export root; the line that
// includes it, or empty when no file could be made.
std::string SideFileInclude(const std::string& text)
{
    std::string root = XFLAction::AS2ROOT();
    if (root.empty())
        return {};
    if (root.back() != '/')
        root += '/';
    // The side file holds the three header bytes, then the script converted from ANSI to UTF-8.
    std::string bytes(reinterpret_cast<const char*>(_g_mac_maccommon_utf8header), 3);
    bytes += GetUTF8FromANSI(text);
    const std::string path = WriteNewSideFile(root, "xfl_tmp_as_", ".as", bytes.data(), bytes.size());
    if (path.empty())
        return {};
    // Only the file name after the last slash or backslash is included. With no separator,
    // find_last_of yields npos, and npos + 1 wraps to 0, keeping the whole path.
    return "#include \"" + path.substr(path.find_last_of("/\\") + 1) + "\"\r\n";
}

}  // namespace

void XFLAction::BuildAction(XFLElement& parent, XFLDocument& doc) const
{
    std::string text = ScriptText();
    // An empty script, including the case of two null actions, adds no element at all.
    if (text.empty())
        return;
    // The limit is checked on the text before UTF-8 conversion: 65535 bytes stay inline, while
    // 65536 go to a side file.
    if (text.size() > kMaxInlineScript) {
        // Without a side file the script stays inline rather than naming a missing file.
        if (std::string include = SideFileInclude(text); !include.empty())
            text = std::move(include);
    }
    XFLElement holder = XFLAppend(parent, doc, "Actionscript");
    XFLElement script = XFLAppend(holder, doc, "script");
    XFLAppendCData(script, doc, text);
}
