#include "VAVIza/CSWFLib/kroButton.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "SWFBase/SWFParse/SWFFilterRead.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroResNames.h"

namespace {

// kStates maps each state bit to its frame: up 0, over 1, down 2, hit 3.
constexpr unsigned short kStateFrames = 4;
constexpr uint8_t kFlagFilters = 0x10;
constexpr uint8_t kFlagBlend = 0x20;
// State flag of each frame, in the order the states are placed: hit, down, over, up.
constexpr struct {
    uint8_t flag;
    unsigned short frame;
} kStates[] = {{0x08, 3}, {0x04, 2}, {0x02, 1}, {0x01, 0}};

std::string DepthLayerName(int depth) { return std::string(ext_res_layerName) + " " + std::to_string(depth); }

// A layer of the four state frames, each its own key frame.
kroLayer* NewStateLayer(const std::string& name)
{
    auto* layer = new kroLayer(name.c_str(), 1);
    // Frame 0 comes with the layer; frames 1 to 3 are added as separate key frames, so each state
    // can hold its own characters.
    for (unsigned short f = 1; f < kStateFrames; ++f) layer->InsertFrameClip(new kroFrameClip(f, 1), f, true);
    return layer;
}

}  // namespace

kroButton::kroButton()
{
    m_objType = kroTypeButton;
    kroDataKeeper::Instance()->InitUniId(this);
    ResetTimeline();
    std::string name;
    m_pMovieClip->GenerateNextLayerName(name);
    m_pMovieClip->AddLayer(NewStateLayer(name));
}

kroButton::~kroButton() = default;

void kroButton::ResetTimeline()
{
    m_pMovieClip = std::make_unique<kroMovieClip>();
    m_pMovieClip->m_pOwner = this;
    m_pMovieClip->m_nExtra = 0x80000000u;
}

void kroButton::IndexDepthLayers()
{
    // Only layers whose name matches "<layer name> <depth>" for their own import depth in
    // 0..0xFFFF are indexed. Other layers are left alone, and records never target them.
    m_depthLayers.clear();
    for (const auto& layer : m_pMovieClip->m_layerList) {
        const int depth = GetLayerImportDepth(layer.get());
        if (depth >= 0 && depth <= 0xFFFF && layer->m_name == DepthLayerName(depth))
            m_depthLayers.emplace(static_cast<uint16_t>(depth), layer.get());
    }
}

void kroButton::ParseButton(uint32_t swfVersion)
{
    // The index is rebuilt before reading, so records land on layers already present in the
    // timeline.
    IndexDepthLayers();
    StartRead(0);
    const uint16_t code = GetTag();
    if (code == kTagDefineButton2) {
        m_bButton2 = true;
        ParseDefineButton2(swfVersion);
    } else if (code == kTagDefineButton) {
        ParseDefineButton(swfVersion);
    }
}

void kroButton::ParseDefineButton(uint32_t swfVersion)
{
    m_id = GetWord();
    bool recordsWhole = true;
    // A flags byte of 0 ends the record list. A record that cannot be read stops the loop and
    // drops the actions, since their start is unknown.
    for (uint8_t flags = GetByte(); flags != 0 && !ReadFailed(); flags = GetByte()) {
        if (!ParseButtonRecord(flags, false)) {
            recordsWhole = false;
            break;
        }
    }
    // The actions follow the records' end byte; without it they cannot be found.
    if (recordsWhole && !ReadFailed()) ParseButtonAction(ReadPos(), ReadRemaining(), 0, swfVersion);
    FinishActions();
}

