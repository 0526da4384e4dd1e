/*
 * Detects and builds motion tweens on frame spans. Detection (kroFrameClip::ParseMotionTween, run
 * on every span of every layer by kroMovieClip) reads each frame's character in a span's keys,
 * finds the frames where spacing, bend, filters, scale, rotation or colour stop changing evenly,
 * turns those frames into key frames, pulls intermediate key frames onto a fitted guide line and
 * marks the spans motion or static. Construction (CreateMotionTween) goes the other way: given a
 * span and the next key frame with the same objects, it fills every frame's character with
 * matrices and colour transforms eased by CalcConstAccMotionPoints, optionally along a layer guide
 * chosen by SnapToPath. Both sides share Decompose and Compose, which split a matrix into per-axis
 * scale and rotation and build it back.
 */
#include "VAVIza/CSWFLib/kroMotionTween.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "SWFBase/SWFParse/SWFFilter.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroObj.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// 3.1416 / 18: ten degrees per step of the bend tolerance.
constexpr double kBendStep = 0.17453333333333332;
// About 0.01 in the 16.16 fixed-point filter fields.
constexpr int64_t kFixedTolerance = 656;

// Only the bits inside 0x300 are cleared, so bits should lie inside that mask; all other flags
// stay.
void SetTweenBits(kroFrameClip* fc, uint32_t bits) { fc->m_flags = (fc->m_flags & ~0x300u) | bits; }

struct Decomposed {
    float sx, sy, rx, ry;
};

// sx is the length of the row (e11, e12); atan gives rx in (-pi/2, pi/2) and the correction for
// negative e11 moves it to the proper half, e.g. e11 = -1, e12 = 0 gives 0 + pi. ry is measured
// the same way from (e22, -e21). Compose(rx, ry, sx, sy) builds the matrix back.
Decomposed Decompose(const kroMatrix& m)
{
    Decomposed d{};
    d.sx = std::fabs(m.m_e11) >= 1e-6f ? std::sqrt(m.m_e11 * m.m_e11 + m.m_e12 * m.m_e12) : std::fabs(m.m_e12);
    d.sy = std::fabs(m.m_e22) >= 1e-6f ? std::sqrt(m.m_e21 * m.m_e21 + m.m_e22 * m.m_e22) : std::fabs(m.m_e21);
    if (std::fabs(m.m_e11) >= 1e-6f) {
        d.rx = std::atan(m.m_e12 / m.m_e11);
        if (m.m_e11 < 0) d.rx += m.m_e12 >= 0 ? kPi : -kPi;
    } else {
        d.rx = m.m_e12 > 0 ? kPi / 2 : -kPi / 2;
    }
    if (std::fabs(m.m_e22) >= 1e-6f) {
        d.ry = std::atan(-m.m_e21 / m.m_e22);
        if (m.m_e22 < 0) d.ry += -m.m_e21 >= 0 ? kPi : -kPi;
    } else {
        d.ry = m.m_e21 > 0 ? -kPi / 2 : kPi / 2;
    }
    return d;
}

kroMatrix Compose(float rx, float ry, float sx, float sy)
{
    kroMatrix m;
    m.m_e11 = std::cos(rx) * sx;
    m.m_e12 = std::sin(rx) * sx;
    m.m_e21 = -std::sin(ry) * sy;
    m.m_e22 = std::cos(ry) * sy;
    return m;
}

// Row-vector form: x = e11*px + e21*py + tx and y = e12*px + e22*py + ty, truncated to integers.
tPoint Transform(const kroMatrix& m, const tPoint& p)
{
    const double x = static_cast<double>(m.m_e11) * p.x + static_cast<double>(m.m_e21) * p.y + m.m_x;
    const double y = static_cast<double>(m.m_e12) * p.x + static_cast<double>(m.m_e22) * p.y + m.m_y;
    return tPoint{tTruncateToInt(x), tTruncateToInt(y)};
}

double Length(const tPoint& a, const tPoint& b)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Keeps each offset once; order is fixed later by GetInflexion's sort.
void AddOffset(std::vector<int>& r, int offset)
{
    if (std::find(r.begin(), r.end(), offset) == r.end()) r.push_back(offset);
}

// The pointers are borrowed from the character, so such a list must not go to FreeFilterList.
std::vector<CSWFFilter*> FilterList(const kroCharacter* ch)
{
    std::vector<CSWFFilter*> list;
    for (const auto& f : ch->m_filters) list.push_back(f.get());
    return list;
}

// Changes between two instances: scale, rotation, multipliers, addends.
struct Change {
    float s, t, m, a;
};

