// One parsed movie as an XFL document folder <root>/<name>/: the marker
// <name>.xfl, DOMDocument.xml, LIBRARY and bin, PublishSettings.xml and
// META-INF/metadata.xml, with the class files beside the folder.
//
// The folder is built under a fresh temporary name beside it and renamed
// into place when complete. An existing folder of that name is replaced
// only when it holds the marker of an earlier export.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "FLAConvert/FlaLib/FLAClassFile.h"
#include "KMCommon/common/Subject.h"

class CProjectFile;
class CSWFParse;
class XFLLibrary;
class kroObj;

class XFLExport : public CObserver {
public:
    // (0, 100) at the start, (1, percent) while working, (2, 0) at the end.
    using ProgressHook = void (*)(int flags, int value);

    XFLExport();
    ~XFLExport() override;
    XFLExport(const XFLExport&) = delete;
    XFLExport& operator=(const XFLExport&) = delete;

    void Update(void*) override {}
    void SetExportHook(ProgressHook hook) { m_exportHook = hook; }

    // The whole export; the caller holds the conversion lock and has
    // switched HTML colouring off. False (with LastError) when the path is
    // not <folder>/<name>.xfl, the movie cannot be imported, a file cannot be
    // written, or the folder exists and is not an earlier export.
    bool ExportXFL(CSWFParse* swf, const std::string& path);
    const std::string& LastError() const { return m_error; }

    // Splits <root>/<name>.xfl (any case); false without "/", without
    // ".xfl" or with an empty name. root keeps its final "/".
    static bool SplitPath(const std::string& path, std::string& root, std::string& name);
    // True when folder holds the marker <name>.xfl reading exactly "PROXY-CS5".
    static bool IsEarlierExport(const std::string& folder, const std::string& name);

    bool BuildLibrary(std::vector<kroObj*>& objects, CSWFParse* swf);
    void PrepareLibrary(std::vector<kroObj*>& objects);
    // Writes the document files into folder (ending in "/").
    bool WriteProject(const std::string& folder, CSWFParse* swf);
    // Writes the ActionScript 2 classes the library build named, then the
    // movie's ActionScript 3 classes, below the export root, and lists them
    // in m_asFiles. Done once the folder is in place: a package named like
    // the document goes into the document folder, not into the way of it.
    void ExportActionScript(CSWFParse* swf);

    static constexpr const char* kMarker = "PROXY-CS5";

    uint32_t m_motionPrecision = 4;
    bool m_genGuideLine = true;
    bool m_createFolder = false;
    bool m_convertStaticText = false;
    bool m_convertMorphShape = false;
    ProgressHook m_exportHook = nullptr;
    std::unique_ptr<XFLLibrary> m_pLibrary;
    bool m_hasAS2Class = false;
    int m_progress = 0;
    std::string m_domContent;
    std::string m_documentClass;
    std::string m_name;
    std::string m_root;
    // Files written beside the folder, relative to the root: the class files.
    std::vector<std::string> m_asFiles;
    // Class files that could not be written, with the reason.
    std::vector<FLAClassFile> m_classFailures;
    // The file that stopped the export: in the way of one it writes.
    std::string m_inTheWay;
    // The document folder once in place.
    std::string m_folder;
    // The project file beside the folder, written when there are class
    // files (empty otherwise).
    std::string m_projectFile;
    // Receives notes on class names that had to change (may be null).
    std::ostream* m_console = nullptr;

    // Set by nobody in this program; tested between objects. Per thread.
    static bool& EXPORT_CANCEL();

private:
    void Progress(int flags, int value);
    bool Fail(std::string why);
    // Moves the built folder into place.
    bool PutInPlace(const std::string& built);
    // The export root without its final "/", as the class files take it.
    std::string ClassFolder() const;
    // Names one ActionScript 2 class file below the root (written by
    // ExportActionScript); its path relative to the root.
    std::string WriteClassFile(const std::string& name, const std::string& text);

    std::string m_error;
    std::unique_ptr<CProjectFile> m_project;
    // Checks that no file of the user's is where the export writes; names it.
    bool NothingInTheWay(const std::string& target);
    // The class files, named; written by ExportActionScript.
    std::vector<FLAClassFile> m_classFiles;
    FLAClassFileNames m_classNames;
};
