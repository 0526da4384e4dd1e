/*
 * Turns a parsed timeline (layers of frame spans, each holding placed character keys) into XFL DOM
 * elements. XFLMovieClip first flattens the clip's layers into a list of XFLLayer entries: a mask
 * with the masked run after it, a generated guide with its guided layer, or a plain layer. It then
 * gives each masked or guided entry its parent's list index and lets every XFLLayer write its
 * spans through XFLFrame. Each XFLFrame writes the frame attributes, the script, the shape or
 * morph content, one element per key, and the sound. Two per-thread hooks are installed by
 * callers: one writes non-static text fields, the other writes ActionScript 2 class files; when a
 * hook is null, that output is left out. A clip's init action goes onto the current layer's first
 * frame, unless it is a class, which goes to its own class file.
 */
#include "FLAConvert/XFLLib/XFLTimeline.h"

#include <map>

#include "FLAConvert/FlaLib/FLAGuideLayer.h"
#include "FLAConvert/FlaLib/FLAMorphShape.h"
#include "FLAConvert/XFLLib/XFLFilter.h"
#include "FLAConvert/XFLLib/XFLMorphShape.h"
#include "FLAConvert/XFLLib/XFLShape.h"
#include "FLAConvert/XFLLib/XFLValues.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroVideo.h"

