/*
 * Converts a parsed movie into a binary authoring document. It first checks the version, the path
 * and the script type, then imports the movie into a fresh model library and numbers every library
 * object. The main timeline is written as the scene, then each object becomes one symbol, media or
 * font record in a CFLAFile. Sprites that carry an ActionScript 2 class become class files instead
 * of symbols, and ActionScript 3 classes are named beside them; every such file, and the project
 * file, is checked against the record of earlier exports before any is written. Class files go
 * first, then the document, then the project file, and each file written is added to that record.
 */
#include "FLAConvert/FlaLib/FLAExportCore.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "FLAConvert/FlaLib/FLAContents.h"
#include "FLAConvert/FlaLib/FLADocumentPage.h"
#include "FLAConvert/FlaLib/FLAFile.h"
#include "FLAConvert/FlaLib/FLALibRecords.h"
#include "FLAConvert/FlaLib/FLAMediaPayload.h"
#include "FLAConvert/FlaLib/FLAPage.h"
#include "FLAConvert/FlaLib/FLAProjectFile.h"
#include "FLAConvert/FlaLib/FLAScript.h"
#include "FLAConvert/FlaLib/FLASoundMedia.h"
#include "FLAConvert/FlaLib/FLASymbol.h"
#include "FLAConvert/FlaLib/FLAWrittenFiles.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/AppHooks.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroResNames.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroVideo.h"

// Shared by every exporter in the process; ExportFla resets it to false near its start, and both
// object walks stop as soon as it turns true.
std::atomic<bool> CFLAExportCore::control::b_Exit{false};

namespace {

// The one name under which the importer's subject is registered, looked up and unregistered; the
// tests check that no subject of this name is left after an export.
const char kSubjectName[] = "ImportSWF";

// The "ImportSWF" subject for the time of one export: registered with the
// exporter attached, and unregistered on every way out.
class ImportSubject {
public:
    // Registers m_subject first and only then looks the name up, so the observer is attached to
    // whichever subject the manager holds under that name; when the lookup finds none, nothing is
    // attached.
    explicit ImportSubject(CObserver* observer)
    {
        CSubjectManager::Instance()->Register(kSubjectName, &m_subject);
        if (CSubject* s = CSubjectManager::Instance()->GetSubject(kSubjectName)) s->Attach(observer);
    }
    // Unregisters by name, so it runs on success and on every early return made after the subject
    // was built.
    ~ImportSubject() { CSubjectManager::Instance()->UnRegister(kSubjectName); }
    ImportSubject(const ImportSubject&) = delete;
    ImportSubject& operator=(const ImportSubject&) = delete;

private:
    CSubject m_subject;
};

// A fresh model library in the keeper, released with the keeper on every way
// out.
class ModelScope {
public:
    ModelScope()
    {
        // Drops any keeper left from an earlier export, so the new library starts with none of its
        // objects.
        kroDataKeeper::ReleaseInstance();
        kroDataKeeper::Instance()->SetLibrary(std::make_unique<kroLibrary>());
        m_library = kroDataKeeper::Instance()->GetLibrary();
        // m_library points into the library the keeper holds and stays valid only until the
        // destructor releases the keeper.
        kroSWFImporter::InstallLibraryHooks(m_library);
    }
    ~ModelScope() { kroDataKeeper::ReleaseInstance(); }
    ModelScope(const ModelScope&) = delete;
    ModelScope& operator=(const ModelScope&) = delete;
    kroLibrary* Library() const { return m_library; }

private:
    kroLibrary* m_library = nullptr;
};

// The linkage kind and flag bits in the form that AddSymbol, AddBits, AddSound, AddVideo and
// AddFont take them.
struct Linkage {
    unsigned long type = 0;
    unsigned char flags = 0;
};

// A link type of 2 keeps no flags. Type 1 always sets bit 1, adds 4 for export in the first frame
// and 2 when a URL is given, so type 1 with both gives flags 7. Any other type gives kind 0 and no
// flags.
Linkage LinkageOf(const kroObj& obj)
{
    if (obj.m_linkType == 2) return {2, 0};
    if (obj.m_linkType != 1) return {};
    unsigned char flags = 1;
    if (obj.m_bExportInFirstFrame) flags |= 4;
    if (!obj.m_linkURL.empty()) flags |= 2;
    return {1, flags};
}

// True only for a sprite whose timeline has an action that IsAS20Class; a missing clip or action
// gives false.
bool HoldsAS2Class(const kroObj& obj)
{
    const auto* sprite = dynamic_cast<const kroSprite*>(&obj);
    return sprite && sprite->m_pMovieClip && sprite->m_pMovieClip->m_pAction &&
           sprite->m_pMovieClip->m_pAction->IsAS20Class();
}

// Only sprites and buttons carry a timeline here; every other object gives null.
kroMovieClip* TimelineOf(kroObj* obj)
{
    if (auto* sprite = dynamic_cast<kroSprite*>(obj)) return sprite->m_pMovieClip.get();
    if (auto* button = dynamic_cast<kroButton*>(obj)) return button->m_pMovieClip.get();
    return nullptr;
}

}  // namespace

