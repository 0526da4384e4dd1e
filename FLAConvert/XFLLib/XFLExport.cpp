/*
 * Converts a parsed SWF movie into an XFL project folder. ExportXFL imports the movie into a fresh
 * model library, turns each object into a library item, builds the DOMDocument text and collects
 * the ActionScript class files. It writes all of this into a hidden sibling folder that PutInPlace
 * swaps in for the target, replacing only an earlier export. Class files and the project file come
 * last, and are recorded with the folder's files in the written-files list. Thread-local hooks and
 * a cancel flag tie the timeline writer and the caller to the export running on the thread.
 */
#include "FLAConvert/XFLLib/XFLExport.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "FLAConvert/FlaLib/FLAClassFile.h"
#include "FLAConvert/FlaLib/FLAProjectFile.h"
#include "FLAConvert/FlaLib/FLAWrittenFiles.h"
#include "FLAConvert/XFLLib/XFLBitmap.h"
#include "FLAConvert/XFLLib/XFLDOMDocument.h"
#include "FLAConvert/XFLLib/XFLFont.h"
#include "FLAConvert/XFLLib/XFLLibrary.h"
#include "FLAConvert/XFLLib/XFLPublish.h"
#include "FLAConvert/XFLLib/XFLShape.h"
#include "FLAConvert/XFLLib/XFLSound.h"
#include "FLAConvert/XFLLib/XFLText.h"
#include "FLAConvert/XFLLib/XFLTimeline.h"
#include "FLAConvert/XFLLib/XFLValues.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroText.h"

namespace {

// Returned by reference from EXPORT_CANCEL. BuildLibrary and WriteProject poll it.
thread_local bool t_cancel = false;
// The export whose movie clips write class files on this thread.
thread_local XFLExport* t_classExport = nullptr;

// The importer options and the folder switch, set for one export.
void SetImportOptions(const XFLExport& e)
{
    // These importer settings are static members shared by all imports, so they are set anew
    // before each export's import.
    kroSWFImporter::m_motionAnalyzePrecision = e.m_motionPrecision;
    kroSWFImporter::m_genGuidline = e.m_genGuideLine;
    kroSWFImporter::m_convertStaticTextToShape = e.m_convertStaticText;
    kroSWFImporter::m_convertMorphShapeToShapes = e.m_convertMorphShape;
    kroSWFImporter::m_usingSymbolName = false;
    XFLLibrary::folders().CREATEFOLDER = e.m_createFolder;
}

// Registers the subject for the export and removes it on every way out.
class ImportSubject {
public:
    explicit ImportSubject(CObserver* observer)
    {
        // The subject is registered under "ImportSWF" and the observer attached to it. The
        // destructor unregisters it, even when the export returns early.
        CSubjectManager::Instance()->Register("ImportSWF", &m_subject);
        if (CSubject* s = CSubjectManager::Instance()->GetSubject("ImportSWF"))
            s->Attach(observer);
    }
    ~ImportSubject() { CSubjectManager::Instance()->UnRegister("ImportSWF"); }

private:
    CSubject m_subject;
};

// Releases the model library and the per-export tables on every way out.
struct ModelScope {
    ~ModelScope() { kroDataKeeper::ReleaseInstance(); }
};

kroMovieClip* TimelineOf(kroObj* obj)
{
    // Sprites and buttons carry their own timeline; any other kind, or one without a clip, gives
    // null.
    if (auto* sprite = dynamic_cast<kroSprite*>(obj))
        return sprite->m_pMovieClip.get();
    if (auto* button = dynamic_cast<kroButton*>(obj))
        return button->m_pMovieClip.get();
    return nullptr;
}

// The item for one model object; null for kinds without an item: edit texts
// (placed as text fields), fonts without characters, and the rest.
std::unique_ptr<XFLObject> MakeItem(kroObj* obj, CSWFParse* swf)
{
    if (obj->m_objType == kroTypeShape)
        return std::make_unique<XFLShape>();
    if (obj->m_objType == kroTypeImage)
        return std::make_unique<XFLImage>();
    // A sprite or button whose timeline is null falls through and gets no item. The text cast
    // relies on the type having been checked first.
    if (obj->IsGObjInstanceOf(kroTypeSprite) || obj->m_objType == kroTypeButton)
        if (kroMovieClip* clip = TimelineOf(obj))
            return std::make_unique<XFLMovieClip>(clip, swf);
    if (obj->m_objType == kroTypeText && static_cast<const kroText*>(obj)->m_textType == gtextStatic)
        return std::make_unique<XFLText>(obj);
    if (obj->m_objType == kroTypeSound)
        return std::make_unique<XFLSound>(swf);
    if (obj->m_objType == kroTypeVideo)
        return std::make_unique<XFLVideo>();
    // A font without glyphs of ours (a DefineFont4 font, a device font) still
    // gets an item when it has one to keep its linkage.
    if (obj->m_objType == kroTypeFont && (!static_cast<const kroFont*>(obj)->m_glyphCodes.empty() ||
                                          obj->m_tagCode == kTagDefineFont4 || obj->m_linkType != 0))
        return std::make_unique<XFLFont>(obj);
    return nullptr;
}

// A placed edit text as its text field element.
XFLElement WriteTextField(XFLElement& elements, XFLDocument& doc, kroCharacterKey& key)
{
    // The first character's matrix places the field; without one, BuildText gets null. The element
    // returned is whatever BuildText appended last, or an empty element when the last child is not
    // an element.
    const kroCharacter* p = key.GetCharacter(0);
    XFLText(key.m_obj).BuildText(elements, doc, key.m_name, p ? &p->m_matrix : nullptr);
    Poco::XML::Node* last = elements->lastChild();
    return last && last->nodeType() == Poco::XML::Node::ELEMENT_NODE
               ? XFLElement(static_cast<Poco::XML::Element*>(last), true)
               : XFLElement();
}

// The per-thread hooks of the timeline writer for one export.
struct WriterHooks {
    // Installs the text field and class writers for the export's lifetime. The destructor clears
    // them and also releases the publish settings singleton.
    WriterHooks(XFLExport* e, std::string (*classWriter)(const std::string&, const std::string&))
    {
        XFLFrame::TextFieldWriter() = WriteTextField;
        XFLMovieClip::ClassWriter() = classWriter;
        t_classExport = e;
    }
    ~WriterHooks()
    {
        XFLFrame::TextFieldWriter() = nullptr;
        XFLMovieClip::ClassWriter() = nullptr;
        t_classExport = nullptr;
        XFLPubSetting::ReleaseInstance();
    }
};

std::string ReadSmallFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // Any read failure yields an empty text, which never matches the marker.
    if (!ReadFileBounded(path, 64, bytes))
        return {};
    return std::string(bytes.begin(), bytes.end());
}