namespace {

// Used only for text that is not static; while null, such keys add no element to the frame.
thread_local XFLTextFieldWriter t_textFieldWriter = nullptr;
// While null, ExportMovieClipInitAction returns at once and no class file or class path is set.
thread_local XFLMovieClip::ClassFileWriter t_classWriter = nullptr;

bool IsSpriteFamily(const kroObj* obj)
{
    // Compares only the high byte of the type, so every type sharing that byte with kroTypeSprite
    // is written and filed as a sprite.
    return (obj->m_objType & 0xFF00) == kroTypeSprite;
}

// The i-th placement of a key; a key short of placements repeats its last.
const kroCharacter* Placement(const kroCharacterKey& key, unsigned long i)
{
    if (const kroCharacter* c = key.GetCharacter(i))
        return c;
    // With no placements at all the result is null, and WriteKey then writes nothing for the key.
    const int count = key.GetCharacterCount();
    return count > 0 ? key.GetCharacter(static_cast<unsigned long>(count - 1)) : nullptr;
}

const char* BlendModeName(uint8_t mode)
{
    static const char* const kNames[] = {"layer",      "multiply", "screen",   "lighten", "darken",
                                         "difference", "add",      "subtract", "invert",  "alpha",
                                         "erase",      "overlay",  "hardlight"};
    // Mode 2 maps to index 0 ("layer") and 14 to index 12 ("hardlight"); 0, 1 and anything above
    // 14 give null, so no blendMode attribute is written.
    return mode >= 2 && mode <= 14 ? kNames[mode - 2] : nullptr;
}

std::vector<CSWFFilter*> FilterList(const kroCharacter& c)
{
    // The pointers stay owned by the character's filter holders, so the list is valid only while
    // `c` is alive.
    std::vector<CSWFFilter*> filters;
    for (const auto& f : c.m_filters)
        filters.push_back(f.get());
    return filters;
}

void WriteShape(XFLElement& elements, XFLDocument& doc, const kroShape* shape)
{
    // A frame with no shape object (a failed cast in BuinldFrame) leaves its elements empty.
    if (!shape)
        return;
    auto it = shape->m_records.cbegin();
    XFLShape::BuildAtomShape(elements, doc, it, shape->m_records.cend(), shape->m_fillStyles, shape->m_lineStyles);
}

void WriteSymbolInstance(XFLElement& elements, XFLDocument& doc, const kroCharacterKey& key, const kroCharacter& p)
{
    const kroObj* obj = key.m_obj;
    XFLElement e = XFLAppend(elements, doc, "DOMSymbolInstance");
    e->setAttribute("libraryItemName", XFLItemPath(obj));
    XFLSetMovieText(e, "name", key.m_name);
    e->setAttribute("symbolType", XFLObject::GetSymbolType(obj));
    // Text objects never get a blendMode, whatever the key holds.
    if (obj->m_objType != kroTypeText)
        if (const char* blend = BlendModeName(key.m_blendMode))
            e->setAttribute("blendMode", blend);
    e->setAttribute("loop", "loop");
    // Matrix, colour transform and filters all come from the one placement WriteKey chose, the
    // key's first.
    XFLMatrix(&p.m_matrix).BuildMatrix(e, doc);
    XFLCxForm(&p.m_cxform).BuildMatrix(e, doc);
    XFLFilter().BuildFilter(e, doc, FilterList(p));
    // The transformation point is an empty Point with no coordinates set.
    XFLElement point = XFLAppend(e, doc, "transformationPoint");
    XFLAppend(point, doc, "Point");
    // Symbol instances carry only the key's own action; the clip's init action is never passed
    // here.
    XFLAction(key.m_action.get(), nullptr).BuildAction(e, doc);
}

void WriteVideoInstance(XFLElement& elements, XFLDocument& doc, const kroCharacterKey& key, const kroCharacter& p)
{
    const auto* video = static_cast<const kroVideo*>(key.m_obj);
    XFLElement e = XFLAppend(elements, doc, "DOMVideoInstance");
    e->setAttribute("name", "");
    // Pixel size times 20: a 320 by 240 video gives frameRight 6400 and frameBottom 4800.
    e->setAttribute("frameRight", GetString(video->m_width * 20));
    e->setAttribute("frameBottom", GetString(video->m_height * 20));
    e->setAttribute("libraryItemName", XFLItemPath(video));
    XFLMatrix(&p.m_matrix).BuildMatrix(e, doc);
}

// A bitmap placed on the timeline itself, without a shape around it.
void WriteBitmapInstance(XFLElement& elements, XFLDocument& doc, const kroCharacterKey& key, const kroCharacter& p)
{
    XFLElement e = XFLAppend(elements, doc, "DOMBitmapInstance");
    e->setAttribute("libraryItemName", XFLItemPath(key.m_obj));
    XFLMatrix(&p.m_matrix).BuildMatrix(e, doc);
}

void WriteKey(XFLElement& elements, XFLDocument& doc, kroCharacterKey& key)
{
    const kroObj* obj = key.m_obj;
    // Only the first placement is written; later placements of the key are not written here.
    const kroCharacter* p = Placement(key, 0);
    if (!obj || !p)
        return;
    if (obj->m_objType == kroTypeVideo) {
        WriteVideoInstance(elements, doc, key, *p);
    } else if (obj->m_objType == kroTypeImage) {
        WriteBitmapInstance(elements, doc, key, *p);
    } else if (obj->m_objType == kroTypeShape || obj->m_objType == kroTypeButton || IsSpriteFamily(obj)) {
        WriteSymbolInstance(elements, doc, key, *p);
    } else if (obj->m_objType == kroTypeText) {
        // Static text is a library symbol; other text depends on the installed hook and is dropped
        // when there is none.
        if (static_cast<const kroText*>(obj)->m_textType == gtextStatic) {
            WriteSymbolInstance(elements, doc, key, *p);
        } else if (t_textFieldWriter) {
            XFLElement text = t_textFieldWriter(elements, doc, key);
            // Filters are added only when the hook answers a "DOMDynamicText" element, not for
            // other text elements or a null result.
            if (text && text->nodeName() == "DOMDynamicText")
                XFLFilter().BuildFilter(text, doc, FilterList(*p));
        }
    }
}

void WriteSound(XFLElement& frame, XFLDocument& doc, const kroFrameClip& clip)
{
    const kroSoundInstance* sound = clip.m_sound.get();
    // A span with no sound instance, or one without a sound object, writes no sound attributes.
    if (!sound || !sound->m_soundObj)
        return;
    // Event sounds get a loop count only when it is non-zero, plus an envelope with a single point
    // at level 32768 on both channels.
    if (sound->m_soundType == kroSoundInstance::soundEvent) {
        frame->setAttribute("soundName", XFLItemPath(sound->m_soundObj));
        if (sound->m_soundInfo.m_loopCount != 0)
            frame->setAttribute("soundLoop", GetString(sound->m_soundInfo.m_loopCount));
        XFLElement envelope = XFLAppend(frame, doc, "SoundEnvelope");
        XFLElement point = XFLAppend(envelope, doc, "SoundEnvelopePoint");
        point->setAttribute("level0", "32768");
        point->setAttribute("level1", "32768");
    } else if (sound->m_soundType == kroSoundInstance::soundStream) {
        frame->setAttribute("soundName", XFLItemPath(sound->m_soundObj));
        frame->setAttribute("soundSync", "stream");
        frame->setAttribute("soundZoomLevel", "65535");
    }
}

}  // namespace

