/*
 * Serialises two fixed-layout blocks through oFLABinStream. CFLAPublishSetting collects named
 * properties in two parallel vectors as its setters run, the constructor's two package paths
 * first. WriteToStream then emits the scalar fields, a constant stage run, a pair of words from
 * version 7 on, the counted name/value list and a closing run. CFLAColorDef builds its swatch
 * block from rules, 252 solid cells with HSL values and 7 gradient records, each record after the
 * first preceded by the placeholder 0x8003. WriteToStream replaces those placeholders with the
 * stored class reference.
 */
#include "FLAConvert/FlaLib/FLAPublishSetting.h"

#include <algorithm>
#include <cmath>

#include "FLAConvert/FlaLib/FLABinStream.h"

// --- CFLAPublishSetting ---

CFLAPublishSetting::CFLAPublishSetting()
{
    // Added first so the two package paths always lead the property list, ahead of anything the
    // setters add.
    AddProperty("Vector::Package Paths", "$(LocalData)/Classes;.");
    AddProperty("Vector::AS3 Package Paths",
                "$(AppConfig)/ActionScript 3.0/Classes;$(AppConfig)/Component Source/ActionScript 3.0/User "
                "Interface;$(AppConfig)/Component Source/ActionScript 3.0/FLVPlayback;$(AppConfig)/Component "
                "Source/ActionScript 3.0/FLVPlaybackCaptioning;.");
}

void CFLAPublishSetting::AddProperty(std::string name, std::string value)
{
    m_propertyNames.push_back(std::move(name));
    m_propertyValues.push_back(std::move(value));
}

void CFLAPublishSetting::SetVersionInfo(int version, int second)
{
    m_version = version;
    m_secondVersion = second;
}

void CFLAPublishSetting::SetLinkageName(std::string name) { m_linkageName = std::move(name); }

// Reads m_linkageName at call time, so a later SetLinkageName does not change the stored document
// class. Below version 3 only the version property is added.
void CFLAPublishSetting::SetPublishASVersion(int asVersion)
{
    AddProperty("Vector::ActionScriptVersion", std::to_string(asVersion));
    if (asVersion >= 3) {
        AddProperty("Vector::DocumentClass", m_linkageName);
        AddProperty("Vector::UseAS3Namespace", "1");
    }
}

void CFLAPublishSetting::SetPublishPlayerVersion(int version)
{
    AddProperty("Vector::Version", std::to_string(version));
    AddProperty("Vector::External Player", "Flash Player " + std::to_string(version));
}

// Field order here is the byte layout; with the 37 stage bytes the stage colour lands at offset 56
// and word C ends at offset 75.
void CFLAPublishSetting::WriteToStream(oFLABinStream& s) const
{
    static const unsigned char kStageBytes[37] = {0x00, 0x00, 0x68, 0x01, 0x03, 0x00, 0x00, 0x8D, 0x00, 0x68,
                                                  0x01, 0x00, 0x00, 0x68, 0x01, 0x00, 0x00, 0x68, 0x01, 0x00,
                                                  0x00, 0x68, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
                                                  0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    static const unsigned char kClosing[10] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFC, 0x00};
    s.U8(m_publishByte);
    s.U32(m_wordA);
    s.U16(m_shortA);
    s.U32(m_stageWidth);
    s.U32(m_wordB);
    s.U32(m_stageHeight);
    s.WriteArrayData(kStageBytes, sizeof kStageBytes);
    s.U32(m_stageColor);
    s.U32(m_secondColor);
    s.U16(m_shortB);
    s.U32(m_frameRate);
    s.U8(m_byteB);
    s.U32(m_wordC);
    // From version 7 on, six more bytes come before the property count: 00 00 then 01 00 00 00.
    if (m_version >= 7) {
        s.U16(0);
        s.U32(1);
    }
    // The count is 16 bits wide; a name without a matching value is written with an empty value.
    s.U16(static_cast<uint16_t>(m_propertyNames.size()));
    for (size_t i = 0; i < m_propertyNames.size(); ++i) {
        s.WriteShortString(m_propertyNames[i]);
        s.WriteShortString(i < m_propertyValues.size() ? m_propertyValues[i] : std::string());
    }
    s.U32(m_endWord);
    s.WriteArrayData(kClosing, sizeof kClosing);
}