// Each kind of change is the sum over both axes or all four channels. Addends are scaled by 1/256
// so they compare on about the same scale as multipliers.
Change ChangeOf(const kroCharacter* a, const kroCharacter* b)
{
    const Decomposed da = Decompose(a->m_matrix), db = Decompose(b->m_matrix);
    const kroCxform& ca = a->m_cxform;
    const kroCxform& cb = b->m_cxform;
    Change c{};
    c.s = (db.sx - da.sx) + (db.sy - da.sy);
    c.t = (db.rx - da.rx) + (db.ry - da.ry);
    c.m = (cb.aa - ca.aa) + (cb.ra - ca.ra) + (cb.ga - ca.ga) + (cb.ba - ca.ba);
    c.a = static_cast<float>((cb.ab - ca.ab) + (cb.rb - ca.rb) + (cb.gb - ca.gb) + (cb.bb - ca.bb)) * 0.00390625f;
    return c;
}

// True when x departs from ref by more than tol, or when x grows by more than 0.001 while x*ref <
// 0.001: with ref 0 and x 0.002 the product is 0, so it counts as a change even under a tolerance
// of 0.01.
bool Differs(float x, float ref, double tol)
{
    const double d = static_cast<double>(x) - ref;
    return std::fabs(d) > tol || (d > 0.001 && static_cast<double>(x) * ref < 0.001);
}

// Destroys the line's contents before freeing the object; a null pointer is ignored.
struct GuideDeleter {
    void operator()(tGuidLine* g) const
    {
        if (!g) return;
        tGuidLineDestroy(*g);
        delete g;
    }
};
using GuidePtr = std::unique_ptr<tGuidLine, GuideDeleter>;

GuidePtr NewGuide()
{
    GuidePtr g(new tGuidLine());
    tGuidLineCreate(*g);
    return g;
}

// A null or empty guide counts as straight, so nothing is snapped to it or kept.
bool IsStraight(const tGuidLine* g) { return !g || tGuidLineEmpty(*g) || tGuidLineStraight(*g); }

}  // namespace

// Sums the four bytes, each read as signed 8-bit: 0x01FF0000 gives 0 + 0 - 1 + 1 = 0.
int _colorErr(unsigned long colour)
{
    int sum = 0;
    for (int i = 0; i < 4; ++i) sum += static_cast<int8_t>((colour >> (8 * i)) & 0xFF);
    return sum;
}

// For lists of owned deltas only; the list is left empty.
void FreeFilterList(std::vector<CSWFFilter*>& filters)
{
    for (CSWFFilter* f : filters) delete f;
    filters.clear();
}

// deltas is appended to, one Delta per pair, never cleared first. A size mismatch returns false
// and leaves deltas as is; a null filter or a failed Delta frees everything already in deltas and
// returns false. Two empty lists compare as true.
bool CompareFilterList(const std::vector<CSWFFilter*>& a, const std::vector<CSWFFilter*>& b,
                       std::vector<CSWFFilter*>& deltas)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        CSWFFilter* d = a[i] && b[i] ? a[i]->Delta(b[i]) : nullptr;
        if (!d) {
            FreeFilterList(deltas);
            return false;
        }
        deltas.push_back(d);
    }
    return true;
}

// Compares the deltas of neighbouring frame pairs, so it is true only when filters change evenly:
// every difference of differences must pass JudgeFilterError.
bool JudgeFilterListError(const std::vector<CSWFFilter*>& d1, const std::vector<CSWFFilter*>& d2)
{
    std::vector<CSWFFilter*> dd;
    bool ok = CompareFilterList(d1, d2, dd);
    for (const CSWFFilter* d : dd) ok = ok && JudgeFilterError(d);
    FreeFilterList(dd);
    return ok;
}

