// Timelines as XFL: the "DOMLayer" and "DOMFrame" elements of one timeline,
// and sprites and buttons as symbol items whose file holds their timeline.
// The main timeline ("Scene 1") is written by the same movie-clip writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLLibrary.h"

class CSWFParse;
class kroAction;
class kroCharacterKey;
class kroFrameClip;
class kroLayer;
class kroMorphShape;
class kroMovieClip;
class kroShape;

enum XFLLayerType : uint32_t {
    kXFLLayerNormal = 0,
    kXFLLayerGuide = 1,
    kXFLLayerMask = 2,
    kXFLLayerGuided = 3,
    kXFLLayerMasked = 4,
};

enum XFLFRAMEType : uint32_t {
    kXFLFramePlain = 0,
    kXFLFrameMotion = 1,
    kXFLFrameShapeTween = 2,
    kXFLFrameShapeKey = 3,
};

// Writes the elements of a placed text field; answers the element it
// appended (null when none). Installed by whoever builds text items.
using XFLTextFieldWriter = XFLElement (*)(XFLElement& elements, XFLDocument& doc, kroCharacterKey& key);

class XFLFrame {
public:
    XFLFrame(kroFrameClip* clip, XFLFRAMEType type, bool borrowed);
    ~XFLFrame();
    XFLFrame(const XFLFrame&) = delete;
    XFLFrame& operator=(const XFLFrame&) = delete;

    // Appends one "DOMFrame"; `initAction`, when given, leads the frame script.
    void BuinldFrame(XFLElement& frames, XFLDocument& doc, const kroAction* initAction = nullptr);

    kroFrameClip* m_pFrameClip;
    std::unique_ptr<kroShape> m_pShape;
    const kroMorphShape* m_pMorphShape = nullptr;
    XFLFRAMEType m_type;
    bool m_bBorrowed;

    // Per-thread hook for text fields (none: they are left out).
    static XFLTextFieldWriter& TextFieldWriter();
};

class XFLLayer {
public:
    XFLLayer(kroLayer* layer, XFLLayerType type, bool borrowed, int dependants);
    ~XFLLayer();
    XFLLayer(const XFLLayer&) = delete;
    XFLLayer& operator=(const XFLLayer&) = delete;

    // Appends one "DOMLayer". A current layer is marked so and its first
    // frame gets `initAction` (when given) ahead of the frame's own script.
    void BuinldLayer(XFLElement& layers, XFLDocument& doc, CSWFParse* swf, const kroAction* initAction = nullptr);

    XFLLayerType m_type;
    bool m_bBorrowed;
    uint16_t m_nDependants;
    int m_nParentIndex = 0;
    bool m_bCurrent = false;
    kroLayer* m_pLayer;

private:
    void ExpandShapeTween(XFLElement& frames, XFLDocument& doc, kroFrameClip& clip, const kroAction*& lead);
};

class XFLMovieClip : public XFLObject {
public:
    XFLMovieClip(kroMovieClip* clip, CSWFParse* swf) : m_pMovieClip(clip), m_pSWF(swf) {}

    void BuildLibraryObject(kroObj* obj) override;
    bool WriteToFile(std::string folder) override;
    void AddDescription(XFLElement& root, XFLDocument& doc) override;
    // The main timeline: "DOMTimeline" named "Scene 1" appended to parent.
    void BuinldMovieClip(XFLElement& parent, XFLDocument& doc);

    XFLElement AddInvariantXMLHeader(XFLElement& root, XFLDocument& doc);
    void MakeXFLLayerList(std::vector<std::unique_ptr<XFLLayer>>& list);
    void BuildXFLLayerList(std::vector<std::unique_ptr<XFLLayer>>& list, XFLElement& layers, XFLDocument& doc);
    // Writes the class file of an ActionScript 2 class defined by the
    // clip's init action and sets m_asClassPath.
    void ExportMovieClipInitAction(kroMovieClip* clip);

    // "./" and the class path without extension; empty when none written.
    std::string m_asClassPath;
    // That file relative to the export root (empty when none).
    std::string m_asClassFile;
    kroMovieClip* m_pMovieClip;
    CSWFParse* m_pSWF;

    // The class file writer, installed by the export driver: writes `text`
    // as the class `name` below the export root; answers the file's path
    // relative to the root, "a/b/Walker.as" (empty when refused or failed).
    using ClassFileWriter = std::string (*)(const std::string& name, const std::string& text);
    static ClassFileWriter& ClassWriter();
    // The class text inside an init action's source: what lies between the
    // "#initclip" line and the closing "#endinitclip" line, each cut only
    // where present.
    static std::string InitActionClassText(const std::string& source);

private:
    bool IsButton() const;
    std::string FolderName() const;
    // The init action that the current layer's first frame carries: the
    // clip's, unless it is a class (which goes to its class file).
    const kroAction* LayerInitAction() const;
};

// The item path of a placed object, with its kind folder when folders are on.
std::string XFLItemPath(const kroObj* obj);