// --- CFLAColorDef ---

namespace {

struct Rgb {
    uint8_t r, g, b;
};

struct Hsl {
    uint16_t h, s, l;
};

// Hue, saturation and luminance on the 0..240 scale.
Hsl ToHsl(Rgb c)
{
    // Standard RGB to HSL, scaled to 0..240. For 003300: l = 0.1 gives 24, sat = 0.2/0.2 = 1 gives
    // 240 capped to 239, and hue = 2/6 gives 80.
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    const auto scaled = [](double v) { return static_cast<uint16_t>(std::lround(v * 240)); };
    // Greys have no hue or saturation, only luminance.
    if (mx == mn) return {0, 0, scaled(l)};
    const double d = mx - mn;
    const double sat = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double hue = mx == r ? (g - b) / d : mx == g ? 2 + (b - r) / d : 4 + (r - g) / d;
    hue /= 6;
    if (hue < 0) hue += 1;
    uint16_t h = scaled(hue);
    // A hue that rounds to 240 wraps to 0, as the circle closes.
    if (h >= 240) h = 0;
    return {h, std::min<uint16_t>(scaled(sat), 239), scaled(l)};
}

// 12 rows of 21: black, the row's key colour, black, 18 web colours.
std::vector<Rgb> SolidCells()
{
    static const uint32_t kKeys[12] = {0x000000, 0x333333, 0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF,
                                       0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    std::vector<Rgb> cells;
    for (int row = 0; row < 12; ++row) {
        const uint32_t key = kKeys[row];
        cells.push_back({0, 0, 0});
        cells.push_back({uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)});
        cells.push_back({0, 0, 0});
        // Rows 0 to 5 use red steps 0 to 2, rows 6 to 11 red steps 3 to 5; blue steps with row %
        // 6. Each row gives 3 + 3 × 6 = 21 cells, 252 in all.
        const int firstRed = row < 6 ? 0 : 3;
        const uint8_t blue = uint8_t(0x33 * (row % 6));
        for (int red = firstRed; red < firstRed + 3; ++red)
            for (int green = 0; green < 6; ++green) cells.push_back({uint8_t(0x33 * red), uint8_t(0x33 * green), blue});
    }
    return cells;
}

struct OldCell {
    int index;
    Hsl hsl;
};

// Cells of the older block whose stored values differ from the conversion.
const OldCell kOldCells[] = {
    {2, {80, 239, 0}},     {119, {180, 239, 120}}, {120, {173, 239, 144}},
    {122, {140, 239, 168}}, {123, {120, 239, 168}}, {124, {107, 239, 168}},
    {147, {0, 239, 120}},  {168, {0, 239, 120}},   {214, {228, 120, 144}},
};

struct Stop {
    uint8_t ratio;
    uint32_t rgb;
};

struct GradientSwatch {
    uint16_t kind;  // 0x10 linear, 0x12 radial
    std::vector<Stop> stops;
};

const GradientSwatch kGradients[7] = {
    {0x10, {{0, 0xFFFFFF}, {255, 0x000000}}},
    {0x12, {{0, 0xFFFFFF}, {255, 0x000000}}},
    {0x12, {{0, 0xFF0000}, {255, 0x000000}}},
    {0x12, {{0, 0x00FF00}, {255, 0x000000}}},
    {0x12, {{0, 0x0000FF}, {255, 0x000000}}},
    {0x10, {{0, 0x0066FD}, {96, 0xFFFFFF}, {122, 0xFFFFFF}, {128, 0x996600}, {170, 0xFFCC00}, {255, 0xFFFFFF}}},
    {0x10,
     {{0, 0xFF0000}, {42, 0xFFFF00}, {93, 0x00FF00}, {127, 0x00FFFF}, {170, 0x0000FF}, {212, 0xFF00FF},
      {255, 0xFF0000}}},
};

// Bytes of the last gradient record that the library head supplies.
constexpr size_t kSharedTail = 9;

// Little-endian, low byte first.
void Put16(std::vector<unsigned char>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

void PutRef(std::vector<unsigned char>& out) { Put16(out, CFLAColorDef::kPlaceholderRef); }

}  // namespace

// Versions outside 6 to 10 get an empty block; 6 and 7 use schema 3 and the shorter gradient
// record, while 8 to 10 use schema 4.
std::vector<unsigned char> CFLAColorDef::SwatchTemplate(int version)
{
    if (version < 6 || version > 10) return {};
    const bool older = version < 8;
    const uint8_t schema = older ? 3 : 4;
    std::vector<Rgb> cells = SolidCells();
    std::vector<Hsl> hsl;
    for (Rgb c : cells) hsl.push_back(ToHsl(c));
    // The older layout drops the leading black and appends one at the end, keeping 252 cells; the
    // nine overrides use indices after that shift.
    if (older) {
        cells.erase(cells.begin());
        hsl.erase(hsl.begin());
        cells.push_back({0, 0, 0});
        hsl.push_back(ToHsl({0, 0, 0}));
        for (const OldCell& o : kOldCells) hsl[o.index] = o.hsl;
    }

    std::vector<unsigned char> out;
    // Each solid record is 13 bytes plus a 2-byte reference before all but the first: 13 + 251 ×
    // 15 = 3778 bytes.
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) PutRef(out);
        out.insert(out.end(), {schema, cells[i].r, cells[i].g, cells[i].b, 0xFF});
        Put16(out, 0);
        Put16(out, hsl[i].h);
        Put16(out, hsl[i].s);
        Put16(out, hsl[i].l);
    }
    // Only version 10 has this extra byte, so its block is one byte longer than version 9's.
    if (version == 10) out.push_back(0x01);
    out.insert(out.end(), {0x00, 0x07, 0x00});
    for (const GradientSwatch& g : kGradients) {
        PutRef(out);
        out.insert(out.end(), {schema, 0x00, 0x00, 0x00, 0xFF});
        Put16(out, g.kind);
        for (uint32_t w : {0x10000u, 0u, 0u, 0x10000u, 0u, 0u}) Put32(out, w);
        out.push_back(uint8_t(g.stops.size()));
        // The newer schema carries eight zero bytes after the stop count, 56 bytes more over the
        // seven gradients.
        if (!older) out.insert(out.end(), 8, 0x00);
        for (const Stop& st : g.stops)
            out.insert(out.end(), {st.ratio, uint8_t(st.rgb >> 16), uint8_t(st.rgb >> 8), uint8_t(st.rgb), 0xFF});
        out.insert(out.end(), 6, 0x00);
    }
    // Version 8: 3781 bytes of solids and separator plus 451 of gradients is 4232; less the 9 tail
    // bytes, 4223.
    out.resize(out.size() - kSharedTail);
    return out;
}

// Scans for the little-endian placeholder 03 80 and steps past the second byte of each match, so
// no byte is counted twice. A second call with another reference finds nothing.
int CFLAColorDef::PatchReferences(std::vector<unsigned char>& block, uint16_t reference)
{
    int count = 0;
    for (size_t i = 0; i + 1 < block.size(); ++i) {
        if (block[i] == 0x03 && block[i + 1] == 0x80) {
            block[i] = uint8_t(reference);
            block[i + 1] = uint8_t(reference >> 8);
            ++count;
            ++i;
        }
    }
    return count;
}

void CFLAColorDef::SetColorRefParam(int version, unsigned short reference)
{
    m_version = version;
    m_reference = reference;
}

// Writes FF FF 00 00, then the class name as a long string, 09 00 followed by its nine bytes.
void CFLAColorDef::WriteToStream(oFLABinStream& s) const
{
    s.U16(0xFFFF);
    s.U16(0);
    s.WriteLongString(std::string("CColorDef"));
    std::vector<unsigned char> block = SwatchTemplate(m_version);
    PatchReferences(block, m_reference);
    s.WriteVectorData(block);
}
