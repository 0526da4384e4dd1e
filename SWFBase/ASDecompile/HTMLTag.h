// Switchable HTML colouring of decompiled code text.
//
// While the switch is on, text pieces come out wrapped in coloured spans and
// movie text is escaped; while it is off every operation hands its input back.
// The switch is per thread: batch exports decompile on worker threads while
// the main thread prints code for the view.
#pragma once

#include <atomic>
#include <string>

class CHTMLTag {
public:
    static CHTMLTag* Instance();
    static void ReleaseInstance();

    // 1 switches HTML on for the calling thread; any other value switches it off.
    void SetUseHTML(int use);
    static bool UseHTML();

    // kind: 0 keyword (blue), 1 comment (grey), 2 literal (brown); others blue.
    std::string AddColorTag(std::string text, int kind) const;
    std::string AddHTMLTopHead(const std::string& text) const;
    // Escapes '&', '<' and '>' (movie text shown in the web view).
    std::string InsteadBrackets(const std::string& text) const;
    bool HaveHerf(const std::string& text) const;
    std::string InsteadHerfBrackets(const std::string& text) const;
    bool HaveHTMLBrackets(const std::string& text) const;
    // Turns the escapes of InsteadBrackets back.
    std::string ContraryHTMLBrackets(const std::string& text) const;
    std::string RemoveHTMLTags(const std::string& text) const;
    void LoadColorList();

    const std::string& PageHead() const { return m_head; }

private:
    CHTMLTag();

    std::string m_head;
    static std::atomic<CHTMLTag*> _staticCHTMLTag;
};

// Sets the calling thread's HTML switch for one scope and restores it after.
class CHTMLScope {
public:
    explicit CHTMLScope(bool useHTML);
    ~CHTMLScope();
    CHTMLScope(const CHTMLScope&) = delete;
    CHTMLScope& operator=(const CHTMLScope&) = delete;

private:
    bool m_saved;
};

// Writes a signed 32-bit value in `base` (2..36, upper-case digits) followed by
// a NUL; the buffer must hold 34 bytes. Answers the buffer.
char* itoa(int value, char* buffer, int base);