// Fields are read as signed 32-bit and must stay under 656 (about 0.01 in 16.16); colour deltas
// must sum to less than 3 in absolute value. Any filter id without a case here fails.
bool JudgeFilterError(const CSWFFilter* delta)
{
    if (!delta) return false;
    auto small = [](uint32_t field) { return std::llabs(static_cast<int32_t>(field)) < kFixedTolerance; };
    auto colour = [](uint32_t c) { return std::abs(_colorErr(c)); };
    switch (delta->m_nFilterID) {
    case 0: {
        const auto* f = static_cast<const CSWFFilterShadow*>(delta);
        return colour(f->m_color) < 3 && small(f->m_distance) && small(f->m_blurX) && small(f->m_blurY) &&
               small(f->m_angle) && f->m_strength < kFixedTolerance;
    }
    case 1: {
        const auto* f = static_cast<const CSWFFilterBlur*>(delta);
        return small(f->m_blurX) && small(f->m_blurY);
    }
    case 2: {
        const auto* f = static_cast<const CSWFFilterGlow*>(delta);
        return small(f->m_blurX) && small(f->m_blurY) && f->m_strength < kFixedTolerance;
    }
    case 3: {
        const auto* f = static_cast<const CSWFFilterBevel*>(delta);
        return colour(f->m_color1) < 3 && colour(f->m_color2) < 3 && small(f->m_distance) && small(f->m_blurX) &&
               small(f->m_blurY) && small(f->m_angle) && f->m_strength < kFixedTolerance;
    }
    case 4:
    case 7: {
        // These ids are cast with dynamic_cast, so a delta of another class fails instead of being
        // misread.
        const auto* f = dynamic_cast<const CSWFFilterGradientGlow*>(delta);
        if (!f) return false;
        if (!(small(f->m_distance) && small(f->m_blurX) && small(f->m_blurY) && small(f->m_angle) &&
              f->m_strength < kFixedTolerance))
            return false;
        for (uint32_t c : f->m_colors)
            if (colour(c) > 2) return false;
        for (uint8_t r : f->m_ratios)
            if (r > 10) return false;
        return true;
    }
    case 6: {
        const auto* f = static_cast<const CSWFFilterAdjustColor*>(delta);
        // The colour matrix delta passes only when its brightness, contrast, saturation and hue
        // all stay within 0.1.
        CColorMatrix m;
        m.Set5x4MatrixData(f->m_matrix);
        float b = 0, c = 0, s = 0, h = 0;
        m.GetBCSH(b, c, s, h);
        return std::fabs(b) <= 0.1f && std::fabs(c) <= 0.1f && std::fabs(s) <= 0.1f && std::fabs(h) <= 0.1f;
    }
    default:
        return false;
    }
}

// out[i] = from + v*i + acc*i*i/2, where v = (1 + ease/100) * (to - from) / count and acc makes
// the curve hit to at i = count, one step past the last value written. From 0 to 100 with count 4:
// ease 0 gives 0, 25, 50, 75; ease 100 gives 0, 43.75, 75, 93.75, fast then slowing. A count of 1
// writes only from.
void CalcConstAccMotionPoints(float from, float to, int count, int ease, float* out)
{
    if (count <= 0 || !out) return;
    out[0] = from;
    if (count < 2) return;
    const float n = static_cast<float>(count);
    const float v = static_cast<float>(ease + 100) * ((to - from) / n) / 100.0f;
    const float r = (to - from) - n * v;
    const float acc = 2.0f * r / (n * n);
    for (int i = 1; i < count; ++i) {
        const float fi = static_cast<float>(i);
        out[i] = acc * fi * fi * 0.5f + (v * fi + from);
    }
}

// Flattens the guide's curves from from towards to in direction dir, builds cumulative lengths,
// eases count distances over the total length and places each sample by linear interpolation
// inside its polyline segment. Like CalcConstAccMotionPoints, the last sample stops one step short
// of the path's end.
void CalcMidPointsAlongPath(const tGuidLine* guide, const tGuidPoint* from, const tGuidPoint* to, int ease, int count,
                            tGuidLineDirection dir, float* xs, float* ys)
{
    if (count <= 0 || !xs || !ys || !guide || !from) return;
    tPolyline poly;
    const tGuidPoint* at = from;
    // A walk never takes more steps than the line has points.
    for (int32_t steps = 0; at && at != to && at != guide->head && steps <= guide->count; ++steps) {
        tQBezier curve;
        if (!tGuidLineQueryQBezier(*guide, at, curve, dir)) break;
        tQBezierToPolyline(curve, poly);
        // Two steps per curve: past the control point to the next anchor.
        at = dir == 0 ? at->next->next : at->prev->prev;
    }
    // Nothing flattened: every sample stays at from.
    if (poly.count <= 0) {
        for (int j = 0; j < count; ++j) {
            xs[j] = static_cast<float>(from->x);
            ys[j] = static_cast<float>(from->y);
        }
        tPolylineDestroy(poly);
        return;
    }
    std::vector<double> length(static_cast<size_t>(poly.count), 0.0);
    for (int32_t i = 1; i < poly.count; ++i) length[i] = length[i - 1] + Length(poly.points[i - 1], poly.points[i]);
    std::vector<float> s(static_cast<size_t>(count));
    CalcConstAccMotionPoints(0.0f, static_cast<float>(length.back()), count, ease, s.data());
    xs[0] = static_cast<float>(poly.points[0].x);
    ys[0] = static_cast<float>(poly.points[0].y);
    // i only moves forward, so each sample is searched from where the previous one stopped.
    int32_t i = std::min<int32_t>(1, poly.count - 1);
    for (int j = 1; j < count; ++j) {
        while (i < poly.count - 1 && length[i] < s[j]) ++i;
        const tPoint& p = poly.points[i];
        const tPoint& q = poly.points[i > 0 ? i - 1 : 0];
        const double span = length[i] - length[i > 0 ? i - 1 : 0];
        // A zero-length segment (duplicate points, or a single point where i is 0) takes the point
        // itself, which also keeps length[i - 1] from being read with i at 0.
        if (span <= 1e-6) {
            xs[j] = static_cast<float>(p.x);
            ys[j] = static_cast<float>(p.y);
        } else {
            const double t = (s[j] - length[i - 1]) / span;
            xs[j] = static_cast<float>(q.x + (p.x - q.x) * t);
            ys[j] = static_cast<float>(q.y + (p.y - q.y) * t);
        }
    }
    tPolylineDestroy(poly);
}

