/*
 * Builds motion-guide layers. For each pair of neighbouring spans, FLAQuerySnapGuidLine checks
 * that the first span is a single-key motion tween that snaps to a path and moves its object far
 * enough. It then asks that span for the guide path between the two key points. FLABuildGuideLayer
 * creates the guide layer at the first such tween and appends a span for each later one.
 * FLABuildGuideShape draws each span's shape by turning the path's ring of points into straight
 * and curved edge records with bounds.
 */
#include "FLAConvert/FlaLib/FLAGuideLayer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FLAConvert/FlaLib/FLAMorphShape.h"
#include "KMCommon/Geometry/GuideLine.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroShape.h"

namespace {

// Line width in twips; the bounds also grow by this much on every side.
constexpr int32_t kGuideWidth = 20;
// A tween whose end point moves less than this on both axes gets no guide.
constexpr int64_t kSnapDistance = 22;

// Point types 1 and 2 begin a straight edge to the next point. Any other type begins a curve
// through the next point to the one after it.
bool StartOfStraight(int32_t kind) { return kind == 1 || kind == 2; }

// Difference of two coordinates, clamped to the int32 range. For example, to = INT32_MAX and from
// = -1 gives INT32_MAX instead of wrapping.
int32_t Delta(int32_t to, int32_t from)
{
    const int64_t d = int64_t(to) - from;
    return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : int32_t(d);
}

// Where the key's transformation point lies on the page at its first frame.
bool KeyPoint(const kroCharacterKey& key, int32_t& x, int32_t& y)
{
    // Only the first character of the key is used; a key without one has no point.
    const kroCharacter* c = key.GetCharacter(0);
    if (!c) return false;
    FLATransformPoint(c->m_matrix, key.m_ptAnchor.x, key.m_ptAnchor.y, x, y);
    return true;
}

}  // namespace

kroGuidLinePtr FLAQuerySnapGuidLine(kroFrameClip* a, kroFrameClip* b)
{
    // Both spans need exactly one key, and only a's flags and motion parameters describe the
    // tween.
    if (!a || !b || a->m_keys.size() != 1 || b->m_keys.size() != 1) return nullptr;
    if (!(a->m_flags & kroFrameMotion)) return nullptr;
    const kroCharacterKey* ka = a->m_keys.front().get();
    const kroCharacterKey* kb = b->m_keys.front().get();
    // Both keys must place the same object.
    if (!ka || !kb || ka->m_obj != kb->m_obj) return nullptr;
    if (!a->m_motionParam.m_bSnapToPath || !a->m_motionParam.m_bTweenPos) return nullptr;
    int32_t x0, y0, x1, y1;
    if (!KeyPoint(*ka, x0, y0) || !KeyPoint(*kb, x1, y1)) return nullptr;
    // Moving 21 twips in x and 21 in y is under the distance on both axes and gives null, while 22
    // in x alone is enough.
    if (std::llabs(int64_t(x1) - x0) < kSnapDistance && std::llabs(int64_t(y1) - y0) < kSnapDistance) return nullptr;
    tGuidLine* path = nullptr;
    tGuidPoint* from = nullptr;
    tGuidPoint* to = nullptr;
    tGuidLineDirection dir = 0;
    // On failure the query may still have produced a path, which is freed here.
    if (!a->SnapToPath(x0, y0, x1, y1, &path, &from, &to, &dir)) {
        kroGuidLineDeleter()(path);
        return nullptr;
    }
    return kroGuidLinePtr(path);
}

