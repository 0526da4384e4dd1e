// Batch conversion of many movies: the run's option record, the batch's own
// movie parser, the resource policy that writes one movie's resources and
// scripts into kind folders, and the engine that parses and exports each movie.
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FLAConvert/FlexLib/FlexExport.h"
#include "FLAConvert/FlexLib/FlexParse.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "Vexorin/ScriptText.h"

class AS3Class;
class CSWFActionSegment;
class CSWFFrame;
class CSWFSpriteTag;
class CSWFTag;

// Everything chosen for one batch run, filled before the run starts and only
// read while it goes.
struct _MultiExportPara_ {
    bool bCreate = true;
    bool bConvert = false;
    bool bGenerate = false;
    bool bExport = false;
    int motion = 2;
    bool bExportShape = true;
    bool bExportMShape = true;
    bool bExportImage = true;
    bool bExportSound = true;
    bool bExportVideo = true;
    bool bExportFont = true;
    bool bExportText = true;
    bool bExportSprite = true;
    bool bExportButton = true;
    bool bExportFrame = false;
    bool bExportAction = true;
    bool bExportMisc = false;
    bool bExportFrameofSprite = false;
    int typeImage = 0;  // 0 own format, 1 one-resource movie
    int typeSound = 0;
    int typeVideo = 0;
    int typeText = 0;
    int typeAction = 0;  // 0 ".as" files, other values ".html" pages
    bool bGenComment = false;
    int bBrance = 0;
    int indent = 4;
    int mFLA_Shape = 0;
    int mFLA_MShape = 0;
    int mFLA_Image = 0;
    int mFLA_Sound = 0;
    int mFLA_Video = 0;
    int mFLA_Font = 0;
    int mFLA_Text = 0;
    int mFLA_Sprite = 0;
    int mFLA_Button = 0;
    int mFLA_Frame = 0;
    int mFLA_Mics = 0;
};

// The batch's private parser; the movie open for browsing stays untouched.
// One per thread: a batch worker owns its own.
class CMultiSWFParse : public CSWFParse {
public:
    static CMultiSWFParse* Instance();
    static void ReleaseInstance();
};

// The Flex parser and exporter kept for the batch's MXML step, apart from the
// ones the window uses; one per thread like the parser.
class CMultiFlexParse : public CFlexParse {
public:
    static CMultiFlexParse* Instance();
    static void ReleaseInstance();
};

class CMultiFlexExport : public CFlexExport {
public:
    static CMultiFlexExport* Instance();
    static void ReleaseInstance();
};

// Writes the resources and scripts of one parsed movie into kind folders.
// Every name taken from the movie becomes one safe path component, and no
// file is written outside the run's output folder.
class CMultiExportPolicy {
public:
    // `folder`: the movie's output folder (ending with "/"); `root`: the
    // run's output folder, which nothing may leave.
    void SetPara(const _MultiExportPara_& para, std::string folder, std::string root);
    // The code form of the run (0 source, 1 P-code, 2 raw data).
    void SetCodeForm(int form) { m_codeForm = form; }
    // The run goes on while `going` holds; once it turns false no further
    // resource is written. Null: never stopped.
    void SetGoing(const std::atomic<bool>* going) { m_going = going; }
    // The last export stopped before its end because the run was cancelled.
    bool Interrupted() const { return m_interrupted; }

    void ExportResource(CSWFParse* movie);

    bool ExportTags(CSWFParse* movie, CSWFTag* tag, const std::string& path);
    bool ExportImage(CSWFParse* movie, CSWFTag* tag, const std::string& path);
    bool ExportSound(CSWFParse* movie, CSWFTag* tag, const std::string& path);
    bool ExportVideo(CSWFParse* movie, CSWFTag* tag, const std::string& path);
    bool ExportText(CSWFParse* movie, CSWFTag* tag, const std::string& folder);
    bool ExportSpriteFrame(CSWFParse* movie, CSWFTag* sprite, const std::string& folder);
    bool ExportFrame(CSWFParse* movie, CSWFFrame* frame, const std::string& path);
    // The text after a UTF-8 byte-order mark; as an HTML page when `page` is
    // set and scripts are written as pages.
    bool SaveText(const std::string& text, const std::string& path, bool page = true);

    bool ExportAction(CSWFParse* movie, const std::string& folder);
    bool DoExportMainAct(CSWFParse* movie, const std::string& folder);
    bool DoExportButtonsAct(CSWFParse* movie, const std::string& folder);
    bool DoExportSpritesAct(CSWFParse* movie, const std::string& folder);

    std::string GetActionCode(AS3Class* cls) const;
    std::string GetActionCode(CSWFSpriteTag* sprite) const;
    std::string GetActionCode(CSWFFrame* frame) const;
    std::string GetActionCode(CSWFActionSegment* segment) const;

    // Files of the current movie that could not be written, in order.
    const std::vector<std::string>& FailedFiles() const { return m_failed; }
    // Files written for the current movie.
    size_t WrittenFiles() const { return m_written; }

    std::string m_path;
    _MultiExportPara_ m_para;

private:
    ScriptCodeStyle Style() const;
    std::string Extension() const;
    // Counts the writer's result for `path`.
    bool Count(bool ok, const std::string& path);
    // False when the path would leave the output folder.
    bool Inside(const std::string& path) const;
    bool WriteMiscTag(CSWFParse* movie, CSWFTag* tag, const std::string& path);
    // True, and remembered, once the run has been cancelled.
    bool Stopped();

    const std::atomic<bool>* m_going = nullptr;
    bool m_interrupted = false;
    std::string m_root;
    int m_codeForm = 0;
    std::vector<std::string> m_failed;
    size_t m_written = 0;
};

// Parses each movie of a run into the batch's parser and exports it.
class CMultiExportCenter {
public:
    static CMultiExportCenter* Instance();
    static void ReleaseInstance();

    // The run's output folder; a missing final "/" is added.
    void SetExportPath(std::string path);
    void SetFlexFullName(std::string path) { m_flexFullName = std::move(path); }
    void SetMultiExportParam(_MultiExportPara_ para) { m_multiExportPara = para; }
    void SetCodeForm(int form) { m_policy.SetCodeForm(form); }
    void SetGoing(const std::atomic<bool>* going) { m_policy.SetGoing(going); }

    // The movie's file name without its extension and its folder (ending
    // with "/"); false, changing nothing, for a path without "/".
    bool GetFileNameAndPath(const std::string& path);
    // Parses the movie into a fresh batch parser; false (with LastError)
    // when the file is missing or is no readable movie.
    bool ParseTheFile(const std::string& path);
    // The resource step for the parsed movie.
    bool ExportResource();

    const std::string& LastError() const { return m_lastError; }
    const CMultiExportPolicy& Policy() const { return m_policy; }
    // The folder the movie's resources go into.
    std::string MovieFolder() const;
    // Its name: the movie's name, or for a later movie of the same name in
    // this run "name 2", "name 3", ... so that none writes over another.
    const std::string& MovieFolderName() const { return m_folderName; }

    std::string m_exportPath;
    std::string m_flexFullName;
    _MultiExportPara_ m_multiExportPara;
    CMultiExportPolicy m_policy;
    std::string m_fileName;
    std::string m_filePath;
    bool m_bFlex = false;

private:
    std::string m_lastError;
    std::string m_folderName;
    std::set<std::string> m_folderNames;  // taken in this run
};