// Rebuilds guide as straight pieces: a first anchor, then for each further point a control and an
// anchor at the same place, so every quadratic piece is a straight line. Inserting before head
// appends to the end of the circular list. Fewer than one point leaves the line empty.
void tGuidLineFixStraight(const tPoint* points, int count, tGuidLine* guide)
{
    if (!guide) return;
    if (!guide->head) tGuidLineCreate(*guide);
    tGuidLineClear(*guide);
    if (!guide->head || !points || count < 1) return;
    auto add = [&](const tPoint& p, int32_t type) {
        auto* point = static_cast<tGuidPoint*>(std::calloc(1, sizeof(tGuidPoint)));
        if (!point) return;
        point->x = p.x;
        point->y = p.y;
        point->type = type;
        tGuidLineInsertPointBefore(*guide, point, guide->head);
    };
    add(points[0], kGuidPointAnchor);
    for (int i = 1; i < count; ++i) {
        add(points[i], kGuidPointControl);
        add(points[i], kGuidPointAnchor);
    }
}

// --- detection ---

bool kroFrameClip::IsStaticKey(const kroCharacterKey* key) const
{
    // A key with one character is static; a multi-character key is static only for video or morph
    // shapes whose characters all share the first one's matrix and colour transform. Null
    // characters are skipped.
    if (!key->m_bMulti) return true;
    const kroObj* obj = key->m_obj;
    if (!obj || (obj->m_objType != kroTypeVideo && obj->m_objType != kroTypeMorphShape)) return false;
    const kroCharacter* first = key->GetCharacter(0);
    for (int i = 1; i < key->GetCharacterCount(); ++i) {
        const kroCharacter* ch = key->GetCharacter(static_cast<unsigned long>(i));
        if (first && ch && (ch->m_matrix != first->m_matrix || ch->m_cxform != first->m_cxform)) return false;
    }
    return true;
}

std::vector<int> kroFrameClip::FitGuidLine(kroCharacterKey* key, tGuidLine* guide)
{
    // Positions come from each frame's translation; a null character leaves (0, 0). Consecutive
    // duplicates are dropped before tGuidLineFix fits the guide.
    const int n = key->GetCharacterCount();
    std::vector<tPoint> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const kroCharacter* ch = key->GetCharacter(static_cast<unsigned long>(i));
        if (ch) p[i] = tPoint{ch->m_matrix.m_x, ch->m_matrix.m_y};
    }
    std::vector<tPoint> distinct;
    for (const tPoint& q : p)
        if (distinct.empty() || distinct.back().x != q.x || distinct.back().y != q.y) distinct.push_back(q);
    if (guide && distinct.size() >= 2) tGuidLineFix(distinct.data(), static_cast<int32_t>(distinct.size()), *guide, 6400);
    // With under two frames the only break is 0.
    if (n < 2) return {std::max(n - 1, 0)};
    // Precision 2 gives a distance tolerance of 60 and a bend tolerance of 1 * kBendStep, ten
    // degrees; precision 1 gives 0 by integer division, so any turn breaks.
    const uint32_t precision = kroSWFImporter::m_motionAnalyzePrecision;
    const double distanceTolerance = 20.0 * precision + 20.0;
    const double bendTolerance = (precision / 2) * kBendStep;
    std::vector<int> result;
    double ref = Length(p[0], p[1]);
    // Frame j breaks when its step length leaves the reference step by more than the tolerance (or
    // starts from standstill, as in Differs) or the path bends too sharply there; the reference
    // then becomes the new step.
    for (int j = 1; j + 1 < n; ++j) {
        const double d = Length(p[j], p[j + 1]);
        const double turn = tTwoLineAngle(p[j - 1], p[j], p[j + 1]);
        if (std::fabs(d - ref) > distanceTolerance || (d - ref > 0.001 && d * ref < 0.001) ||
            std::fabs(turn) > bendTolerance) {
            result.push_back(j);
            ref = d;
        }
    }
    // The last frame always closes the list, so the result is never empty.
    result.push_back(n - 1);
    return result;
}

