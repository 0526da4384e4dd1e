/*
 * Turns a krs file into replacement records for one shape record of a movie, and can also write a
 * krs file's shape into a one-frame preview movie. GetRepShapeTag checks the file name and hands
 * on to GetKRSRepShapeTag. That function renumbers the file's image objects above the movie's
 * highest id, keeps bitmap records unchanged apart from their id, and sends every other record
 * through GetOneShapeRepData. GetOneShapeRepData parses the new shape, moves it so that its
 * bounds' centre matches the old record's, and rewrites it through the kro engine into a fresh
 * record body. Ids are registered in the movie, and results appended, only after every record of
 * the file has been prepared.
 */
#include "VAVIza/SWFReplace/ShapeReplacer.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "VAVIza/CSWFLib/KRSFileFormat.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroSWFEngine.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"
#include "VAVIza/SWFReplace/SWFModifier.h"
#include "VAVIza/SWFReplace/SWFRecordSpan.h"

namespace ShapeReplacer {

namespace {

// Highest id a renumbered bitmap may get; any id past it makes the whole file refused.
constexpr unsigned kMaxCharacterId = 65534;

// Compares only the last three characters, lower-cased, so "c.KRS" passes and so does a name such
// as "xkrs"; a name shorter than three characters is refused.
bool EndsInKrs(const std::string& name)
{
    if (name.size() < 3)
        return false;
    std::string tail = name.substr(name.size() - 3);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == "krs";
}

// Integer halving truncates, so Centre(100, 200) gives 200 and Centre(0, 5) gives 2; a centre may
// sit half a unit off.
int32_t Centre(int32_t low, int32_t span)
{
    return low + span / 2;
}

// Only the translation part changes, so a fill matrix keeps its scale and rotation.
void Translate(kroMatrix& m, int32_t dx, int32_t dy)
{
    m.m_x += dx;
    m.m_y += dy;
}

// Solid fills have no matrix and null entries are skipped; only gradient and bitmap fills move
// with the shape, so their images stay aligned with the outline.
void TranslateFills(std::vector<std::unique_ptr<kroFillStyle>>& fills, int32_t dx, int32_t dy)
{
    for (auto& fill : fills) {
        if (!fill)
            continue;
        if (fill->IsGradient())
            Translate(fill->m_gradientMatrix, dx, dy);
        else if (fill->IsBitmap())
            Translate(fill->m_bitmapMatrix, dx, dy);
    }
}

// Moves the shape-level fills, the fills brought in by style-change records, their move-to points
// and the bounds. SWF edge records are deltas from the pen, so shifting the move-to points carries
// every edge along.
void MoveShape(kroShape& shape, int32_t dx, int32_t dy)
{
    TranslateFills(shape.m_fillStyles, dx, dy);
    for (auto& record : shape.m_records) {
        if (!record || record->m_type != kroRecordChange)
            continue;
        auto& change = static_cast<kroShapeRecordChange&>(*record);
        TranslateFills(change.m_fillStyles, dx, dy);
        if (change.m_hasMove) {
            change.m_moveX += dx;
            change.m_moveY += dy;
        }
    }
    shape.m_bounds.left += dx;
    shape.m_bounds.right += dx;
    shape.m_bounds.top += dy;
    shape.m_bounds.bottom += dy;
}

// The one record the collection writes.
bool WrittenShapeRecord(FObjCollection& col, SWFRecordSpan& span, std::vector<uint8_t>& bytes)
{
    // Serialises the collection and scans its records in order. The first record with a shape code
    // wins, and span is left pointing into bytes, which keeps the whole stream so that span.body
    // and span.end index it directly.
    FSWFStream stream;
    col.WriteToSWFStream(&stream);
    bytes = stream.TakeBytes();
    const uint32_t limit = static_cast<uint32_t>(bytes.size());
    // A false ReadRecordSpan ends the scan, so a stream without a shape record, or one cut short
    // before it, yields false.
    for (uint32_t pos = 0; ReadRecordSpan(bytes.data(), limit, pos, span); pos = span.end)
        if (IsShapeCode(span.code))
            return true;
    return false;
}

}  // namespace

// GetKRSRepShapeTag keeps records with these codes as bitmaps; it treats every other record of a
// krs file as a shape.
bool IsKrsBitmapCode(unsigned short code)
{
    return code == 6 || code == 20 || code == 21 || code == 35 || code == 36 || code == 90;
}

// The same four codes decide which request tags GetKRSRepShapeTag accepts and which record
// WrittenShapeRecord picks.
bool IsShapeCode(unsigned short code)
{
    return code == 2 || code == 22 || code == 32 || code == 83;
}

// The name check runs first, so a file with any other ending is never opened.
bool GetRepShapeTag(CSWFParse* movie, const CompositeRep& request, std::vector<REP_TAG>& out)
{
    return EndsInKrs(request.file) && GetKRSRepShapeTag(movie, request, out);
}

bool GetKRSRepShapeTag(CSWFParse* movie, const CompositeRep& request, std::vector<REP_TAG>& out)
{
    // The request must point at a shape record; a tag with any other code is refused before the
    // file is read.
    if (!movie || !request.tag || !IsShapeCode(request.tag->m_tagPair.type))
        return false;
    CKRSFileFormat krs;
    if (!krs.read_from_file(request.file))
        return false;

    // Fresh ids for the bitmaps; they are taken in the movie only once the
    // whole file has proved usable.
    kroShapeParser parser;
    // renumbered maps each image's file id to its new id; taken keeps the new ids in order for
    // registration at the end.
    std::map<uint32_t, uint16_t> renumbered;
    std::vector<uint16_t> taken;
    unsigned highest = movie->GetMaxUsedID();
    for (auto& object : krs.m_objects) {
        if (!object || object->m_objType != kroTypeImage)
            continue;
        // The parser's map is keyed by the file's own id, which the shape's bitmap fills refer to,
        // while the object itself now carries the new id.
        parser.m_idMap[object->m_id] = object.get();
        // highest has already moved to the previous id, and taken.size() is added on top of it:
        // from a movie highest of 40, two images get 41 and then 41 + 1 + 1 = 43. From 65533, one
        // image gets 65534; a second would get 65536 and fail.
        const unsigned id = highest + static_cast<unsigned>(taken.size()) + 1;
        if (id > kMaxCharacterId)
            return false;
        highest = id;
        taken.push_back(static_cast<uint16_t>(id));
        renumbered[object->m_id] = static_cast<uint16_t>(id);
        object->m_id = static_cast<uint16_t>(id);
    }

    std::vector<REP_TAG> reps;
    for (const CKRSFileFormat::TagEntry& entry : krs.m_tags) {
        SWFRecordSpan span;
        const uint32_t size = static_cast<uint32_t>(entry.record.size());
        // Each entry must hold exactly one whole record; trailing bytes or a cut-short header
        // refuse the file.
        if (!ReadRecordSpan(entry.record.data(), size, 0, span) || span.end != size)
            return false;
        REP_TAG rep;
        if (IsKrsBitmapCode(span.code)) {
            // A bitmap body starts with its two-byte little-endian id, which is overwritten only
            // when the entry's id was renumbered.
            if (span.BodyLength() < 2)
                return false;
            rep.data.assign(entry.record.begin() + span.body, entry.record.end());
            const auto it = renumbered.find(entry.id);
            if (it != renumbered.end()) {
                rep.data[0] = static_cast<uint8_t>(it->second);
                rep.data[1] = static_cast<uint8_t>(it->second >> 8);
            }
            rep.code = span.code;
        } else {
            // Every record that is not a bitmap is taken as a shape for the requested tag, so a
            // file with two shapes yields two replacements of that tag.
            rep.tag = request.tag;
            if (!GetOneShapeRepData(movie, rep, entry.record.data(), size, parser))
                return false;
        }
        reps.push_back(std::move(rep));
    }
    // Reached only when every record was prepared, so a refused file leaves the movie's ids and
    // out untouched.
    for (uint16_t id : taken)
        movie->AddID(id, false);
    for (REP_TAG& rep : reps)
        out.push_back(std::move(rep));
    return true;
}

bool GetOneShapeRepData(CSWFParse* movie, REP_TAG& rep, const uint8_t* record, uint32_t length,
                        kroShapeParser& parser)
{
    if (!movie || !rep.tag || !record)
        return false;
    kroRect oldBounds;
    // With an empty old record, the old bounds stay as kroRect constructs them.
    if (rep.tag->m_tagPair.length != 0) {
        const uint8_t* old = movie->DataAt(rep.tag->m_tagPair.offset, rep.tag->m_tagPair.length);
        if (!old)
            return false;
        kroShape previous;
        kroShapeParser fresh;
        // Only the bounds are wanted; they come first.
        if (fresh.Parse(old, rep.tag->m_tagPair.length, &previous) == kroShapeParser::kBadData)
            return false;
        // Any result other than kBadData is accepted, because a partial parse already gives the
        // bounds.
        oldBounds = previous.m_bounds;
    }
    kroShape shape;
    // The new record must parse fully, and through the caller's parser so that bitmap fills find
    // the renumbered objects.
    if (parser.Parse(record, length, &shape) != kroShapeParser::kParsed)
        return false;
    // Widened to 64 bits before subtracting, so extreme centres cannot overflow. Example: old
    // bounds x 100..300, y 250..350 give centre (200, 300); new bounds x 900..1100, y 950..1050
    // give (1000, 1000); so dx = -800 and dy = -700.
    const int64_t dx = static_cast<int64_t>(Centre(oldBounds.left, oldBounds.Width())) -
                       Centre(shape.m_bounds.left, shape.m_bounds.Width());
    const int64_t dy = static_cast<int64_t>(Centre(oldBounds.top, oldBounds.Height())) -
                       Centre(shape.m_bounds.top, shape.m_bounds.Height());
    // Shape coordinates are signed and at most 31 bits wide.
    constexpr int64_t kLimit = 1ll << 29;
    // Shifts beyond 2^29 in either direction refuse the record instead of moving it.
    if (dx < -kLimit || dx > kLimit || dy < -kLimit || dy > kLimit)
        return false;
    MoveShape(shape, static_cast<int32_t>(dx), static_cast<int32_t>(dy));

    FObjCollection col;
    kroSWFEngine engine;
    // The engine rebuilds the moved shape as SWF objects in col; a false result ends here.
    if (!engine.CreateShape(&col, &shape))
        return false;
    SWFRecordSpan span;
    std::vector<uint8_t> bytes;
    if (!WrittenShapeRecord(col, span, bytes) || span.BodyLength() < 2)
        return false;
    // The code comes from the written record, so the movie receives the shape version the engine
    // chose; rep.data holds only the body, from span.body to span.end.
    rep.code = span.code;
    rep.data.assign(bytes.begin() + span.body, bytes.begin() + span.end);
    return true;
}

int ReplaceShapeWithShapeTag(CSWFParse* movie, REP_TAG& rep, const char* output)
{
    // A null movie or output gives 0.
    if (!movie || !output)
        return 0;
    // The guard is held across the whole rewrite. ModifyMovie is given the movie's path on disk
    // together with a copy of rep in a one-element list.
    kroConversionGuard lock;
    std::vector<REP_TAG> reps;
    reps.push_back(rep);
    CSWFModifier modifier;
    return modifier.ModifyMovie(movie->m_strPath.c_str(), output, &reps) ? 1 : 0;
}

bool SaveShapeToSimpleMovie(const std::string& path, const std::string& output)
{
    return EndsInKrs(path) && SaveKRSToSimpleMovie(path, output);
}

// Unlike GetKRSRepShapeTag, this renumbers no bitmaps and involves no movie.
bool SaveKRSToSimpleMovie(const std::string& path, const std::string& output)
{
    kroConversionGuard lock;
    CKRSFileFormat krs;
    if (!krs.read_from_file(path))
        return false;
    kroShapeParser parser;
    const std::vector<uint8_t>* record = nullptr;
    for (auto& object : krs.m_objects)
        if (object && object->m_objType == kroTypeImage)
            parser.m_idMap[object->m_id] = object.get();
    // The record code is the top ten bits of the little-endian header: bytes 0xBF 0x00 give 191 >>
    // 6 = 2. When the file holds several shapes, the last one is shown.
    for (const CKRSFileFormat::TagEntry& entry : krs.m_tags)
        if (entry.record.size() >= 2 && IsShapeCode(static_cast<uint16_t>((entry.record[0] | entry.record[1] << 8) >> 6)))
            record = &entry.record;
    if (!record)
        return false;
    kroShape shape;
    if (parser.Parse(record->data(), static_cast<unsigned long>(record->size()), &shape) != kroShapeParser::kParsed)
        return false;
    // The preview numbers the bitmaps itself.
    for (auto& object : krs.m_objects)
        if (object && object->m_objType == kroTypeImage)
            object->m_id = 0;
    FObjCollection col;
    kroSWFEngine engine;
    // A zero id means CreateShape failed; otherwise the placement below refers to that id.
    const unsigned short id = engine.CreateShape(&col, &shape);
    if (!id)
        return false;
    // Places the new shape by its id, then shows a single frame.
    col.AddFObj(new FCTPlaceObject2(false, false, true, false, 1, id, new FMatrix(), nullptr, 0, nullptr, 0));
    col.AddFObj(new FCTShowFrame());
    // Normalised first so that the stage rectangle runs from left to right and from top to bottom.
    shape.m_bounds.NormalizeRect();
    const SRECT frame{shape.m_bounds.left, shape.m_bounds.right, shape.m_bounds.top, shape.m_bounds.bottom};
    return col.CreateMovie(output.c_str(), frame, 12.0f, 9, true);
}

}  // namespace ShapeReplacer
