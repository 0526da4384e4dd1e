// The one movie open for browsing: a parsed movie that can also be opened
// header-only, and that owns the resource tree built from its tag tree.
#pragma once

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "SWFBase/SWFParse/SWFParse.h"
#include "Vexorin/ResourceTree.h"

class CSWFSpriteTag;
class CSWFFrame;
class CSWFActionSegment;

// Header summary handed back by ParseFile and ParseFileFast.
struct tagMovieInformation {
    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iFrameCount = 0;
    int m_iFrameRate = 0;
    int m_iFilesize = 0;
    int m_iSWFversion = 0;
    unsigned int m_color = 0xFFFFFF;
    std::string m_szFileName;
};

// The twelve groups of the tree, in display order.
enum ResourceGroup : int {
    kGroupShape, kGroupMorphShape, kGroupImage, kGroupSound, kGroupVideo, kGroupFont,
    kGroupText, kGroupSprite, kGroupButton, kGroupFrame, kGroupAction, kGroupMisc,
    kGroupCount
};

class CCocoaSWFParser : public CSWFParse {
public:
    // One open movie per thread (batch workers never touch it, but this keeps
    // them from sharing it by accident).
    static CCocoaSWFParser* Instance();
    static void ReleaseInstance();

    CCocoaSWFParser();
    ~CCocoaSWFParser();

    // Full parse and tree build; false (info untouched) when the file cannot
    // be read or is no movie.
    bool ParseFile(const char* path, const char* name, tagMovieInformation& info);
    // Header only: no tags, no tree.
    bool ParseFileFast(const char* path, const char* name, tagMovieInformation& info);
    // Completes a header-only movie by a full parse (no tree).
    bool ParseIfParseFast();
    bool IsAS3Parser() const;

    // Builds the resource tree; answers the number of groups that remain.
    int GetTagsNames();
    void ParseAction();
    void ParseAction12();
    void ParseAction3();
    void SortAS3namespace2();

    static CSWFTag* FindTagByType(CSWFParse* movie, int kroType);

    // Why the last ParseFile / ParseFileFast failed.
    const std::string& LastError() const { return m_strLastError; }

    bool m_bParsedFast = false;
    // Why each ActionScript 3 block that could not be read in full stopped,
    // in movie order (filled by the tree build).
    std::vector<std::string> m_unreadableBlocks;
    std::unique_ptr<TREENAMES> m_pRoot;
    std::array<TREENAMES*, kGroupCount> m_pGroups{};

    // Fixed group names ("Shape" ... "Misc Tags") and their display-name keys.
    static const char* GroupName(int group);
    static const char* GroupKey(int group);

private:
    bool Open(const char* path, const char* name, tagMovieInformation& info, bool headerOnly);
    void FillInformation(const char* name, tagMovieInformation& info) const;
    void AddScriptFrames(CSWFSpriteTag* sprite, TREENAMES* parent);

    std::string m_strLastError;
    static thread_local CCocoaSWFParser* _staticCCocoaSWFParser;
};

// True for a clip event of an instance placed in the frame, and for the
// timeline's init actions with its first frame: they are shown with it.
bool ShownWithFrame(const CSWFActionSegment* seg, const CSWFFrame* frame);

// Developer messages of the tree build; silent unless VEXORIN_DEBUG is set.
std::ostream& DeveloperLog();

// Opens `path` in full, with its tree, as a movie of the caller's own (the
// per-thread open movie is left alone), the Flex nodes added to its Action
// group. Null, with a reason, on failure.
std::unique_ptr<CCocoaSWFParser> OpenMovie(const std::string& path, std::string& reason);
