// Sound tags: the reader's handlers, their links to the sprites and buttons that
// use the sounds, and the export of a sound as WAV or MP3 data.
#include "SWFBase/SWFParse/SWFBitmapTagSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFSound.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

#include <algorithm>
#include <memory>

using swfmedia::Cursor;

namespace {

void AddFormatProperties(CSWFTag* node, const swfsound::SoundFormat& f)
{
    node->AddProperty<std::string>("Compressed Format", swfsound::FormatName(f.format));
    node->AddProperty<std::string>("Sample Rate", swfsound::RateName(f.rate));
    node->AddProperty<std::string>("Sample Type", swfsound::TypeName(f.type));
    node->AddProperty<std::string>("Sample Size", swfsound::SizeName(f.size));
}

// Skips a SOUNDINFO record.
void SkipSoundInfo(Cursor& c)
{
    // Bits 0 and 1 each add a 4-byte field, bit 2 adds a 2-byte field, and bit 3 adds a count byte
    // followed by that many 8-byte records. They are skipped in this order so the cursor ends on
    // the next entry.
    const uint8_t flags = c.U8();
    if (flags & 1)
        c.Skip(4);
    if (flags & 2)
        c.Skip(4);
    if (flags & 4)
        c.Skip(2);
    if (flags & 8)
        c.Skip(size_t(c.U8()) * 8);
}

// The format of a sound node: after the character ID of a DefineSound, after
// the playback byte of a stream head. False for other tags.
bool SoundFormatOf(const CSWFBaseParse& parser, const CSWFTag* tag, swfsound::SoundFormat& f, Cursor& rest)
{
    // On success, rest is left just after the format byte.
    rest = swfmedia::TagBody(parser, tag);
    switch (tag->m_tagPair.type) {
    case kTagDefineSound:
        rest.U16();
        break;
    case kTagSoundStreamHead:
    case kTagSoundStreamHead2:
        rest.U8();
        break;
    default:
        return false;
    }
    f = swfsound::ReadFormatByte(rest.U8());
    return true;
}

}  // namespace

