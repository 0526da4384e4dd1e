/*
 * Turns library objects of the movie model into stream bodies and answers how many bytes each
 * appends. A shape is first split into a graphic timeline with one single-frame layer per style
 * group. The leading new-style records of each group are folded into one change record. That
 * timeline then goes through the same movie clip writer as clips, sprites and buttons. Images and
 * videos append the bodies built by the media payload functions, the video one for the version
 * held in CFLAContents, and sounds append their stored raw bytes; a null object appends nothing
 * and answers 0.
 */
#include "FLAConvert/FlaLib/FLASymbol.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "FLAConvert/FlaLib/FLAContents.h"
#include "FLAConvert/FlaLib/FLAMediaPayload.h"
#include "FLAConvert/FlaLib/FLAPage.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroResNames.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroVideo.h"

namespace {

using FillList = std::vector<std::unique_ptr<kroFillStyle>>;
using LineList = std::vector<std::unique_ptr<kroLineStyle>>;

// Answers the record only when it is a change record carrying new style arrays; null pointers,
// edges and plain change records give null, so a non-null answer marks the start of a style group.
const kroShapeRecordChange* NewStyles(const kroShapeRecord* r)
{
    if (!r || r->m_type != kroRecordChange)
        return nullptr;
    auto* change = static_cast<const kroShapeRecordChange*>(r);
    return change->m_newStyles ? change : nullptr;
}

// Folds a run of new-style records into one: each resets the four flags and
// sets those it carries; values not set again stay.
void Fold(kroShapeRecordChange& into, const kroShapeRecordChange& from)
{
    // All four flags are cleared on every fold, so only the last record's flags survive while
    // values stay. Example: a record with fill0 = 2 and a move to (10, 20), then one with line
    // style 3, fold to hasLineStyle 1, hasFillStyle0 0, fillStyle0 still 2, hasMove 0, moveX still
    // 10.
    into.m_hasLineStyle = into.m_hasFillStyle0 = into.m_hasFillStyle1 = into.m_hasMove = 0;
    if (from.m_hasLineStyle) {
        into.m_hasLineStyle = from.m_hasLineStyle;
        into.m_lineStyle = from.m_lineStyle;
    }
    if (from.m_hasFillStyle0) {
        into.m_hasFillStyle0 = from.m_hasFillStyle0;
        into.m_fillStyle0 = from.m_fillStyle0;
    }
    if (from.m_hasFillStyle1) {
        into.m_hasFillStyle1 = from.m_hasFillStyle1;
        into.m_fillStyle1 = from.m_fillStyle1;
    }
    if (from.m_hasMove) {
        into.m_hasMove = from.m_hasMove;
        into.m_moveX = from.m_moveX;
        into.m_moveY = from.m_moveY;
    }
}

// The count answered is the vector's size, taken after the write.
int64_t AppendBytes(const std::vector<uint8_t>& bytes, oFLABinStream& os)
{
    os.WriteVectorData(bytes);
    return static_cast<int64_t>(bytes.size());
}

}  // namespace

std::unique_ptr<kroMovieClip> FLAShapeToMovieClip(const kroShape* shape)
{
    auto owned = std::make_unique<kroMovieClip>();
    kroMovieClip& clip = *owned;
    if (shape) {
        const FillList* fills = &shape->m_fillStyles;
        const LineList* lines = &shape->m_lineStyles;
        const auto& records = shape->m_records;
        // `i` is shared by both inner loops, so each group picks up where the last stopped. A
        // group is its run of new-style records plus the records up to the next run, so every pass
        // of the outer loop consumes at least one record.
        size_t i = 0;
        for (int group = 1; i < records.size(); ++group) {
            std::unique_ptr<kroShapeRecordChange> combined;
            for (const kroShapeRecordChange* c; i < records.size() && (c = NewStyles(records[i].get())); ++i) {
                // Styles start as the shape's own and are replaced by each new-style record in the
                // run, so a group draws with the last one's arrays; a first group without such a
                // record keeps the shape's styles.
                fills = &c->m_fillStyles;
                lines = &c->m_lineStyles;
                if (!combined)
                    combined = std::make_unique<kroShapeRecordChange>();
                Fold(*combined, *c);
            }
            char name[64];
            // Groups are numbered from 1, so the second group's layer gets the suffix 2.
            std::snprintf(name, sizeof name, "%s %d", ext_res_layerName, group);
            auto* layer = new kroLayer(name, 1);
            ++clip.m_layerCounter;
            // Later layers go before the front one, so the last group ends up at index 0, on top.
            if (clip.m_layerList.empty())
                clip.AddLayer(layer);
            else
                clip.InsertLayerBefore(clip.m_layerList.front().get(), layer);

            auto drawn = std::make_unique<kroShape>();
            // Every style is cloned, so the clip owns its copies, and null entries stay null so
            // the records' style numbers still point at the same places.
            for (const auto& f : *fills)
                drawn->m_fillStyles.emplace_back(f ? f->Clone() : nullptr);
            for (const auto& l : *lines)
                drawn->m_lineStyles.emplace_back(l ? l->Clone() : nullptr);
            // The folded record goes first, ahead of the group's edges, so those edges draw with
            // the styles it selects.
            if (combined)
                drawn->m_records.push_back(std::move(combined));
            for (; i < records.size() && !NewStyles(records[i].get()); ++i) {
                if (records[i])
                    drawn->m_records.emplace_back(records[i]->Clone());
            }
            // The layer's first frame clip takes ownership of the drawn shape.
            layer->m_frameClips.front()->m_pObj = std::move(drawn);
        }
    }
    // A null or record-less shape gives a clip with no layers.
    return owned;
}

