#include "SWFBase/ASDecompile/SWFActionSegment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"


namespace {

// Kind 1 is used here for comment lines and 0 for keywords and directives.
std::string Colour(const std::string& text, int kind) { return CHTMLTag::Instance()->AddColorTag(text, kind); }

// begin..end is the span PrintStatement replaces; head is the text between the first two marks and
// number the text between the second and third.
struct Placeholder {
    size_t begin;  // first marker
    size_t end;    // just past the third marker
    std::string head;
    int number;
};

// The complete function placeholders of a text, in order.
std::vector<Placeholder> FindPlaceholders(const std::string& text)
{
    std::vector<Placeholder> found;
    const size_t m = std::strlen(kFuncMark);
    size_t pos = 0;
    // Marks are taken three at a time from left to right, and an incomplete group ends the search;
    // with M as the mark, "f = Mfunction (a)M2M;" gives head "function (a)" and number 2, and a
    // number that is not numeric reads as 0.
    for (;;) {
        size_t a = text.find(kFuncMark, pos);
        if (a == std::string::npos) break;
        size_t b = text.find(kFuncMark, a + m);
        if (b == std::string::npos) break;
        size_t c = text.find(kFuncMark, b + m);
        if (c == std::string::npos) break;
        found.push_back({a, c + m, text.substr(a + m, b - a - m), std::atoi(text.substr(b + m, c - b - m).c_str())});
        pos = c + m;
    }
    return found;
}

}  // namespace

CSWFActionSegment::CSWFActionSegment(const unsigned char* data, unsigned long length, unsigned long version,
                                     unsigned char kind, unsigned long flags, CSWFTag* owner, unsigned long offset,
                                     unsigned char extra, unsigned char flag)
    : m_auxCode(extra),
      m_bytecodeVersion(flag),
      m_bytes(data),
      m_length(data ? static_cast<uint32_t>(std::min<unsigned long>(length, UINT32_MAX)) : 0),
      m_swfVersion(static_cast<uint32_t>(version)),
      m_blockType(kind),
      m_eventFlags(static_cast<uint32_t>(flags)),
      m_offsetInTag(static_cast<uint32_t>(offset)),
      m_owner(owner)
{
}

CSWFActionSegment::~CSWFActionSegment() = default;

void CSWFActionSegment::SetSpriteSeg(unsigned short spriteId, unsigned short frameIndex)
{
    m_spriteId = spriteId;
    m_frameIndex = frameIndex;
}

void CSWFActionSegment::GetBinData(unsigned char** bytes, unsigned long* length) const
{
    // The copy is allocated with new[], so the caller frees it with delete[]; for an empty segment
    // or null arguments nothing is written to the outputs.
    if (m_length == 0 || !m_bytes || !bytes || !length) return;
    *bytes = new unsigned char[m_length];
    std::memcpy(*bytes, m_bytes, m_length);
    *length = m_length;
}

void CSWFActionSegment::SetCodeStyle(bool endComments, int braceStyle, int indentWidth)
{
    m_endComments = endComments;
    m_braceStyle = braceStyle;
    // The indent width is clamped to 0..64.
    m_indentWidth = std::clamp(indentWidth, 0, 64);
}

const char* CSWFActionSegment::GetCodeString(bool endComments, int braceStyle, int indentWidth)
{
    // The cache is cleared because cached indents depend on m_indentWidth. The returned pointer
    // stays valid until m_output next changes.
    m_indentCache.clear();
    SetCodeStyle(endComments, braceStyle, indentWidth);
    m_output.clear();
    Decompile(0);
    return m_output.c_str();
}

const char* CSWFActionSegment::GetPCode()
{
    m_indentCache.clear();
    m_output.clear();
    Decompile(1);
    return m_output.c_str();
}

const char* CSWFActionSegment::GetRawData()
{
    m_indentCache.clear();
    m_output.clear();
    Decompile(2);
    return m_output.c_str();
}

bool CSWFActionSegment::Decompile(int mode)
{
    if (m_bytecodeVersion != 1) {
        m_output += DecompileBytecode2Segment(*this, mode);
        return true;
    }
    return Decompile_bytecode1(mode);
}

