// The export of a parsed movie as a binary authoring document (versions 6 to
// 10): imports the movie into the model, writes the main timeline page, one
// Symbol or Media stream per library object, the class files beside the
// document and, with class files, the project file.
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "FLAConvert/FlaLib/FLAClassFile.h"
#include "KMCommon/common/Subject.h"

class CSWFParse;
class kroObj;
class oFLABinStream;
class kroRect;

class CFLAExportCore : public CObserver {
public:
    using ExportHook = void (*)(int phase, int value);
    // More library objects than 16-bit ids number cannot be written.
    static constexpr size_t kMaxObjects = 65535;

    CFLAExportCore() = default;
    ~CFLAExportCore() override = default;

    // Importer progress; not shown.
    void Update(void*) override {}

    // The whole export to the ".fla" file at `path`. Holds the conversion
    // lock for its whole run. False when the movie cannot be imported, the
    // document cannot be written or the export was aborted; LastError says
    // why. Class and project files are best effort.
    bool ExportFla(CSWFParse* movie, const char* path);
    // To m_outputName; false when it is empty.
    bool ExportFla(CSWFParse* movie);
    // Folder and name (without extension) of the document path; false when
    // the path has no "/" or its file name no ".".
    bool ProcessPath(const char* path);
    static void InitFLABinStream(oFLABinStream& os, const char* folder);

    const std::string& LastError() const { return m_lastError; }
    // What the last export wrote.
    const std::vector<FLAClassFile>& ClassFiles() const { return m_classFiles; }
    const std::string& ProjectFilePath() const { return m_projectFilePath; }
    // The file that stopped the last export: in the way of one it writes.
    const std::string& InTheWay() const { return m_inTheWay; }

    ExportHook m_exportHook = nullptr;
    uint32_t m_motionPrecision = 4;
    uint32_t m_flaVersion = 10;
    bool m_abort = false;
    bool m_projectFileWritten = false;
    bool m_genGuideLine = true;
    bool m_createFolder = true;
    bool m_convertStaticText = false;
    bool m_convertMorphShape = false;
    std::string m_outputFolder;
    std::string m_outputName;
    // Class names that had to change are reported here (none when null).
    std::ostream* m_console = nullptr;

    // Process-wide cancel flag, cleared when an export starts.
    struct control {
        static std::atomic<bool> b_Exit;
    };

private:
    void Hook(int phase, int value) const;

    std::string m_lastError;
    std::vector<FLAClassFile> m_classFiles;
    std::string m_projectFilePath;
    std::string m_inTheWay;
};

// A text's bounds before export: the right edge grows by a tenth of the
// width (truncated toward zero), held within 32 bits.
void FLAWidenTextBounds(kroRect& bounds);