bool WriteText(const std::string& path, const std::string& text)
{
    return WriteFileAtomic(path, text.data(), text.size());
}

}  // namespace

XFLExport::XFLExport() = default;

std::string XFLExport::ClassFolder() const
{
    // SplitPath leaves a trailing slash on m_root, which is dropped here. E.g. "/out/" gives
    // "/out", while "/" stays as it is.
    return m_root.size() > 1 ? m_root.substr(0, m_root.size() - 1) : m_root;
}

std::string XFLExport::WriteClassFile(const std::string& name, const std::string& text)
{
    // The class file is only queued here; ExportActionScript writes it later. The returned name is
    // relative to the class folder, e.g. "/out/pkg/C.as" gives "pkg/C.as".
    m_classFiles.push_back(FLANameClassFile(ClassFolder(), name, text, m_console, &m_classNames));
    return m_classFiles.back().path.substr(ClassFolder().size() + 1);
}

bool XFLExport::NothingInTheWay(const std::string& target)
{
    const std::string folder = ClassFolder();
    FLAWrittenFiles written(folder, folder + "/" + kWrittenFilesName);
    std::vector<std::string> sideFiles;
    // The queued class files, plus the project properties file when there are any, must not
    // overwrite a file that the written-files list does not know.
    for (const FLAClassFile& f : m_classFiles)
        sideFiles.push_back(f.path);
    if (!m_classFiles.empty())
        sideFiles.push_back(m_root + ".flashProjectProperties");
    m_inTheWay = written.FirstInTheWay(sideFiles);
    std::error_code ec;
    // Only when the target is a real directory holding an earlier export is it also searched for
    // unknown files, since PutInPlace will replace it.
    if (m_inTheWay.empty() && std::filesystem::is_directory(std::filesystem::symlink_status(target, ec)) &&
        IsEarlierExport(target, m_name))
        m_inTheWay = written.FirstUnknownBelow(target);
    // Succeeds when nothing blocks; otherwise records the first blocking path as the error.
    return m_inTheWay.empty() || Fail(m_inTheWay + " is in the way and was not written by an export; move it away first");
}

