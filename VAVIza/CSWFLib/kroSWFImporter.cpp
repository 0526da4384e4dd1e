/*
 * Turns the tag tree of a parsed SWF movie into objects in a kroLibrary. ImportSWFMovie walks the
 * root's children and hands each one to ImportSWFTag. ImportSWFTag limits the recursion depth and
 * records this importer on the library through an Importing guard. ImportCharacter then sends the
 * tag to an importer for its kind, and FinishObject runs the library hooks and copies the tag's
 * bounds and grid. Shapes, morph shapes and texts first import the nodes they depend on, adding
 * each one to the library. Lookups by id go through LibraryObj, an index built up over the library
 * list, and FindCharacter, which also covers the single object kept for id 0.
 */
#include "VAVIza/CSWFLib/kroSWFImporter.h"

#include <cstring>
#include <iterator>
#include <memory>

#include "KMCommon/common/Subject.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapTagSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroGifPicture.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroVideo.h"

// Settings shared by every importer; of these, AddToLibrary reads m_usingSymbolName and the font
// and text importers read m_convertStaticTextToShape.
uint32_t kroSWFImporter::m_motionAnalyzePrecision = 2;
bool kroSWFImporter::m_genGuidline = true;
bool kroSWFImporter::m_usingSymbolName = true;
bool kroSWFImporter::m_convertStaticTextToShape = false;
bool kroSWFImporter::m_convertMorphShapeToShapes = false;

namespace {

using swfmedia::Cursor;

// Lets a font tag be imported when its id is already held by a font object of a different tag
// code, as with a DefineFont and its DefineFontInfo.
bool IsFontCode(unsigned short code)
{
    return code == kTagDefineFont || code == kTagDefineFontInfo || code == kTagDefineFont2 ||
           code == kTagDefineFontInfo2 || code == kTagDefineFont3;
}

// Used only by ImportById to find an id-0 character; DefineFont and the font info tags are not in
// the list.
bool IsCharacterCode(unsigned short code)
{
    switch (code) {
    case kTagDefineShape: case kTagDefineShape2: case kTagDefineShape3: case kTagDefineShape4:
    case kTagDefineBits: case kTagDefineBitsJPEG2: case kTagDefineBitsJPEG3: case kTagDefineBitsLossless:
    case kTagDefineBitsLossless2: case kTagDefineButton: case kTagDefineButton2: case kTagDefineFont2:
    case kTagDefineFont3: case kTagDefineText: case kTagDefineText2: case kTagDefineEditText:
    case kTagDefineSound: case kTagDefineSprite: case kTagDefineMorphShape: case kTagDefineMorphShape2:
    case kTagDefineVideoStream:
        return true;
    default:
        return false;
    }
}

// A NUL-terminated string inside the cursor's bytes; an unterminated one
// takes the rest (and exhausts the cursor).
std::string ReadString(Cursor& c)
{
    const uint8_t* at = c.Here();
    const size_t left = c.Left();
    const void* nul = at ? std::memchr(at, 0, left) : nullptr;
    // For example, bytes 'a','b',0,'c' give "ab" and skip 3, which leaves the cursor on 'c'.
    const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - at) : left;
    std::string s(reinterpret_cast<const char*>(at), n);
    c.Skip(n + 1);
    return s;
}

// Copies the rectangle the parser stored for the tag, keeping the parser's units.
kroRect TagBounds(const CSWFTag* tag)
{
    const SRECT& r = tag->m_tagPair.rect;
    return kroRect(r.xmin, r.ymin, r.xmax, r.ymax);
}

// The character part of a glyph's library name.
std::string GlyphPart(uint16_t code)
{
    // A two-byte code yields its high byte and then its low byte as two chars. 0x20 gives "space".
    // Codes below 0x20 or from 0x80 up give decimal digits, so 0x0A gives "10". Printable ASCII
    // gives itself, so 0x41 gives "A".
    if (code >> 8) return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    if (code == 0x20) return "space";
    if (code < 0x20 || code >= 0x80) return std::to_string(code);
    return std::string(1, static_cast<char>(code));
}

void ReleaseObject(kroLibrary* lib, kroObj* obj)
{
    // The library's release hook sees only objects that carry user data, and every object is then
    // deleted; obj must not be null.
    if (lib && lib->m_pfnReleaseObj && obj->m_pUserData) lib->m_pfnReleaseObj(obj);
    delete obj;
}

// Installed as the library's create-shape hook; it parses the stored record only for shape objects
// that have data, so the placeholder sprites passed to it by ImportImportAssets are left alone.
void BuildShape(CSWFParse*, kroObj* obj)
{
    if (!obj || obj->m_objType != kroTypeShape || !obj->m_pData) return;
    auto* shape = static_cast<kroShape*>(obj);
    kroShapeParser().Parse(shape->m_pData, shape->m_nDataLen, shape);
}

