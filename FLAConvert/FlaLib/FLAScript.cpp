#include "FLAConvert/FlaLib/FLAScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "FLAConvert/FlaLib/FLAContents.h"
#include "FLAConvert/FlaLib/FLALibRecords.h"
#include "FLAConvert/FlaLib/FLAPageStorage.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/CodePage.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "VAVIza/CSWFLib/kroAction.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The float bit pattern of about 0.7854, a quarter turn in radians, used as the angle of blur and
// glow.
constexpr uint32_t kQuarterTurnBits = 0x3F490FF9;  // 0.7854
// Scripts of this many bytes or more go to a side file instead of inline.
constexpr size_t kMaxInlineScript = 65536;
constexpr uint32_t kInitEvents = 0x200 | 0x40000;  // initialise, construct

void Float(oFLABinStream& os, float f) { os << f; }
void FloatBits(oFLABinStream& os, uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    os << f;
}
// A 16.16 value as a float.
void Fixed(oFLABinStream& os, uint32_t v) { Float(os, static_cast<float>(static_cast<int32_t>(v) / 65536.0)); }

// The angle in whole degrees (a fraction of .995 or more rounds up), back in radians.
void Angle(oFLABinStream& os, uint32_t v)
{
    const double d = static_cast<int32_t>(v) / 65536.0 * 180.0 / kPi;
    const double milli = std::trunc(d * 1000 + (d > 0 ? 5 : -5));
    const double whole = std::trunc(milli / 1000);
    Float(os, static_cast<float>(whole * kPi / 180.0));
}

// Treats s as 8.8 fixed point: 0x0100 gives trunc(100.5) = 100 and 0x0080 gives 50.
uint32_t Strength(uint16_t s) { return static_cast<uint32_t>(std::trunc((s / 256.0 + 0.005) * 100)); }
uint32_t Bit(uint8_t flags, int bit) { return (flags >> bit) & 1u; }

// Inner, knockout, quality, strength.
void Common(oFLABinStream& os, uint8_t flags, uint16_t strength)
{
    os.U32(Bit(flags, 7));
    os.U32(Bit(flags, 6));
    os.U32(flags & 3u);
    os.U32(Strength(strength));
}

// The given leading bytes, then the 32-bit value 1.
void Head(oFLABinStream& os, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes) os.U8(b);
    os.U32(1);
}

// Blur and glow: no distance or angle of their own.
void Unangled(oFLABinStream& os, uint32_t colour, uint32_t blurX, uint32_t blurY)
{
    Head(os, {3, 4, 1});
    os.U32(colour);
    Float(os, 5.0f);
    Fixed(os, blurX);
    Fixed(os, blurY);
    FloatBits(os, kQuarterTurnBits);
}

void GradientFilter(oFLABinStream& os, const CSWFFilterGradientGlow& g)
{
    os.U32(0xFF000000u);
    Fixed(os, g.m_distance);
    Fixed(os, g.m_blurX);
    Fixed(os, g.m_blurY);
    Angle(os, g.m_angle);
    Common(os, g.m_flags, g.m_strength);
    os.U32(0);
    // The smallest of the declared count and both arrays, so the loop stays inside both vectors.
    const size_t n = std::min({size_t(g.m_numColors), g.m_colors.size(), g.m_ratios.size()});
    os.U32(static_cast<uint32_t>(n));
    os.U32(0);
    os.U32(Bit(g.m_flags, 4));
    for (size_t i = 0; i < n; ++i) {
        os.U32(g.m_ratios[i]);
        os.U32(g.m_colors[i]);
    }
}

void WriteFilter(oFLABinStream& os, const CSWFFilter& f)
{
    // An unknown ID, or a filter whose type does not match its ID, writes only the ID byte.
    os.U8(f.m_nFilterID);
    switch (f.m_nFilterID) {
    case 0:
        if (auto* s = dynamic_cast<const CSWFFilterShadow*>(&f)) {
            Head(os, {4, 1});
            os.U32(s->m_color);
            Fixed(os, s->m_distance);
            Fixed(os, s->m_blurX);
            Fixed(os, s->m_blurY);
            Angle(os, s->m_angle);
            Common(os, s->m_flags, s->m_strength);
            // The value is inverted: 0 when bit 5 is set, 1 otherwise.
            os.U32(Bit(s->m_flags, 5) ? 0 : 1);
        }
        break;
    case 1:
        if (auto* b = dynamic_cast<const CSWFFilterBlur*>(&f)) {
            Unangled(os, 0xFFFFFFFFu, b->m_blurX, b->m_blurY);
            os.U32(0);
            os.U32(0);
            // The quality comes from bits 3 and 4 of the passes byte.
            os.U32((b->m_passes >> 3) & 3u);
            os.U32(100);
            os.U32(0);
        }
        break;
    case 2:
        if (auto* g = dynamic_cast<const CSWFFilterGlow*>(&f)) {
            Unangled(os, g->m_color, g->m_blurX, g->m_blurY);
            Common(os, g->m_flags, g->m_strength);
            os.U32(0);
        }
        break;
    case 3:
        if (auto* b = dynamic_cast<const CSWFFilterBevel*>(&f)) {
            Head(os, {3, 4, 1});
            os.U32(b->m_color2);
            Fixed(os, b->m_distance);
            Fixed(os, b->m_blurX);
            Fixed(os, b->m_blurY);
            Angle(os, b->m_angle);
            Common(os, b->m_flags, b->m_strength);
            os.U32(0);
            os.U32(b->m_color1);
            os.U32(Bit(b->m_flags, 4));
        }
        break;
    case 4:
        if (auto* g = dynamic_cast<const CSWFFilterGradientGlow*>(&f)) {
            Head(os, {1, 4, 1});
            GradientFilter(os, *g);
        }
        break;
    case 6:
        if (auto* a = dynamic_cast<const CSWFFilterAdjustColor*>(&f)) {
            Head(os, {1, 1});
            // The 5×4 colour matrix is reduced to brightness, contrast, saturation and hue,
            // written as four floats.
            CColorMatrix m;
            m.Set5x4MatrixData(a->m_matrix);
            float b = 0, c = 0, s = 0, h = 0;
            m.GetBCSH(b, c, s, h);
            for (float v : {b, c, s, h}) Float(os, v);
        }
        break;
    // ID 7 uses the gradient glow fields with a different head.
    case 7:
        if (auto* g = dynamic_cast<const CSWFFilterGradientGlow*>(&f)) {
            Head(os, {1, 1, 4, 1});
            GradientFilter(os, *g);
        }
        break;
    default:
        break;
    }
}