void XFLExport::ExportActionScript(CSWFParse*)
{
    const std::string folder = ClassFolder();
    FLAWrittenFiles written(folder, folder + "/" + kWrittenFilesName);
    std::error_code ec;
    // Every file of the newly placed export folder is recorded, so a later export can replace it.
    for (std::filesystem::recursive_directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory(ec))
            written.Add(it->path().string());
    // Written class files are listed relative to the class folder; failed ones are kept for the
    // caller. The queue is emptied either way.
    for (FLAClassFile& f : m_classFiles) {
        FLAWriteNamedClassFile(folder, f, m_project.get());
        if (f.ok) {
            m_asFiles.push_back(f.path.substr(folder.size() + 1));
            written.Add(f.path);
        } else {
            m_classFailures.push_back(f);
        }
    }
    m_classFiles.clear();
    // A project file is made only when it has ActionScript files, and it is recorded only when
    // creation succeeds.
    if (m_project->GetASFileCount() > 0 && m_project->CreateProjectFile()) {
        m_projectFile = m_project->FilePath();
        written.Add(m_projectFile);
    }
    written.Save();
}

XFLExport::~XFLExport()
{
    if (m_pLibrary)
        m_pLibrary->Reset();
}

bool& XFLExport::EXPORT_CANCEL()
{
    return t_cancel;
}

void XFLExport::Progress(int flags, int value)
{
    if (m_exportHook)
        m_exportHook(flags, value);
}

bool XFLExport::Fail(std::string why)
{
    // Only the first error is kept, so later consequences do not hide the cause. It always returns
    // false, so callers can write return Fail(...).
    if (m_error.empty())
        m_error = std::move(why);
    return false;
}

bool XFLExport::SplitPath(const std::string& path, std::string& root, std::string& name)
{
    // Needs a ".xfl" ending in any case, a slash, and a non-empty name. E.g. "/out/Movie.XFL"
    // gives root "/out/" and name "Movie". "/out/.xfl", a path without a slash, and the names "."
    // and ".." are refused.
    if (path.size() < 4)
        return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t slash = path.rfind('/');
    if (ext != ".xfl" || slash == std::string::npos || slash + 1 >= path.size() - 4)
        return false;
    root = path.substr(0, slash + 1);
    name = path.substr(slash + 1, path.size() - 4 - slash - 1);
    return name != "." && name != "..";
}

bool XFLExport::IsEarlierExport(const std::string& folder, const std::string& name)
{
    // An earlier export is recognized by its <name>.xfl file holding exactly the marker text that
    // WriteProject writes.
    return ReadSmallFile(folder + "/" + name + ".xfl") == kMarker;
}

void XFLExport::PrepareLibrary(std::vector<kroObj*>& objects)
{
    for (kroObj* obj : objects) {
        if (obj->m_objType == kroTypeText) {
            auto* text = static_cast<kroText*>(obj);
            // Static texts are converted out of the model text and back. Their bounds then grow by
            // a tenth of their width on the right, e.g. left 0 and right 100 give right 110.
            text->ConvertFromKroText();
            text->ConvertToKroText();
            kroRect& b = text->m_bounds;
            b.right += (b.right - b.left) / 10;
        } else if (obj->IsGObjInstanceOf(kroTypeSprite)) {
            if (kroMovieClip* clip = TimelineOf(obj)) {
                // One AS2 class on any sprite's timeline makes the publish settings ask for
                // ActionScript 2.
                if (clip->m_pAction && clip->m_pAction->IsAS20Class())
                    m_hasAS2Class = true;
                clip->ParseMotionTween();
            }
        }
        // Objects without an ID get a fresh one, narrowed to 16 bits.
        if (obj->m_id == 0)
            obj->m_id = static_cast<uint16_t>(XFLLibrary::AssignNewID());
    }
}

