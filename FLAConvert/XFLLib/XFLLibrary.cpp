/*
 * Keeps, for each thread, a table of which 16-bit character ids are in use and the folder names
 * that library items are written under. It also writes the XML of each item. CollectAllTagID fills
 * the table from a model library, and AssignNewID then hands out the lowest free id and rescans.
 * XFLLibrary owns its items. Its WriteToFile turns the folder names into full paths, creates
 * LIBRARY and bin, and writes each item. Reset, which the destructor also calls, deletes the
 * items, drops the table and restores the short folder names.
 */
#include "FLAConvert/XFLLib/XFLLibrary.h"

#include <map>

#include "KMCommon/MacCommon/FileUtil.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroObj.h"

namespace {

// Indexed by 16-bit character id: '0' free, '1' used.
constexpr size_t kIDCount = 65536;
// The scan covers ids 1 to 65533 only, so AssignNewID never returns 0 from a prepared table, nor
// 65534 or 65535, although the table holds entries for them.
constexpr int kLastSearchedID = 65533;

// used stays null until the first CollectAllTagID; firstUnused is 0 until a scan finds a free id.
struct IDTable {
    std::unique_ptr<char[]> used;
    int firstUnused = 0;
};

thread_local IDTable t_ids;
thread_local XFLLibrary::Folders t_folders;

// Restarts at 1 on every call, so the cost grows with the lowest free id, not with how many ids
// have been handed out.
void FindFirstUnused()
{
    for (int id = 1; id <= kLastSearchedID; ++id)
        if (t_ids.used[static_cast<size_t>(id)] == '0') {
            t_ids.firstUnused = id;
            return;
        }
}

}  // namespace

// Builds its own path from folder plus "/LIBRARY/" rather than using LIBRARY_FOLDER. For example,
// "/proc/nonexistent" gives "/proc/nonexistent/LIBRARY/shape 4.xml".
bool XFLObject::WriteToFile(std::string folder)
{
    return WriteContent(folder + "/" + "LIBRARY" + "/");
}

bool XFLObject::WriteContent(const std::string& folder) const
{
    const std::string path = folder + m_itemName + ".xml";
    // Item names may hold kind folders, never a way out of the library.
    if (m_itemName.empty() || !IsPathUnder(folder, path))
        return false;
    return WriteFileAtomic(path, m_content.data(), m_content.size());
}

std::string XFLObject::KindFolderName(const std::string& kindFolder) const
{
    // With folders on, kind "Shape" and name "shape 3" give "Shape/shape 3"; with folders off the
    // bare name is returned.
    return XFLLibrary::folders().CREATEFOLDER ? kindFolder + "/" + m_itemName : m_itemName;
}

bool XFLObject::WriteToKindFolder(const std::string& kindFolder) const
{
    const XFLLibrary::Folders& folders = XFLLibrary::folders();
    // Expects LIBRARY_FOLDER to end in "/", as XFLLibrary::WriteToFile makes it, because the kind
    // folder is appended directly.
    std::string folder = folders.LIBRARY_FOLDER;
    if (folders.CREATEFOLDER) {
        folder += kindFolder + "/";
        UA_CreateDirectory(folder);
    }
    return WriteContent(folder);
}

XFLElement XFLObject::AddInclude(XFLElement& root, XFLDocument& doc, const std::string& href)
{
    // An existing "symbols" child is reused, so repeated includes collect under a single element.
    XFLElement symbols = XFLFirstOrAppend(root, doc, "symbols");
    XFLElement include = XFLAppend(symbols, doc, "Include");
    include->setAttribute("href", href);
    include->setAttribute("itemIcon", "1");
    include->setAttribute("loadImmediate", "false");
    return include;
}

std::string XFLObject::GetSymbolType(const kroObj* obj)
{
    switch (obj->m_objType) {
    case kroTypeSprite: return "movie clip";
    case kroTypeButton: return "button";
    case kroTypeShape:
    // Shapes and text share "graphic". Every other type gets the literal "unknow SymbolType",
    // which the tests compare verbatim.
    case kroTypeText: return "graphic";
    default: return "unknow SymbolType";
    }
}