std::vector<int> kroFrameClip::GetInflexion(kroCharacterKey* key, tGuidLine* guide)
{
    // Adds filter and transform breaks to the path breaks from FitGuidLine.
    std::vector<int> r = FitGuidLine(key, guide);
    const int n = key->GetCharacterCount();
    if (n >= 2) {
        std::vector<std::vector<CSWFFilter*>> deltas(static_cast<size_t>(n - 1));
        // Frame i breaks when its filters cannot be differenced from those of frame i - 1 (other
        // count or kinds); its delta list then stays empty.
        for (int i = 1; i < n; ++i)
            if (!CompareFilterList(FilterList(key->GetCharacter(i - 1)), FilterList(key->GetCharacter(i)), deltas[i - 1]))
                AddOffset(r, i);
        // Frame i breaks when the change into it and the change out of it differ beyond
        // JudgeFilterError's tolerance.
        for (int i = 1; i + 1 < n; ++i)
            if (!JudgeFilterListError(deltas[i - 1], deltas[i])) AddOffset(r, i);
        for (auto& d : deltas) FreeFilterList(d);

        // Precision 2 gives a tolerance of 0.02.
        const double tol = kroSWFImporter::m_motionAnalyzePrecision * 0.01;
        Change ref = ChangeOf(key->GetCharacter(0), key->GetCharacter(1));
        // i starts at 0, so the first change is compared with itself and never breaks; a break at
        // i marks the frame where the new rate begins.
        for (int i = 0; i + 1 < n; ++i) {
            const Change c = ChangeOf(key->GetCharacter(i), key->GetCharacter(i + 1));
            if (Differs(c.s, ref.s, tol) || Differs(c.t, ref.t, tol) || Differs(c.m, ref.m, tol) ||
                Differs(c.a, ref.a, tol)) {
                AddOffset(r, i);
                ref = c;
            }
        }
    }
    std::sort(r.begin(), r.end());
    return r;
}

void kroFrameClip::ParseMotionTween()
{
    // A one-frame span cannot tween.
    if (m_length <= 1) {
        SetTweenBits(this, kroFrameStatic);
        return;
    }
    GuidePtr guide = NewGuide();
    std::vector<int> offsets;
    bool candidate = false;
    // A single key is analysed only when it holds one character per frame.
    if (m_keys.size() == 1) {
        kroCharacterKey* key = m_keys.front().get();
        if (key->m_bMulti) {
            offsets = GetInflexion(key, guide.get());
            candidate = true;
        }
    } else if (m_keys.size() >= 2) {
        // With several keys, the first key's guide is kept and every other key must yield the same
        // breaks, or the span is not a tween.
        offsets = GetInflexion(m_keys.front().get(), guide.get());
        candidate = true;
        for (auto it = std::next(m_keys.begin()); it != m_keys.end() && candidate; ++it) {
            GuidePtr other = NewGuide();
            if (GetInflexion(it->get(), other.get()) != offsets) candidate = false;
        }
    }
    // One offset is only the end frame: no inner break, so the span is one motion unless every key
    // is static. Several breaks without a candidate leave it static.
    if (offsets.size() == 1) {
        const bool allStatic =
            std::all_of(m_keys.begin(), m_keys.end(), [this](const auto& key) { return IsStaticKey(key.get()); });
        if (allStatic) {
            SetTweenBits(this, kroFrameStatic);
            return;
        }
    } else if (!candidate) {
        SetTweenBits(this, kroFrameStatic);
        return;
    }
    SetTweenBits(this, kroFrameMotion);
    bool keepGuide = kroSWFImporter::m_genGuidline;
    // The guide is kept only when breaks lie at least 3 frames apart on average; integer division
    // makes length 8 with 3 offsets 2, so it is dropped.
    if (!offsets.empty() && m_length / offsets.size() < 3) keepGuide = false;
    const bool straight = IsStraight(guide.get());
    kroLayer* layer = m_pLayer;
    kroFrameClip* last = this;
    const unsigned start = m_start;
    // Each offset turns frame start + o into a key frame; an offset past kroMaxFrames or a failed
    // conversion ends the loop.
    for (int o : offsets) {
        if (!layer || o < 0 || start + static_cast<unsigned>(o) >= kroMaxFrames) break;
        kroFrameClip* k = layer->ConvertToKeyFrame(static_cast<unsigned short>(start + o));
        if (!k) break;
        last = k;
        if (straight) continue;
        for (auto& key : k->m_keys) {
            kroCharacter* ch = key->GetCharacter(0);
            if (!ch) continue;
            // The anchor point in stage coordinates is moved to its nearest point on the guide by
            // shifting the translation only.
            const tPoint p = Transform(ch->m_matrix, key->m_ptAnchor);
            tGuidPoint* segment = nullptr;
            tPoint q;
            if (tGuidLineNearestPoint(*guide, p, segment, q) >= kGuidLineNoDistance) continue;
            ch->m_matrix.m_x += q.x - p.x;
            ch->m_matrix.m_y += q.y - p.y;
        }
    }
    // The key frame at the final offset (the span's last frame) ends the tween; when none was
    // made, this span is marked.
    SetTweenBits(last, kroFrameStatic);
    // The layer takes the guide; otherwise GuidePtr frees it on return.
    if (keepGuide && !straight && layer) layer->m_guideLines.emplace_back(guide.release());
}