void kroButton::ParseDefineButton2(uint32_t swfVersion)
{
    m_id = GetWord();
    GetByte();  // track as menu: not kept
    // The offset counts from the start of this 16-bit field to the first action record.
    const uint16_t offset = GetWord();
    const uint32_t afterOffset = ReadPos();
    if (ReadFailed()) return;
    bool recordsWhole = true;
    for (uint8_t flags = GetByte(); flags != 0 && !ReadFailed(); flags = GetByte()) {
        if (!ParseButtonRecord(flags, true)) {
            recordsWhole = false;
            break;
        }
    }
    // If the records broke off, the position just after the offset field stands in as their end
    // for the overlap check below.
    const uint32_t recordsEnd = recordsWhole && !ReadFailed() ? ReadPos() : afterOffset;
    // The actions are found by their offset even when the records broke off.
    m_reader.m_error = false;

    const uint32_t bodyEnd = m_reader.m_limit;
    // The field began 2 bytes before afterOffset. For example, with afterOffset 5 and offset 20,
    // the actions start at 23. The 64-bit sum cannot overflow, and the start is clamped to the
    // body end.
    const uint64_t first = static_cast<uint64_t>(afterOffset) - 2 + offset;
    uint32_t start = static_cast<uint32_t>(std::min<uint64_t>(first, bodyEnd));
    // An offset of 0 (or one inside the records) means no actions.
    if (offset == 0 || start < recordsEnd) {
        FinishActions();
        return;
    }
    // Each record: u16 size (0 for the last), u16 condition, the actions.
    while (start < bodyEnd) {
        m_reader.Seek(start);
        const uint16_t size = GetWord();
        const uint16_t condition = GetWord();
        if (ReadFailed()) break;
        // A size of 0 marks the last record, whose actions run to the end of the body.
        if (size == 0) {
            if (ReadPos() >= bodyEnd) break;
            ParseButtonAction(ReadPos(), bodyEnd - ReadPos(), condition, swfVersion);
            break;
        }
        const uint64_t next = static_cast<uint64_t>(start) + size;
        // The size includes the 4-byte header, so anything under 4 or running past the body stops
        // the walk.
        if (size < 4 || next > bodyEnd) break;
        ParseButtonAction(ReadPos(), static_cast<int64_t>(next) - ReadPos(), condition, swfVersion);
        start = static_cast<uint32_t>(next);
    }
    FinishActions();
}

void kroButton::FinishActions()
{
    if (!m_pAction) return;
    m_pAction->DecompileImportAction();
    m_pAction->m_useSourceCode = false;
}

void kroButton::ParseButtonAction(uint32_t from, int64_t count, uint16_t condition, uint32_t swfVersion)
{
    // Blocks outside the tag data are dropped silently. The action object is created only on the
    // first block, so a button with no actions keeps m_pAction null.
    if (count < 0 || from > m_nDataLen || static_cast<uint64_t>(from) + count > m_nDataLen) return;
    BinActionSeg block;
    block.data.assign(m_pData + from, m_pData + from + count);
    block.flags = condition;
    if (!m_pAction) {
        m_pAction = std::make_unique<kroAction>();
        m_pAction->m_type = actionSegButton;
        m_pAction->m_swfVersion = swfVersion;
        m_pAction->m_useSourceCode = false;
    }
    m_pAction->m_codeBlocks.push_back(std::move(block));
}

bool kroButton::ParseButtonRecord(uint8_t flags, bool button2)
{
    // All of the record's fields are read before the character is looked up, so the stream stays
    // aligned for the next record even when the character is skipped.
    const uint16_t characterId = GetWord();
    const uint16_t depth = GetWord();
    kroMatrix matrix;
    GetMatrix(matrix);
    kroCxform cxform;
    if (button2) GetCxform(cxform, true);
    FilterList filters;
    uint8_t blendMode = 0;
    // Filters and blend modes exist in the DefineButton2 record only.
    if (button2 && (flags & kFlagFilters) && !ParseFilterList(filters)) return false;
    if (button2 && (flags & kFlagBlend)) blendMode = GetByte();
    if (ReadFailed()) return false;

    kroObj* obj = characterId ? kroDataKeeper::Instance()->GetLibrary()->FindObjByID(characterId) : nullptr;
    // A missing or zero character is skipped, but parsing carries on with the next record.
    if (!obj) return true;
    kroLayer* layer = GetButtonLayer(depth);
    // The same character, matrix and colour transform go into every state frame whose bit is set.
    // A placed button's actions are cloned onto each key, and each filter is cloned per key.
    for (const auto& state : kStates) {
        if (!(flags & state.flag)) continue;
        kroFrameClip* fc = layer->GetFrameClip(state.frame);
        if (!fc) continue;
        kroCharacterKey* key = fc->InsertCharacter(obj, matrix, cxform, 0);
        if (!key) continue;
        auto* button = dynamic_cast<kroButton*>(obj);
        if (button && button->m_pAction) key->m_action.reset(static_cast<kroAction*>(button->m_pAction->Clone()));
        if (kroCharacter* ch = key->GetCharacter(0))
            for (const auto& f : filters) ch->m_filters.emplace_back(f->Clone());
        key->m_blendMode = blendMode;
        key->m_depth = depth;
    }
    return true;
}

