#include "SWFBase/ASDecompile/HTMLTag.h"

#include <mutex>

namespace {

// Each thread starts with the switch off, so a new worker thread produces plain text until it sets
// its own flag.
thread_local bool t_useHTML = false;
// Taken only to create or release the instance; the fast path in Instance() never locks.
std::mutex g_instanceMutex;

const char kBlue[] = "<span class=\"blue\">";
const char kGrey[] = "<span class=\"grey\">";
const char kBrown[] = "<span class=\"brown\">";
const char kClose[] = "</span>";

// Scans left to right and restarts after each hit, so text that was just put in is never scanned
// again: with from "&amp;" and to "&", "&amp;lt;" becomes "&lt;", not "<".
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        size_t hit = text.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    text.swap(out);
}

}  // namespace

std::atomic<CHTMLTag*> CHTMLTag::_staticCHTMLTag{nullptr};

CHTMLTag::CHTMLTag() { LoadColorList(); }

CHTMLTag* CHTMLTag::Instance()
{
    // Asked for every coloured piece of text, often from several threads.
    CHTMLTag* tag = _staticCHTMLTag.load(std::memory_order_acquire);
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the fully built object, including m_head.
    if (tag) return tag;
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    // Checked again under the lock because another thread may have created the instance between
    // the first load and taking the lock.
    tag = _staticCHTMLTag.load(std::memory_order_relaxed);
    if (!tag) {
        tag = new CHTMLTag();
        _staticCHTMLTag.store(tag, std::memory_order_release);
    }
    return tag;
}

void CHTMLTag::ReleaseInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    // The pointer is cleared before the object is deleted, so a later Instance() builds a fresh
    // one.
    delete _staticCHTMLTag.exchange(nullptr);
}

// Only the value 1 switches HTML on; 0, 2 or any other value switches it off.
void CHTMLTag::SetUseHTML(int use) { t_useHTML = (use == 1); }

bool CHTMLTag::UseHTML() { return t_useHTML; }

void CHTMLTag::LoadColorList()
{
    m_head =
        "<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
        "<style type=\"text/css\">\n"
        ".blue{color:rgb(0,0,255);}\n"
        ".grey{color:rgb(128,128,128);}\n"
        ".brown{color:rgb(0,128,128);}\n"
        "</style>\n</head>\n";
}

std::string CHTMLTag::AddColorTag(std::string text, int kind) const
{
    // Empty text stays empty, so no empty span is ever produced.
    if (!t_useHTML || text.empty()) return text;
    // Any kind other than 1 or 2 falls through to blue.
    const char* open = kind == 2 ? kBrown : kind == 1 ? kGrey : kBlue;
    return open + text + kClose;
}

std::string CHTMLTag::AddHTMLTopHead(const std::string& text) const
{
    if (!t_useHTML) return text;
    return "<html>\n" + m_head + "<body>\n<pre>\n" + text + "</pre>\n</body>\n</html>\n";
}

std::string CHTMLTag::InsteadBrackets(const std::string& text) const
{
    if (!t_useHTML) return text;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

bool CHTMLTag::HaveHerf(const std::string& text) const
{
    if (!t_useHTML) return false;
    size_t lt = text.find('<');
    // Only the first '<' in the text is examined, and at least 7 characters must follow it, enough
    // room for "a href".
    if (lt == std::string::npos || text.size() - lt - 1 < 7) return false;
    size_t end = text.size();
    size_t i = lt + 1;
    while (i + 6 < end && text[i] == ' ') ++i;
    // Only a lower-case 'a' counts, so "< A href" answers false.
    if (text[i] != 'a') return false;
    ++i;
    while (i + 5 < end && text[i] == ' ') ++i;
    return text.compare(i, 4, "href") == 0;
}

std::string CHTMLTag::InsteadHerfBrackets(const std::string& text) const
{
    // Every movie text is escaped in HTML mode, link tag or not: the page runs
    // in a web view with a script bridge.
    return InsteadBrackets(text);
}

bool CHTMLTag::HaveHTMLBrackets(const std::string& text) const
{
    if (!t_useHTML) return false;
    return text.find("&lt;") != std::string::npos || text.find("&gt;") != std::string::npos ||
           text.find("&amp;") != std::string::npos;
}

std::string CHTMLTag::ContraryHTMLBrackets(const std::string& text) const
{
    // "&amp;" is turned back last: "a&amp;lt;" becomes "a&lt;", whereas doing it first would give
    // "a<".
    if (!HaveHTMLBrackets(text)) return text;
    std::string out = text;
    ReplaceAll(out, "&lt;", "<");
    ReplaceAll(out, "&gt;", ">");
    ReplaceAll(out, "&amp;", "&");
    return out;
}

std::string CHTMLTag::RemoveHTMLTags(const std::string& text) const
{
    if (!t_useHTML) return text;
    // One pass: drop every opener and every closer (spans never nest here).
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            bool dropped = false;
            // Only the four exact span strings that AddColorTag writes are dropped; any other '<'
            // is copied like an ordinary character.
            for (const char* tag : {kBlue, kGrey, kBrown, kClose}) {
                size_t n = std::char_traits<char>::length(tag);
                if (text.compare(i, n, tag) == 0) {
                    i += n;
                    dropped = true;
                    break;
                }
            }
            if (dropped) continue;
        }
        out += text[i++];
    }
    return out;
}

CHTMLScope::CHTMLScope(bool useHTML) : m_saved(t_useHTML) { t_useHTML = useHTML; }

CHTMLScope::~CHTMLScope() { t_useHTML = m_saved; }

char* itoa(int value, char* buffer, int base)
{
    // A base outside 2..36 falls back to 10.
    if (base < 2 || base > 36) base = 10;
    char digits[40];
    int n = 0;
    // The magnitude is computed in unsigned arithmetic so the most negative int needs no signed
    // overflow: 0u - 0x80000000 is 0x80000000, that is 2147483648.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        uint32_t d = magnitude % static_cast<uint32_t>(base);
        // Digits are collected least significant first and written out in reverse below; 26 in
        // base 16 collects 'A' then '1' and prints "1A".
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
        magnitude /= static_cast<uint32_t>(base);
    } while (magnitude != 0);
    char* p = buffer;
    if (value < 0) *p++ = '-';
    while (n > 0) *p++ = digits[--n];
    *p = '\0';
    return buffer;
}