void kroMovieClip::ParseMotionTween()
{
    for (auto& layer : m_layerList) {
        // Key frames split off while a span is analysed are not analysed again.
        std::vector<kroFrameClip*> spans;
        // The list is copied first, because converting frames to key frames adds clips to the
        // layer.
        for (auto& fc : layer->m_frameClips) spans.push_back(fc.get());
        for (kroFrameClip* fc : spans) fc->ParseMotionTween();
    }
}

// --- construction ---

bool kroFrameClip::CanCreateMotionTween()
{
    // The span that starts at End() must exist, differ from this one and hold the same objects in
    // the same key order.
    const uint32_t next = End();
    if (!m_pLayer || next >= kroMaxFrames) return false;
    const kroFrameClip* n = m_pLayer->GetFrameClip(static_cast<unsigned short>(next));
    if (!n || n == this || n->m_keys.size() != m_keys.size()) return false;
    auto a = m_keys.begin();
    for (auto b = n->m_keys.begin(); b != n->m_keys.end(); ++a, ++b)
        if ((*a)->m_obj != (*b)->m_obj) return false;
    return true;
}

void kroFrameClip::CreateMotionTween()
{
    SetTweenBits(this, kroFrameMotion);
    if (!CanCreateMotionTween()) {
        // Only the tweenable flag is cleared; the motion bits set above remain.
        m_flags &= ~static_cast<uint32_t>(kroFrameTweenable);
        return;
    }
    // Non-null, since CanCreateMotionTween checked it.
    kroFrameClip* next = m_pLayer->GetFrameClip(static_cast<unsigned short>(End()));
    auto b = next->m_keys.begin();
    for (auto a = m_keys.begin(); a != m_keys.end(); ++a, ++b) BuildMotionTween(a->get(), b->get());
}

void kroFrameClip::BuildMotionTween(kroCharacterKey* start, kroCharacterKey* end)
{
    // Keys without characters are left as they are.
    if (!start || !end || start->GetCharacterCount() == 0 || end->GetCharacterCount() == 0) return;
    // Gives the start key one character per frame of this span, to be filled below.
    start->ChangeToMultiCharacters();
    start->ChangeCListSize(m_length);
    BuildMatrixMotion(start, end);
    if (m_motionParam.m_bTweenColor == 1) {
        BuildCxformMotion(start, end);
    } else {
        // Copied by value before it is assigned to the other frames.
        const kroCxform first = start->GetCharacter(0)->m_cxform;
        for (int i = 1; i < start->GetCharacterCount(); ++i) start->GetCharacter(i)->m_cxform = first;
    }
}