// Works in 64 bits so that neither the width nor the sum can overflow, then clamps back into 32
// bits. Left 0, right 1000 gives 1100; right 9 stays 9 because 9/10 is 0; left 100, right -100
// gives -120; left 0, right 2147483000 clamps to 2147483647.
void FLAWidenTextBounds(kroRect& bounds)
{
    const int64_t right = int64_t(bounds.right) + (int64_t(bounds.right) - bounds.left) / 10;
    bounds.right = static_cast<int32_t>(
        std::clamp<int64_t>(right, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

namespace {

// _Bold comes before _Italic, so a bold italic Arial gives Arial_Bold_Italic.
std::string FontFolderName(const kroFont& font)
{
    std::string name = font.m_fontName;
    if (font.m_bBold) name += "_Bold";
    if (font.m_bItalic) name += "_Italic";
    return name;
}

// Parameters of the first placement found: the main timeline first, then
// the timelines of the sprites and buttons after the object in walk order.
ComponentParamList ComponentParamsOf(kroObj* obj, kroMovieClip* mainClip, const std::vector<kroObj*>& walk,
                                     size_t index)
{
    // Only the first location found is used, and only when it has a key with an action; otherwise
    // the list is empty. Later timelines are searched only while nothing has been found.
    std::vector<InstanceLocation> found;
    if (mainClip) mainClip->FindInstance(obj, found);
    for (size_t i = index + 1; found.empty() && i < walk.size(); ++i)
        if (kroMovieClip* clip = TimelineOf(walk[i])) clip->FindInstance(obj, found);
    if (found.empty() || !found.front().key || !found.front().key->m_action) return {};
    return FLAComponentParams(found.front().key->m_action.get());
}

std::vector<uint8_t> StreamBytes(oFLABinStream& os)
{
    // An empty stream gives an empty vector, and WriteToMemory is not called on it.
    std::vector<uint8_t> bytes(os.Size());
    if (!bytes.empty()) os.WriteToMemory(bytes.data());
    return bytes;
}

}  // namespace

void CFLAExportCore::Hook(int phase, int value) const
{
    // Progress goes out only when a hook is set: phase 0 at the start, phase 1 with values rising
    // from 40 to 100, phase 2 at the end.
    if (m_exportHook) m_exportHook(phase, value);
}

bool CFLAExportCore::ProcessPath(const char* path)
{
    // A null path is taken as empty. Both outputs are set to the whole path first, so a failed
    // split leaves them there: movie.fla stays in both. /a.b/movie has a slash but no dot in its
    // file name, so it fails with folder /a.b and the whole path as name.
    const std::string whole = path ? path : "";
    m_outputFolder = whole;
    m_outputName = whole;
    const size_t slash = whole.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string name = whole.substr(slash + 1);
    m_outputFolder = whole.substr(0, slash);
    // The dot is searched in the file name only, and the last one counts: my.movie.FLA gives
    // my.movie.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    m_outputName = name.substr(0, dot);
    return true;
}

// A null folder is stored as empty.
void CFLAExportCore::InitFLABinStream(oFLABinStream& os, const char* folder) { os.m_outputFolder = folder ? folder : ""; }

bool CFLAExportCore::ExportFla(CSWFParse* movie)
{
    if (m_outputName.empty()) return false;
    // Copied first because the export calls ProcessPath, which assigns m_outputName while the path
    // is still being read.
    const std::string path = m_outputName;
    return ExportFla(movie, path.c_str());
}

bool CFLAExportCore::ExportFla(CSWFParse* movie, const char* path)
{
    // Held for the whole run, early returns included.
    kroConversionGuard lock;
    // The results of a previous export are cleared first, so a failed export never reports an
    // earlier one's files.
    m_lastError.clear();
    m_classFiles.clear();
    m_projectFilePath.clear();
    m_projectFileWritten = false;
    m_inTheWay.clear();
    // Every record made from here on, the Contents stream's too, reads it.
    CFLAContents::m_flaVersion = static_cast<int>(m_flaVersion);
    control::b_Exit = false;
    // Only versions 6 to 10 are written; 5 and 11 are refused before the path is looked at.
    if (m_flaVersion < 6 || m_flaVersion > 10) {
        m_lastError = "unsupported document version " + std::to_string(m_flaVersion);
        return false;
    }
    if (!ProcessPath(path)) {
        m_lastError = "the document path needs a folder and an extension";
        return false;
    }
    // The folder is never created: a missing one refuses the export.
    if (!UA_PathFileExists(m_outputFolder)) {
        m_lastError = "the document folder does not exist";
        return false;
    }
    // Only a movie whose root tag is a sprite tag can be imported.
    auto* root = movie ? dynamic_cast<CSWFSpriteTag*>(movie->m_pRootTag) : nullptr;
    if (!root) {
        m_lastError = "the movie has no timeline";
        return false;
    }
    // Script type 2 is the one published as ActionScript 3 below; it is refused for versions 6 to
    // 8 before anything is imported.
    if (movie->m_nScriptType == 2 && m_flaVersion < 9) {
        m_lastError = "the movie holds ActionScript 3, which only documents of version 9 and 10 hold";
        return false;
    }
    // Stops an export whose cancel came after the reset above, before the subject and model exist.
    if (control::b_Exit) return false;

    // Built before the model and so destroyed after it: on every return the keeper is released
    // first and the subject unregistered last.
    ImportSubject subject(this);
    Hook(0, 100);
    ModelScope model;
    kroLibrary* library = model.Library();
    // These importer options are static, so each export sets all of them anew; symbol names are
    // always off here.
    kroSWFImporter::m_motionAnalyzePrecision = m_motionPrecision;
    kroSWFImporter::m_genGuidline = m_genGuideLine;
    kroSWFImporter::m_convertStaticTextToShape = m_convertStaticText;
    kroSWFImporter::m_convertMorphShapeToShapes = m_convertMorphShape;
    kroSWFImporter::m_usingSymbolName = false;
    kroSprite sprite;
    kroSWFImporter importer(movie, library);
    if (!importer.ImportSWFMovie(root, &sprite, true)) {
        // The importer's own message is kept when it gives one.
        m_lastError = importer.GetLastError().empty() ? "the movie cannot be imported" : importer.GetLastError();
        return false;
    }
    Hook(1, 40);
    kroMovieClip* mainClip = sprite.m_pMovieClip.get();
    // An abort returns false without setting a message for LastError.
    if (m_abort) return false;
    // The main timeline's tweens are parsed here; sprite and button timelines are parsed in the
    // first walk.
    if (mainClip) mainClip->ParseMotionTween();
    Hook(1, 45);
    if (m_abort) return false;

    // Null entries are skipped; walk fixes the order that ids, streams and progress all follow.
    std::vector<kroObj*> walk;
    for (const auto& obj : library->m_objList)
        if (obj) walk.push_back(obj.get());
    // Ids are 16 bits wide; more objects would wrap onto each other.
    if (walk.size() > kMaxObjects) {
        // The object count goes into the message.
        m_lastError = "the movie has more library objects than a document numbers (" + std::to_string(walk.size()) + ")";
        return false;
    }
    CProjectFile project;
    CFLAFile file;
    // Class files are named as they are met and written once nothing is in their way.
    FLAClassFileNames classNames;
    // Gathers the AS2 class files in the walk and the AS3 ones after it, all written after the
    // check for files in the way.
    std::vector<FLAClassFile> classFiles;
    file.Contents().m_useFolders = m_createFolder;
    library->ClearAllObjID();

    // First walk: texts laid out again, class flag, font folders, ids.
    bool hasAS2Class = false;
    // Ids start at 1 and every object gets one, including those that never get a library item.
    // Shape, font, field, shape get 1 to 4, and only the shapes 1 and 4 get items.
    uint16_t nextId = 1;
    unsigned fontFolders = 0;
    for (kroObj* obj : walk) {
        DoUpdateWnd();
        if (control::b_Exit) break;
        if (obj->m_objType == kroTypeText) {
            auto* text = static_cast<kroText*>(obj);
            text->ConvertFromKroText();
            text->ConvertToKroText();
            // Widened only after the text has been converted out of and back into the model.
            FLAWidenTextBounds(text->m_bounds);
        } else if (obj->IsGObjInstanceOf(kroTypeSprite)) {
            // One AS2 class in any sprite is enough for the publish settings to ask for
            // ActionScript 2.
            if (HoldsAS2Class(*obj)) hasAS2Class = true;
            if (kroMovieClip* clip = TimelineOf(obj)) clip->ParseMotionTween();
        } else if (obj->m_objType == kroTypeFont) {
            const auto* font = static_cast<const kroFont*>(obj);
            // Folders are made only when folders are on and the font has glyph outlines; the n-th
            // such font, counting from 0, is given 17 + 2n, so 17, 19, 21.
            if (file.Contents().m_useFolders && !font->m_swfGlyphs.empty())
                file.Contents().m_folders.push_back(
                    std::make_unique<CFLALibFolder>(FontFolderName(*font), 17 + 2 * fontFolders++));
        }
        obj->m_id = nextId++;
    }
    // A bitmap has no instance record: one that a timeline places is placed
    // through a graphic symbol of its own that draws it, so that its matrix,
    // colour, filters and blend mode stay with the placement.
    std::map<uint16_t, uint16_t> bitmapSymbols;
    // Symbol ids continue after the object ids: with 3 objects, the first image that a timeline
    // places gets 4 and the next 5. No symbol id is given past kMaxObjects.
    uint32_t symbolId = static_cast<uint32_t>(walk.size()) + 1;
    for (kroObj* obj : walk)
        if (obj->m_objType == kroTypeImage && !obj->m_characterKeys.empty() && symbolId <= kMaxObjects)
            bitmapSymbols[obj->m_id] = static_cast<uint16_t>(symbolId++);

    // The background keeps only its low 24 bits.
    file.SetMovieProperties(static_cast<unsigned long>(movie->m_nFrameWidth),
                            static_cast<unsigned long>(movie->m_nFrameHeight), movie->m_fFrameRate,
                            movie->m_nBackColor & 0xFFFFFF);
    CFLAPublishSetting& publish = file.Contents().m_publishSetting;
    publish.SetLinkageName(sprite.m_linkName);
    publish.SetVersionInfo(static_cast<int>(m_flaVersion), movie->m_nScriptType);
    // ActionScript 3 for script type 2, 2 when the script type is 1 and some sprite holds an AS2
    // class, otherwise 1.
    publish.SetPublishASVersion(movie->m_nScriptType == 2 ? 3 : (hasAS2Class && movie->m_nScriptType == 1) ? 2 : 1);
    // Republishing for a newer player changes how old scripts behave: keep the
    // movie's player where this document version can target it.
    const int player = static_cast<int>(movie->m_nSWFVersion);
    // A movie for player 6 in a version 8 document keeps 6; player 10, or player 0, gets 8.
    publish.SetPublishPlayerVersion(player >= 1 && player <= static_cast<int>(m_flaVersion)
                                        ? player
                                        : static_cast<int>(m_flaVersion));
    Hook(1, 50);
    if (m_abort) return false;

    {
        // Scoped so that the scene's stream is gone before the per-object streams are made.
        oFLABinStream os;
        InitFLABinStream(os, m_outputFolder.c_str());
        os.m_bitmapSymbols = &bitmapSymbols;
        // With no main timeline the scene gets an empty stream.
        if (mainClip) CFLASymbolCreator::CreateMovieClip(mainClip, os);
        auto data = std::make_unique<SymbolData>();
        data->bytes = StreamBytes(os);
        // The scene goes in with id 0 and no name.
        file.AddScene(std::move(data), 0, "");
    }

    // Second walk: one stream and library item per object.
    for (size_t k = 0; k < walk.size() && !control::b_Exit; ++k) {
        // A cancel only ends this walk, while an abort ends it and then the export after the AS3
        // classes are named.
        kroObj* obj = walk[k];
        DoUpdateWnd();
        oFLABinStream os;
        InitFLABinStream(os, m_outputFolder.c_str());
        // Every stream shares the one map, so a timeline that places an image writes it through
        // the image's drawing symbol.
        os.m_bitmapSymbols = &bitmapSymbols;
        const Linkage link = LinkageOf(*obj);
        auto data = std::make_unique<SymbolData>();
        if (obj->m_objType == kroTypeShape) {
            CFLASymbolCreator::CreateGraphic(static_cast<kroShape*>(obj), os);
            data->bytes = StreamBytes(os);
            file.AddSymbol(std::move(data), obj->m_id, obj->m_bHasGrid, obj->m_gridRect, 0, obj->m_name, link.type,
                           obj->m_linkName, obj->m_linkURL, obj->m_linkClass, link.flags, {});
        } else if (obj->m_objType == kroTypeImage) {
            const auto* image = static_cast<kroImage*>(obj);
            CFLASymbolCreator::CreateImage(static_cast<kroImage*>(obj), os);
            data->bytes = StreamBytes(os);
            // The bits record keeps the image's own id; its drawing symbol below uses the id from
            // bitmapSymbols.
            file.AddBits(std::move(data), obj->m_id, FLABitsFormat(*image), obj->m_name, link.type, obj->m_linkName,
                         obj->m_linkURL, link.flags);
            if (const auto it = bitmapSymbols.find(obj->m_id); it != bitmapSymbols.end()) {
                oFLABinStream drawing;
                InitFLABinStream(drawing, m_outputFolder.c_str());
                const std::unique_ptr<kroShape> shape = FLABitmapShape(static_cast<kroImage*>(obj));
                CFLASymbolCreator::CreateGraphic(shape.get(), drawing);
                auto symbol = std::make_unique<SymbolData>();
                symbol->bytes = StreamBytes(drawing);
                // The drawing symbol has no grid and no linkage, and takes the image's name with "
                // drawn" appended.
                file.AddSymbol(std::move(symbol), it->second, false, kroRect(), 0, obj->m_name + " drawn", 0, "", "",
                               "", 0, {});
            }
        } else if (obj->m_objType == kroTypeSound) {
            // A sound that cannot be converted gets no media.
            FLASoundMedia media;
            // On failure data is dropped and no record is added, so the sound's id has no item.
            if (FLAConvertSound(*static_cast<kroSound*>(obj), media)) {
                data->bytes = std::move(media.bytes);
                // The export settings are copied only when AddSound returns a record.
                if (CFLAMediaSound* record = file.AddSound(
                        std::move(data), obj->m_id, media.format, media.sampleCount, media.compressedLength,
                        media.previewLength, obj->m_name, link.type, obj->m_linkName, obj->m_linkURL, link.flags)) {
                    record->m_exportFormat = media.exportFormat;
                    record->m_exportQuality = media.exportQuality;
                    record->m_exportFlag = media.exportFlag;
                }
            }
        } else if (obj->m_objType == kroTypeVideo) {
            CFLASymbolCreator::CreateVideo(static_cast<kroVideo*>(obj), os);
            data->bytes = StreamBytes(os);
            file.AddVideo(std::move(data), obj->m_id, obj->m_name, link.type, obj->m_linkName, obj->m_linkURL,
                          link.flags);
        } else if (obj->IsGObjInstanceOf(kroTypeSprite) && HoldsAS2Class(*obj)) {
            // Tested before the plain sprite branch: a sprite holding an AS2 class gets no symbol,
            // only a class file that is named now and written after the check for files in the
            // way.
            const kroAction& action = *static_cast<kroSprite*>(obj)->m_pMovieClip->m_pAction;
            classFiles.push_back(FLANameClassFile(m_outputFolder, action.GetAS20ClassName(),
                                                  FLAAS2ClassText(action.m_sourceCode), m_console, &classNames));
        } else if (obj->IsGObjInstanceOf(kroTypeSprite)) {
            // The sprite's component parameters come from its first placement.
            ComponentParamList params = ComponentParamsOf(obj, mainClip, walk, k);
            CFLASymbolCreator::CreateSprite(static_cast<kroSprite*>(obj), os);
            data->bytes = StreamBytes(os);
            file.AddSymbol(std::move(data), obj->m_id, obj->m_bHasGrid, obj->m_gridRect, 2, obj->m_name, link.type,
                           obj->m_linkName, obj->m_linkURL, obj->m_linkClass, link.flags, std::move(params));
        } else if (obj->m_objType == kroTypeButton) {
            CFLASymbolCreator::CreateButton(static_cast<kroButton*>(obj), os);
            data->bytes = StreamBytes(os);
            file.AddSymbol(std::move(data), obj->m_id, obj->m_bHasGrid, obj->m_gridRect, 1, obj->m_name, link.type,
                           obj->m_linkName, obj->m_linkURL, obj->m_linkClass, link.flags, {});
        } else if (obj->m_objType == kroTypeText && static_cast<kroText*>(obj)->m_textType == gtextStatic) {
            // A one-frame clip that places the text.
            kroMovieClip clip;
            // Only static texts get a symbol; other texts only take an id. The clip has one layer,
            // named from the resource layer name with " 1" appended, whose first frame places the
            // text at the identity matrix and colour transform.
            clip.AddLayer(new kroLayer((std::string(ext_res_layerName) + " 1").c_str(), 1));
            if (kroFrameClip* fc = clip.m_layerList.front()->GetFrameClip(0))
                fc->AddCharacter(obj, kroMatrix(), kroCxform(), 0, nullptr);
            FLAWriteMovieClipToBinStream(&clip, os, false);
            data->bytes = StreamBytes(os);
            file.AddSymbol(std::move(data), obj->m_id, obj->m_bHasGrid, obj->m_gridRect, 0, obj->m_name, link.type,
                           obj->m_linkName, obj->m_linkURL, obj->m_linkClass, link.flags, {});
        } else if (obj->m_objType == kroTypeFont && link.type != 0) {
            // Fonts get an item only when linked, so device fonts and unlinked glyph fonts only
            // take an id.
            const auto* font = static_cast<const kroFont*>(obj);
            file.AddFont(obj->m_id, obj->m_name, font->m_fontName, 240, font->m_bBold, font->m_bItalic, 0, link.type,
                         obj->m_linkName, obj->m_linkURL, link.flags);
        }
        // With 4 objects the values are 62, 75, 87 and 100 by integer division; the division runs
        // only inside the loop, so an empty walk never reaches it.
        Hook(1, 50 + static_cast<int>(50 * (k + 1) / walk.size()));
        if (m_abort) break;
    }

    // ActionScript 3 classes beside the document.
    for (FLAClassFile& f : FLANameAS3ClassFiles(*movie, m_outputFolder, m_console, &classNames))
        classFiles.push_back(std::move(f));
    // AS3 class files are named with the same classNames as the AS2 ones. This checks again
    // because an abort in the walk only broke the loop.
    if (m_abort) return false;

    // Only files that an earlier export into this folder wrote are replaced.
    FLAWrittenFiles written(m_outputFolder, m_outputFolder + "/" + kWrittenFilesName);
    // Every path about to be written beside the document is checked: all class files and, when
    // there are any and the version is above 6, the project file, .flashProjectProperties for
    // version 10 and <name>.flp for 7 to 9.
    std::vector<std::string> sideFiles;
    for (const FLAClassFile& f : classFiles) sideFiles.push_back(f.path);
    if (!classFiles.empty() && m_flaVersion > 6)
        sideFiles.push_back(m_outputFolder + "/" + (m_flaVersion == 10 ? std::string(".flashProjectProperties") : m_outputName + ".flp"));
    // A non-empty result stops the export before any class file, the document or the project file
    // is written, and stays readable through InTheWay.
    m_inTheWay = written.FirstInTheWay(sideFiles);
    if (!m_inTheWay.empty()) {
        m_lastError = "is in the way and was not written by an export; move it away first";
        return false;
    }
    // Class files are written before the document; only those marked ok are recorded, but all are
    // kept for ClassFiles, failed ones too.
    for (FLAClassFile& f : classFiles) {
        FLAWriteNamedClassFile(m_outputFolder, f, &project);
        if (f.ok) written.Add(f.path);
        m_classFiles.push_back(std::move(f));
    }

    // A failure here leaves the class files already written and the record not saved.
    if (!file.WriteFLAFile(path)) {
        m_lastError = "the document cannot be written";
        return false;
    }
    project.SetParam(m_outputName, static_cast<int>(m_flaVersion), m_outputFolder);
    // Version 6 gets no project file; otherwise one is made only when the project holds class
    // files and CreateProjectFile succeeds.
    if (m_flaVersion > 6) {
        project.AddFLAFile(m_outputName.c_str());
        if (project.GetASFileCount() > 0 && project.CreateProjectFile()) {
            m_projectFileWritten = true;
            m_projectFilePath = project.FilePath();
            written.Add(m_projectFilePath);
        }
    }
    // The document is recorded last, and the record is saved only on success.
    written.Add(path);
    written.Save();
    Hook(2, 0);
    return true;
}
