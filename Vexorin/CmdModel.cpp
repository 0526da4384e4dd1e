// vexorin model MOVIE [--tweens] [--text-shapes]: the movie model an export
// works on, imported as the exporters import it, printed one item a line.
#include <ostream>
#include <string>

#include "KMCommon/common/UTF8.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroVideo.h"
#include "Vexorin/CmdSupport.h"

namespace vex::app {

namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when it is not one
// (encoded surrogates are not).
size_t Utf8Length(const std::string& s, size_t i)
{
    // NextUtf8 moves end past the sequence, so the difference is its byte length; for example C3
    // A9 gives 2.
    size_t end = i;
    const uint32_t c = NextUtf8(s, end);
    // Surrogate code points are refused even when well formed, so their bytes are escaped one by
    // one.
    return c == kBadUtf8 || (c >= 0xD800 && c <= 0xDFFF) ? 0 : end - i;
}

// Names and texts come from the movie: quoted, with every byte that could
// disturb a line shown as an escape.
std::string Quote(const std::string& s)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    // For example a tab becomes \x09, an invalid 0xFF becomes \xFF, a quote becomes \" and valid
    // multibyte UTF-8 is copied unchanged.
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b == '\n') {
            out += "\\n";
        } else if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else if (size_t n = b >= 0x80 ? Utf8Length(s, i) : 0) {
            out.append(s, i, n);
            i += n;
            // i already moved past the whole sequence, so continue skips the single-byte step.
            continue;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
        ++i;
    }
    return out + "\"";
}

// A missing clip counts as zero frames.
int SpriteFrames(const kroMovieClip* clip) { return clip ? clip->GetMaxTime() : 0; }

// The laid-out lines when there are some; else what the tag gave: the
// glyph records (a new baseline starts a line) or the initial text.
std::string TextOf(const kroText& text)
{
    std::wstring all;
    bool first = true;
    for (const auto& line : text.m_lines) {
        if (!line) continue;
        // A paragraph head after the first kept line starts a new line; null lines are skipped
        // without clearing first.
        if (line->m_bParaHead && !first) all += L'\n';
        all += line->GetText();
        first = false;
    }
    // Edit text with no laid-out lines falls back to its initial text; other text falls back to
    // its glyph records below.
    if (text.m_lines.empty() && text.m_tagCode == kTagDefineEditText) all = text.m_dynaInfo.m_strInitialText;
    if (text.m_lines.empty() && text.m_tagCode != kTagDefineEditText) {
        const kroTextGlyphRecord* prev = nullptr;
        for (const auto& record : text.m_glyphRecords) {
            // A change of y is taken as a new baseline; records at y 10, 10, 30 with codes a, b, c
            // give "ab\nc".
            if (prev && record->m_y != prev->m_y) all += L'\n';
            // Each glyph code becomes one wide character.
            all += static_cast<wchar_t>(record->m_nCode);
            prev = record.get();
        }
    }
    return CUTF8::WSTR2UTF(all);
}

void PrintShapeCounts(std::ostream& out, const kroShape* shape)
{
    // A missing shape prints zero for both counts.
    out << "fills=" << (shape ? shape->GetFillStyleCount() : 0) << " lines=" << (shape ? shape->GetLineStyleCount() : 0);
}