void CSWFParse::ParseDefineSound(char*)
{
    Cursor body = swfmedia::CurrentBody(*this);
    const uint16_t id = body.U16();
    // The node is numbered m_nSoundCount - 1 and is added only to the root, not to any sprite.
    auto* node = new CSWFTag(id, kTagDefineSound, uint16_t(m_nSoundCount - 1), m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    // The fields are read in body order: character ID, format byte, then the 32-bit sample count.
    AddFormatProperties(node, swfsound::ReadFormatByte(body.U8()));
    node->AddProperty<unsigned long>("Sample Count", body.U32());
}

void CSWFParse::ParseSoundStreamHead2(char*, bool head2)
{
    auto* node = new CSWFTag(0, head2 ? kTagSoundStreamHead2 : kTagSoundStreamHead, uint16_t(m_nStreamSoundCount - 1), m_nTagOffset, m_nTagSize);
    // Inside a sprite the head belongs to the sprite. Otherwise it becomes the current
    // main-timeline head, to which ParseSoundStreamBlock attaches blocks.
    if (m_pCurSprite)
        m_pCurSprite->AddTag(node);
    else
        m_pCurSoundHead = node;
    m_pRootTag->AddTag(node);
    if (m_pCurFrame)
        m_pCurFrame->m_pStreamHead = node;

    Cursor body = swfmedia::CurrentBody(*this);
    const uint8_t playback = body.U8();
    const swfsound::SoundFormat f = swfsound::ReadFormatByte(body.U8());
    const uint16_t count = body.U16();
    AddFormatProperties(node, f);
    node->AddProperty<int>("Average Sample Count", count);
    // The latency seek word is present only for MP3 streams, after the average sample count.
    if (f.format == 2)
        node->AddProperty<int>("MP3 Latency Seek", body.U16());
    // The playback byte uses the same low-bit layout as the format byte: rate in bits 2–3, size in
    // bit 1 and type in bit 0.
    node->AddProperty<std::string>("Playback Rate", swfsound::RateName((playback >> 2) & 3));
    node->AddProperty<std::string>("Playback Type", swfsound::TypeName(playback & 1));
    node->AddProperty<std::string>("Playback Size", swfsound::SizeName((playback >> 1) & 1));
}

void CSWFParse::ParseSoundStreamBlock(char*, unsigned long frame)
{
    // The node number keeps only 16 bits of the frame, so the full frame is stored in
    // m_streamBlockFrames for ExportSoundData.
    auto* node = new CSWFTag(0, kTagSoundStreamBlock, uint16_t(frame), m_nTagOffset, m_nTagSize);
    m_streamBlockFrames[node] = frame;
    CSWFTag* head = m_pCurSoundHead;
    // Inside a sprite the block goes to the sprite's first stream head child, or to no head if
    // there is none; it never falls back to the main-timeline head.
    if (m_pCurSprite) {
        head = nullptr;
        for (CSWFTag* c : m_pCurSprite->m_childList)
            if (c->m_tagPair.type == kTagSoundStreamHead || c->m_tagPair.type == kTagSoundStreamHead2) {
                head = c;
                break;
            }
    }
    // ExportSoundData collects a stream's blocks from its head's children, so a block without a
    // head still appears under the root but is never exported.
    if (head)
        head->AddTag(node);
    m_pRootTag->AddTag(node);
}

void CSWFParse::ParseStartSound(char*, unsigned char kind)
{
    auto* node = new CSWFTag(0, kind == 2 ? kTagStartSound2 : kTagStartSound, 0, m_nTagOffset, m_nTagSize);
    // Without a current frame the node has no owner and is freed at once, though the body is still
    // read below.
    if (m_pCurFrame)
        m_pCurFrame->AddControlTag(node);
    else
        delete node;
    Cursor body = swfmedia::CurrentBody(*this);
    if (kind == 2) {
        // The class name only serves the diagnostic dump.
        const uint8_t* end = std::find(body.Here(), body.Here() + body.Left(), uint8_t(0));
        GetTrueString(std::string(reinterpret_cast<const char*>(body.Here()), size_t(end - body.Here())));
        return;
    }
    const uint16_t id = body.U16();
    CSWFTag* sound = m_pRootTag->FindTag(id, true);
    // A zero ID is never linked, and a sound joins a sprite only once, as checked by a search of
    // the sprite's own children.
    if (m_pCurSprite && id) {
        m_pCurSprite->AddUsedID(id);
        if (sound && !m_pCurSprite->FindTag(id, false))
            m_pCurSprite->AddTag(sound);
    }
    if (sound)
        sound->AddUserID(m_nSpriteIndex);
}

void CSWFParse::ParseDefineButtonSound(char*)
{
    static const char* const kStates[4] = {"over to idle ", "idel to over ", "over to down ", "down to over "};
    Cursor body = swfmedia::CurrentBody(*this);
    const uint16_t button = body.U16();
    auto* node = new CSWFTag(0, kTagDefineButtonSound, button, m_nTagOffset, m_nTagSize);
    m_pCurButtonSound = node;
    m_pRootTag->AddTag(node);
    for (const char* state : kStates) {
        const uint16_t id = body.U16();
        node->AddUsedID(id);
        // A zero ID has no SOUNDINFO after it, so moving straight to the next state keeps the
        // cursor aligned.
        if (id == 0)
            continue;
        // A sound used by several states is attached once and keeps the description of the first
        // state that used it.
        if (!node->FindTag(id, false)) {
            if (CSWFTag* sound = m_pRootTag->FindTag(id, true)) {
                sound->AddUserID(0);
                sound->SetDesc(state);
                node->AddTag(sound);
            }
        }
        SkipSoundInfo(body);
    }
}

bool CSWFParse::ExportSoundData(unsigned char** out, unsigned long* size, CSWFTag* tag)
{
    if (!out || !size || !tag)
        return false;
    *out = nullptr;
    *size = 0;
    swfsound::SoundFormat f;
    Cursor rest;
    if (!SoundFormatOf(*this, tag, f, rest))
        return false;
    std::vector<uint8_t> file;
    if (tag->m_tagPair.type == kTagDefineSound) {
        // DefineSoundFile reads the format byte itself.
        Cursor body = swfmedia::TagBody(*this, tag);
        body.U16();
        if (!swfsound::DefineSoundFile(body.Here(), body.Left(), file))
            return false;
    } else {
        std::vector<swfsound::StreamBlock> blocks;
        // Blocks are taken in child order. Each one's frame comes from m_streamBlockFrames,
        // falling back to the 16-bit node number.
        for (CSWFTag* c : tag->m_childList) {
            if (c->m_tagPair.type != kTagSoundStreamBlock)
                continue;
            const Cursor b = swfmedia::TagBody(*this, c);
            const auto wide = m_streamBlockFrames.find(c);
            blocks.push_back({wide != m_streamBlockFrames.end() ? wide->second : c->m_tagPair.num, b.Here(), b.Left()});
        }
        if (!swfsound::StreamSoundFile(f, blocks, file))
            return false;
    }
    swfmedia::HandBack(file, out, size);
    return true;
}

bool CSWFParse::ExportSound(char const* dir, CSWFTag* tag, std::string* name, std::string* path)
{
    if (!tag)
        return false;
    swfsound::SoundFormat f;
    Cursor rest;
    if (!SoundFormatOf(*this, tag, f, rest))
        return false;
    // An explicit name overrides the tag's own name, and the extension follows the format, mp3 or
    // wav.
    const std::string file =
        swfmedia::ExportPath(dir, name ? *name : tag->GetName(true, true), swfsound::ExtensionFor(f.format));
    // The path is set before the export runs, so it is filled in even when the export fails.
    if (path)
        *path = file;
    return swfmedia::ExportFile(file, [&](unsigned char** out, unsigned long* size) {
        return ExportSoundData(out, size, tag);
    });
}
