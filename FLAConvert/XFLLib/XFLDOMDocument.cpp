/*
 * Builds the text of DOMDocument.xml. It writes the stage attributes from SetMovieProperties (or
 * the header defaults), one entry per library item, the main timeline, a palette of solid swatches
 * and a fixed set of gradient swatches. The 252 solid swatches are computed from their index by
 * SwatchColour and converted to hue, saturation and brightness on a 0..240 scale. Any value that
 * rounds to zero is left out. AssignLayerID keeps a counter across calls on the same object.
 */
#include "FLAConvert/XFLLib/XFLDOMDocument.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "FLAConvert/XFLLib/XFLLibrary.h"
#include "FLAConvert/XFLLib/XFLTimeline.h"
#include "FLAConvert/XFLLib/XFLValues.h"

void XFLDOMDocument::SetMovieProperties(unsigned long width, unsigned long height, float frameRate,
                                        unsigned long backgroundColor)
{
    m_width = width;
    m_height = height;
    m_frameRate = frameRate;
    m_backgroundColor = backgroundColor;
}

std::string XFLDOMDocument::AssignLayerID()
{
    // The counter is incremented before use, so the first call gives "Layer 1", the second "Layer
    // 2".
    return "Layer " + std::to_string(++m_layerCount);
}

std::string XFLDOMDocument::BuildDocument(kroMovieClip* mainTimeline, XFLLibrary* library)
{
    XFLDocument doc = XFLNewDocument();
    XFLElement root = doc->createElement("DOMDocument");
    root->setAttribute("currentTimeline", "1");
    root->setAttribute("xflVersion", "2.0");
    XFLSetNamespaces(root);
    root->setAttribute("width", GetString(static_cast<int>(m_width)));
    root->setAttribute("height", GetString(static_cast<int>(m_height)));
    // Two decimals, e.g. 23.976 becomes "23.98" and 12 becomes "12.00".
    root->setAttribute("frameRate", GetString(m_frameRate, 2));
    root->setAttribute("backgroundColor", GetColorString(m_backgroundColor));
    // Each library item appends its own description while the batch is alive. With no library only
    // the stage, timeline and swatches are written.
    if (library) {
        XFLAppendBatch batch(root, doc, XFLAppendBatch::kListsBelow);
        for (const auto& item : library->m_elements)
            item->AddDescription(root, doc);
    }
    XFLElement timelines = XFLAppend(root, doc, "timelines");
    // The SWF is passed only when a library exists; the timelines element is appended even for a
    // null main timeline.
    XFLMovieClip(mainTimeline, library ? library->m_pSWF : nullptr).BuinldMovieClip(timelines, doc);
    BuildswatchLists(root, doc);
    BuildextendedSwatchLists(root, doc);
    return XFLSerialize(root);
}