// Answers the bare type-and-id name when folders are off. Otherwise the name is prefixed with its
// kind folder, and types without a folder (a morph shape, say) keep the bare name.
std::string XFLItemPath(const kroObj* obj)
{
    const XFLLibrary::Folders& f = XFLLibrary::folders();
    const std::string name = XFLObject::GetObjTypeIDName(obj);
    if (!f.CREATEFOLDER)
        return name;
    // The map holds pointers to members, so each call reads the folder names folders() holds at
    // that moment instead of copies frozen on first use.
    static const std::map<uint32_t, std::string XFLLibrary::Folders::*> kFolders = {
        {kroTypeShape, &XFLLibrary::Folders::SHAPE_FOLDER}, {kroTypeButton, &XFLLibrary::Folders::SPRITE_FOLDER},
        {kroTypeSprite, &XFLLibrary::Folders::SPRITE_FOLDER}, {kroTypeText, &XFLLibrary::Folders::TEXT_FOLDER},
        {kroTypeVideo, &XFLLibrary::Folders::VIDEO_FOLDER}, {kroTypeSound, &XFLLibrary::Folders::SOUND_FOLDER},
        {kroTypeImage, &XFLLibrary::Folders::IMAGE_FOLDER},
    };
    // Folds every sprite-family type onto kroTypeSprite; buttons are mapped to the sprite folder
    // too.
    const uint32_t type = IsSpriteFamily(obj) ? kroTypeSprite : obj->m_objType;
    const auto it = kFolders.find(type);
    return it == kFolders.end() ? name : f.*(it->second) + "/" + name;
}

// --- frames

XFLFrame::XFLFrame(kroFrameClip* clip, XFLFRAMEType type, bool borrowed)
    : m_pFrameClip(clip), m_type(type), m_bBorrowed(borrowed)
{
}

XFLFrame::~XFLFrame()
{
    // A borrowed clip belongs to its layer; only spans made for a split shape tween are owned and
    // deleted here.
    if (m_pFrameClip && !m_bBorrowed)
        delete m_pFrameClip;
}

XFLTextFieldWriter& XFLFrame::TextFieldWriter()
{
    // Returns the thread-local slot by reference, so callers install or clear the hook by
    // assigning to it, each thread separately.
    return t_textFieldWriter;
}