std::string CSWFActionSegment::GetKeyCode(int code)
{
    switch (code) {
    case 0: return "";
    case 1: return "<Left>";
    case 2: return "<Right>";
    case 3: return "<Home>";
    case 4: return "<End>";
    case 5: return "<Insert>";
    case 6: return "<Delete>";
    case 8: return "<Backspace>";
    case 13: return "<Enter>";
    case 14: return "<Up>";
    case 15: return "<Down>";
    case 16: return "<PageUp>";
    case 17: return "<PageDown>";
    case 18: return "<Tab>";
    case 19: return "<Escape>";
    case 32: return "<Space>";
    case 34: return "\\\"";
    case 92: return "\\\\";
    default: break;
    }
    // Other control codes and bytes outside ASCII are written as escapes, so
    // that a code such as 10 does not break the line.
    if (code < 32 || code >= 127) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(code) & 0xFF);
        return escape;
    }
    return std::string(1, static_cast<char>(code));
}

int CSWFActionSegment::GetFunNumber(const std::string& text, unsigned k)
{
    // Returns the number of the k-th complete placeholder, or -1 when there are fewer.
    std::vector<Placeholder> found = FindPlaceholders(text);
    return k < found.size() ? found[k].number : -1;
}

std::string CSWFActionSegment::GetFunHead(const std::string& text, unsigned k)
{
    // Returns the head of the k-th complete placeholder, or "function ()" when there are fewer.
    std::vector<Placeholder> found = FindPlaceholders(text);
    return k < found.size() ? found[k].head : std::string("function ()");
}

const std::string& CSWFActionSegment::Indent(int level)
{
    // Levels are clamped to 0..255 and each level's spaces are built once, e.g. width 3 at level 2
    // gives 6 spaces; level 0 stays empty.
    level = std::clamp(level, 0, 255);
    if (m_indentCache.size() <= static_cast<size_t>(level)) m_indentCache.resize(level + 1);
    std::string& s = m_indentCache[level];
    if (s.empty() && level > 0) s.assign(static_cast<size_t>(level) * std::max(0, m_indentWidth), ' ');
    return s;
}

std::string CSWFActionSegment::HeadText()
{
    CHTMLTag* tag = CHTMLTag::Instance();
    auto keyPress = [&](int code) {
        return ", keyPress \"" + tag->InsteadBrackets(GetKeyCode(code)) + "\"";
    };
    auto trimmed = [](std::string events) { return events.empty() ? events : events.substr(2); };
    // Brace style 0 puts the brace on its own line; any other style puts it on the head line.
    std::string brace = (m_braceStyle == 0 ? "\r\n" : " ") + std::string("{\r\n");
    switch (m_blockType) {
    case 2: {
        static const struct { uint32_t bits; const char* text; } kButton[] = {
            {0x0004, "press"}, {0x0008, "release"}, {0x0040, "releaseOutside"}, {0x0001, "rollOver"},
            {0x0002, "rollOut"}, {0x00A0, "dragOver"}, {0x0110, "dragOut"},
        };
        std::string events;
        // Each entry matches on any of its bits, so 0x00A0 names dragOver when either bit is set,
        // and no flags at all still print release. Bits 9 to 15 hold a key code, e.g. 0x1A08 gives
        // on (release, keyPress "<Enter>").
        for (const auto& b : kButton)
            if ((m_eventFlags & b.bits) || (b.bits == 0x0008 && m_eventFlags == 0)) events += std::string(", ") + b.text;
        if (m_eventFlags >> 9) events += keyPress((m_eventFlags >> 9) & 0x7F);
        return "on (" + trimmed(events) + ")" + brace;
    }
    case 3: {
        static const char* const kLow[] = {"load", "enterFrame", "unload", "mouseMove", "mouseDown",
                                           "mouseUp", "keyDown", "keyUp", "data", "initialize"};
        static const char* const kHigh[] = {"press", "release", "releaseOutside", "rollOver",
                                            "rollOut", "dragOver", "dragOut"};
        std::string head;
        // Exactly 0x40000 is construct; up to 0x200, bits 0..9 name clip events, e.g. 0x3 gives
        // onClipEvent (load, enterFrame). Anything larger uses bits 10..16 as button events plus
        // 0x20000 for a key press from m_auxCode, so flags that mix low and high bits list only
        // the high ones.
        if (m_eventFlags == 0x40000) {
            head = "onClipEvent (construct";
        } else if (m_eventFlags <= 0x200) {
            std::string events;
            for (int i = 0; i < 10; ++i)
                if (m_eventFlags & (1u << i)) events += std::string(", ") + kLow[i];
            head = "onClipEvent (" + trimmed(events);
        } else {
            std::string events;
            for (int i = 0; i < 7; ++i)
                if (m_eventFlags & (0x400u << i)) events += std::string(", ") + kHigh[i];
            if (m_eventFlags & 0x20000) events += keyPress(m_auxCode);
            head = "on (" + trimmed(events);
        }
        std::string comment;
        // The frame is printed one-based.
        if (m_spriteId >= 0)
            comment = Colour("// [onClipEvent of sprite " + std::to_string(m_spriteId) + " in frame " +
                                 std::to_string(m_frameIndex + 1) + "]\r\n",
                             1);
        return comment + head + ")" + brace;
    }
    case 4: {
        std::string text;
        if (m_spriteId >= 0)
            text = Colour("// [Initial MovieClip Action of sprite " + std::to_string(m_spriteId) + "]\r\n", 1);
        // The init-clip number is printed as m_auxCode + 1.
        return text + Colour("#initclip ", 0) + std::to_string(m_auxCode + 1) + "\r\n";
    }
    default: return std::string();
    }
}