void PrintObject(std::ostream& out, const kroObj& obj)
{
    static const char* const kImageKinds[] = {"none", "jpeg", "png", "bmp"};
    std::string kind = "object";
    // Unknown types keep the label "object"; both sprite types print as "sprite".
    switch (obj.m_objType) {
    case kroTypeShape: kind = "shape"; break;
    case kroTypeMorphShape: kind = "morph"; break;
    case kroTypeImage: kind = "image"; break;
    case kroTypeFont: kind = "font"; break;
    case kroTypeText: kind = "text"; break;
    case kroTypeSound: kind = "sound"; break;
    case kroTypeVideo: kind = "video"; break;
    case kroTypeButton: kind = "button"; break;
    case kroTypeSprite: case kroTypeSpriteExt: kind = "sprite"; break;
    default: break;
    }
    // Each line: indent, kind, id and quoted name, then link, class and url only when set, a
    // colon, then details by type.
    out << "  " << kind << ' ' << obj.m_id << ' ' << Quote(obj.m_name);
    if (!obj.m_linkName.empty()) out << " link=" << Quote(obj.m_linkName);
    if (!obj.m_linkClass.empty()) out << " class=" << Quote(obj.m_linkClass);
    if (!obj.m_linkURL.empty()) out << " url=" << Quote(obj.m_linkURL);
    out << ':';
    // Objects that match none of these types end their line right after the colon.
    if (const auto* shape = dynamic_cast<const kroShape*>(&obj)) {
        out << ' ';
        PrintShapeCounts(out, shape);
        out << " records=" << shape->m_records.size();
    } else if (const auto* morph = dynamic_cast<const kroMorphShape*>(&obj)) {
        out << ' ';
        PrintShapeCounts(out, morph->m_startShape.get());
        // Fill and line counts come from the start shape only; records print as start/end, with 0
        // for a missing side, e.g. "records=4/0".
        out << " records=" << (morph->m_startShape ? morph->m_startShape->m_records.size() : 0) << '/'
            << (morph->m_endShape ? morph->m_endShape->m_records.size() : 0);
    } else if (const auto* image = dynamic_cast<const kroImage*>(&obj)) {
        // The same clamp as in CmdKrs: types above gimageBMP print as "none".
        const uint32_t type = image->m_gimgType <= gimageBMP ? static_cast<uint32_t>(image->m_gimgType) : 0u;
        out << ' ' << kImageKinds[type] << ' ' << image->m_width << 'x' << image->m_height;
    } else if (const auto* font = dynamic_cast<const kroFont*>(&obj)) {
        out << ' ' << Quote(font->m_fontName) << (font->m_bBold ? " bold" : "") << (font->m_bItalic ? " italic" : "")
            << " codes=" << font->m_swfCodes.size();
    } else if (const auto* text = dynamic_cast<const kroText*>(&obj)) {
        out << ' ' << (text->m_tagCode == kTagDefineEditText ? "dynamic" : "static") << ' ' << Quote(TextOf(*text));
    } else if (const auto* sound = dynamic_cast<const kroSound*>(&obj)) {
        // Every format other than MP3 is printed as "wav".
        out << ' ' << (sound->m_soundFormat == kroSound::SOUND_FORMAT_MP3 ? "mp3" : "wav") << ' '
            << kroSound::GetU32SampleRate(sound->m_sampleRate) << " Hz " << (sound->m_stereo ? "stereo" : "mono") << ' '
            << sound->m_sampleCount << " samples";
    } else if (const auto* video = dynamic_cast<const kroVideo*>(&obj)) {
        out << " codec=" << video->m_codec << ' ' << video->m_width << 'x' << video->m_height
            << " frames=" << video->m_frameCount;
    } else if (const auto* button = dynamic_cast<const kroButton*>(&obj)) {
        out << " frames=" << SpriteFrames(button->m_pMovieClip.get());
    } else if (const auto* sprite = dynamic_cast<const kroSprite*>(&obj)) {
        out << " frames=" << SpriteFrames(sprite->m_pMovieClip.get());
    }
    out << '\n';
}

// Zero when there is no action, which suppresses the actions= field.
size_t ActionCount(const kroAction* action) { return action ? action->m_codeBlocks.size() : 0; }

