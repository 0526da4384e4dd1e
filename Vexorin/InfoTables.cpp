/*
 * Builds the plain-text tables of the information panel from a parsed movie, its resource tree
 * nodes and video file headers. TagInfoTable takes its columns from TagInfoColumns and fills rows
 * by node type: a group lists its tagged children, a frame lists its display list, and a tag node
 * lists its properties together with its record's body from TagRecordBody. InstanceTable and
 * LabelTable walk the parser's instance and label frame lists. For Movie Info, the values come
 * from SwfMovieInfoValues or FlvMovieInfoValues and go to MovieInfoTable, which pairs them with
 * labels by position, so both must keep the same order.
 */
#include "Vexorin/InfoTables.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <ostream>

#include "KMCommon/common/AppHooks.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/FlvFileInfo.h"
#include "Vexorin/ResourceTree.h"

namespace {

// The format must take one long, such as "%ld" or "frame %ld"; the output is cut to 63 characters.
std::string Format(const char* format, long value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Gives a single space instead of an empty cell, so the row still shows a visible cell for groups
// whose tags have no name or no dependents.
std::string SpaceWhenEmpty(std::string text) { return text.empty() ? std::string(" ") : text; }

// A dot before the last slash lies in a directory name, so "a.b/c" has no extension. "movie.FLV"
// gives "flv", and "name." gives an empty string.
std::string LowerExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Runs each name through InfoLabel, keeping the given order.
std::vector<std::string> Labels(std::initializer_list<const char*> names)
{
    std::vector<std::string> out;
    for (const char* n : names)
        out.push_back(InfoLabel(n));
    return out;
}

// What the rows of a group list, by the type of its first child.
enum class GroupRows { kNone, kNumberIdUses, kNameIdUses, kNumberId };

// Chooses the row layout of a group from its first child's type, and kNone leaves the group
// without rows. This must match the columns that TagInfoColumns gives the same child type.
GroupRows RowsOfGroup(int childType)
{
    switch (childType) {
    case kNodeShape: case kNodeText: case kNodeButton: return GroupRows::kNumberIdUses;
    case kNodeMorphShape: case kNodeVideo: case kNodeMisc: return GroupRows::kNameIdUses;
    case kNodeImage: case kNodeSound: case kNodeFont: return GroupRows::kNumberId;
    default: return GroupRows::kNone;
    }
}

bool IsTagNodeType(int type)
{
    // Relies on the node type constants between kNodeShape and kNodeText being tag nodes.
    return (type >= kNodeShape && type <= kNodeText) || type == kNodeButton || type == kNodeMisc;
}

bool IsFrameKind(int kind) { return kind == kItemFrame || kind == kItemSpriteFrame || kind == kItemScriptFrame; }

CSWFTag* TagOf(const TREENAMES* node)
{
    return node && node->Kind() == kItemTag ? static_cast<CSWFTag*>(node->Data()) : nullptr;
}

std::string BoundsText(const SRECT& r)
{
    // Single precision first, as the numbers were kept.
    const auto f = [](int64_t twips) { return static_cast<double>(static_cast<float>(twips / 20.0)); };
    char text[160];
    std::snprintf(text, sizeof text, "(%0.2f, %0.2f)[%0.0f x %0.0f]", f(r.xmin), f(r.ymin),
                  f(static_cast<int64_t>(r.xmax) - r.xmin), f(static_cast<int64_t>(r.ymax) - r.ymin));
    return text;
}

std::string SizeText(unsigned long value)
{
    char text[64];
    // Gives 4660 as "4660(0x1234)".
    std::snprintf(text, sizeof text, "%lu(0x%lx)", value, value);
    return text;
}

bool IsMainTimeline(const CSWFParse& movie, const CSWFTag* owner)
{
    // A tag counts as the main timeline when it is the parser's root tag, or when it has code 255
    // and ID 0.
    return owner == movie.m_pRootTag || (owner->Code() == 255 && owner->ID() == 0);
}

std::string OwnerName(const CSWFParse& movie, CSWFTag* owner)
{
    return IsMainTimeline(movie, owner) ? std::string("Main Movie") : owner->GetName(true, false);
}

CSWFTag* CharacterOf(const CSWFParse& movie, unsigned short id)
{
    // Looks the ID up from the root tag, and gives null when there is no root or nothing matches.
    return movie.m_pRootTag ? movie.m_pRootTag->FindTag(id, true) : nullptr;
}

void FrameRows(const CSWFParse& movie, const CSWFFrame* frame, InfoTable& table)
{
    // Gives one row per display list entry, in list order. Entries without a value are skipped,
    // and a character ID that is not found leaves the Character cell empty.
    for (const CSWFCharacter* entry : frame->m_displayList) {
        const CSWFCharacterVal* v = entry ? entry->m_pVal : nullptr;
        if (!v)
            continue;
        CSWFTag* character = CharacterOf(movie, v->m_nID);
        table.rows.push_back({Format("%ld", v->m_nDepth), character ? character->GetName(false, false) : std::string(),
                              v->m_strName, v->GetPosStr(), v->GetScaleStr(), v->GetColorEffectStr()});
    }
}

void GroupRowsOf(const TREENAMES* group, int childType, InfoTable& table)
{
    const GroupRows kind = RowsOfGroup(childType);
    if (kind == GroupRows::kNone)
        return;
    // Children that are not tag items give no row. The Number cell is the tag pair's num plus one,
    // so num 0 shows as "1".
    for (const auto& child : group->children) {
        CSWFTag* tag = TagOf(child.get());
        if (!tag)
            continue;
        const std::string id = Format("%ld", tag->ID());
        const std::string number = Format("%ld", tag->m_tagPair.num + 1L);
        switch (kind) {
        case GroupRows::kNumberIdUses: table.rows.push_back({number, id, SpaceWhenEmpty(tag->GetDependentStr())}); break;
        case GroupRows::kNameIdUses:
            table.rows.push_back({SpaceWhenEmpty(tag->GetName(false, false)), id, SpaceWhenEmpty(tag->GetDependentStr())});
            break;
        case GroupRows::kNumberId: table.rows.push_back({number, id}); break;
        case GroupRows::kNone: break;
        }
    }
}

void PropertyRows(const CSWFParse& movie, CSWFTag* tag, InfoTable& table)
{
    // Data Size and Offset describe the record body without its header, not the whole record.
    const RecordBody body = TagRecordBody(movie, tag->m_tagPair.offset, tag->m_tagPair.length);
    table.rows.push_back({"Tag Type", tag->GetTypeString()});
    table.rows.push_back({"Tag ID", Format("%ld", tag->ID())});
    table.rows.push_back({"Data Size", SizeText(body.length)});
    table.rows.push_back({"Offset", SizeText(body.offset)});
    table.rows.push_back({"Bounds", BoundsText(tag->m_tagPair.rect)});
    const std::vector<std::string>& names = tag->PropertyNames();
    const std::vector<std::string>& values = tag->PropertyValues();
    // Pairs names with values up to the shorter list, so an unmatched name or value is dropped.
    for (size_t i = 0; i < names.size() && i < values.size(); ++i)
        table.rows.push_back({names[i], values[i]});
}

}  // namespace

std::string InfoLabel(const char* name)
{
    // The key is the prefix plus the name, and its localized text is what gets returned.
    return my_GetLocalString(std::string("Main Infomation : ") + name);
}

std::string FlvUnknownText() { return InfoLabel("Flv Unknow"); }

int FirstChildType(const TREENAMES* node, int previous)
{
    // Falls back to `previous` both for a null node and for a node without children.
    return node && !node->children.empty() ? node->children.front()->nodeType : previous;
}

std::vector<std::string> TagInfoColumns(int nodeType, int childType)
{
    const auto frameColumns = {"Layer", "Character", "Name", "Position", "Transform", "Color Effect"};
    // The root uses the same three columns as a group of characters, but TagInfoTable adds no rows
    // to it.
    if (nodeType == kNodeRoot)
        return Labels({"Character", "Tag Id", "Use Characters"});
    if (nodeType == kNodeGroup) {
        switch (childType) {
        case kNodeShape: return Labels({"Shape", "Tag Id", "Use Images"});
        case kNodeMorphShape: case kNodeVideo: case kNodeMisc: return Labels({"Character", "Tag Id", "Use Characters"});
        case kNodeImage: return Labels({"Image", "Tag Id"});
        case kNodeSound: return Labels({"Sound", "Tag Id"});
        case kNodeFont: return Labels({"Font", "Tag Id"});
        case kNodeSprite:
            return Labels({"Frame", "Layer", "Character", "Name", "Position", "Transform", "Color Effect"});
        case kNodeText: return Labels({"Text", "Tag Id", "Use Fonts"});
        case kNodeFrame: return Labels(frameColumns);
        case kNodeButton: return Labels({"Button", "Tag Id", "Use Characters"});
        default: return {};
        }
    }
    if (nodeType == kNodeFrame || nodeType == kNodeScriptFrame)
        return Labels(frameColumns);
    // Every remaining type from kNodeShape to 21, except 17 and the frame types, shows Property
    // and Value columns. Any other type gets the two Error columns.
    if (nodeType >= kNodeShape && nodeType <= 21 && nodeType != 17 && nodeType != kNodeFrame &&
        nodeType != kNodeScriptFrame)
        return Labels({"Property", "Value"});
    return Labels({"Error", "Error"});
}

InfoTable TagInfoTable(const CSWFParse& movie, const TREENAMES* node, int childType)
{
    InfoTable table;
    // A null node gives a table with neither columns nor rows.
    if (!node)
        return table;
    const int type = node->nodeType;
    table.columns = TagInfoColumns(type, childType);
    if (type == kNodeGroup) {
        GroupRowsOf(node, childType, table);
    } else if ((type == kNodeFrame || type == kNodeScriptFrame) && IsFrameKind(node->Kind())) {
        if (const auto* frame = static_cast<const CSWFFrame*>(node->Data()))
            FrameRows(movie, frame, table);
    } else if (IsTagNodeType(type)) {
        if (CSWFTag* tag = TagOf(node))
            PropertyRows(movie, tag, table);
    } else if (type == kNodeScript || type == kNodeScriptSprite) {
        // Only timelines are tags; a class or a script has no tag ID.
        const int kind = node->Kind();
        if ((kind == kItemMainMovie || kind == kItemScriptSprite) && node->Data()) {
            const auto* tag = static_cast<const CSWFTag*>(node->Data());
            // The main movie always shows ID 0, whatever its tag reports. A sprite shows its own
            // ID.
            table.rows.push_back({"Tag ID", Format("%ld", kind == kItemMainMovie ? 0 : tag->ID())});
        }
    }
    return table;
}

RecordBody TagRecordBody(const CSWFParse& movie, unsigned long recordOffset, unsigned long recordLength)
{
    unsigned long header = 2;
    // When the six low bits of the first header byte are all set, the record uses the long form,
    // with a 32-bit length after the two-byte word, so the header is 6 bytes. If the bytes cannot
    // be read, the short form is assumed.
    if (const unsigned char* word = movie.DataAt(recordOffset, 2); word && (word[0] & 0x3F) == 0x3F)
        header = 6;
    // A record shorter than its header has an empty body at its end. For example, offset 100 and
    // length 4 with a long header give {104, 0}, while a normal length of 10 with a short header
    // gives {102, 8}.
    if (recordLength < header)
        return {recordOffset + recordLength, 0};
    return {recordOffset + header, recordLength - header};
}

InfoTable InstanceTable(const CSWFParse& movie)
{
    InfoTable table{Labels({"Name", "Sprite", "Location"}), {}};
    for (const CSWFFrame* frame : movie.m_instanceFrames) {
        if (!frame)
            continue;
        // Frames without an owner are placed in the main movie. Frame indexes are shown one-based,
        // so index 4 reads "Frame 5".
        const std::string location = frame->m_pOwner ? OwnerName(movie, frame->m_pOwner) : std::string("Main Movie");
        for (const CSWFCharacter* entry : frame->m_displayList) {
            // Entries carried over from earlier frames were listed there.
            if (!entry || !entry->m_bNewPlacement || !entry->m_pVal || entry->m_pVal->m_strName.empty())
                continue;
            CSWFTag* character = CharacterOf(movie, entry->m_pVal->m_nID);
            table.rows.push_back({entry->m_pVal->m_strName, character ? character->GetName(true, false) : std::string(),
                                  location + Format(", Frame %ld", static_cast<long>(frame->m_nFrameIndex) + 1)});
        }
    }
    return table;
}

InfoTable LabelTable(const CSWFParse& movie)
{
    InfoTable table{Labels({"Frame Name", "Location", "Frame Number"}), {}};
    // A frame with two labels is listed twice: once with each.
    std::map<const CSWFFrame*, size_t> seen;
    for (const CSWFFrame* frame : movie.m_labelFrames) {
        // Frames without an owner are left out entirely.
        if (!frame || !frame->m_pOwner)
            continue;
        // The nth visit to the same frame takes that frame's nth FrameLabel tag. If the frame has
        // fewer labels than visits, the label stays empty.
        const size_t nth = seen[frame]++;
        std::string label;
        size_t n = 0;
        for (const CSWFTag* t : frame->m_controlTags)
            if (t && t->Code() == kTagFrameLabel && n++ == nth)
                label = t->Desc();
        table.rows.push_back({label, OwnerName(movie, frame->m_pOwner),
                              Format("frame %ld", static_cast<long>(frame->m_nFrameIndex) + 1)});
    }
    return table;
}

std::string GroupedSize(uint64_t bytes)
{
    const std::string digits = std::to_string(bytes);
    std::string out;
    // A comma goes before each digit that has a multiple of three digits after it. For 1234567 the
    // commas fall before '2' and before '5', giving "1,234,567Bytes".
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out + "Bytes";
}

bool IsFlvName(const std::string& name)
{
    const std::string ext = LowerExtension(name);
    return ext == "flv" || ext == "f4v";
}

std::vector<std::string> SwfMovieInfoValues(const tagMovieInformation& info, bool flex)
{
    char size[64];
    std::snprintf(size, sizeof size, "%d*%d(px)", info.m_iWidth, info.m_iHeight);
    // The reader keeps the colour as 0xRRGGBB: shown red, green, blue as the
    // SetBackgroundColor record has them.
    char colour[96];
    // 0x336699 prints as "(51.00,102.00,153.00)".
    std::snprintf(colour, sizeof colour, "(%0.2f,%0.2f,%0.2f)", static_cast<double>((info.m_color >> 16) & 0xFF),
                  static_cast<double>((info.m_color >> 8) & 0xFF), static_cast<double>(info.m_color & 0xFF));
    // The file size is cut to 32 bits before grouping.
    return {GroupedSize(static_cast<uint32_t>(info.m_iFilesize)),
            Format("%ld", info.m_iSWFversion),
            flex ? "FLEX SWF" : "Normal SWF",
            size,
            Format("%ld", info.m_iFrameRate),
            Format("%ld", info.m_iFrameCount),
            colour};
}

std::string FlvVideoCodecName(int codec)
{
    static const std::array<const char*, 8> kNames = {
        "Unknown", "JPEG (currently unused)", "Sorenson H.263", "Screen video", "On2 VP6",
        "On2 VP6 with alpha channel", "Screen video version 2", "AVC"};
    // Negative and too large codes both give the unknown text.
    return codec >= 0 && codec < static_cast<int>(kNames.size()) ? kNames[codec] : FlvUnknownText();
}

std::string FlvSoundFormatName(int format)
{
    static const std::array<const char*, 13> kNames = {
        "Linear PCM, platform endian", "ADPCM", "MP3", "Linear PCM, little endian", "Nellymoser 16-kHz mono",
        "Nellymoser 8-kHz mono", "Nellymoser", "G.711 A-law logarithmic PCM", "G.711 mu-law logarithmic PCM",
        "reserved", "AAC", "speex", "Device-specific sound"};
    return format >= 0 && format < static_cast<int>(kNames.size()) ? kNames[format] : FlvUnknownText();
}

std::string FlvSoundRateName(int rate)
{
    static const std::array<const char*, 4> kNames = {"5.5-kHz", "11-kHz", "22-kHz", "44-kHz"};
    return rate >= 0 && rate < static_cast<int>(kNames.size()) ? kNames[rate] : FlvUnknownText();
}

std::vector<std::string> FlvMovieInfoValues(const std::string& path)
{
    const std::string unknown = FlvUnknownText();
    std::vector<std::string> values;
    struct stat st {};
    // The size is unknown when stat fails. The file type comes from the name, not the contents.
    values.push_back(::stat(path.c_str(), &st) == 0 ? GroupedSize(static_cast<uint64_t>(st.st_size)) : unknown);
    if (LowerExtension(path) == "f4v") {
        values.push_back("f4v");
        // An F4V header is not read, so its six codec values are all unknown, giving eight values
        // in all.
        values.insert(values.end(), 6, unknown);
        return values;
    }
    values.push_back("flv");
    video_hd header{};
    // When the header cannot be read, only the size and type are returned, and MovieInfoTable then
    // shows two rows.
    if (!GetFlvFileInfo(path.c_str(), &header)) {
        DeveloperLog() << "GetFlvFileInfo  failure!\n";
        return values;
    }
    if (header.bvideo == 1) {
        values.push_back(FlvVideoCodecName(header.codec));
        // The Width Height slot is always unknown, because no size is taken from the header.
        values.push_back(unknown);
    } else {
        values.insert(values.end(), 2, unknown);
    }
    if (header.bsound == 1) {
        values.push_back(FlvSoundFormatName(header.sfmt));
        // Any channel value other than 0 reads as stereo, and any sample size other than 8 reads
        // as 16.
        values.push_back(header.sch == 0 ? "mono" : "stereo");
        values.push_back(FlvSoundRateName(header.ssrate));
        values.push_back(header.ssize == 8 ? "8" : "16");
    } else {
        values.insert(values.end(), 4, unknown);
    }
    return values;
}

InfoTable MovieInfoTable(const std::vector<std::string>& values, bool flv)
{
    static const char* const kSwf[] = {"File Size", "SWF Version", "File Type", "Width Height",
                                       "Frame Rate", "Frame Number", "Bg Color"};
    // The first column title is kept as written, while the second goes through InfoLabel.
    InfoTable table{{"Information", InfoLabel("Value")}, {}};
    std::vector<std::string> labels;
    if (flv) {
        labels = Labels({"File Size", "File Type", "Flv Video Type"});
        // This one label uses the "Flv Info" key, not the Main Infomation prefix, so it comes
        // fourth among the eight FLV labels.
        labels.push_back(my_GetLocalString("Flv Info : Width Height"));
        for (const std::string& l : Labels({"Flv Audio Type", "Flv Audio Channel", "Flv Audio Sample Rate",
                                            "Flv Audio Bite Rate"}))
            labels.push_back(l);
    } else {
        for (const char* l : kSwf)
            labels.push_back(InfoLabel(l));
    }
    // Rows stop at the shorter of the values and the labels, so extra values from either side are
    // dropped.
    for (size_t i = 0; i < values.size() && i < labels.size(); ++i)
        table.rows.push_back({labels[i], values[i]});
    return table;
}