void kroFrameClip::BuildMatrixMotion(kroCharacterKey* start, kroCharacterKey* end)
{
    const int len = std::min<int>(m_length, start->GetCharacterCount());
    if (len <= 0) return;
    const kroCharacter* a = start->GetCharacter(0);
    const kroCharacter* b = end->GetCharacter(0);
    const kroMotionTweenParam& p = m_motionParam;
    std::vector<float> xs(len), ys(len), sxs(len), sys(len), rxs(len), rys(len);

    // Positions are tweened for the anchor point in stage coordinates, so the anchor follows the
    // path whatever the scale and rotation.
    const tPoint pa = Transform(a->m_matrix, start->m_ptAnchor);
    const tPoint pb = Transform(b->m_matrix, end->m_ptAnchor);
    tGuidLine* guide = nullptr;
    tGuidPoint* from = nullptr;
    tGuidPoint* to = nullptr;
    tGuidLineDirection dir = 0;
    bool onGuide = false;
    // With position tweening off, or ends within 20 units on both axes, every frame stays at the
    // start position.
    if (p.m_bTweenPos == 0 || (std::abs(pb.x - pa.x) <= 20 && std::abs(pb.y - pa.y) <= 20)) {
        std::fill(xs.begin(), xs.end(), static_cast<float>(pa.x));
        std::fill(ys.begin(), ys.end(), static_cast<float>(pa.y));
    } else if (p.m_bSnapToPath == 0 || !SnapToPath(pa.x, pa.y, pb.x, pb.y, &guide, &from, &to, &dir)) {
        CalcConstAccMotionPoints(static_cast<float>(pa.x), static_cast<float>(pb.x), len, p.m_posEase, xs.data());
        CalcConstAccMotionPoints(static_cast<float>(pa.y), static_cast<float>(pb.y), len, p.m_posEase, ys.data());
    } else {
        onGuide = true;
        CalcMidPointsAlongPath(guide, from, to, p.m_posEase, len, dir, xs.data(), ys.data());
    }

    const Decomposed da = Decompose(a->m_matrix), db = Decompose(b->m_matrix);
    if (p.m_bTweenScale == 0) {
        std::fill(sxs.begin(), sxs.end(), da.sx);
        std::fill(sys.begin(), sys.end(), da.sy);
    } else {
        CalcConstAccMotionPoints(da.sx, db.sx, len, p.m_scaleEase, sxs.data());
        CalcConstAccMotionPoints(da.sy, db.sy, len, p.m_scaleEase, sys.data());
    }
    if (p.m_rotateMode == 0) {
        std::fill(rxs.begin(), rxs.end(), da.rx);
        std::fill(rys.begin(), rys.end(), da.ry);
    } else {
        float ex = db.rx, ey = db.ry;
        const float dx = ex - da.rx, dy = ey - da.ry;
        const float turns = static_cast<float>(p.m_rotateTimes);
        // Mode 1 takes the shorter way: from 170 to -170 degrees, dx is -340, so 360 is added for
        // a 20-degree turn. Mode 2 adds full turns forward, one more when dx is negative so the
        // total is positive; other modes turn backwards the same way.
        if (p.m_rotateMode == 1) {
            if (dx > kPi) ex -= kTwoPi;
            if (dx < -kPi) ex += kTwoPi;
            if (dy > kPi) ey -= kTwoPi;
            if (dy < -kPi) ey += kTwoPi;
        } else if (p.m_rotateMode == 2) {
            ex += (turns + (dx < 0 ? 1.0f : 0.0f)) * kTwoPi;
            ey += (turns + (dy < 0 ? 1.0f : 0.0f)) * kTwoPi;
        } else {
            ex -= (turns + (dx > 0 ? 1.0f : 0.0f)) * kTwoPi;
            ey -= (turns + (dy > 0 ? 1.0f : 0.0f)) * kTwoPi;
        }
        CalcConstAccMotionPoints(da.rx, ex, len, p.m_rotateEase, rxs.data());
        CalcConstAccMotionPoints(da.ry, ey, len, p.m_rotateEase, rys.data());
    }
    // Orienting to the path subtracts from each inner frame the signed angle between the first
    // step and step i: asin of the cross product gives it in [-pi/2, pi/2], and a negative dot
    // product moves it to the far half. The last frame takes the end rotation exactly.
    if (p.m_bOrientToPath && onGuide && len > 1) {
        if (len >= 3) {
            auto unit = [&](int i) {
                const double dx = static_cast<double>(xs[i + 1]) - xs[i], dy = static_cast<double>(ys[i + 1]) - ys[i];
                const double l = std::sqrt(dx * dx + dy * dy);
                return l > 0 ? std::pair{dx / l, dy / l} : std::pair{0.0, 0.0};
            };
            const auto u0 = unit(0);
            for (int i = 1; i <= len - 2; ++i) {
                const auto ui = unit(i);
                double t = std::asin(std::clamp(u0.second * ui.first - u0.first * ui.second, -1.0, 1.0));
                if (u0.first * ui.first + u0.second * ui.second < 0)
                    t = t > 0 ? 3.1415927410125732 - t : -(t + 3.1415927410125732);
                rxs[i] -= static_cast<float>(t);
                rys[i] -= static_cast<float>(t);
            }
        }
        rxs[len - 1] = db.rx;
        rys[len - 1] = db.ry;
    }
    const tPoint anchor = start->m_ptAnchor;
    // Frame 0 keeps its own matrix.
    for (int i = 1; i < len; ++i) {
        kroCharacter* ch = start->GetCharacter(static_cast<unsigned long>(i));
        if (!ch) continue;
        kroMatrix m = Compose(rxs[i], rys[i], sxs[i], sys[i]);
        // The translation is chosen so the anchor lands on the sample: tx = x - (e11*ax + e21*ay),
        // and likewise for y.
        m.m_x = tTruncateToInt(xs[i] - static_cast<double>(m.m_e11) * anchor.x - static_cast<double>(m.m_e21) * anchor.y);
        m.m_y = tTruncateToInt(ys[i] - static_cast<double>(m.m_e12) * anchor.x - static_cast<double>(m.m_e22) * anchor.y);
        ch->m_matrix = m;
    }
    // The guide from SnapToPath belongs to this method.
    if (guide) {
        tGuidLineDestroy(*guide);
        delete guide;
    }
}

