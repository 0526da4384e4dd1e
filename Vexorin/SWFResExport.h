// Writes the checked resources and scripts of the open movie's tree into one
// folder per kind, asking before an existing file is replaced; and writes a
// group's items as small movies for the group preview.
#pragma once

#include <set>
#include <string>
#include <vector>

struct TREENAMES;
class CCocoaSWFParser;
class CSWFActionSegment;
class CSWFTag;

// Format chosen per kind: 0 (or -1) the kind's own file, 1 a one-resource
// movie. typeText 0 ".txt", 1 a movie named with the text extension, other
// values nothing. typeAction 0 ".as", 1 ".html" coloured pages, -1 ".as".
struct ResourceProcessType {
    int typeImage = 0;
    int typeSound = 0;
    int typeVideo = 0;
    int typeText = 0;
    int typeAction = 0;
};

// The question asked before an existing file is replaced. It answers by
// setting the flags of CSWFResExport::Instance(); the result is ignored.
using ContainFilesFn = int (*)(const std::string& name, const std::string& path);
int GF_ContainFiles(const std::string& name, const std::string& path);
// Installs the asker (a window's dialog); null restores the policy answer.
void SetContainFilesAsker(ContainFilesFn asker);

// How the export answers the question without a window (apply-to-all set).
enum class ExistingFiles { Skip, Overwrite, Cancel };

class CSWFResExport {
public:
    // Process-wide; exports hold the conversion lock while they run.
    static CSWFResExport* Instance();

    void GetResTree();
    static void SelectItemAndItsChilds(TREENAMES* node);
    static void GetSelItemCount(TREENAMES* node, int& count);
    static void HaveSelectedItem(TREENAMES* node, int& count);

    // `folder` ends with "/". False when the export was cancelled.
    bool ExoprtSelResource(std::string folder, bool framesOfSprites, bool applyToAll);
    bool ExportClcResource(std::string folder, const std::string& groupName);
    // The written path for a movie, else empty.
    std::string ExoprtTags(TREENAMES* node, const std::string& path, const std::string& folder);
    std::string ExportFrame(TREENAMES* node, const std::string& path);

    // Scripts.
    bool SaveActionScript(const std::string& path, const std::string& text);
    bool SaveBinaryActionScript(const std::string& path, CSWFActionSegment* block);
    // Rewrites a class path into package folders (each piece made safe) and
    // creates them; false when a piece is empty, "." or "..".
    bool RevisePathForAS3(std::string& path);
    void ExportActionAS3_Recursion(TREENAMES* node, const std::string& folder);
    std::string ExportAction(TREENAMES* node, const std::string& unused);

    CCocoaSWFParser* m_pParser = nullptr;
    TREENAMES* m_pRoot = nullptr;
    TREENAMES* m_pGroup[12] = {};
    std::string m_strShapeExt;
    std::string m_strSpriteExt;
    std::string m_strFontExt;
    std::string m_strTextExt;
    int m_nCodeType = 0;
    bool m_bGenComment = true;
    bool m_bOverwrite = false;
    bool m_bSkip = false;
    bool m_bApplyToAll = false;
    bool m_bCancel = false;
    int m_nBrace = 0;
    int m_nIndent = 4;
    ResourceProcessType m_resProcessType;

    // The answer given without a window.
    ExistingFiles m_existing = ExistingFiles::Skip;
    // Files that could not be written in the last export, with the reason.
    std::vector<std::string> m_failed;

private:
    // The common start of both exports: the tree, the root folder with its
    // closing "/", and the colouring the script format asks for.
    std::string BeginExport(std::string folder);
    CCocoaSWFParser* Parser() const;
    // Clears the answers before an item unless they apply to all.
    void ClearAnswers();
    // The protocol for one file: false ends the export (cancelled).
    template <typename Write>
    bool Protocol(const std::string& file, const std::string& shown, Write&& write);
    template <typename Write>
    bool ProtocolCandidates(const std::vector<std::string>& files, const std::vector<std::string>& shown,
                            Write&& write);
    // folder + the node's name made safe + ext, or "" (noted) when it would leave the export folder.
    std::string FileFor(const std::string& folder, const std::string& name, const std::string& ext);
    void Failed(const std::string& path, const std::string& why);
    bool ExportGroup(int group, const std::string& folder, bool framesOfSprites);
    bool ExportSprite(TREENAMES* node, const std::string& folder, bool framesOfSprites);
    bool WriteText(TREENAMES* node, const std::string& path);
    void ExportActions(const std::string& folder);
    std::string ScriptText(TREENAMES* node);

    std::string m_root;  // the export folder nothing may leave
    // Script files this export wrote: a second script of the same name gets
    // a name of its own instead of replacing the first.
    std::set<std::string> m_scriptFiles;
};