// Filters in SWF order; convolution filters are read past, not kept.
bool kroButton::ParseFilterList(FilterList& filters)
{
    const uint8_t count = GetByte();
    for (unsigned i = 0; i < count && !ReadFailed(); ++i) {
        const uint8_t id = GetByte();
        bool overrun = false;
        std::unique_ptr<CSWFFilter> filter =
            ReadFilterBody(m_reader, id, [this] { return ReadRemaining(); }, overrun);
        // Unknown layout: the rest of the record cannot be found.
        if (!filter || overrun || ReadFailed()) return false;
        // Filter id 5 is read past so later filters stay aligned, but it is not kept.
        if (id != 5) filters.push_back(std::move(filter));
    }
    return !ReadFailed();
}

kroLayer* kroButton::GetButtonLayer(uint16_t depth)
{
    // An empty index is rebuilt first, so layers already in the timeline are reused instead of
    // duplicated.
    if (m_depthLayers.empty()) IndexDepthLayers();
    auto found = m_depthLayers.find(depth);
    if (found != m_depthLayers.end()) return found->second;
    // Above the layer of the nearest lower depth from 1, else above all.
    kroLayer* below = nullptr;
    auto lower = m_depthLayers.lower_bound(depth);
    // The new layer goes before the layer of the nearest lower depth, using only depths from 1 up
    // as anchors. Without one, it goes before the first layer in the list.
    if (lower != m_depthLayers.begin() && std::prev(lower)->first >= 1) below = std::prev(lower)->second;
    kroLayer* existing =
        below ? below : (m_pMovieClip->m_layerList.empty() ? nullptr : m_pMovieClip->m_layerList.front().get());
    kroLayer* layer = m_pMovieClip->InsertLayerBefore(existing, NewStateLayer(DepthLayerName(depth)));
    m_depthLayers.emplace(depth, layer);
    return layer;
}

void kroButton::WriteToBinStream(oBinStream& s) const
{
    // ReadFromBinStream must read these in the same order: base object, button flag, then movie
    // clip.
    kroObj::WriteToBinStream(s);
    s << m_bButton2;
    m_pMovieClip->WriteToBinStream(s);
}

bool kroButton::ReadFromBinStream(iBinStream& s)
{
    if (!kroObj::ReadFromBinStream(s)) return false;
    s >> m_bButton2;
    // A fresh timeline receives the read data, so no earlier layers mix with it.
    ResetTimeline();
    return m_pMovieClip->ReadFromBinStream(s) && s.Good();
}

int kroButton::Copy(kroObj* target) const
{
    // Returns -1 if the target is null or the base copy fails. A target that is this button, or
    // not a button, gets only the base copy and still returns 1.
    if (!target || kroObj::Copy(target) != 1) return -1;
    auto* button = dynamic_cast<kroButton*>(target);
    if (!button || button == this) return 1;
    button->m_pMovieClip.reset(m_pMovieClip->Clone());
    // The cloned clip's owner is pointed at the target, not at this button.
    button->m_pMovieClip->m_pOwner = button;
    button->m_pAction.reset(m_pAction ? static_cast<kroAction*>(m_pAction->Clone()) : nullptr);
    button->m_bButton2 = m_bButton2;
    return 1;
}

kroObj* kroButton::Clone() const { return kroCloneAs<kroButton>(*this); }

void kroButton::GetUsedObjs(std::list<kroObj*>& used) const { m_pMovieClip->GetUsedObjs(used); }

kroBSound::kroBSound() { kroDataKeeper::Instance()->InitUniId(this); }

kroObj* kroBSound::Clone() const { return kroCloneAs<kroBSound>(*this); }