void kroFrameClip::BuildCxformMotion(kroCharacterKey* start, kroCharacterKey* end)
{
    const int len = std::min<int>(m_length, start->GetCharacterCount());
    if (len <= 1) return;
    const kroCxform& a = start->GetCharacter(0)->m_cxform;
    const kroCxform& b = end->GetCharacter(0)->m_cxform;
    std::vector<float> v(len);
    auto multiplier = [&](float from, float to, float kroCxform::*field) {
        CalcConstAccMotionPoints(from, to, len, m_motionParam.m_colorEase, v.data());
        // Frame 0 keeps its colour transform.
        for (int i = 1; i < len; ++i) start->GetCharacter(i)->m_cxform.*field = v[i];
    };
    auto addend = [&](int32_t from, int32_t to, int32_t kroCxform::*field) {
        CalcConstAccMotionPoints(static_cast<float>(from), static_cast<float>(to), len, m_motionParam.m_colorEase, v.data());
        // Adding 0.5 then truncating rounds positive values to nearest; -2.7 becomes -2.
        for (int i = 1; i < len; ++i) start->GetCharacter(i)->m_cxform.*field = static_cast<int32_t>(v[i] + 0.5f);
    };
    const kroCxform ca = a, cb = b;
    multiplier(ca.aa, cb.aa, &kroCxform::aa);
    addend(ca.ab, cb.ab, &kroCxform::ab);
    multiplier(ca.ra, cb.ra, &kroCxform::ra);
    addend(ca.rb, cb.rb, &kroCxform::rb);
    multiplier(ca.ga, cb.ga, &kroCxform::ga);
    addend(ca.gb, cb.gb, &kroCxform::gb);
    multiplier(ca.ba, cb.ba, &kroCxform::ba);
    addend(ca.bb, cb.bb, &kroCxform::bb);
}

bool kroFrameClip::SnapToPath(int x1, int y1, int x2, int y2, tGuidLine** guide, tGuidPoint** from, tGuidPoint** to,
                              tGuidLineDirection* dir)
{
    if (!m_pLayer || !guide || !from || !to || !dir) return false;
    const tPoint p1{x1, y1}, p2{x2, y2};
    // Guides farther than 65536 are never chosen; the check below then demands 20 or less.
    double best1 = 65536.0, best2 = 65536.0;
    const tGuidLine* g1 = nullptr;
    const tGuidLine* g2 = nullptr;
    tPoint q1, q2;
    for (const auto& line : m_pLayer->m_guideLines) {
        if (!line) continue;
        tGuidPoint* seg = nullptr;
        tPoint q;
        double d = std::fabs(tGuidLineNearestPoint(*line, p1, seg, q));
        if (d < best1) {
            best1 = d;
            g1 = line.get();
            q1 = q;
        }
        d = std::fabs(tGuidLineNearestPoint(*line, p2, seg, q));
        if (d < best2) {
            best2 = d;
            g2 = line.get();
            q2 = q;
        }
    }
    // Both ends must lie within 20 of the same guide and meet it at different points.
    if (best1 > 20.0 || best2 > 20.0 || !g1 || g1 != g2 || (q1.x == q2.x && q1.y == q2.y)) return false;
    GuidePtr copy = NewGuide();
    // Works on a clone, so splitting never changes the layer's guide.
    tGuidLineClone(*copy, *g1);
    // Finds an anchor at q: the first match for the start, the last for the end. Failing that, it
    // splits the nearest segment at q and returns the anchor two nodes after seg.
    auto anchorAt = [&](const tPoint& q, bool last) -> tGuidPoint* {
        tGuidPoint* found = nullptr;
        for (tGuidPoint* p = copy->head->next; p != copy->head; p = p->next)
            if (p->type == kGuidPointAnchor && p->x == q.x && p->y == q.y) {
                found = p;
                if (!last) break;
            }
        if (found) return found;
        tGuidPoint* seg = nullptr;
        tPoint nearest;
        if (tGuidLineNearestPoint(*copy, q, seg, nearest) >= kGuidLineNoDistance || !seg || seg == copy->head)
            return nullptr;
        if (!tGuidLineSplit(*copy, seg, nearest)) return nullptr;
        return seg->next->next;
    };
    tGuidPoint* a = anchorAt(q1, false);
    tGuidPoint* b = anchorAt(q2, true);
    if (!a || !b || a == b || a == copy->head || b == copy->head) return false;
    // Direction 0 when b is reached from a by following next before the head, else 1.
    tGuidLineDirection d = 1;
    for (const tGuidPoint* p = a; p != copy->head; p = p->next)
        if (p == b) {
            d = 0;
            break;
        }
    *dir = d;
    *from = a;
    *to = b;
    *guide = copy.release();
    return true;
}