// The default text factory; ImportText swaps its own kroText for what this returns, provided the
// result is a kroText.
kroObj* NewText() { return new kroText(); }

}  // namespace

// Sets only the shape and text hooks; the release and read hooks keep whatever they held.
void kroSWFImporter::InstallLibraryHooks(kroLibrary* library)
{
    if (!library) return;
    library->m_pfnCreateShape = BuildShape;
    library->m_pfnCreateText = NewText;
}

// The destructor only clears these two pointers and frees neither of them.
kroSWFImporter::kroSWFImporter(CSWFParse* parse, kroLibrary* library) : m_pParse(parse), m_pLibrary(library) {}

// A scoped guard that marks an importer as the library's current importing one and restores the
// previous value when it ends. Guards nested through ImportSWFMovie and the recursive ImportSWFTag
// calls therefore unwind in order. It cannot be copied, so each restore happens exactly once.
class kroSWFImporter::Importing {
public:
    explicit Importing(const kroSWFImporter* importer)
        : m_library(importer->m_pLibrary), m_outer(m_library ? m_library->m_importing : nullptr)
    {
        if (m_library) m_library->m_importing = importer;
    }
    ~Importing()
    {
        if (m_library) m_library->m_importing = m_outer;
    }
    Importing(const Importing&) = delete;
    Importing& operator=(const Importing&) = delete;

private:
    kroLibrary* m_library;
    const kroSWFImporter* m_outer;
};

kroSWFImporter::~kroSWFImporter()
{
    m_pParse = nullptr;
    m_pLibrary = nullptr;
}

// Fills body with the record minus its header, and also minus the character id when skipId is set;
// body is empty on every false return.
bool kroSWFImporter::GetTagData(const CSWFTag* tag, std::vector<uint8_t>& body, bool skipId) const
{
    body.clear();
    if (!tag || !m_pParse) return false;
    const uint8_t* record = m_pParse->DataAt(tag->m_tagPair.offset, tag->m_tagPair.length);
    const unsigned long length = tag->m_tagPair.length;
    if (!record || length < 2) return false;
    // A length field of 0x3F in the low six bits of the header marks a long header: two bytes of
    // code and length plus a four-byte length, 6 in all. Example: a short-header record of 10
    // bytes with skipId gives 10-2-2 = 6 body bytes.
    unsigned long skip = (record[0] & 0x3F) == 0x3F ? 6 : 2;
    if (skipId) skip += 2;
    // Short records would underflow the body length: they have no body.
    if (length < skip) return false;
    body.assign(record + skip, record + length);
    return true;
}

// Unlike GetTagData, the object keeps the whole record, header included. The id and code come from
// the tag node, and the caller owns the new object. Lengths past 32 bits are refused because
// SetData takes a uint32_t. m_pParse must not be null, since this function does not check it.
template <class T>
T* kroSWFImporter::CreateTagObj(const CSWFTag* tag)
{
    const unsigned long length = tag->m_tagPair.length;
    const uint8_t* record = m_pParse->DataAt(tag->m_tagPair.offset, length);
    if (!record || length < 2 || length > UINT32_MAX) return nullptr;
    auto* obj = new T();
    obj->SetData(record, static_cast<uint32_t>(length));
    obj->m_id = tag->ID();
    obj->m_tagCode = tag->Code();
    return obj;
}

void kroSWFImporter::AddToLibrary(kroObj* obj, CSWFTag* tag)
{
    if (!obj || !m_pLibrary) return;
    // A symbol name is generated every time, even when the tag's own name replaces it on the next
    // line.
    m_pLibrary->GenerateNextSymbolName(obj->m_name, true);
    if (!m_usingSymbolName && tag) obj->m_name = tag->GetName(true, true);
    m_pLibrary->AddObj(obj, true);
}

