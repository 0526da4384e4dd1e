// The items of one XFL export (symbols, bitmaps, sounds, videos, fonts) and
// the tables they share: the character ids in use and the folder names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLXml.h"

class CSWFParse;
class kroLibrary;
class kroObj;

// Base of every XFL library item: its XML text, its name below LIBRARY and
// its linkage settings.
class XFLObject {
public:
    XFLObject() = default;
    virtual ~XFLObject() = default;
    XFLObject(const XFLObject&) = delete;
    XFLObject& operator=(const XFLObject&) = delete;

    virtual void BuildLibraryObject(kroObj* obj) = 0;
    virtual std::string GetContent() const { return m_content; }
    // folder + "/LIBRARY/" + item name + ".xml", written atomically.
    virtual bool WriteToFile(std::string folder);
    virtual void AddDescription(XFLElement& root, XFLDocument& doc) {}

    // "movie clip", "button", "graphic" or "unknow SymbolType".
    static std::string GetSymbolType(const kroObj* obj);
    // "word n".
    static std::string GetTypeIDName(const std::string& word, int n);
    // Default item name by type code and id ("shape 7"); empty for other kinds.
    static std::string GetObjTypeIDName(const kroObj* obj);

    std::string m_content;
    std::string m_itemName;
    kroObj* m_pObj = nullptr;
    uint8_t m_linkageType = 0;  // 0 none, 1 exported, 2 imported
    std::string m_linkageIdentifier;
    std::string m_linkageURL;
    std::string m_linkageClassName;

protected:
    // Writes m_content to folder + name + ".xml"; true when written.
    bool WriteContent(const std::string& folder) const;
    // The item name, below its kind folder when folders are on.
    std::string KindFolderName(const std::string& kindFolder) const;
    // Writes m_content into LIBRARY (below the kind folder, created, when
    // folders are on).
    bool WriteToKindFolder(const std::string& kindFolder) const;
    // An "Include" entry for href in root's "symbols" (made when missing).
    static XFLElement AddInclude(XFLElement& root, XFLDocument& doc, const std::string& href);
};

// The shared tables are per thread, so exports on different threads do not
// meet; one export at a time on each thread.
class XFLLibrary {
public:
    explicit XFLLibrary(CSWFParse* swf) : m_pSWF(swf) {}
    ~XFLLibrary();
    XFLLibrary(const XFLLibrary&) = delete;
    XFLLibrary& operator=(const XFLLibrary&) = delete;

    void AddElement(XFLObject* item);
    void DelElement(XFLObject*) {}
    // Deletes the items, drops the id table and restores the folder names.
    void Reset();
    // Marks every id of the model library as used.
    static void CollectAllTagID(const kroLibrary* lib);
    // A free character id, marked as used.
    static int AssignNewID();
    // Creates LIBRARY and bin below folder (which ends in "/") and writes
    // every item; the two folder statics hold full paths until Reset.
    bool WriteToFile(const std::string& folder);

    struct Folders {
        bool CREATEFOLDER = true;
        std::string IMAGE_FOLDER = "Image";
        std::string SHAPE_FOLDER = "Shape";
        std::string SPRITE_FOLDER = "Sprite";
        std::string VIDEO_FOLDER = "Video";
        std::string SOUND_FOLDER = "Sound";
        std::string TEXT_FOLDER = "Text";
        std::string LIBRARY_FOLDER = "LIBRARY";
        std::string BIN_FOLDER = "bin";
    };
    // This thread's folder settings.
    static Folders& folders();
    // This thread's next free id (0 before the table is prepared).
    static int FirstUnusedID();
    static bool HasIDTable();

    std::vector<std::unique_ptr<XFLObject>> m_elements;
    CSWFParse* m_pSWF;
};