bool XFLExport::BuildLibrary(std::vector<kroObj*>& objects, CSWFParse* swf)
{
    // The items of a previous library are reset before it is replaced.
    if (m_pLibrary)
        m_pLibrary->Reset();
    m_pLibrary = std::make_unique<XFLLibrary>(swf);
    const size_t n = objects.size();
    for (size_t i = 0; i < n; ++i) {
        // Cancelling stops the loop but still reports success. WriteProject checks the flag again
        // and fails there.
        if (t_cancel)
            return true;
        kroObj* obj = objects[i];
        if (std::unique_ptr<XFLObject> item = MakeItem(obj, swf)) {
            // Linkage types 1 and 2 are kept; any other value becomes 0.
            item->m_linkageType = obj->m_linkType == 2 ? 2 : obj->m_linkType == 1 ? 1 : 0;
            item->m_linkageIdentifier = obj->m_linkName;
            item->m_linkageURL = obj->m_linkURL;
            item->m_linkageClassName = obj->m_linkClass;
            item->BuildLibraryObject(obj);
            // The library takes ownership of the item.
            m_pLibrary->AddElement(item.release());
        }
        // Adds up to 25 points to the progress at entry. E.g. with m_progress 45, n = 100 and i =
        // 50, it reports 57. With no objects the loop never divides.
        Progress(1, m_progress + static_cast<int>(static_cast<float>(i) / static_cast<float>(n) * 25.0f));
    }
    return true;
}

bool XFLExport::WriteProject(const std::string& folder, CSWFParse* swf)
{
    // The order matters: items, then the marker file that IsEarlierExport checks, then
    // DOMDocument.xml. A failure stops at the first file that cannot be written.
    if (!m_pLibrary->WriteToFile(folder))
        return Fail("a library item could not be written");
    if (!WriteText(folder + m_name + ".xfl", kMarker))
        return Fail("the marker file could not be written");
    if (!WriteText(folder + "DOMDocument.xml", m_domContent))
        return Fail("DOMDocument.xml could not be written");
    m_progress = 90;
    Progress(1, 90);
    if (t_cancel)
        return Fail("cancelled");
    m_progress = 98;
    Progress(1, 98);
    XFLPubSetting* settings = XFLPubSetting::Instance();
    // Script type 2 gives ActionScript 3. Otherwise a found AS2 class gives 2, and anything else
    // gives 1.
    settings->m_actionScriptVersion = swf->m_nScriptType == 2 ? 3 : m_hasAS2Class ? 2 : 1;
    settings->m_flashFileName = m_name + ".swf";
    // The movie's own player where the document can target it (up to 10).
    const int player = static_cast<int>(swf->m_nSWFVersion);
    // E.g. version 8 stays 8, while 0 or 12 become 10.
    settings->m_version = player >= 1 && player <= 10 ? player : 10;
    settings->m_documentClass = m_documentClass;
    if (!WriteText(folder + "PublishSettings.xml", settings->GetXMLString()))
        return Fail("PublishSettings.xml could not be written");
    UA_CreateDirectory(folder + "META-INF/");
    if (!WriteText(folder + "META-INF/metadata.xml", settings->GetXMPContent()))
        return Fail("metadata.xml could not be written");
    return true;
}

bool XFLExport::PutInPlace(const std::string& built)
{
    namespace fs = std::filesystem;
    const std::string target = m_root + m_name;
    std::error_code ec;
    // symlink_status does not follow links, so a link at the target is not taken for an earlier
    // export's folder.
    const bool exists = fs::symlink_status(target, ec).type() != fs::file_type::not_found;
    std::string old;
    if (exists) {
        if (!fs::is_directory(fs::symlink_status(target, ec)) || !IsEarlierExport(target, m_name))
            return Fail("the folder " + target + " exists and is not an earlier export");
        // Moved aside first, so the new folder takes its place in one step.
        std::string aside = m_root + "." + m_name + ".old.XXXXXX";
        // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder. The old export
        // moves inside it.
        if (!mkdtemp(aside.data()))
            return Fail("no room beside " + target);
        old = aside + "/" + m_name;
        if (std::rename(target.c_str(), old.c_str()) != 0) {
            fs::remove_all(aside, ec);
            return Fail("the earlier export " + target + " could not be moved");
        }
        // From here old names the aside folder rather than the moved export.
        old = aside;
    }
    const bool moved = std::rename(built.c_str(), target.c_str()) == 0;
    if (!old.empty()) {
        // If the new folder cannot take the target's place, the earlier export is moved back
        // before the aside folder is removed.
        if (!moved)
            std::rename((old + "/" + m_name).c_str(), target.c_str());
        fs::remove_all(old, ec);
    }
    if (!moved)
        return Fail("the folder could not be renamed to " + target);
    m_folder = target;
    return true;
}