bool kroSWFImporter::ImportSWFMovie(CSWFSpriteTag* root, kroSprite* movie, bool moveButtonActions)
{
    m_error.clear();
    m_instances = 0;
    m_overBudget = false;
    // Each per-run field is reset before these checks, so a failed call still leaves m_error
    // describing the failure.
    if (!root || !movie || !m_pParse || !m_pLibrary) {
        m_error = "nothing to import";
        return false;
    }
    // ImportSymbolClass maps id 0 to this sprite, and only while this call runs.
    m_pCurSprite = movie;
    const Importing importing(this);
    CSubject* subject = CSubjectManager::Instance()->GetSubject("ImportSWF");
    const float n = static_cast<float>(root->m_childList.size());
    float i = 0;
    // The list may not grow while we walk it, but a copy costs little.
    const std::vector<CSWFTag*> children = root->m_childList;
    for (CSWFTag* t : children) {
        ++i;
        // A character already imported (as a dependency or placed before its
        // definition) is not converted again: its duplicate would be thrown
        // away after adding its stream sounds and dependencies twice.
        // Fonts may share an id (a DefineFont and its DefineFontInfo), but a
        // font tag already imported for a text is not entered twice.
        const kroObj* same = t->ID() != 0 ? LibraryObj(t->ID()) : nullptr;
        const bool known = same && (!IsFontCode(t->Code()) || same->m_tagCode == t->Code());
        // After the first id-0 object is kept, every later tag with id 0 is skipped without being
        // converted.
        if (kroObj* obj = known || (t->ID() == 0 && m_zeroIdObj) ? nullptr : ImportSWFTag(t)) {
            // An object that comes back with id 0 is dropped in three cases: an id-0 object
            // already exists, the tag had a nonzero id, or the object is a font.
            if (obj->m_id == 0 && (m_zeroIdObj || t->ID() != 0 || obj->m_objType == kroTypeFont)) {
                ReleaseObject(m_pLibrary, obj);
            } else if (!FindCharacter(obj->m_id) || obj->m_objType == kroTypeFont) {
                // Remembered so that FindCharacter and later loop passes treat id 0 as taken.
                if (obj->m_id == 0) m_zeroIdObj = obj;
                AddToLibrary(obj, t);
            } else {
                ReleaseObject(m_pLibrary, obj);
            }
        }
        if (subject) {
            // Progress runs from 40 to 80 percent over the children. Example: with 3 children,
            // after the second one the value is 2/3*40+40 = 66.67, sent as 66 in a pointer-sized
            // integer.
            const int percent = static_cast<int>(i / n * 40.0f + 40.0f);
            subject->Notify(reinterpret_cast<void*>(static_cast<intptr_t>(percent)));
        }
        // Once the instance budget is passed, the walk stops and the root timeline below is not
        // built.
        if (m_overBudget) break;
        // The parser's cancel flag is polled after each child; objects already added stay in the
        // library.
        if (m_pParse->m_bCancel) {
            m_pCurSprite = nullptr;
            m_error = "the import was cancelled";
            return false;
        }
    }
    // The root timeline is built only after every top-level child has been handled.
    if (!m_overBudget) ImportSWFSprite(root, movie);
    if (m_overBudget) {
        m_pCurSprite = nullptr;
        m_error = "the movie places more than " + std::to_string(kMaxInstances) + " instances";
        return false;
    }
    // Clears the action of every button in the library, including buttons that were there before
    // this import.
    if (moveButtonActions) {
        for (auto& obj : m_pLibrary->m_objList)
            if (obj->IsGObjInstanceOf(kroTypeButton)) static_cast<kroButton*>(obj.get())->m_pAction.reset();
    }
    m_pCurSprite = nullptr;
    return true;
}

// Returns an object that is not yet in the library, or null; the caller adds or releases it.
// FinishObject runs only on success.
kroObj* kroSWFImporter::ImportSWFTag(CSWFTag* tag)
{
    if (!tag || !m_pParse || !m_pLibrary || m_overBudget) return nullptr;
    // Dependencies and placed sprites come back here: bound the depth.
    if (m_nesting >= kMaxNesting) return nullptr;
    const Importing importing(this);
    // m_nesting counts the active ImportCharacter calls and drops back after each one returns,
    // which lets later tags reach the same depth again.
    ++m_nesting;
    kroObj* obj = ImportCharacter(tag);
    --m_nesting;
    if (obj) FinishObject(obj, tag);
    return obj;
}

// Id 0 maps to the id-0 object this importer kept; every other id goes through the library index.
kroObj* kroSWFImporter::FindCharacter(unsigned short id) const
{
    return id == 0 ? m_zeroIdObj : LibraryObj(id);
}

// The index is grown lazily. m_indexed is the list size when the index was last built, and
// m_lastIndexed was the last element at that time.
kroObj* kroSWFImporter::LibraryObj(int id) const
{
    if (id == 0 || !m_pLibrary) return nullptr;
    const kroLibrary::ObjList& list = m_pLibrary->m_objList;
    // Anything but appends since the last indexing (between two imports)
    // starts the index again.
    auto firstNew = list.end();
    // When the list has grown, step back from the end by the number of new entries. The element
    // just before them must be the old last one, or the list changed in some other way. Example: 5
    // indexed and 7 now, with the fifth still m_lastIndexed, so only the sixth and seventh are
    // indexed.
    if (list.size() >= m_indexed) {
        for (size_t n = list.size() - m_indexed; n > 0; --n) --firstNew;
        if (m_indexed > 0 && std::prev(firstNew)->get() != m_lastIndexed) firstNew = list.begin();
    } else {
        firstNew = list.begin();
    }
    // A rebuild from the start drops every old entry first; an empty index has nothing to drop.
    if (firstNew == list.begin() && m_indexed > 0) {
        m_byId.clear();
        m_indexed = 0;
    }
    // emplace keeps an existing key, so for a repeated id (a font and its info, say) the earliest
    // indexed object wins.
    for (auto it = firstNew; it != list.end(); ++it)
        if (*it && (*it)->m_id != 0) m_byId.emplace((*it)->m_id, it->get());
    m_indexed = list.size();
    m_lastIndexed = list.empty() ? nullptr : list.back().get();
    // An id not in the index is taken as absent, with no scan of the list.
    const auto found = m_byId.find(id);
    if (found == m_byId.end()) return nullptr;
    // An object renumbered since it was indexed: the library decides.
    if (found->second->m_id == id) return found->second;
    for (const auto& obj : list)
        if (obj->m_id == id) return obj.get();
    return nullptr;
}