int64_t FLAWriteShapeToBinStream(kroShape* shape, oFLABinStream& os)
{
    // The temporary timeline is destroyed once written; only its bytes remain in the stream.
    return FLAWriteMovieClipToBinStream(FLAShapeToMovieClip(shape).get(), os, true);
}

int64_t CFLASymbolCreator::CreateMovieClip(kroMovieClip* clip, oFLABinStream& os)
{
    return FLAWriteMovieClipToBinStream(clip, os, true);
}

int64_t CFLASymbolCreator::CreateSprite(kroSprite* sprite, oFLABinStream& os)
{
    // A null sprite or button appends nothing and answers 0.
    return sprite ? FLAWriteMovieClipToBinStream(sprite->m_pMovieClip.get(), os, true) : 0;
}

int64_t CFLASymbolCreator::CreateButton(kroButton* button, oFLABinStream& os)
{
    return button ? FLAWriteMovieClipToBinStream(button->m_pMovieClip.get(), os, true) : 0;
}

int64_t CFLASymbolCreator::CreateGraphic(kroShape* shape, oFLABinStream& os)
{
    return FLAWriteShapeToBinStream(shape, os);
}

int64_t CFLASymbolCreator::CreateImage(kroImage* image, oFLABinStream& os)
{
    // The answer is the body's size, which may be 0 when the image gives no body.
    return image ? AppendBytes(FLAImageMediaBody(*image), os) : 0;
}

int64_t CFLASymbolCreator::CreateVideo(kroVideo* video, oFLABinStream& os)
{
    // The body depends on the static document version in CFLAContents, so that version must be set
    // before this call.
    return video ? AppendBytes(FLAVideoMedia(*video, CFLAContents::m_flaVersion), os) : 0;
}

int64_t CFLASymbolCreator::CreateSound(kroSound* sound, oFLABinStream& os)
{
    // A sound with no raw data answers 0 just like a null sound.
    if (!sound || !sound->GetRawData())
        return 0;
    return os.WriteArrayData(sound->GetRawData(), sound->GetRawDataLen());
}

std::unique_ptr<kroShape> FLABitmapShape(kroImage* image)
{
    auto shape = std::make_unique<kroShape>();
    if (!image) return shape;
    // 20 twips per pixel: the bitmap matrix scales each image pixel to 20 twips, matching the
    // rectangle below.
    constexpr int32_t kTwips = 20;
    auto fill = std::make_unique<kroFillStyle>(fillClippedBitmap);
    fill->m_image = image;
    fill->m_bitmapMatrix = kroMatrix(kTwips, kTwips, 0, 0, 0, 0);
    shape->m_fillStyles.push_back(std::move(fill));
    // Example: a 100 x 50 image gives a 2000 x 1000 twip rectangle.
    const int32_t w = image->m_width * kTwips, h = image->m_height * kTwips;
    auto start = std::make_unique<kroShapeRecordChange>();
    start->m_hasMove = 1;
    start->m_hasFillStyle1 = 1;
    // Fill style numbers are 1-based, so 1 picks the single bitmap fill pushed above.
    start->m_fillStyle1 = 1;
    shape->m_records.push_back(std::move(start));
    // Clockwise, so the fill lies to the right of every edge.
    for (auto [dx, dy] : {std::pair{w, 0}, {0, h}, {-w, 0}, {0, -h}})
        shape->m_records.push_back(std::make_unique<kroShapeRecordEdgeStraight>(dx, dy));
    return shape;
}