void XFLFrame::BuinldFrame(XFLElement& frames, XFLDocument& doc, const kroAction* initAction)
{
    kroFrameClip& f = *m_pFrameClip;
    XFLElement frame = XFLAppend(frames, doc, "DOMFrame");
    // Index and duration are the span's start and length, e.g. start 4, length 2 gives index="4"
    // duration="2".
    frame->setAttribute("index", GetString(f.m_start));
    frame->setAttribute("duration", GetString(f.m_length));
    if (!f.m_label.empty()) {
        XFLSetMovieText(frame, "name", f.m_label);
        frame->setAttribute("labelType", "name");
    }
    // The init action, when given, leads the span's own action in the same frame script.
    XFLAction(f.m_action.get(), initAction).BuildAction(frame, doc);
    XFLElement elements = XFLAppend(frame, doc, "elements");
    // A shape key writes m_pShape. A shape tween writes the morph and start shape only when both
    // are set, else the frame stays empty. A motion span writes just tween attributes, and a plain
    // span writes its object only when it is a kroShape.
    switch (m_type) {
    case kXFLFrameShapeKey: WriteShape(elements, doc, m_pShape.get()); break;
    case kXFLFrameShapeTween:
        if (m_pMorphShape && m_pShape) {
            frame->setAttribute("tweenType", "shape");
            XFLMorphShape(m_pMorphShape).BuildMorphShape(frame, doc);
            WriteShape(elements, doc, m_pShape.get());
        }
        break;
    case kXFLFrameMotion:
        frame->setAttribute("tweenType", "motion");
        frame->setAttribute("motionTweenScale", f.m_motionParam.m_bTweenScale ? "true" : "false");
        break;
    default: WriteShape(elements, doc, dynamic_cast<const kroShape*>(f.m_pObj.get())); break;
    }
    // Written on every frame, whatever its type.
    frame->setAttribute("motionTweenSnap", "false");
    // Keys follow any shape inside the same "elements" node, in the span's key order.
    for (auto& key : f.m_keys)
        WriteKey(elements, doc, *key);
    WriteSound(frame, doc, f);
}

// --- layers

XFLLayer::XFLLayer(kroLayer* layer, XFLLayerType type, bool borrowed, int dependants)
    : m_type(type), m_bBorrowed(borrowed), m_nDependants(static_cast<uint16_t>(dependants)), m_pLayer(layer)
{
}

XFLLayer::~XFLLayer()
{
    if (m_pLayer && !m_bBorrowed)
        delete m_pLayer;
}

// Splits a morph span into a tween frame of length n-1 and a one-frame end key, e.g. start 10 and
// length 5 give index 10 duration 4, then index 14 duration 1. Both new spans are built from start
// and length only, are owned by their XFLFrame, and are deleted when it goes out of scope. The
// caller must ensure the first key holds a morph shape with a placement.
void XFLLayer::ExpandShapeTween(XFLElement& frames, XFLDocument& doc, kroFrameClip& clip, const kroAction*& lead)
{
    const kroCharacterKey& key = *clip.m_keys.front();
    const auto& morph = *static_cast<const kroMorphShape*>(key.m_obj);
    const unsigned short s = clip.m_start;
    const unsigned short n = clip.m_length;
    // A one-frame span cannot tween, so it becomes a single key frame showing the start state.
    if (n < 2) {
        XFLFrame only(new kroFrameClip(s, 1), kXFLFrameShapeKey, false);
        only.m_pShape = FLAMorphStartState(morph, Placement(key, 0)->m_matrix);
        only.BuinldFrame(frames, doc, lead);
        lead = nullptr;
        return;
    }
    XFLFrame start(new kroFrameClip(s, static_cast<unsigned short>(n - 1)), kXFLFrameShapeTween, false);
    start.m_pShape = FLAMorphStartState(morph, Placement(key, 0)->m_matrix);
    start.m_pMorphShape = &morph;
    start.BuinldFrame(frames, doc, lead);
    // The init action goes only on the first written frame, so it is cleared for the rest of the
    // layer.
    lead = nullptr;
    XFLFrame end(new kroFrameClip(static_cast<unsigned short>(s + n - 1), 1), kXFLFrameShapeKey, false);
    // The end state uses placement n-1, or the last placement when the key has fewer.
    end.m_pShape = FLAMorphEndState(morph, Placement(key, n - 1)->m_matrix);
    end.BuinldFrame(frames, doc);
}