std::string XFLObject::GetTypeIDName(const std::string& word, int n)
{
    return word + " " + std::to_string(n);
}

std::string XFLObject::GetObjTypeIDName(const kroObj* obj)
{
    static const std::map<uint32_t, const char*> kWords = {
        {kroTypeImage, "image"}, {kroTypeSound, "sound"}, {kroTypeFont, "font"},   {kroTypeVideo, "streamvideo"},
        {kroTypeShape, "shape"}, {kroTypeText, "text"},   {kroTypeButton, "button"}, {kroTypeSprite, "sprite"},
    };
    const auto it = kWords.find(obj->m_objType);
    // Types missing from the map, such as morph shapes, get an empty name rather than a numbered
    // one.
    return it == kWords.end() ? std::string() : GetTypeIDName(it->second, obj->m_id);
}

XFLLibrary::~XFLLibrary()
{
    Reset();
}

void XFLLibrary::AddElement(XFLObject* item)
{
    // Takes ownership of the raw pointer, so the caller must not delete it; DelElement does
    // nothing.
    m_elements.emplace_back(item);
}

void XFLLibrary::Reset()
{
    m_elements.clear();
    // firstUnused is cleared only when a table existed; with no table, AssignNewID keeps returning
    // whatever value is left.
    if (t_ids.used) {
        t_ids.used.reset();
        t_ids.firstUnused = 0;
    }
    // Only these two names are restored. CREATEFOLDER and the kind folder names keep any change
    // made through folders().
    t_folders.LIBRARY_FOLDER = "LIBRARY";
    t_folders.BIN_FOLDER = "bin";
}

void XFLLibrary::CollectAllTagID(const kroLibrary* lib)
{
    // The table is made on the first collection only, so later collections add their marks to it.
    if (!t_ids.used) {
        t_ids.used.reset(new char[kIDCount]);
        std::fill(t_ids.used.get(), t_ids.used.get() + kIDCount, '0');
    }
    // Class and object lists are both marked. A 16-bit m_id always indexes inside the 65536
    // entries.
    for (const kroLibrary::ObjList* list : {&lib->m_classList, &lib->m_objList})
        for (const auto& obj : *list)
            t_ids.used[obj->m_id] = '1';
    FindFirstUnused();
}

int XFLLibrary::AssignNewID()
{
    // Without a table nothing is marked and the same value comes back on every call.
    const int id = t_ids.firstUnused;
    if (t_ids.used) {
        t_ids.used[static_cast<size_t>(id)] = '1';
        // With ids 1, 2 and 4 used, this returns 3 and the rescan moves firstUnused to 5.
        FindFirstUnused();
    }
    return id;
}

bool XFLLibrary::WriteToFile(const std::string& folder)
{
    // The names must still be short here. For example, "Movie/" makes "Movie/LIBRARY/" and
    // "Movie/bin/"; a second call before Reset would prefix again.
    t_folders.LIBRARY_FOLDER = folder + t_folders.LIBRARY_FOLDER + "/";
    t_folders.BIN_FOLDER = folder + t_folders.BIN_FOLDER + "/";
    UA_CreateDirectory(t_folders.LIBRARY_FOLDER);
    UA_CreateDirectory(t_folders.BIN_FOLDER);
    // Every item is tried; a missing one fails the whole library, since the
    // document would name it.
    bool ok = true;
    for (const auto& item : m_elements)
        ok = item->WriteToFile(folder) && ok;
    return ok;
}

XFLLibrary::Folders& XFLLibrary::folders()
{
    // A mutable reference to this thread's settings; the tests switch CREATEFOLDER and the paths
    // through it.
    return t_folders;
}

int XFLLibrary::FirstUnusedID()
{
    return t_ids.firstUnused;
}

bool XFLLibrary::HasIDTable()
{
    return t_ids.used != nullptr;
}