bool XFLExport::ExportXFL(CSWFParse* swf, const std::string& path)
{
    // All per-export results are cleared, so an object can run several exports.
    m_error.clear();
    m_asFiles.clear();
    m_classFailures.clear();
    m_classFiles.clear();
    m_classNames.clear();
    m_inTheWay.clear();
    m_folder.clear();
    m_projectFile.clear();
    m_hasAS2Class = false;
    if (!SplitPath(path, m_root, m_name))
        return Fail("the path must be <folder>/<name>.xfl");
    auto* rootTag = swf ? dynamic_cast<CSWFSpriteTag*>(swf->m_pRootTag) : nullptr;
    // Only a movie whose root tag is a sprite tag can be exported.
    if (!rootTag)
        return Fail("the movie has no timeline");
    XFLAction::AS2ROOT() = m_root;
    XFLLayerColor::Reset();
    UA_CreateDirectory(m_root);

    m_project = std::make_unique<CProjectFile>(m_name, 11, ClassFolder());
    m_project->AddFLAFile(m_name.c_str());
    // The subject, hooks and model scope are destroyed in reverse order on every return. The model
    // library is released first, then the hooks, then the subject.
    ImportSubject subject(this);
    // ClassWriter takes a plain function pointer, so the lambda captures nothing and finds the
    // export through t_classExport.
    WriterHooks hooks(this, [](const std::string& name, const std::string& text) {
        return t_classExport ? t_classExport->WriteClassFile(name, text) : std::string();
    });
    ModelScope model;
    // Any keeper left from an earlier run is released, so the import starts from an empty library.
    kroDataKeeper::ReleaseInstance();
    kroDataKeeper* keeper = kroDataKeeper::Instance();
    keeper->SetLibrary(std::make_unique<kroLibrary>());
    kroLibrary* library = keeper->GetLibrary();
    kroSWFImporter::InstallLibraryHooks(library);
    Progress(0, 100);
    SetImportOptions(*this);

    kroSprite movie;
    bool ok = false;
    std::string built;
    {
        // The importer lives only in this block, so it is gone before the library is built.
        kroSWFImporter importer(swf, library);
        if (!importer.ImportSWFMovie(rootTag, &movie, true)) {
            Fail(importer.GetLastError().empty() ? "the movie could not be imported" : importer.GetLastError());
        } else {
            ok = true;
        }
    }
    if (ok) {
        m_progress = 40;
        Progress(1, 40);
        m_documentClass = movie.m_linkName;
        movie.m_pMovieClip->ParseMotionTween();
        XFLLibrary::CollectAllTagID(library);
        std::vector<kroObj*> objects;
        for (const auto& obj : library->m_objList)
            objects.push_back(obj.get());
        PrepareLibrary(objects);
        m_progress = 45;
        Progress(1, 45);
        ok = BuildLibrary(objects, swf);
    }
    if (ok) {
        m_progress = 70;
        Progress(1, 70);
        XFLDOMDocument dom;
        dom.SetMovieProperties(static_cast<unsigned long>(swf->m_nFrameWidth),
                               static_cast<unsigned long>(swf->m_nFrameHeight), swf->m_fFrameRate,
                               swf->m_nBackColor);
        m_domContent = dom.BuildDocument(movie.m_pMovieClip.get(), m_pLibrary.get());
        for (FLAClassFile& f : FLANameAS3ClassFiles(*swf, ClassFolder(), m_console, &m_classNames))
            m_classFiles.push_back(std::move(f));
        m_progress = 75;
        Progress(1, 75);
        // A hidden sibling of the target, named after it; mkdtemp fills in the suffix.
        built = m_root + "." + m_name + ".XXXXXX";
        if (!NothingInTheWay(m_root + m_name)) {
            // Nothing was made yet, so there is no folder to remove.
            built.clear();
            ok = false;
        } else if (!mkdtemp(built.data())) {
            built.clear();
            ok = Fail("no folder can be made in " + m_root);
        } else {
            // mkdtemp makes the folder private; the document is an ordinary one.
            chmod(built.c_str(), 0755);
            // PutInPlace runs only after every file is written, so a failed write never touches
            // the target.
            ok = WriteProject(built + "/", swf) && PutInPlace(built);
        }
    }
    if (ok)
        ExportActionScript(swf);
    if (m_pLibrary)
        m_pLibrary->Reset();
    // After a failure the half-built folder is removed; after success it has already become the
    // target.
    if (!built.empty() && !ok) {
        std::error_code ec;
        std::filesystem::remove_all(built, ec);
    }
    m_progress = 100;
    Progress(1, 100);
    // After the final 100, a call with flags 2 is the last progress report.
    Progress(2, 0);
    return ok;
}