kroObj* kroSWFImporter::ImportById(unsigned short id)
{
    // Brings in a character by id on demand and adds it to the library here, unlike ImportSWFTag.
    if (!m_pParse->m_pRootTag) return nullptr;
    CSWFTag* found = nullptr;
    if (id != 0) {
        found = m_pParse->m_pRootTag->FindTag(id, true);
    } else {
        // The id map leaves id 0 out: the first character tag of that id.
        for (CSWFTag* t : m_pParse->m_pRootTag->m_childList)
            if (t && t->ID() == 0 && IsCharacterCode(t->Code())) {
                found = t;
                break;
            }
    }
    // The root node is never imported as a character.
    if (!found || found == m_pParse->m_pRootTag) return nullptr;
    kroObj* obj = ImportSWFTag(found);
    // The first id-0 character found becomes the one FindCharacter returns for id 0.
    if (obj && id == 0) m_zeroIdObj = obj;
    if (obj) AddToLibrary(obj, found);
    return obj;
}

kroObj* kroSWFImporter::ImportCharacter(CSWFTag* tag)
{
    // The reader makes stand-in nodes over other records (a font a text names
    // before it is defined points at the text): only a node over a record of
    // its own kind is converted.
    const uint8_t* head = m_pParse->DataAt(tag->m_tagPair.offset, 2);
    if (!head) return nullptr;
    // The record header is a little-endian 16-bit value whose upper ten bits hold the code.
    // Example: bytes 0xBF,0x00 give 0x00BF >> 6 = 2, with length bits 0x3F.
    const unsigned recordCode = (head[0] | head[1] << 8) >> 6;
    // The reader files a DefineFont4 under a font-name node without an id.
    if (recordCode == kTagDefineFont4 && tag->Code() == kTagDefineFontName) return ImportFont4(tag);
    if (recordCode != tag->Code()) return nullptr;
    switch (tag->Code()) {
    case kTagDefineShape:
    case kTagDefineShape2:
    case kTagDefineShape3:
    case kTagDefineShape4:
        // The nodes under the shape are imported and added to the library before the shape object
        // itself.
        ImportDependencies(tag);
        return CreateTagObj<kroShape>(tag);
    case kTagDefineBits:
    case kTagDefineBitsJPEG2:
    case kTagDefineBitsJPEG3:
    case kTagDefineBitsLossless:
    case kTagDefineBitsLossless2:
        return ImportImage(tag);
    case kTagDefineButton:
    case kTagDefineButton2: {
        kroButton* button = CreateTagObj<kroButton>(tag);
        // The button parses its own record; the SWF version is passed to it.
        if (button) button->ParseButton(static_cast<uint32_t>(m_pParse->m_nSWFVersion));
        return button;
    }
    case kTagDefineFont:
    case kTagDefineFontInfo:
    case kTagDefineFontInfo2:
    case kTagDefineFont2:
    case kTagDefineFont3:
        return ImportFont(tag);
    case kTagDefineText:
    case kTagDefineText2:
    case kTagDefineEditText:
        return ImportText(tag);
    case kTagDefineSound:
        return ImportSound(tag);
    // These tags change the library or existing objects as a side effect and return null, so the
    // caller adds nothing for them.
    case kTagDefineButtonSound:
        ImportButtonSoundTag(tag);
        return nullptr;
    case kTagDefineSprite:
        return ImportSprite(tag);
    case kTagDefineMorphShape:
    case kTagDefineMorphShape2:
        return ImportMorphShape(tag);
    case kTagExportAssets:
        ImportExportAssets(tag);
        return nullptr;
    case kTagImportAssets:
    case kTagImportAssets2:
        ImportImportAssets(tag);
        return nullptr;
    case kTagDefineVideoStream:
        return ImportVideo(tag);
    case kTagSymbolClass:
        ImportSymbolClass(tag);
        return nullptr;
    default:
        return nullptr;
    }
}