void XFLLayer::BuinldLayer(XFLElement& layers, XFLDocument& doc, CSWFParse*, const kroAction* initAction)
{
    XFLElement layer = XFLAppend(layers, doc, "DOMLayer");
    XFLSetMovieText(layer, "name", m_pLayer->m_name);
    layer->setAttribute("color", XFLLayerColor::GetLayerColor());
    if (m_bCurrent) {
        layer->setAttribute("current", "true");
        layer->setAttribute("isSelected", "true");
    }
    XFLElement frames = XFLAppend(layer, doc, "frames");
    XFLAppendBatch batch(frames, doc);
    // Only a current layer passes the init action on, and only to its first frame, since `lead` is
    // cleared after each span.
    const kroAction* lead = m_bCurrent ? initAction : nullptr;
    for (auto& owned : m_pLayer->m_frameClips) {
        kroFrameClip& clip = *owned;
        const kroCharacterKey* first = clip.m_keys.empty() ? nullptr : clip.m_keys.front().get();
        // The span is split as a shape tween only when its first key holds a morph shape with at
        // least one placement; any other span is written as it stands.
        if (first && first->m_obj && first->m_obj->m_objType == kroTypeMorphShape && Placement(*first, 0)) {
            ExpandShapeTween(frames, doc, clip, lead);
            continue;
        }
        // The span stays owned by the layer, hence borrowed; its motion flag picks a motion frame
        // over a plain one.
        XFLFrame(&clip, (clip.m_flags & kroFrameMotion) ? kXFLFrameMotion : kXFLFramePlain, true)
            .BuinldFrame(frames, doc, lead);
        lead = nullptr;
    }
    // Type attributes are set after the frames; XFL attribute order does not matter because the
    // writer sorts them by name.
    switch (m_type) {
    case kXFLLayerGuide:
        layer->setAttribute("autoNamed", "false");
        layer->setAttribute("visible", "false");
        layer->setAttribute("layerType", "guide");
        break;
    case kXFLLayerMask: layer->setAttribute("layerType", "mask"); break;
    case kXFLLayerGuided:
    // The parent index is whatever BuildXFLLayerList assigned, 0 when none was.
    case kXFLLayerMasked: layer->setAttribute("parentLayerIndex", GetString(m_nParentIndex)); break;
    default: break;
    }
}

// --- movie clips

XFLMovieClip::ClassFileWriter& XFLMovieClip::ClassWriter()
{
    return t_classWriter;
}

bool XFLMovieClip::IsButton() const
{
    // A clip counts as a button only when its owning object is a kroButton.
    return m_pMovieClip && m_pMovieClip->m_pOwner && m_pMovieClip->m_pOwner->m_objType == kroTypeButton;
}

std::string XFLMovieClip::FolderName() const
{
    return KindFolderName(XFLLibrary::folders().SPRITE_FOLDER);
}

XFLElement XFLMovieClip::AddInvariantXMLHeader(XFLElement& root, XFLDocument& doc)
{
    // The root is attached to the document before any attribute or child is added.
    doc->appendChild(root);
    XFLSetNamespaces(root);
    root->setAttribute("sourceLibraryItemHRef", m_itemName);
    if (IsButton())
        root->setAttribute("symbolType", "button");
    root->setAttribute("name", FolderName());
    // Linkage type 1 exports for ActionScript; a non-empty URL marks runtime sharing whatever the
    // type (the tests pair it with type 2).
    if (m_linkageType == 1)
        root->setAttribute("linkageExportForAS", "true");
    if (!m_linkageIdentifier.empty())
        XFLSetMovieText(root, "linkageIdentifier", m_linkageIdentifier);
    if (!m_linkageClassName.empty())
        XFLSetMovieText(root, "linkageClassName", m_linkageClassName);
    if (!m_linkageURL.empty()) {
        root->setAttribute("linkageExportForRS", "true");
        XFLSetMovieText(root, "linkageURL", m_linkageURL);
    }
    XFLElement timeline = XFLAppend(root, doc, "timeline");
    XFLElement domTimeline = XFLAppend(timeline, doc, "DOMTimeline");
    domTimeline->setAttribute("name", m_itemName);
    // Returns the "layers" node that BuildXFLLayerList fills.
    return XFLAppend(domTimeline, doc, "layers");
}