std::unique_ptr<kroShape> FLABuildGuideShape(const tGuidLine* path)
{
    auto shape = std::make_unique<kroShape>();
    // This single line style is style 1, which the move record below selects; the shape has no
    // fills.
    auto line = std::make_unique<kroLineStyle>();
    line->m_width = kGuideWidth;
    line->m_color = kroColor(0, 0, 0, 255);
    shape->m_lineStyles.push_back(std::move(line));
    shape->m_bounds.SetRectEmpty();
    // Without points, the records stay empty and the bounds stay the empty rectangle.
    if (!path || !path->head || path->head->next == path->head) return shape;

    const tGuidPoint* head = path->head;
    // head is a sentinel of the ring. Drawing starts at the point after it and stops on coming
    // back to it.
    const tGuidPoint* p = head->next;
    auto move = std::make_unique<kroShapeRecordChange>();
    move->m_hasLineStyle = 1;
    move->m_lineStyle = 1;
    move->m_hasMove = 1;
    move->m_moveX = p->x;
    move->m_moveY = p->y;
    shape->m_records.push_back(std::move(move));

    // The bounds start at the first point, so a one-point path still gets a 40-twip square around
    // it.
    int32_t left = p->x, right = p->x, top = p->y, bottom = p->y;
    auto grow = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        left = std::min({left, x0, x1});
        right = std::max({right, x0, x1});
        top = std::min({top, y0, y1});
        bottom = std::max({bottom, y0, y1});
    };
    // Each step consumes one or two points, so the walk ends within the line.
    while (p->next != head) {
        if (StartOfStraight(p->type)) {
            const tGuidPoint* q = p->next;
            shape->m_records.push_back(std::make_unique<kroShapeRecordEdgeStraight>(Delta(q->x, p->x), Delta(q->y, p->y)));
            grow(p->x, q->x, p->y, q->y);
            p = q;
            continue;
        }
        const tGuidPoint* c = p->next;
        const tGuidPoint* q = c->next;
        if (q == head) break;  // a curve point without its anchor
        shape->m_records.push_back(std::make_unique<kroShapeRecordEdgeCurved>(Delta(c->x, p->x), Delta(c->y, p->y),
                                                                               Delta(q->x, c->x), Delta(q->y, c->y)));
        tQBezier curve{{p->x, p->y}, {c->x, c->y}, {q->x, q->y}};
        int32_t x0, x1, y0, y1;
        // Curves count by their extrema, not by their control point. For (0,0), (50,100), (100,0)
        // the highest y is 50, not 100.
        tQBezierExtremumX(curve, x0, x1);
        tQBezierExtremumY(curve, y0, y1);
        grow(x0, x1, y0, y1);
        p = q;
    }
    // The growth by kGuideWidth is done in 64 bits and clamped back to int32.
    auto out = [](int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); };
    shape->m_bounds.SetRect(out(int64_t(left) - kGuideWidth), out(int64_t(top) - kGuideWidth),
                            out(int64_t(right) + kGuideWidth), out(int64_t(bottom) + kGuideWidth));
    return shape;
}

std::unique_ptr<kroLayer> FLABuildGuideLayer(kroLayer* layer)
{
    if (!layer || layer->m_guideLines.empty() || layer->m_frameClips.size() < 2) return nullptr;
    std::unique_ptr<kroLayer> guide;
    // pos is the frame where the guide layer's spans end so far.
    uint32_t pos = 0;
    for (auto it = layer->m_frameClips.begin(); std::next(it) != layer->m_frameClips.end(); ++it) {
        kroFrameClip* a = it->get();
        kroFrameClip* b = std::next(it)->get();
        // A tween ending at or before pos is already covered.
        if (!b || b->m_start <= pos) continue;
        kroGuidLinePtr path = FLAQuerySnapGuidLine(a, b);
        if (!path) continue;
        // The span runs from pos up to b's start, so frames between guided tweens join the later
        // span. For example, guided tweens ending at 4 and 18 give spans (0, 4) and (4, 14).
        const auto length = static_cast<unsigned short>(b->m_start - pos);
        kroFrameClip* span;
        if (!guide) {
            // The first span comes from the layer's constructor, which must have made one with the
            // given length.
            guide = std::make_unique<kroLayer>((layer->m_name + " Guid").c_str(), length);
            if (guide->m_frameClips.empty()) return nullptr;
            span = guide->m_frameClips.front().get();
        } else {
            auto fresh = std::make_unique<kroFrameClip>(static_cast<unsigned short>(pos), length);
            fresh->m_pLayer = guide.get();
            span = fresh.get();
            guide->m_frameClips.push_back(std::move(fresh));
        }
        span->m_pObj = FLABuildGuideShape(path.get());
        // The next span starts where this one ends.
        pos = span->End();
    }
    return guide;
}