void kroSWFImporter::ImportDependencies(CSWFTag* tag)
{
    // Only children with a nonzero id that are missing from the library are imported.
    // Self-references are skipped to avoid importing the tag again from itself.
    const std::vector<CSWFTag*> children = tag->m_childList;
    for (CSWFTag* c : children)
        if (c && c != tag && c->ID() != 0 && !LibraryObj(c->ID()))
            if (kroObj* dep = ImportSWFTag(c)) AddToLibrary(dep, c);
}

kroObj* kroSWFImporter::ImportImage(CSWFTag* tag)
{
    auto* image = new kroImage();
    const unsigned short code = tag->Code();
    image->m_id = tag->ID();
    // Only the two lossless codes start out as PNG sources; the JPEG3 case may also switch to PNG
    // below.
    image->m_sourceType = (code == kTagDefineBitsLossless || code == kTagDefineBitsLossless2) ? gimagePNG : gimageJPEG;
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    // Even when the export fails, the image is returned with its id and source type and no pixel
    // data. Any buffer handed back on failure is freed here.
    if (!m_pParse->ExportImageData(&bytes, &length, tag) || !bytes) {
        delete[] bytes;
        return image;
    }
    std::unique_ptr<unsigned char[]> owned(bytes);
    // Only DefineBitsLossless data is converted to PNG; when that conversion fails, the raw bytes
    // are stored as BMP.
    if (code == kTagDefineBitsLossless) {
        unsigned char* png = nullptr;
        unsigned long pngLength = 0;
        if (PNGInfo::CreatePNGImageDataFromBMP(&png, &pngLength, bytes, length, false) && png) {
            std::unique_ptr<unsigned char[]> ownedPng(png);
            image->SetRawData(std::vector<uint8_t>(png, png + pngLength), gimagePNG);
            image->m_gimgType = gimagePNG;
        } else {
            delete[] png;
            image->SetRawData(std::vector<uint8_t>(bytes, bytes + length), gimageBMP);
            image->m_gimgType = gimageBMP;
        }
        return image;
    }
    // DefineBits and DefineBitsJPEG2 are stored as JPEG, while DefineBitsJPEG3 and
    // DefineBitsLossless2 are stored as PNG.
    GImageType type = (code == kTagDefineBits || code == kTagDefineBitsJPEG2) ? gimageJPEG : gimagePNG;
    std::vector<uint8_t> data(bytes, bytes + length);
    // From SWF 8 a JPEG tag may hold a PNG or GIF picture: a lossless image.
    if (code != kTagDefineBits && IsLosslessPicture(data)) {
        // Any lossless picture that is not already PNG goes through GifToPng.
        if (!IsPng(data)) data = GifToPng(data);
        type = gimagePNG;
        image->m_sourceType = gimagePNG;
    }
    image->SetRawData(std::move(data), type);
    image->m_gimgType = type;
    return image;
}

// Pads the code list with 0x3F until there is one code per glyph. Each glyph shape is then cloned
// into the library under prefix plus a number or character. Example: font "Sans", bold, glyph code
// 0x41 gives "Sans_Bold_A"; numbered glyph 3 gives "Sans_Bold_3". Glyphs with no shape are
// skipped, but they still use up a number.
void kroSWFImporter::EnterGlyphShapes(kroFont* font, bool numbered)
{
    while (font->m_swfCodes.size() < font->m_swfGlyphs.size()) font->m_swfCodes.push_back(0x3F);
    std::string prefix = font->m_fontName;
    if (font->m_bBold) prefix += "_Bold";
    if (font->m_bItalic) prefix += "_Italic";
    prefix += "_";
    for (size_t i = 0; i < font->m_swfGlyphs.size(); ++i) {
        FontShape* glyph = font->m_swfGlyphs[i].get();
        // The font keeps its glyph; the library gets a copy of its own.
        kroObj* copy = glyph && glyph->m_pShape ? glyph->m_pShape->Clone() : nullptr;
        if (!copy) continue;
        // The font keeps a pointer to the library's copy of the glyph shape.
        glyph->m_libraryShape = static_cast<kroShape*>(copy);
        copy->m_name = prefix + (numbered ? std::to_string(i + 1) : GlyphPart(font->m_swfCodes[i]));
        m_pLibrary->AddObj(copy, true);
    }
}