void XFLMovieClip::BuildLibraryObject(kroObj* obj)
{
    m_itemName = GetObjTypeIDName(obj);
    // An object without a type name is named as a sprite with its id.
    if (m_itemName.empty())
        m_itemName = GetTypeIDName("sprite", obj->m_id);
    std::vector<std::unique_ptr<XFLLayer>> list;
    MakeXFLLayerList(list);
    XFLDocument doc = XFLNewDocument();
    XFLElement root = doc->createElement("DOMSymbolItem");
    XFLElement layers = AddInvariantXMLHeader(root, doc);
    BuildXFLLayerList(list, layers, doc);
    // The whole symbol is serialized into m_content before the layer list is destroyed; clearing
    // it frees the generated guide layers it owns.
    m_content = XFLSerialize(root);
    list.clear();
    // Runs after serialization; a class action never reaches the frames, because LayerInitAction
    // already excludes it.
    ExportMovieClipInitAction(m_pMovieClip);
}

bool XFLMovieClip::WriteToFile(std::string)
{
    // The folder argument is not used; the file always goes to the sprite kind folder.
    return WriteToKindFolder(XFLLibrary::folders().SPRITE_FOLDER);
}

void XFLMovieClip::AddDescription(XFLElement& root, XFLDocument& doc)
{
    // The include's href is the symbol's folder-qualified name plus ".xml".
    XFLElement include = AddInclude(root, doc, FolderName() + ".xml");
    // Only a button's entry carries an icon.
    if (IsButton())
        include->setAttribute("itemIcon", "0");
    else
        include->removeAttribute("itemIcon");
}

void XFLMovieClip::BuinldMovieClip(XFLElement& parent, XFLDocument& doc)
{
    XFLElement timeline = XFLAppend(parent, doc, "DOMTimeline");
    timeline->setAttribute("name", "Scene 1");
    XFLElement layers = XFLAppend(timeline, doc, "layers");
    std::vector<std::unique_ptr<XFLLayer>> list;
    MakeXFLLayerList(list);
    BuildXFLLayerList(list, layers, doc);
}

// Walks the layers once. A mask takes the unbroken run of masked layers after it as dependants,
// even layers without frames, and is kept itself when empty. Any other empty layer is dropped. A
// layer for which FLABuildGuideLayer makes a guide gets that owned guide, with one dependant,
// placed right before it. E.g. A, mask M, masked B and C, empty D gives Normal, Mask(2), Masked,
// Masked.
void XFLMovieClip::MakeXFLLayerList(std::vector<std::unique_ptr<XFLLayer>>& list)
{
    if (!m_pMovieClip)
        return;
    auto& layers = m_pMovieClip->m_layerList;
    for (size_t i = 0; i < layers.size();) {
        kroLayer* layer = layers[i].get();
        // `i` moves past the current layer first, so the masked scan starts at the next one.
        ++i;
        if (layer->m_bMask) {
            XFLLayer* mask = list.emplace_back(std::make_unique<XFLLayer>(layer, kXFLLayerMask, true, 0)).get();
            int masked = 0;
            for (; i < layers.size() && layers[i]->m_bMasked; ++i, ++masked)
                list.push_back(std::make_unique<XFLLayer>(layers[i].get(), kXFLLayerMasked, true, 0));
            mask->m_nDependants = static_cast<uint16_t>(masked);
            continue;
        }
        if (layer->m_frameClips.empty())
            continue;
        if (std::unique_ptr<kroLayer> guide = FLABuildGuideLayer(layer)) {
            list.push_back(std::make_unique<XFLLayer>(guide.release(), kXFLLayerGuide, false, 1));
            list.push_back(std::make_unique<XFLLayer>(layer, kXFLLayerGuided, true, 0));
        } else {
            list.push_back(std::make_unique<XFLLayer>(layer, kXFLLayerNormal, true, 0));
        }
    }
    // The first layer with frames that is not a generated guide is current:
    // its first frame carries the clip's init action.
    for (auto& entry : list)
        if (entry->m_type != kXFLLayerGuide && !entry->m_pLayer->m_frameClips.empty()) {
            entry->m_bCurrent = true;
            break;
        }
}

