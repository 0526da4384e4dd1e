// The movie importer: turns a parsed movie into library objects and
// timelines. Its options are process-wide; conversions set and read them
// while they hold the conversion lock (kroDataKeeper.h).
//
// Callers install a library in this thread's keeper (object parsers look up
// the characters they use there), hand the same library to the importer and
// import the whole movie or single tags.
#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

class CSWFParse;
class CSWFTag;
class CSWFSpriteTag;
class CSWFCharacterVal;
class kroLibrary;
class kroSprite;
class kroObj;
class kroMovieClip;
class kroLayer;
class kroFrameClip;
class kroFont;
class kroSoundInstance;
struct BinActionSeg;

class kroSWFImporter {
public:
    // Tolerance factor of motion-tween detection.
    static uint32_t m_motionAnalyzePrecision;
    // Detection keeps the guide line it fitted on the layer.
    static bool m_genGuidline;
    // Library objects keep generated names ("Symbol 4") instead of tag names.
    static bool m_usingSymbolName;
    // Static texts become sprites of glyph shapes; font glyphs become shapes.
    static bool m_convertStaticTextToShape;
    // Set by the callers from their export options.
    static bool m_convertMorphShapeToShapes;

    // Placed instances over every timeline of one import; a movie asking
    // for more is refused rather than exhausting memory.
    static constexpr uint64_t kMaxInstances = 16ull << 20;
    // Sprites imported inside one another (through placements) and objects
    // imported for the objects that use them stop at this depth.
    static constexpr int kMaxNesting = 64;

    kroSWFImporter(CSWFParse* parse, kroLibrary* library);
    ~kroSWFImporter();
    kroSWFImporter(const kroSWFImporter&) = delete;
    kroSWFImporter& operator=(const kroSWFImporter&) = delete;

    // The whole movie: every character into the library, the main timeline
    // into `movie` (the caller's; not entered). False when cancelled or past
    // the instance budget (GetLastError says which).
    bool ImportSWFMovie(CSWFSpriteTag* root, kroSprite* movie, bool moveButtonActions);
    // One tag to a new object the caller owns, or null; the objects it
    // depends on are entered into the library here.
    kroObj* ImportSWFTag(CSWFTag* tag);
    // The timeline of a sprite (or of the main movie) into `sprite`.
    bool ImportSWFSprite(CSWFSpriteTag* tag, kroSprite* sprite);

    // The tag's body (after the record header and, with skipId, the
    // character id) as a copy; false when the record is shorter than that or
    // lies outside the movie.
    bool GetTagData(const CSWFTag* tag, std::vector<uint8_t>& body, bool skipId) const;

    // A StartSound body into `instance`; false when its sound is not usable
    // or the record is short.
    bool ImportStartSoundTag(const CSWFTag* tag, kroSoundInstance* instance);
    // The records of a CLIPACTIONS structure appended to `blocks`; the
    // position reached.
    uint32_t ImportClipAction(const uint8_t* bytes, uint32_t length, std::list<BinActionSeg>& blocks) const;
    // A DefineButtonSound onto the frames of its button; false when the
    // button is missing or a state names something that is not a sound.
    bool ImportButtonSoundTag(const CSWFTag* tag);

    // The library's character of that id. Character id 0 is legal in a
    // movie (but unknown to FindObjByID): the first such character entered
    // answers for it.
    kroObj* FindCharacter(unsigned short id) const;

    // Library entry: symbol name (or the tag's display name), then AddObj.
    void AddToLibrary(kroObj* obj, CSWFTag* tag);

    // Why the last ImportSWFMovie failed; empty after a success.
    const std::string& GetLastError() const { return m_error; }

    // The shape builder and text factory the conversions install in their
    // library: shapes parse their raw record, texts are the model's text.
    static void InstallLibraryHooks(kroLibrary* library);

    // The library's first object of that id, as FindObjByID answers it, from
    // an index of the library: objects are only appended while a movie is
    // imported, so the index grows by the new ones (a movie may define tens of
    // thousands of characters). Other changes to the list between imports
    // start the index again; ids are taken when objects are indexed, so an
    // object renumbered to an id no earlier object had is not found by it.
    kroObj* LibraryObj(int id) const;

    CSWFParse* m_pParse;
    kroLibrary* m_pLibrary;
    kroSprite* m_pCurSprite = nullptr;

private:
    template <class T>
    T* CreateTagObj(const CSWFTag* tag);
    // Lets the library answer its lookups from this importer's index while
    // an import runs.
    class Importing;
    kroObj* ImportCharacter(CSWFTag* tag);
    void ImportDependencies(CSWFTag* tag);
    kroObj* ImportImage(CSWFTag* tag);
    kroObj* ImportFont(CSWFTag* tag);
    kroObj* ImportFont4(CSWFTag* tag);
    kroObj* ImportText(CSWFTag* tag);
    kroObj* ImportSound(CSWFTag* tag);
    kroObj* ImportMorphShape(CSWFTag* tag);
    kroObj* ImportVideo(CSWFTag* tag);
    kroObj* ImportSprite(CSWFTag* tag);
    void ImportExportAssets(CSWFTag* tag);
    void ImportImportAssets(CSWFTag* tag);
    void ImportSymbolClass(CSWFTag* tag);
    // Copies of the font's glyph outlines, named, into the library.
    void EnterGlyphShapes(kroFont* font, bool numbered);
    void FinishObject(kroObj* obj, CSWFTag* tag);
    // An object of that id from the tag tree, entered; null when none.
    kroObj* ImportById(unsigned short id);

    // Timeline import (kroSWFImportTimeline.cpp).
    struct Timeline;
    void CreateSpriteLayer(Timeline& t);
    void ImportInitActions(Timeline& t);
    void ImportDisplayList(Timeline& t, unsigned short frame);
    void ContinuePlacement(kroLayer* layer, kroFrameClip* fc, unsigned short frame, const CSWFCharacterVal* v,
                           bool modified);
    kroFrameClip* CreateNewFC(kroLayer* layer, unsigned short frame, const CSWFCharacterVal* v);
    void ImportControlTags(Timeline& t, unsigned short frame);
    void ImportFrameLabel(kroMovieClip* clip, unsigned short frame, const std::string& label);
    void ImportStartSound(kroMovieClip* clip, unsigned short frame, const CSWFTag* tag);
    void ImportDoAction(Timeline& t, unsigned short frame, const CSWFTag* tag);
    void ImportStreamSound(Timeline& t, unsigned short frame, CSWFTag* head);
    void AddStreamSoundSpan(Timeline& t, CSWFTag* head, const std::vector<CSWFTag*>& blocks, unsigned short start,
                            unsigned long length, bool lastRun);
    void FinishTimeline(Timeline& t);
    // False once the instance budget is spent.
    bool CountInstance();

    kroObj* m_zeroIdObj = nullptr;
    mutable std::unordered_map<int, kroObj*> m_byId;
    mutable size_t m_indexed = 0;
    mutable const kroObj* m_lastIndexed = nullptr;  // the list's last object when indexed
    std::set<unsigned short> m_inProgress;  // sprites whose timelines are being built
    int m_nesting = 0;
    uint64_t m_instances = 0;
    bool m_overBudget = false;
    std::string m_error;
};

// Action and stream sound layers of an imported timeline; null when absent.
kroLayer* GetMovieClipActionLayer(kroMovieClip* clip);
kroLayer* GetMovieClipStreamSoundLayer(kroMovieClip* clip);