bool CSWFActionSegment::Decompile_bytecode1(int mode)
{
    if (!m_bytes) return false;
    CSWFActionDecompiler decompiler(m_bytes, m_length, m_swfVersion);
    if (mode == 2) {
        decompiler.DumpRawData();
    } else if (mode == 1) {
        decompiler.DumpPCode(false);
    } else {
        decompiler.DumpActionStatement(false);
        m_isAS2Class = decompiler.m_inClass;
        m_as2ClassName = decompiler.GetAS20ClassName();
    }
    m_output += HeadText();
    // Button and clip handlers indent their body one level and close it with "}".
    int level = (m_blockType == 2 || m_blockType == 3) ? 1 : 0;
    m_truncated = false;
    m_printPath.clear();
    // A snapshot of the statements lets GenStatement search them by offset.
    m_flat.assign(decompiler.m_statements.begin(), decompiler.m_statements.end());
    if (mode == 1 || mode == 2)
        GenPCode(decompiler);
    else
        GenStatement(decompiler, 0, decompiler.GetLastStatementPos(), level);
    if (m_blockType == 4) m_output += Colour("#endinitclip", 0) + "\r\n";
    if (m_blockType == 2 || m_blockType == 3) m_output += "}\r\n";
    return true;
}

bool CSWFActionSegment::OutputFull()
{
    // Once the output passes kMaxOutput, the marker is added only once and every later call
    // returns true, which makes GenStatement stop.
    if (m_output.size() <= kMaxOutput) return false;
    if (!m_truncated) m_output += Colour("// ... output too large, cut here", 1) + "\r\n";
    m_truncated = true;
    return true;
}

void CSWFActionSegment::GenStatement(CSWFActionDecompiler& d, uint32_t from, uint32_t to, int level)
{
    level = std::clamp(level, 0, 255);
    // The snapshot is rebuilt when the statement count has changed since it was taken.
    if (m_flat.size() != d.m_statements.size())
        m_flat.assign(d.m_statements.begin(), d.m_statements.end());
    // Function bodies start deep in long lists: find the start by offset
    // (the list is in offset order), then back up over equal offsets.
    size_t i = std::partition_point(m_flat.begin(), m_flat.end(),
                                    [from](const CSWFStatement* s) { return s->m_offset < from; }) -
               m_flat.begin();
    bool skip = false;
    uint32_t skipEnd = 0;
    for (; i < m_flat.size(); ++i) {
        if (OutputFull()) return;
        CSWFStatement* s = m_flat[i];
        if (s->m_offset < from) continue;
        // A statement at offset to ends the range only when it is a function end; other statements
        // at that offset still print.
        if (s->m_offset > to || (s->m_offset == to && s->m_type == kStFunctionEnd)) break;
        // Statements of an anonymous function's body are printed through its placeholder, so they
        // are passed over up to and including those at the recorded end; the first statement
        // beyond it ends the skip and prints.
        if (skip) {
            if (s->m_offset < skipEnd) continue;
            if (s->m_offset == skipEnd) {
                if (s->m_type == kStFunctionEnd) skip = false;
                continue;
            }
            skip = false;
        }
        uint16_t type = s->m_type;
        // Brace style 1 appends " {" to the statement's own text; other styles put the brace on
        // its own line at the same indent. Either way the level rises, up to 255.
        auto openBlock = [&]() {
            m_output += Indent(level);
            if (m_braceStyle == 1) {
                s->m_text += " {";
                PrintStatement(d, level, s);
            } else {
                PrintStatement(d, level, s);
                m_output += Indent(level) + "{\r\n";
            }
            level = std::min(level + 1, 255);
        };
        if (type < 128) {
            // Plain statements with code 0 print nothing.
            if (type == kStPlain && s->m_code != 0) {
                m_output += Indent(level);
                PrintStatement(d, level, s);
            }
        } else if (type == kStElse || type == kStElseIf) {
            level = std::max(level - 1, 0);
            m_output += Indent(level) + "}\r\n";
            openBlock();
        } else if (type == kStFunctionLit) {
            int n = GetFunNumber(s->m_text, 0);
            if (n >= 0 && static_cast<size_t>(n) < d.m_funcEnds.size()) {
                skip = true;
                skipEnd = d.m_funcEnds[n];
            }
        } else if (s->IsBlockStart()) {
            openBlock();
        } else if (s->IsBlockEnd()) {
            level = std::max(level - 1, 0);
            m_output += Indent(level);
            // A block end prints "}" alone unless end comments are on or it ends a do loop, in
            // which case its own text follows the brace.
            s->m_text = (!m_endComments && type != kStDoEnd) ? "}" : "} " + s->m_text;
            PrintStatement(d, level, s);
        } else if (type == kStBreak || type == kStContinue) {
            m_output += Indent(level);
            PrintStatement(d, level, s);
        }
    }
}