// Parent indexes are list positions. Each mask or guide opens a run of as many following masked or
// guided entries as it has dependants, e.g. Mask(2) at index 1 gives entries 2 and 3 parent 1.
// Entries beyond the count keep index 0.
void XFLMovieClip::BuildXFLLayerList(std::vector<std::unique_ptr<XFLLayer>>& list, XFLElement& layers,
                                     XFLDocument& doc)
{
    int parent = 0;
    int remaining = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        XFLLayer& entry = *list[i];
        if (entry.m_type == kXFLLayerMask || entry.m_type == kXFLLayerGuide) {
            parent = static_cast<int>(i);
            remaining = entry.m_nDependants;
        } else if ((entry.m_type == kXFLLayerMasked || entry.m_type == kXFLLayerGuided) && remaining > 0) {
            entry.m_nParentIndex = parent;
            --remaining;
        }
    }
    // Resolved once and handed to every layer; only the current one uses it.
    const kroAction* init = LayerInitAction();
    XFLAppendBatch batch(layers, doc);
    for (auto& entry : list)
        entry->BuinldLayer(layers, doc, m_pSWF, init);
}

const kroAction* XFLMovieClip::LayerInitAction() const
{
    const kroAction* init = m_pMovieClip ? m_pMovieClip->m_pAction.get() : nullptr;
    // No action, an ActionScript 2 class, or empty source all leave the frames without an init
    // script.
    if (!init || init->IsAS20Class() || init->m_sourceCode.empty())
        return nullptr;
    return init;
}

std::string XFLMovieClip::InitActionClassText(const std::string& source)
{
    static const std::string kOpen = "#initclip";
    static const std::string kClose = "#endinitclip\r\n";
    size_t from = 0;
    // The opening line is skipped up to and including its first CRLF; a source that is only
    // "#initclip" with no CRLF gives an empty text.
    if (source.compare(0, kOpen.size(), kOpen) == 0) {
        const size_t eol = source.find("\r\n");
        from = eol == std::string::npos ? source.size() : eol + 2;
    }
    size_t to = source.size();
    // The closing line is cut only when it ends the source and lies wholly after `from`. E.g.
    // "#initclip 2\r\nbody\r\n#endinitclip\r\n" has from 13 and keeps "body\r\n".
    if (to - from >= kClose.size() && source.compare(to - kClose.size(), kClose.size(), kClose) == 0)
        to -= kClose.size();
    return source.substr(from, to - from);
}

void XFLMovieClip::ExportMovieClipInitAction(kroMovieClip* clip)
{
    // Only ActionScript 2 class actions are exported, and only while a writer is installed.
    if (!clip || !clip->m_pAction || !clip->m_pAction->IsAS20Class() || !t_classWriter)
        return;
    const kroAction& init = *clip->m_pAction;
    const std::string written = t_classWriter(init.GetAS20ClassName(), InitActionClassText(init.m_sourceCode));
    // An empty answer leaves m_asClassFile and m_asClassPath as they were.
    if (written.empty())
        return;
    m_asClassFile = written;
    // Drops the last three characters, so "a/b/Walker.as" becomes "./a/b/Walker".
    m_asClassPath = "./" + written.substr(0, written.size() - 3);  // without ".as"
}