bool HasText(const kroAction* a) { return a && !a->m_sourceCode.empty(); }

}  // namespace

// The count includes null entries, each written as byte 5.
void FLAWriteFilters(CFLAPageStorage& storage, const std::vector<std::unique_ptr<CSWFFilter>>& filters)
{
    oFLABinStream& os = storage.get_os();
    os.U32(static_cast<uint32_t>(filters.size()));
    for (const auto& f : filters) {
        if (f)
            WriteFilter(os, *f);
        else
            os.U8(5);  // keeps the count true: a filter with nothing to edit
    }
}

int FLAWriteAction(const kroAction* action, oFLABinStream& os, const kroAction* extra)
{
    // The header is 1 for version 6 and below, 4 above, then 1 and the eight mark bytes.
    os.U32(CFLAContents::m_flaVersion <= 6 ? 1 : 4);
    os.U32(1);
    static const unsigned char kMarks[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    os.WriteArrayData(kMarks, sizeof kMarks);
    if (!HasText(action) && !HasText(extra)) {
        os.WriteShortString(std::string());
        return 0;
    }
    std::string text = HasText(action) ? action->m_sourceCode : std::string();
    // The action's text comes first, then the extra text appended.
    if (HasText(extra)) text += extra->m_sourceCode;
    if (text.size() < kMaxInlineScript) {
        os.WriteUnicodeString(_MY_A2W_V2(text), false, true);
        return 0;
    }
    // The side file is UTF-8 with a byte-order mark, converted from the ANSI text.
    std::string bytes("\xEF\xBB\xBF");
    bytes += GetUTF8FromANSI(text);
    std::string path;
    // A side file is tried only when an output folder is set; a trailing slash is added if
    // missing.
    if (!os.m_outputFolder.empty()) {
        std::string dir = os.m_outputFolder;
        if (dir.back() != '/') dir += '/';
        path = WriteNewSideFile(dir, "fla_tmp_as_", ".as", bytes.data(), bytes.size());
    }
    // On failure the script is left out: a message goes to stderr, an empty string is written and
    // -1 is returned.
    if (path.empty()) {
        std::fprintf(stderr, "A script of %zu bytes could not be written beside the document in \"%s\"; it is left out.\n",
                     text.size(), os.m_outputFolder.c_str());
        os.WriteShortString(std::string());
        return -1;
    }
    // The include names only the part after the last '/', so the side file must sit beside the
    // document.
    os.WriteShortString("#include \"" + path.substr(path.rfind('/') + 1) + "\"\r\n");
    return 0;
}

std::vector<std::unique_ptr<ComponentParam>> FLAComponentParams(const kroAction* action)
{
    std::vector<std::unique_ptr<ComponentParam>> out;
    if (!action) return out;
    for (const BinActionSeg& seg : action->m_codeBlocks) {
        if (!(seg.flags & kInitEvents) || seg.data.empty()) continue;
        std::vector<ComponentInitValue> values;
        CSWFActionDecompiler d(seg.data.data(), seg.Size(), 5);
        d.DumpComponentInitValue(values);
        for (const ComponentInitValue& v : values) {
            auto p = std::make_unique<ComponentParam>();
            p->m_valueType = v.m_type;
            p->m_name = v.m_name;
            p->m_valueCount = 1;
            // Type 2 keeps one value per member name, empty when missing. Type 3 keeps name and
            // value pairs and sets m_words[1] to 1. Any other type keeps its single value.
            if (v.m_type == 2) {
                p->m_valueCount = static_cast<uint32_t>(v.m_memberNames.size());
                for (size_t i = 0; i < v.m_memberNames.size(); ++i)
                    p->m_values.push_back(i < v.m_memberValues.size() ? v.m_memberValues[i] : std::string());
            } else if (v.m_type == 3) {
                p->m_valueCount = static_cast<uint32_t>(v.m_memberNames.size());
                p->m_words[1] = 1;
                for (size_t i = 0; i < v.m_memberNames.size(); ++i) {
                    p->m_values.push_back(v.m_memberNames[i]);
                    p->m_values.push_back(i < v.m_memberValues.size() ? v.m_memberValues[i] : std::string());
                }
            } else {
                p->m_values.push_back(v.m_value);
            }
            out.push_back(std::move(p));
        }
    }
    return out;
}