void CSWFActionSegment::PrintStatement(CSWFActionDecompiler& d, int level, CSWFStatement* s)
{
    const std::string& t = s->m_text;
    std::vector<Placeholder> found = FindPlaceholders(t);
    bool valid = !found.empty();
    // Every placeholder must index both m_funcHeads and m_funcEnds; one bad number prints the text
    // unchanged.
    for (const Placeholder& p : found)
        if (p.number < 0 || static_cast<size_t>(p.number) >= d.m_funcHeads.size() ||
            static_cast<size_t>(p.number) >= d.m_funcEnds.size())
            valid = false;
    if (valid) {
        size_t pos = 0;
        for (const Placeholder& p : found) {
            m_output.append(t, pos, p.begin - pos);
            m_output += p.head;
            if (m_braceStyle == 1)
                m_output += " {\r\n";
            else
                m_output += "\r\n" + Indent(level) + "{\r\n";
            // The body runs from just after the head's offset to the recorded end, e.g. head at 40
            // and end 90 give GenStatement(41, 90).
            uint32_t from = d.m_funcHeads[p.number]->m_offset + 1;
            uint32_t to = d.m_funcEnds[p.number];
            // A statement lying inside the function's own range prints only the head and braces,
            // which stops a body from printing itself.
            bool inside = s->m_offset >= from && s->m_offset < to;
            // A function already being printed, or nested too deep, shows its head only.
            if (!inside && !m_printPath.count(p.number) &&
                static_cast<int>(m_printPath.size()) < kMaxPrintDepth) {
                m_printPath.insert(p.number);
                GenStatement(d, from, to, level + 1);
                m_printPath.erase(p.number);
            }
            m_output += Indent(level) + "}";
            pos = p.end;
        }
        m_output.append(t, pos, std::string::npos);
        m_output += "\r\n";
        return;
    }
    // A jump whose text without HTML tags starts with "//" prints as an empty line.
    if (s->m_code == kActionJump && CHTMLTag::Instance()->RemoveHTMLTags(t).compare(0, 2, "//") == 0) {
        m_output += "\r\n";
        return;
    }
    m_output += t + "\r\n";
}

void CSWFActionSegment::GenPCode(CSWFActionDecompiler& d)
{
    // n is the 1-based line number. A line at a labelled offset prints "#n" and stores n in the
    // map, and a target prints "#" with the map's value for its offset; operator[] adds an entry
    // of 0 for an offset the map lacks.
    int n = 1;
    for (CSWFStatement* s : d.m_pcodeStatements) {
        auto label = d.m_labelMap.find(s->m_offset);
        if (label != d.m_labelMap.end()) {
            m_output += "#" + std::to_string(n);
            label->second = n;
        }
        m_output += "\t" + s->m_text;
        if (s->m_target != 0) m_output += "#" + std::to_string(d.m_labelMap[s->m_target]);
        m_output += "\r\n";
        ++n;
    }
}

void CSWFActionSegment::GenRawData(CSWFActionDecompiler& d)
{
    // One line per statement text, with no labels.
    for (CSWFStatement* s : d.m_pcodeStatements) m_output += s->m_text + "\r\n";
}