kroObj* kroSWFImporter::ImportFont(CSWFTag* tag)
{
    // Version 6 and later reads font strings as Unicode.
    const bool unicode = m_pParse->m_nSWFVersion > 5;
    const unsigned short code = tag->Code();
    if (code == kTagDefineFont) {
        // A bare DefineFont is converted only when static text becomes shapes. It is skipped when
        // it has a font info child, because importing that info tag brings in the outlines
        // instead.
        if (!m_convertStaticTextToShape) return nullptr;
        for (const CSWFTag* c : tag->m_childList)
            if (c->Code() == kTagDefineFontInfo || c->Code() == kTagDefineFontInfo2) return nullptr;
        kroFont* font = CreateTagObj<kroFont>(tag);
        if (!font) return nullptr;
        font->CreateUnnamedFontInfo();
        font->ParseFont(unicode);
        font->m_swfCodes.clear();
        // Without character codes, the glyphs are numbered from 1, in the same order used for
        // their library names.
        for (size_t i = 0; i < font->m_swfGlyphs.size(); ++i) font->m_swfCodes.push_back(static_cast<uint16_t>(i + 1));
        EnterGlyphShapes(font, true);
        return font;
    }
    kroFont* font = CreateTagObj<kroFont>(tag);
    if (!font) return nullptr;
    // A font info tag keeps its own record. While static text is being converted to shapes, it
    // borrows the outlines of the DefineFont with the same id, so that glyph names can use real
    // character codes.
    if (code == kTagDefineFontInfo || code == kTagDefineFontInfo2) {
        font->ParseFontInfo(unicode);
        CSWFTag* root = m_pParse->m_pRootTag;
        CSWFTag* glyphs = m_convertStaticTextToShape && root ? root->FindTag(tag->ID(), kTagDefineFont, false) : nullptr;
        const uint8_t* record =
            glyphs ? m_pParse->DataAt(glyphs->m_tagPair.offset, glyphs->m_tagPair.length) : nullptr;
        if (record && glyphs->m_tagPair.length <= UINT32_MAX) {
            // The outlines are in the DefineFont the information belongs to.
            const std::vector<uint8_t> own(font->m_pData, font->m_pData + font->m_nDataLen);
            font->SetData(record, static_cast<uint32_t>(glyphs->m_tagPair.length));
            font->ParseFont(unicode);
            EnterGlyphShapes(font, false);
            font->SetData(own.data(), static_cast<uint32_t>(own.size()));
        }
        return font;
    }
    font->ParseFont(unicode);
    // Only DefineFont3 gets a glyph scale of 20 here.
    if (code == kTagDefineFont3) font->m_glyphScale = 20;
    if (m_convertStaticTextToShape) EnterGlyphShapes(font, false);
    return font;
}

kroObj* kroSWFImporter::ImportFont4(CSWFTag* tag)
{
    // Its outlines are data no document carries; the font item keeps its name,
    // style and linkage.
    std::vector<uint8_t> body;
    // The body holds a 16-bit id, a flags byte and a NUL-terminated name, so it needs at least 3
    // bytes.
    if (!GetTagData(tag, body, false) || body.size() < 3) return nullptr;
    Cursor c(body.data(), body.size());
    const uint16_t id = c.U16();
    const uint8_t flags = c.U8();
    const std::string name = m_pParse->GetTrueString(ReadString(c));
    // An id of 0 is refused only after the name has been read.
    if (id == 0) return nullptr;
    kroFont* font = CreateTagObj<kroFont>(tag);
    if (!font) return nullptr;
    // Only the two low flag bits reach SetFont.
    font->SetFont(name.c_str(), (flags & 0x01) != 0, (flags & 0x02) != 0, true);
    // CreateTagObj took its id and code from the font-name node, so both are replaced with the
    // record's own values.
    font->m_id = id;
    font->m_tagCode = kTagDefineFont4;
    return font;
}

kroObj* kroSWFImporter::ImportText(CSWFTag* tag)
{
    kroText* text = CreateTagObj<kroText>(tag);
    if (!text) return nullptr;
    // When a text factory hook is set, its kroText takes over the record, id and code; any other
    // result is deleted.
    if (m_pLibrary->m_pfnCreateText) {
        kroObj* made = m_pLibrary->m_pfnCreateText();
        if (auto* other = dynamic_cast<kroText*>(made)) {
            other->SetData(text->m_pData, text->m_nDataLen);
            other->m_id = text->m_id;
            other->m_tagCode = text->m_tagCode;
            delete text;
            text = other;
        } else {
            delete made;
        }
    }
    // Frees the text on the path that returns a sprite in its place.
    std::unique_ptr<kroText> owned(text);
    text->m_bounds = TagBounds(tag);
    const std::vector<CSWFTag*> children = tag->m_childList;
    for (CSWFTag* c : children) {
        if (!c || c == tag) continue;
        // Text settings are parsed from the child's body after its id and are not imported as a
        // dependency.
        if (c->Code() == kTagCSMTextSettings) {
            std::vector<uint8_t> settings;
            if (GetTagData(c, settings, true))
                text->ParseCSMTextSettings(settings.data(), static_cast<uint32_t>(settings.size()));
            continue;
        }
        CSWFTag* dep = c;
        const unsigned short code = c->Code();
        // For any child other than DefineFont, DefineFont2 or DefineFont3 that has children, its
        // first child is imported in its place.
        if (code != kTagDefineFont && code != kTagDefineFont2 && code != kTagDefineFont3 && !c->m_childList.empty())
            dep = c->m_childList.front();
        if (dep && dep->ID() != 0 && !LibraryObj(dep->ID()))
            if (kroObj* obj = ImportSWFTag(dep)) AddToLibrary(obj, dep);
    }
    const bool unicode = m_pParse->m_nSWFVersion > 5;
    // Edit texts always stay texts, and so do all texts when static text is not being converted.
    if (!m_convertStaticTextToShape || tag->Code() == kTagDefineEditText) {
        text->ParseText(unicode, nullptr);
        text->BuildGlyphRecords();
        return owned.release();
    }
    // A static text as a sprite of glyph shapes.
    auto* sprite = new kroSprite();
    sprite->m_id = text->m_id;
    sprite->m_tagCode = kTagDefineSprite;
    auto* layer = new kroLayer("", 1);
    sprite->m_pMovieClip->GenerateNextLayerName(layer->m_name);
    sprite->m_pMovieClip->AddLayer(layer);
    text->ParseText(unicode, layer->m_frameClips.front().get());
    sprite->m_bounds = text->m_bounds;
    return sprite;
}