namespace {

// Colour of palette index k, laid out as 12 rows of 21 columns. Columns 0 and 2 return 0 and
// column 1 takes the fixed table. Columns 3 to 20 form a cube: red from the column's block of six
// plus 0x99 in rows 6 to 11, green from the column within the block, blue from the row. E.g. k =
// 251: row 11, column 20, w = 17, red 0x66 + 0x99 = 0xFF, green 0xFF, blue 0xFF, giving white.
unsigned long SwatchColour(int k)
{
    static const unsigned long kColumn1[12] = {0x000000, 0x333333, 0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF,
                                               0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    const int r = k / 21;
    const int c = k % 21;
    if (c == 0 || c == 2)
        return 0;
    if (c == 1)
        return kColumn1[r];
    const int w = c - 3;
    const unsigned long red = 0x33 * (w / 6) + (r >= 6 ? 0x99 : 0);
    const unsigned long green = 0x33 * (w % 6);
    const unsigned long blue = 0x33 * (r % 6);
    return red << 16 | green << 8 | blue;
}

// Scales a 0..1 value to 0..240 and rounds it. Zero becomes an empty text so the attribute is left
// out. When capped, 240 becomes 239, e.g. full saturation gives "239".
std::string Scaled(double v, bool capped)
{
    long n = std::lround(v * 240.0);
    if (capped && n == 240)
        n = 239;
    return n == 0 ? std::string() : std::to_string(n);
}

}  // namespace

XFLDOMDocument::SwatchRow XFLDOMDocument::SwatchRowAt(int k)
{
    const unsigned long rgb = SwatchColour(k);
    // Zero stands for no colour, so a black swatch also gets no attributes, e.g. k = 3 (column 3,
    // w = 0).
    if (rgb == 0)
        return {};
    // RGB to HSL. E.g. #003300: hi = g = 0.2, lo = 0, l = 0.1, s = 0.2 / 0.2 = 1, h = 2 / 6. This
    // gives hue 80, saturation 239 and brightness 24.
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const double l = (hi + lo) / 2;
    double h = 0, s = 0;
    // Greys keep hue and saturation 0, which Scaled leaves out; only brightness is written.
    if (hi != lo) {
        const double d = hi - lo;
        s = l <= 0.5 ? d / (hi + lo) : d / (2.0 - hi - lo);
        if (hi == r)
            h = (g - b) / d;
        else if (hi == g)
            h = 2.0 + (b - r) / d;
        else
            h = 4.0 + (r - g) / d;
        h /= 6.0;
        // A negative hue, where red is highest and blue exceeds green, wraps into 0..1.
        if (h < 0)
            h += 1.0;
    }
    return {GetColorString(rgb), Scaled(h, false), Scaled(s, true), Scaled(l, false)};
}

void XFLDOMDocument::BuildswatchLists(XFLElement& root, XFLDocument& doc)
{
    static const char* const kNames[4] = {"color", "hue", "saturation", "brightness"};
    XFLElement lists = XFLAppend(root, doc, "swatchLists");
    XFLElement list = XFLAppend(lists, doc, "swatchList");
    XFLElement swatches = XFLAppend(list, doc, "swatches");
    // Every index gets an item, even one whose row is empty, so the list always holds kSwatchCount
    // entries.
    for (int k = 0; k < kSwatchCount; ++k) {
        XFLElement item = XFLAppend(swatches, doc, "SolidSwatchItem");
        const SwatchRow row = SwatchRowAt(k);
        for (int i = 0; i < 4; ++i)
            if (!row[i].empty())
                item->setAttribute(kNames[i], row[i]);
    }
}

void XFLDOMDocument::BuildextendedSwatchLists(XFLElement& root, XFLDocument& doc)
{
    struct Entry {
        const char* color;
        const char* ratio;
    };
    struct Item {
        const char* element;
        std::vector<Entry> entries;
    };
    // A null colour writes an entry with only a ratio. The seven items have 2, 2, 2, 2, 2, 6 and 7
    // entries, 23 in all.
    static const Item kItems[] = {
        {"LinearGradientSwatchItem", {{"#FFFFFF", "0"}, {nullptr, "1"}}},
        {"RadialGradientSwatchItem", {{"#FFFFFF", "0"}, {nullptr, "1"}}},
        {"RadialGradientSwatchItem", {{"#FF0000", "0"}, {nullptr, "1"}}},
        {"RadialGradientSwatchItem", {{"#00FF00", "0"}, {nullptr, "1"}}},
        {"RadialGradientSwatchItem", {{"#0000FF", "0"}, {nullptr, "1"}}},
        {"LinearGradientSwatchItem",
         {{"#0066FD", "0"},
          {"#FFFFFF", "0.376470588235294"},
          {"#FFFFFF", "0.47843137254902"},
          {"#996600", "0.501960784313725"},
          {"#FFCC00", "0.666666666666667"},
          {"#FFFFFF", "1"}}},
        {"LinearGradientSwatchItem",
         {{"#FF0000", "0"},
          {"#FFFF00", "0.164705882352941"},
          {"#00FF00", "0.364705882352941"},
          {"#00FFFF", "0.498039215686275"},
          {"#0000FF", "0.666666666666667"},
          {"#FF00FF", "0.831372549019608"},
          {"#FF0000", "1"}}},
    };
    XFLElement lists = XFLAppend(root, doc, "extendedSwatchLists");
    XFLElement list = XFLAppend(lists, doc, "swatchList");
    XFLElement swatches = XFLAppend(list, doc, "swatches");
    for (const Item& item : kItems) {
        XFLElement e = XFLAppend(swatches, doc, item.element);
        for (const Entry& entry : item.entries) {
            XFLElement g = XFLAppend(e, doc, "GradientEntry");
            if (entry.color)
                g->setAttribute("color", entry.color);
            g->setAttribute("ratio", entry.ratio);
        }
    }
}