void PrintTimeline(std::ostream& out, const std::string& name, const kroMovieClip* clip)
{
    // A null clip prints no timeline at all.
    if (!clip) return;
    out << "  timeline " << Quote(name) << ' ' << clip->GetMaxTime() << " frames\n";
    for (const auto& layer : clip->m_layerList) {
        out << "    layer " << Quote(layer->m_name) << (layer->m_bMask ? " mask" : "") << (layer->m_bMasked ? " masked" : "");
        if (!layer->m_guideLines.empty()) out << " guides=" << layer->m_guideLines.size();
        out << '\n';
        for (const auto& fc : layer->m_frameClips) {
            // A tween needs the motion flag without the static flag; a span with no keys prints
            // "empty" whatever its flags.
            const bool tween = (fc->m_flags & kroFrameMotion) && !(fc->m_flags & kroFrameStatic);
            out << "      span " << fc->m_start << '+' << fc->m_length << ' '
                << (fc->m_keys.empty() ? "empty" : tween ? "tween" : "static");
            if (!fc->m_label.empty()) out << " label=" << Quote(fc->m_label);
            if (size_t n = ActionCount(fc->m_action.get())) out << " actions=" << n;
            // The sound is shown only with a sound object attached, and only for event or stream
            // types.
            if (const kroSoundInstance* s = fc->m_sound.get(); s && s->m_soundObj) {
                if (s->m_soundType == kroSoundInstance::soundEvent) out << " event-sound=" << Quote(s->m_soundObj->m_name);
                if (s->m_soundType == kroSoundInstance::soundStream) out << " stream-sound=" << Quote(s->m_soundObj->m_name);
            }
            out << '\n';
            for (const auto& key : fc->m_keys) {
                // A key with no object shows id 0.
                out << "        key " << (key->m_obj ? key->m_obj->m_id : 0);
                if (!key->m_name.empty()) out << " name=" << Quote(key->m_name);
                if (key->m_clipDepth) out << " clip=" << key->m_clipDepth;
                if (key->m_bMulti) out << " instances=" << key->GetCharacterCount();
                if (size_t n = ActionCount(key->m_action.get())) out << " actions=" << n;
                out << '\n';
            }
        }
    }
}

// Output order: header line, every object, the main timeline, then sprite and button timelines in
// library order.
void PrintModel(std::ostream& out, const kroSprite& movie, const kroLibrary& library)
{
    out << "movie " << SpriteFrames(movie.m_pMovieClip.get()) << " frames, " << library.m_objList.size()
        << " objects\n";
    for (const auto& obj : library.m_objList) PrintObject(out, *obj);
    PrintTimeline(out, "MainMovie", movie.m_pMovieClip.get());
    for (const auto& obj : library.m_objList) {
        if (const auto* sprite = dynamic_cast<const kroSprite*>(obj.get()))
            PrintTimeline(out, obj->m_name, sprite->m_pMovieClip.get());
        else if (const auto* button = dynamic_cast<const kroButton*>(obj.get()))
            PrintTimeline(out, obj->m_name, button->m_pMovieClip.get());
    }
}

}  // namespace

// Requires one movie; --text-shapes goes to the import, while --tweens has the callback parse
// motion tweens before printing.
int RunModel(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("model");
    if (ctx.args.positional.size() != 1) return FailUsage(ctx, self, "expected one movie");
    const bool tweens = ctx.args.HasFlag("tweens");
    return WithMovieModel(ctx, ctx.args.positional[0], ctx.args.HasFlag("text-shapes"),
                          [&](const CSWFParse&, kroSprite& movie, kroLibrary& library) {
                              if (tweens) {
                                  // As the authoring-document writers do after the import.
                                  movie.m_pMovieClip->ParseMotionTween();
                                  // Sprite timelines in the library are parsed as well, so their
                                  // printed spans also show the tween pass.
                                  for (const auto& obj : library.m_objList)
                                      if (auto* sprite = dynamic_cast<kroSprite*>(obj.get()))
                                          sprite->m_pMovieClip->ParseMotionTween();
                              }
                              PrintModel(ctx.out, movie, library);
                              return kExitOk;
                          });
}

}  // namespace vex::app