kroObj* kroSWFImporter::ImportSound(CSWFTag* tag)
{
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    // A failed or oversized export frees its buffer and yields no sound.
    if (!m_pParse->ExportSoundData(&bytes, &length, tag) || !bytes || length > UINT32_MAX) {
        delete[] bytes;
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> file(bytes);
    std::vector<uint8_t> body;
    // The sound keeps the tag body after its id, not the whole record that CreateTagObj stored.
    if (!GetTagData(tag, body, true)) return nullptr;
    std::unique_ptr<kroSound> sound(CreateTagObj<kroSound>(tag));
    if (!sound) return nullptr;
    sound->SetData(body.data(), static_cast<uint32_t>(body.size()));
    // The exported sound file moves into the object; if SetImportData fails, the sound is deleted.
    if (!sound->SetImportData(std::move(file), static_cast<uint32_t>(length))) return nullptr;
    return sound.release();
}

kroObj* kroSWFImporter::ImportMorphShape(CSWFTag* tag)
{
    // Nodes under the morph shape are added to the library before it, as for shapes.
    ImportDependencies(tag);
    std::vector<uint8_t> body;
    if (!GetTagData(tag, body, true)) return nullptr;
    kroMorphShape* morph = CreateTagObj<kroMorphShape>(tag);
    if (!morph) return nullptr;
    // The whole record that CreateTagObj stored is replaced by the body after the id.
    morph->SetData(body.data(), static_cast<uint32_t>(body.size()));
    morph->m_version = tag->Code() == kTagDefineMorphShape2 ? 2 : 1;
    morph->ParseMorphShape();
    return morph;
}

kroObj* kroSWFImporter::ImportVideo(CSWFTag* tag)
{
    std::vector<uint8_t> body;
    // Id, frame count, width, height, flags and codec: 10 bytes at least.
    if (!GetTagData(tag, body, false) || body.size() < 10) return nullptr;
    kroVideo* video = CreateTagObj<kroVideo>(tag);
    if (!video) return nullptr;
    // The body fields are little-endian: id at bytes 0-1, then frame count at 2-3, width at 4-5
    // and height at 6-7. Flags sit at byte 8 and the codec at byte 9.
    video->m_frameCount = static_cast<uint16_t>(body[2] | body[3] << 8);
    video->m_width = static_cast<uint16_t>(body[4] | body[5] << 8);
    video->m_height = static_cast<uint16_t>(body[6] | body[7] << 8);
    video->m_flags = body[8];
    // A codec outside 2 to 5 is stored as 0.
    video->m_codec = (body[9] >= 2 && body[9] <= 5) ? body[9] : 0;
    std::vector<uint8_t> frame;
    for (const CSWFTag* c : tag->m_childList) {
        if (c->Code() != kTagVideoFrame) continue;
        // Stream id and frame number come first; shorter frames are skipped.
        if (!GetTagData(c, frame, false) || frame.size() < 4) continue;
        // The 4 bytes of stream id and frame number are stripped from each frame.
        video->m_frames.push_back(VideoDataBlock{std::vector<uint8_t>(frame.begin() + 4, frame.end())});
    }
    // The count is lowered to the number of frames found, never raised. Example: a header that
    // says 100 with 60 frames found gives 60.
    if (video->m_frames.size() < video->m_frameCount) video->m_frameCount = static_cast<uint16_t>(video->m_frames.size());
    return video;
}

kroObj* kroSWFImporter::ImportSprite(CSWFTag* tag)
{
    auto* spriteTag = dynamic_cast<CSWFSpriteTag*>(tag);
    // A sprite whose timeline is being built is not built inside itself.
    if (!spriteTag || m_inProgress.count(tag->ID())) return nullptr;
    kroSprite* sprite = CreateTagObj<kroSprite>(tag);
    if (!sprite) return nullptr;
    // The id stays marked for the whole timeline build, so a sprite that places itself gets null
    // back at that point.
    m_inProgress.insert(tag->ID());
    ImportSWFSprite(spriteTag, sprite);
    m_inProgress.erase(tag->ID());
    return sprite;
}

void kroSWFImporter::ImportExportAssets(CSWFTag* tag)
{
    std::vector<uint8_t> body;
    if (!GetTagData(tag, body, false)) return;
    Cursor c(body.data(), body.size());
    // The count is followed by id and name pairs; reading stops early once fewer than 2 bytes
    // remain.
    const uint16_t count = c.U16();
    // The export flag comes from a property on the tag node, not from the record.
    const bool firstFrame = tag->GetProperty("Export in first frame") == "true";
    for (uint32_t i = 0; i < count && c.Left() >= 2; ++i) {
        const uint16_t id = c.U16();
        const std::string name = m_pParse->GetTrueString(ReadString(c));
        // Only characters already imported receive linkage; id 0 maps to the kept id-0 object.
        if (kroObj* obj = FindCharacter(id)) {
            obj->m_linkType = 1;
            obj->m_bExportInFirstFrame = firstFrame;
            obj->m_linkName = name;
        }
    }
}

void kroSWFImporter::ImportImportAssets(CSWFTag* tag)
{
    std::vector<uint8_t> body;
    if (!GetTagData(tag, body, false)) return;
    Cursor c(body.data(), body.size());
    // ImportAssets2 has 2 more bytes after the URL, which are skipped before the count.
    const std::string url = m_pParse->GetTrueString(ReadString(c));
    if (tag->Code() == kTagImportAssets2) c.Skip(2);
    const uint16_t count = c.U16();
    for (uint32_t i = 0; i < count && c.Left() >= 2; ++i) {
        const uint16_t id = c.U16();
        const std::string name = m_pParse->GetTrueString(ReadString(c));
        // The reader makes one node per entry over the same record: each
        // entry stands for one placeholder, made once.
        if (LibraryObj(id)) continue;
        // Each missing id gets a placeholder sprite with one layer, carrying the linkage name and
        // source URL.
        auto* sprite = new kroSprite();
        auto* layer = new kroLayer("", 1);
        sprite->m_pMovieClip->AddLayer(layer);
        sprite->m_pMovieClip->GenerateNextLayerName(layer->m_name);
        sprite->m_id = id;
        sprite->m_tagCode = kTagImportAssets;
        sprite->m_linkType = 2;
        sprite->m_bExportInFirstFrame = true;
        sprite->m_linkName = name;
        sprite->m_linkURL = url;
        // Here the hooks run after the object is added, and FinishObject is not called, so the
        // bounds are set below.
        AddToLibrary(sprite, tag);
        if (m_pLibrary->m_pfnCreateShape) m_pLibrary->m_pfnCreateShape(m_pParse, sprite);
        if (m_pLibrary->m_pfnObjRead) m_pLibrary->m_pfnObjRead(sprite);
        sprite->m_bounds = TagBounds(tag);
    }
}

void kroSWFImporter::ImportSymbolClass(CSWFTag* tag)
{
    std::vector<uint8_t> body;
    // A body of 2 bytes or fewer holds at most the count and no entries.
    if (!GetTagData(tag, body, false) || body.size() <= 2) return;
    Cursor c(body.data(), body.size());
    const uint16_t count = c.U16();
    for (uint32_t i = 0; i < count && c.Left() >= 2; ++i) {
        const uint16_t id = c.U16();
        const std::string name = m_pParse->GetTrueString(ReadString(c));
        // Id 0 names the movie being imported; outside ImportSWFMovie that pointer is null, so
        // such an entry is skipped.
        kroObj* obj = id == 0 ? m_pCurSprite : LibraryObj(id);
        if (!obj) continue;
        obj->m_linkType = 1;
        obj->m_bExportInFirstFrame = true;
        obj->m_linkName = name;
        obj->m_linkClass = name;
    }
}

void kroSWFImporter::FinishObject(kroObj* obj, CSWFTag* tag)
{
    // The library hooks run first; the bounds and grid from the tag are set after them, so they
    // are the values left on the object.
    if (m_pLibrary->m_pfnCreateShape) m_pLibrary->m_pfnCreateShape(m_pParse, obj);
    if (m_pLibrary->m_pfnObjRead) m_pLibrary->m_pfnObjRead(obj);
    obj->m_bounds = TagBounds(tag);
    if (tag->HasGrid()) {
        obj->m_bHasGrid = true;
        const SRECT g = tag->Grid();
        obj->m_gridRect = kroRect(g.xmin, g.ymin, g.xmax, g.ymax);
    }
}
