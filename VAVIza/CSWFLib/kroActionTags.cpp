/*
 * Builds a tree of editable actions: composites own their children and leaves stand for single
 * actions such as an assignment, getURL variants, gotos, drags, simple actions and property
 * changes. Each tag is stored in a bin stream; a composite writes a kind byte before each child so
 * Create can rebuild the right class on reading, and then writes its own fields after the
 * children. GetActionRecord turns a tag into SWF action records appended to the caller's list and
 * sets m_recordCount to how many it added, 0 when it cannot emit. CSWFActionList gathers its
 * children's records into a DoAction tag, a clip-action record, a button condition or raw bytes.
 */
#include "VAVIza/CSWFLib/kroActionTags.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "SWFBase/SWFSDK/FAction.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "VAVIza/CSWFLib/kroBinStream.h"

namespace {

constexpr uint8_t kActionSetVariable = 0x1D;
constexpr uint8_t kActionGetProperty = 0x22;
constexpr uint8_t kActionSetProperty = 0x23;
constexpr uint8_t kActionNextFrame = 0x04;
constexpr uint8_t kActionPrevFrame = 0x05;
constexpr uint8_t kActionPlay = 0x06;
constexpr uint8_t kActionStop = 0x07;
constexpr uint8_t kActionStopSounds = 0x09;
constexpr uint8_t kActionStartDrag = 0x27;
constexpr uint8_t kActionEndDrag = 0x28;
// A record's payload length is 16-bit.
constexpr size_t kMaxPayload = 0xFFFF;
// WaitForFrame2's skip count is 8-bit.
constexpr uint32_t kMaxSkip = 0xFF;

// The standard stream format: six significant digits.
std::string Number(double v)
{
    // Example: 0.1 gives 0.1 and 1234567 gives 1.23457e+06.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string WithoutThis(const std::string& target)
{
    // Only a leading this. is removed: this.a.b becomes a.b, while this alone is kept as it is.
    return target.compare(0, 5, "this.") == 0 ? target.substr(5) : target;
}

// Push values assembled by hand: type byte, then the value.
class PushPayload {
public:
    void String(const std::string& s)
    {
        // Type 0 string: the type byte, the text, then its terminating 0.
        m_bytes.push_back(0);
        // The text up to its first 0 byte.
        m_bytes.insert(m_bytes.end(), s.begin(), std::find(s.begin(), s.end(), '\0'));
        m_bytes.push_back(0);
    }
    void Float(float v)
    {
        // Type 1: the float's bit pattern as one little-endian u32.
        m_bytes.push_back(1);
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Word32(bits);
    }
    void Bool(bool v)
    {
        m_bytes.push_back(5);
        m_bytes.push_back(v ? 1 : 0);
    }
    // The high 32-bit word first, each word little-endian.
    void Double(double v)
    {
        // Example: 1.0 has bits 0x3FF0000000000000 and writes 06, 00 00 F0 3F, 00 00 00 00.
        m_bytes.push_back(6);
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        Word32(static_cast<uint32_t>(bits >> 32));
        Word32(static_cast<uint32_t>(bits));
    }
    void Integer(int32_t v)
    {
        // Type 7: the two's-complement value as a little-endian u32.
        m_bytes.push_back(7);
        Word32(static_cast<uint32_t>(v));
    }
    void TypeOnly(uint8_t type) { m_bytes.push_back(type); }
    // Callers check this before Record, whose cast to unsigned short is exact only up to 0xFFFF.
    bool Fits() const { return m_bytes.size() <= kMaxPayload; }
    FActionPush* Record() { return new FActionPush(static_cast<unsigned short>(m_bytes.size()), m_bytes.data()); }

private:
    void Word32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> m_bytes;
};

// A string as its own Push or record payload: fits when its text and 0 do.
bool StringFits(const std::string& s) { return s.size() + 2 <= kMaxPayload; }

FString* NewString(const std::string& s) { return new FString(s.c_str()); }

// Names of the button events 1-8 and their condition numbers for the writer
// (0: the key-press event, which sets the key code instead).
constexpr struct {
    const char* name;
    unsigned short condition;
} kButtonEvents[] = {{"press", 7},     {"release", 6}, {"releaseOutside", 3}, {"keyPress", 0},
                     {"rollOver", 9},  {"rollOut", 8}, {"dragOver", 2},       {"dragOut", 1}};

// Names of the clip events 10-18 (1-9 have none).
constexpr const char* kClipEventNames[] = {"data",      "keyUp",     "keyDown", "mouseUp",   "mouseDown",
                                           "mouseMove", "unload",    "enterFrame", "load"};

}  // namespace

void DeleteActionRecords(ActionRecords& records)
{
    // Deletes each record and clears the list, so it can be reused and nothing is deleted twice.
    for (FActionRecord* r : records) delete r;
    records.clear();
}

// --- CSWFActionTag ---

void CSWFActionTag::WriteToBinStream(oBinStream& s) const { s << m_recordCount; }

// Only the record count is read here; the kind byte is read by the parent composite before Create.
bool CSWFActionTag::ReadFromBinStream(iBinStream& s)
{
    s >> m_recordCount;
    return s.Good();
}

// Copies only kind and count; each subclass copies its own fields after calling this.
int CSWFActionTag::Copy(CSWFActionTag* dest) const
{
    if (!dest) return -1;
    dest->m_kind = m_kind;
    dest->m_recordCount = m_recordCount;
    return 1;
}

namespace {

template <class T>
CSWFActionTag* CloneTag(const T& src)
{
    // The copy is default-built as T and filled by T's Copy; a failed Copy frees it and yields
    // null.
    auto* tag = new T();
    if (src.Copy(tag) != 1) {
        delete tag;
        return nullptr;
    }
    return tag;
}

}  // namespace

CSWFActionTag* CSWFActionTag::Clone() const { return CloneTag(*this); }

// The base tag emits no records.
void CSWFActionTag::GetActionRecord(ActionRecords*) { m_recordCount = 0; }

// Maps a stored kind byte to a new tag of that class; an unknown kind yields null, which the
// reader treats as an error.
CSWFActionTag* CSWFActionTag::Create(uint8_t kind)
{
    switch (kind) {
    case kActionTagList: return new CSWFActionList();
    case kActionTagComposite: return new CCompositeActionTag();
    case kActionTagAssign: return new CActionAssign();
    case kActionTagFSCommand: return new CActionFSCommand();
    case kActionTagGetURL: return new CActionGetURL();
    case kActionTagGotoFrame: return new CActionGotoFrame();
    case kActionTagJavaScript: return new CActionJavaScript();
    case kActionTagLoadImgMovie: return new CActionLoadImgMovie();
    case kActionTagMailto: return new CActionMailto();
    case kActionTagPlay: return new CActionPlay();
    case kActionTagStartDrag: return new CActionStartDrag();
    case kActionTagStop: return new CActionStop();
    case kActionTagStopAllSounds: return new CActionStopAllSounds();
    case kActionTagStopDrag: return new CActionStopDrag();
    case kActionTagTransform: return new CActionTransform();
    case kActionTagIfFrameLoaded: return new CActionIfFrameLoaded();
    case kActionTagSetTarget: return new CActionSetTarget();
    default: return nullptr;
    }
}

// --- CCompositeActionTag ---

CCompositeActionTag::~CCompositeActionTag()
{
    // A tag added twice is still deleted once.
    std::set<CSWFActionTag*> seen;
    // Null entries are skipped.
    for (CSWFActionTag* child : m_children)
        if (child && seen.insert(child).second) delete child;
}

void CCompositeActionTag::WriteToBinStream(oBinStream& s) const
{
    // Layout: child count, then per child its kind byte and its own data, which for composite
    // children nests the same layout; the subclass's fields follow last.
    s << static_cast<uint32_t>(m_children.size());
    for (const CSWFActionTag* child : m_children) {
        s << child->m_kind;
        child->WriteToBinStream(s);
    }
    WriteSelfToBinStream(s);
}

bool CCompositeActionTag::ReadFromBinStream(iBinStream& s)
{
    // The nest guard stays alive for the whole read, so children read recursively are counted
    // under it; a guard that fails ends the read.
    iBinStream::Nest nest(s);
    if (!nest.ok()) return false;
    uint32_t count = 0;
    s >> count;
    // A child takes its kind byte and at least one u32.
    if (!s.CheckCount(count, 5)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t kind = 0;
        s >> kind;
        // Create is called only when the kind byte was read; an unknown kind marks the stream as
        // failed.
        CSWFActionTag* child = s.Good() ? Create(kind) : nullptr;
        if (!child) {
            s.SetError();
            return false;
        }
        // Children read before a failure stay in m_children and are freed with this composite.
        if (!child->ReadFromBinStream(s)) {
            delete child;
            return false;
        }
        m_children.push_back(child);
    }
    return ReadSelfFromBinStream(s) && s.Good();
}

int CCompositeActionTag::Copy(CSWFActionTag* dest) const
{
    // Children are cloned deeply and appended; a child whose clone fails is dropped.
    auto* composite = dynamic_cast<CCompositeActionTag*>(dest);
    if (!dest || CSWFActionTag::Copy(dest) != 1) return -1;
    if (!composite) return 1;
    for (const CSWFActionTag* child : m_children)
        if (CSWFActionTag* c = child->Clone()) composite->m_children.push_back(c);
    return 1;
}

CSWFActionTag* CCompositeActionTag::Clone() const { return CloneTag(*this); }

// A plain composite emits nothing; its subclasses emit their children with their own framing.
void CCompositeActionTag::GetActionRecord(ActionRecords*) { m_recordCount = 0; }

void CCompositeActionTag::Add(CSWFActionTag* child, int where, CSWFActionTag* ref)
{
    if (!child) return;
    if (!ref) {
        // With no ref, where 0 appends and any other value puts the child first.
        if (where != 0) m_children.push_front(child);
        else m_children.push_back(child);
        return;
    }
    if (where == 0 && IsLastChild(ref)) {
        m_children.push_back(child);
        return;
    }
    if (where == 1 && IsFirstChild(ref)) {
        m_children.push_front(child);
        return;
    }
    // A ref that is not found goes to the end for where 0 and to the front otherwise; a found ref
    // gets the child after it for where 0, before it for any other value.
    auto at = std::find(m_children.begin(), m_children.end(), ref);
    if (at == m_children.end()) {
        if (where == 0) m_children.push_back(child);
        else m_children.push_front(child);
    } else {
        m_children.insert(where == 0 ? std::next(at) : at, child);
    }
}

// Removes every occurrence of the pointer without deleting it; the caller takes the tag back.
void CCompositeActionTag::Remove(CSWFActionTag* child) { m_children.remove(child); }

uint32_t CCompositeActionTag::CollectChildRecords(ActionRecords& out)
{
    // Records go into out in child order; the total is the sum of each child's m_recordCount after
    // its call.
    uint32_t count = 0;
    for (CSWFActionTag* child : m_children) {
        child->GetActionRecord(&out);
        count += child->m_recordCount;
    }
    return count;
}

// --- CSWFActionList ---

void CSWFActionList::WriteToBinStream(oBinStream& s) const { CCompositeActionTag::WriteToBinStream(s); }

bool CSWFActionList::ReadFromBinStream(iBinStream& s) { return CCompositeActionTag::ReadFromBinStream(s); }

void CSWFActionList::WriteSelfToBinStream(oBinStream& s) const
{
    // Layout after the children: list type, key code, event count, then the events.
    s << m_listType << m_keyCode << static_cast<uint32_t>(m_events.size());
    for (uint32_t e : m_events) s << e;
}

bool CSWFActionList::ReadSelfFromBinStream(iBinStream& s)
{
    uint32_t count = 0;
    s >> m_listType >> m_keyCode >> count;
    m_events.clear();
    // Each event takes 4 bytes, so a count the stream cannot hold is refused before the resize.
    if (!s.CheckCount(count, 4)) return false;
    m_events.resize(count);
    for (uint32_t& e : m_events) s >> e;
    return s.Good();
}

int CSWFActionList::Copy(CSWFActionTag* dest) const
{
    if (!dest || CCompositeActionTag::Copy(dest) != 1) return -1;
    if (auto* list = dynamic_cast<CSWFActionList*>(dest)) {
        list->m_listType = m_listType;
        list->m_keyCode = m_keyCode;
        list->m_events = m_events;
    }
    return 1;
}

CSWFActionTag* CSWFActionList::Clone() const
{
    // The type is given to the constructor, so the new list starts as the same kind before Copy
    // fills it.
    auto* list = new CSWFActionList(m_listType);
    if (Copy(list) != 1) {
        delete list;
        return nullptr;
    }
    return list;
}

void CSWFActionList::SetEvent(uint32_t event)
{
    // Only button and clip lists take events, and an event already present is not added again.
    if (m_listType != 2 && m_listType != 3) return;
    if (std::find(m_events.begin(), m_events.end(), event) != m_events.end()) return;
    m_events.push_back(event);
}

std::string CSWFActionList::GetActionName() const
{
    // Frame lists print as a comment, so their header adds no code.
    if (m_listType == 1) return "//on(showFrame)";
    if (m_listType != 2 && m_listType != 3) return std::string();
    std::string s = "on(";
    for (size_t i = 0; i < m_events.size(); ++i) {
        if (i) s += ",";
        const uint32_t e = m_events[i];
        if (m_listType == 3) {
            // Clip events 10 to 18 index the name table from 0: 18 gives load. Other values print
            // nothing but keep their comma.
            if (e >= 10 && e <= 18) s += kClipEventNames[e - 10];
        } else if (e == 4) {
            s += "keyPress \"";
            // Example: events 1 and 4 with key code a give on(press,keyPress "a").
            if (m_keyCode) s += static_cast<char>(m_keyCode);
            s += "\"";
        } else if (e >= 1 && e <= 8) {
            s += kButtonEvents[e - 1].name;
        }
    }
    return s + ")";
}

template <class Target>
void CSWFActionList::HandChildRecords(Target* target)
{
    // Each child's records are handed to the target and not deleted here, so the target owns them
    // afterwards.
    for (CSWFActionTag* child : m_children) {
        ActionRecords records;
        child->GetActionRecord(&records);
        for (FActionRecord* r : records) target->AddActionRecord(r);
    }
}

namespace {

// The DoAction writer's own name for adding a record.
struct DoActionAdder {
    FCTDoAction* tag;
    void AddActionRecord(FActionRecord* r) { tag->AddAction(r); }
};

}  // namespace

// Only frame lists give a DoAction tag; the caller owns the returned tag and its records.
FCTDoAction* CSWFActionList::GetDoActionTag()
{
    if (m_listType != 1) return nullptr;
    auto* tag = new FCTDoAction();
    DoActionAdder adder{tag};
    HandChildRecords(&adder);
    return tag;
}

FClipActionRecord* CSWFActionList::GetClipActRecord()
{
    if (m_listType != 3) return nullptr;
    auto* record = new FClipActionRecord();
    // Every stored event is passed to the record as its own flag.
    for (uint32_t e : m_events) record->AddEventFlags(e);
    record->AddKeyCode(m_keyCode);
    HandChildRecords(record);
    return record;
}

FActionCondition* CSWFActionList::GetBtnActCond()
{
    if (m_listType != 2) return nullptr;
    auto* condition = new FActionCondition();
    // The key-press event sets the key code instead of a condition; events 1 to 8 add their
    // condition numbers, e.g. press adds 7.
    for (uint32_t e : m_events) {
        if (e == 4) condition->AddKeyCode(m_keyCode);
        else if (e >= 1 && e <= 8) condition->AddCondition(kButtonEvents[e - 1].condition);
    }
    HandChildRecords(condition);
    return condition;
}

std::vector<uint8_t> CSWFActionList::GetActionBin()
{
    FSWFStream out;
    // Button and clip lists are written as whole records with their event header; the getters
    // cannot return null here, as the type is the one they require.
    if (m_listType == 3) {
        std::unique_ptr<FClipActionRecord> record(GetClipActRecord());
        record->WriteToSWFStream(&out);
    } else if (m_listType == 2) {
        std::unique_ptr<FActionCondition> condition(GetBtnActCond());
        condition->WriteToSWFStream(&out);
    } else {
        // Frame and other lists write only their children's records, and each batch is freed once
        // written.
        for (CSWFActionTag* child : m_children) {
            ActionRecords records;
            child->GetActionRecord(&records);
            for (FActionRecord* r : records) r->WriteToSWFStream(&out);
            DeleteActionRecords(records);
        }
    }
    // The end byte closes the action list, then any partial bit byte is flushed before the bytes
    // are taken.
    out.WriteByte(0);
    out.FlushBits();
    return out.TakeBytes();
}

// --- CActionAssign ---

void CActionAssign::WriteToBinStream(oBinStream& s) const
{
    CSWFActionTag::WriteToBinStream(s);
    s << m_valueType;
    // Only types 0, 1, 5, 6 and 7 have a value; any other type stores none, and the reader below
    // skips it the same way.
    switch (m_valueType) {
    case 0: s << m_text; break;
    case 1: s << m_float; break;
    case 5: s << m_bool; break;
    case 6: s << m_double; break;
    case 7: s << static_cast<int>(m_int); break;
    default: break;
    }
    // The variable name follows the value, so a stored assignment keeps it.
    s << m_varName;
}

bool CActionAssign::ReadFromBinStream(iBinStream& s)
{
    if (!CSWFActionTag::ReadFromBinStream(s)) return false;
    s >> m_valueType;
    switch (m_valueType) {
    // Must mirror WriteToBinStream: an unknown type reads no value, then the name.
    case 0: s >> m_text; break;
    case 1: s >> m_float; break;
    case 5: s >> m_bool; break;
    case 6: s >> m_double; break;
    case 7: {
        int v = 0;
        s >> v;
        m_int = v;
        break;
    }
    default: break;
    }
    s >> m_varName;
    return s.Good();
}

int CActionAssign::Copy(CSWFActionTag* dest) const
{
    auto* d = dynamic_cast<CActionAssign*>(dest);
    if (!dest || CSWFActionTag::Copy(dest) != 1) return -1;
    if (d) {
        d->m_varName = m_varName;
        d->m_valueType = m_valueType;
        d->m_text = m_text;
        d->m_float = m_float;
        d->m_bool = m_bool;
        d->m_double = m_double;
        d->m_int = m_int;
    }
    return 1;
}

CSWFActionTag* CActionAssign::Clone() const { return CloneTag(*this); }

std::string CActionAssign::GetActionName() const
{
    std::string s = m_varName + " = ";
    switch (m_valueType) {
    // The text is cut at its first 0 byte and quoted. Example: name x with integer 5 gives x = 5;
    // a true bool prints as 1.
    case 0: return s + Quoted(m_text.substr(0, m_text.find('\0')));
    case 1: return s + Number(m_float);
    case 5: return s + (m_bool ? "1" : "0");
    case 6: return s + Number(m_double);
    case 7: return s + std::to_string(m_int);
    default: return s;
    }
}

void CActionAssign::GetActionRecord(ActionRecords* records)
{
    m_recordCount = 0;
    // Name and value go into one Push record so that SetVariable pops the value, then the name.
    // Example: x with integer 5 gives the payload 00 78 00 07 05 00 00 00.
    PushPayload p;
    p.String(m_varName);
    switch (m_valueType) {
    case 0: p.String(m_text); break;
    case 1: p.Float(m_float); break;
    case 5: p.Bool(m_bool); break;
    case 6: p.Double(m_double); break;
    case 7: p.Integer(m_int); break;
    default: return;  // no value of that type can be pushed
    }
    // A payload over 0xFFFF bytes emits nothing and leaves the count at 0.
    if (!p.Fits()) return;
    records->push_back(p.Record());
    records->push_back(new FActionSimple(kActionSetVariable));
    m_recordCount = 2;
}

// --- CActionGetURL and its family ---

void CActionGetURL::WriteToBinStream(oBinStream& s) const
{
    CSWFActionTag::WriteToBinStream(s);
    s << m_method << m_target << m_url;
}

bool CActionGetURL::ReadFromBinStream(iBinStream& s)
{
    if (!CSWFActionTag::ReadFromBinStream(s)) return false;
    s >> m_method >> m_target >> m_url;
    return s.Good();
}

int CActionGetURL::Copy(CSWFActionTag* dest) const
{
    auto* d = dynamic_cast<CActionGetURL*>(dest);
    if (!dest || CSWFActionTag::Copy(dest) != 1) return -1;
    if (d) {
        d->m_url = m_url;
        d->m_target = m_target;
        d->m_method = m_method;
    }
    return 1;
}

CSWFActionTag* CActionGetURL::Clone() const { return CloneTag(*this); }

std::string CActionGetURL::GetActionName() const
{
    return "getURL(" + Quoted(m_url) + "," + Quoted(m_target) + ")";
}

void CActionGetURL::EmitGetURL(ActionRecords* records)
{
    m_recordCount = 0;
    // Nothing is emitted when both URL and target are empty.
    if (m_url.empty() && m_target.empty()) return;
    PushPayload p;
    // URL is pushed before target, and the GetURL2 record carries the method.
    p.String(m_url);
    p.String(m_target);
    if (!p.Fits()) return;
    records->push_back(p.Record());
    records->push_back(new FActionGetURL2(m_method));
    m_recordCount = 2;
}

void CActionGetURL::GetActionRecord(ActionRecords* records) { EmitGetURL(records); }

void CActionFSCommand::WriteToBinStream(oBinStream& s) const
{
    CActionGetURL::WriteToBinStream(s);
    s << m_args << m_command;
}

bool CActionFSCommand::ReadFromBinStream(iBinStream& s)
{
    if (!CActionGetURL::ReadFromBinStream(s)) return false;
    s >> m_args >> m_command;
    return s.Good();
}

int CActionFSCommand::Copy(CSWFActionTag* dest) const
{
    auto* d = dynamic_cast<CActionFSCommand*>(dest);
    if (!dest || CActionGetURL::Copy(dest) != 1) return -1;
    if (d) {
        d->m_command = m_command;
        d->m_args = m_args;
    }
    return 1;
}

CSWFActionTag* CActionFSCommand::Clone() const { return CloneTag(*this); }

std::string CActionFSCommand::GetActionName() const
{
    return "fscommand(" + Quoted(m_command) + "," + Quoted(m_args) + ")";
}

void CActionFSCommand::GetActionRecord(ActionRecords* records)
{
    // The GetURL fields are rewritten in place: command quit with args true give url
    // FSCommand:quit and target true. An empty command or empty args leaves the earlier url or
    // target in place.
    if (!m_command.empty()) m_url = "FSCommand:" + m_command;
    if (!m_args.empty()) m_target = m_args;
    m_method = 0;
    EmitGetURL(records);
}

void CActionJavaScript::WriteToBinStream(oBinStream& s) const
{
    CActionGetURL::WriteToBinStream(s);
    s << m_script;
}

bool CActionJavaScript::ReadFromBinStream(iBinStream& s)
{
    if (!CActionGetURL::ReadFromBinStream(s)) return false;
    s >> m_script;
    return s.Good();
}

int CActionJavaScript::Copy(CSWFActionTag* dest) const
{
    auto* d = dynamic_cast<CActionJavaScript*>(dest);
    // The GetURL fields are made again from the script.
    if (!dest || CSWFActionTag::Copy(dest) != 1) return -1;
    if (d) d->m_script = m_script;
    return 1;
}

CSWFActionTag* CActionJavaScript::Clone() const { return CloneTag(*this); }

std::string CActionJavaScript::GetActionName() const { return "javaScript:" + Quoted(m_script); }

void CActionJavaScript::GetActionRecord(ActionRecords* records)
{
    // Example: script f() gives url javascript:f();void(0); with an empty target.
    m_url = "javascript:" + m_script + ";void(0);";
    m_target.clear();
    m_method = 0;
    EmitGetURL(records);
}

void CActionLoadImgMovie::WriteToBinStream(oBinStream& s) const
{
    CActionGetURL::WriteToBinStream(s);
    s << m_useLevel << m_unload << m_level;
}

bool CActionLoadImgMovie::ReadFromBinStream(iBinStream& s)
{
    if (!CActionGetURL::ReadFromBinStream(s)) return false;
    s >> m_useLevel >> m_unload >> m_level;
    return s.Good();
}

int CActionLoadImgMovie::Copy(CSWFActionTag* dest) const
{
    auto* d = dynamic_cast<CActionLoadImgMovie*>(dest);
    if (!dest || CActionGetURL::Copy(dest) != 1) return -1;
    if (d) {
        d->m_level = m_level;
        d->m_unload = m_unload;
        d->m_useLevel = m_useLevel;
    }
    return 1;
}

CSWFActionTag* CActionLoadImgMovie::Clone() const { return CloneTag(*this); }

std::string CActionLoadImgMovie::GetActionName() const
{
    const std::string level = std::to_string(m_level);
    if (m_unload) return m_useLevel ? "unloadMovieNum(" + level + ")" : "unloadMovie(" + Quoted(m_target) + ")";
    return m_useLevel ? "loadMovieNum(" + Quoted(m_url) + "," + level + ")"
                      : "loadMovie(" + Quoted(m_url) + "," + Quoted(m_target) + ")";
}

void CActionLoadImgMovie::GetActionRecord(ActionRecords* records)
{
    // Unload clears the URL and uses method 0, while load uses method 0x40.
    m_method = m_unload ? 0 : 0x40;
    if (m_unload) m_url.clear();
    // With a level the target is made from it: level 2 gives _level2, replacing any stored target.
    if (m_useLevel) m_target = "_level" + std::to_string(m_level);
    EmitGetURL(records);
}

void CActionMailto::WriteToBinStream(oBinStream& s) const
{
    CActionGetURL::WriteToBinStream(s);
    s << m_body << m_cc << m_subject << m_to;
}

bool CActionMailto::ReadFromBinStream(iBinStream& s)
{
    if (!CActionGetURL::ReadFromBinStream(s)) return false;
    s >> m_body >> m_cc >> m_subject >> m_to;
    return s.Good();
}

int CActionMailto::Copy(CSWFActionTag* dest) const
{
    auto* d = dynamic_cast<CActionMailto*>(dest);
    if (!dest || CActionGetURL::Copy(dest) != 1) return -1;
    if (d) {
        d->m_to = m_to;
        d->m_cc = m_cc;
        d->m_subject = m_subject;
        d->m_body = m_body;
    }
    return 1;
}

CSWFActionTag* CActionMailto::Clone() const { return CloneTag(*this); }

std::string CActionMailto::GetActionName() const
{
    return "mailto:" + m_to + ";CC:" + m_cc + ";subject:" + m_subject;
}

void CActionMailto::GetActionRecord(ActionRecords* records)
{
    // Example: to a, empty cc, subject s and body b give mailto:a?subject=s&body=b; the ? is added
    // only when some part follows.
    m_url = "mailto:" + m_to;
    if (!m_cc.empty() || !m_subject.empty() || !m_body.empty()) m_url += "?";
    if (!m_cc.empty()) m_url += "cc=" + m_cc;
    if (!m_subject.empty()) m_url += std::string(m_cc.empty() ? "" : "&") + "subject=" + m_subject;
    if (!m_body.empty()) m_url += std::string(m_cc.empty() && m_subject.empty() ? "" : "&") + "body=" + m_body;
    m_target.clear();
    m_method = 0;
    EmitGetURL(records);
}

// --- CActionGotoFrame ---

void CActionGotoFrame::WriteToBinStream(oBinStream& s) const
{
    CSWFActionTag::WriteToBinStream(s);
    // Frame and goto type are stored as int; ReadFromBinStream reads them back in the same order.
    s << m_play << static_cast<int>(m_frame) << static_cast<int>(m_gotoType) << m_label << m_scene << m_spareText;
}

bool CActionGotoFrame::ReadFromBinStream(iBinStream& s)
{
    if (!CSWFActionTag::ReadFromBinStream(s)) return false;
    int frame = 0, type = 0;
    s >> m_play >> frame >> type >> m_label >> m_scene >> m_spareText;
    m_frame = frame;
    m_gotoType = type;
    return s.Good();
}

int CActionGotoFrame::Copy(CSWFActionTag* dest) const
{
    auto* d = dynamic_cast<CActionGotoFrame*>(dest);
    if (!dest || CSWFActionTag::Copy(dest) != 1) return -1;
    if (d) {
        d->m_gotoType = m_gotoType;
        d->m_frame = m_frame;
        d->m_label = m_label;
        d->m_scene = m_scene;
        d->m_spareText = m_spareText;
        d->m_play = m_play;
    }
    return 1;
}

CSWFActionTag* CActionGotoFrame::Clone() const { return CloneTag(*this); }

std::string CActionGotoFrame::GetActionName() const
{
    // Types 2 and 3 print fixed names whatever the play flag. Example: type 0, scene S, frame 3,
    // play gives gotoAndPlay(S,3).
    if (m_gotoType == 2) return "nextFrame()";
    if (m_gotoType == 3) return "prevFrame()";
    std::string s = m_play ? "gotoAndPlay(" : "gotoAndStop(";
    if (m_gotoType == 1) s += Quoted(m_label);
    else if (m_gotoType == 0 && m_frame >= 0) s += (m_scene.empty() ? "" : m_scene + ",") + std::to_string(m_frame);
    return s + ")";
}

void CActionGotoFrame::GetActionRecord(ActionRecords* records)
{
    m_recordCount = 0;
    switch (m_gotoType) {
    case 0:
        // Type 0 needs a frame above 0; the frame is pushed as a float for GotoFrame2, which gets
        // the play flag.
        if (m_frame <= 0) return;
        records->push_back(new FActionPush(static_cast<float>(m_frame)));
        records->push_back(new FActionGotoFrame2(m_play ? 1 : 0, 0));
        m_recordCount = 2;
        return;
    case 1:
        // A label that is empty or too long for its record emits nothing; Play follows only when
        // play is set.
        if (m_label.empty() || !StringFits(m_label)) return;
        records->push_back(new FActionGotoLabel(NewString(m_label)));
        m_recordCount = 1;
        if (m_play) {
            records->push_back(new FActionSimple(kActionPlay));
            m_recordCount = 2;
        }
        return;
    case 2:
    case 3:
        records->push_back(new FActionSimple(m_gotoType == 2 ? kActionNextFrame : kActionPrevFrame));
        // Next and previous frame are always followed by either Play or Stop, so the count is 2.
        records->push_back(new FActionSimple(m_play ? kActionPlay : kActionStop));
        m_recordCount = 2;
        return;
    default: return;
    }
}

// --- CActionStartDrag ---

void CActionStartDrag::WriteToBinStream(oBinStream& s) const
{
    CSWFActionTag::WriteToBinStream(s);
    // Coordinates are stored as int between the flags and the target; the reader uses the same
    // order.
    s << m_constrain << m_lockCenter << static_cast<int>(m_bottom) << static_cast<int>(m_left)
      << static_cast<int>(m_right) << static_cast<int>(m_top) << m_target;
}

bool CActionStartDrag::ReadFromBinStream(iBinStream& s)
{
    if (!CSWFActionTag::ReadFromBinStream(s)) return false;
    int bottom = 0, left = 0, right = 0, top = 0;
    s >> m_constrain >> m_lockCenter >> bottom >> left >> right >> top >> m_target;
    m_bottom = bottom;
    m_left = left;
    m_right = right;
    m_top = top;
    return s.Good();
}

int CActionStartDrag::Copy(CSWFActionTag* dest) const
{
    auto* d = dynamic_cast<CActionStartDrag*>(dest);
    if (!dest || CSWFActionTag::Copy(dest) != 1) return -1;
    if (d) {
        d->m_target = m_target;
        d->m_lockCenter = m_lockCenter;
        d->m_constrain = m_constrain;
        d->m_left = m_left;
        d->m_right = m_right;
        d->m_top = m_top;
        d->m_bottom = m_bottom;
    }
    return 1;
}

CSWFActionTag* CActionStartDrag::Clone() const { return CloneTag(*this); }

std::string CActionStartDrag::GetActionName() const { return "startDrag(" + Quoted(m_target) + ")"; }

void CActionStartDrag::GetActionRecord(ActionRecords* records)
{
    m_recordCount = 0;
    // Dragging needs a named target; empty or this emits nothing.
    if (m_target.empty() || m_target == "this") return;
    PushPayload p;
    if (m_constrain) {
        // Values are pushed in the reverse of the order StartDrag pops them: target first, then
        // lock, constrain, and the rectangle only when constrain is set.
        p.Integer(m_left);
        p.Integer(m_top);
        p.Integer(m_right);
        p.Integer(m_bottom);
    }
    p.Integer(m_constrain ? 1 : 0);
    p.Integer(m_lockCenter ? 1 : 0);
    p.String(WithoutThis(m_target));
    if (!p.Fits()) return;
    records->push_back(p.Record());
    records->push_back(new FActionSimple(kActionStartDrag));
    m_recordCount = 2;
}

// --- the four simple actions ---

namespace {

constexpr struct {
    uint8_t kind;
    const char* name;
    uint8_t code;
} kSimpleActions[] = {
    {kActionTagPlay, "play()", kActionPlay},
    {kActionTagStop, "stop()", kActionStop},
    {kActionTagStopAllSounds, "stopAllSounds()", kActionStopSounds},
    {kActionTagStopDrag, "stopDrag()", kActionEndDrag},
};

}  // namespace

CSWFActionTag* CActionSimpleTag::Clone() const
{
    // Create rebuilds the same concrete class from the kind, so the clone is not a plain base tag;
    // a kind Create does not know gives null.
    CSWFActionTag* tag = Create(m_kind);
    if (tag && Copy(tag) != 1) {
        delete tag;
        return nullptr;
    }
    return tag;
}

std::string CActionSimpleTag::GetActionName() const
{
    for (const auto& a : kSimpleActions)
        if (a.kind == m_kind) return a.name;
    return std::string();
}

void CActionSimpleTag::GetActionRecord(ActionRecords* records)
{
    m_recordCount = 0;
    // Case labels in Create make the kinds distinct, so at most one entry matches and at most one
    // record is emitted.
    for (const auto& a : kSimpleActions) {
        if (a.kind != m_kind) continue;
        records->push_back(new FActionSimple(a.code));
        m_recordCount = 1;
    }
}

// --- CActionIfFrameLoaded ---

void CActionIfFrameLoaded::WriteSelfToBinStream(oBinStream& s) const
{
    // Stored after the children, in the order ReadSelfFromBinStream reads them.
    s << static_cast<int>(m_frame) << static_cast<int>(m_waitType) << m_label << m_scene << m_spareText;
}

bool CActionIfFrameLoaded::ReadSelfFromBinStream(iBinStream& s)
{
    int frame = 0, type = 0;
    s >> frame >> type >> m_label >> m_scene >> m_spareText;
    m_frame = frame;
    m_waitType = type;
    return s.Good();
}

int CActionIfFrameLoaded::Copy(CSWFActionTag* dest) const
{
    auto* d = dynamic_cast<CActionIfFrameLoaded*>(dest);
    if (!dest || CCompositeActionTag::Copy(dest) != 1) return -1;
    if (d) {
        d->m_waitType = m_waitType;
        d->m_frame = m_frame;
        d->m_scene = m_scene;
        d->m_label = m_label;
        d->m_spareText = m_spareText;
    }
    return 1;
}

CSWFActionTag* CActionIfFrameLoaded::Clone() const { return CloneTag(*this); }

std::string CActionIfFrameLoaded::GetActionName() const
{
    std::string s = "ifFrameLoaded(";
    if (m_waitType == 1) s += Quoted(m_label);
    else if (m_waitType == 0) s += (m_scene.empty() ? "" : m_scene + ",") + std::to_string(m_frame);
    return s + ")";
}

void CActionIfFrameLoaded::GetActionRecord(ActionRecords* records)
{
    m_recordCount = 0;
    // Label waits need a label that is not empty and fits; frame waits need a frame of at least 1;
    // any other type emits nothing.
    if (m_waitType == 1 ? (m_label.empty() || !StringFits(m_label)) : (m_waitType != 0 || m_frame < 1)) return;
    ActionRecords children;
    const uint32_t count = CollectChildRecords(children);
    // The skip count is one byte: more guarded records cannot be skipped.
    if (count > kMaxSkip) {
        // Records already built for the children are freed when they cannot be guarded.
        DeleteActionRecords(children);
        return;
    }
    if (m_waitType == 1) records->push_back(new FActionPush(NewString(m_label)));
    else records->push_back(new FActionPush(static_cast<float>(m_frame - 1)));
    records->push_back(new FActionWaitForFrame2(static_cast<unsigned char>(count)));
    records->splice(records->end(), children);
    // Push and WaitForFrame2 precede the skipped records: 3 child records give a count of 5.
    m_recordCount = count + 2;
}

// --- CActionSetTarget ---

void CActionSetTarget::WriteSelfToBinStream(oBinStream& s) const { s << m_target; }

bool CActionSetTarget::ReadSelfFromBinStream(iBinStream& s)
{
    s >> m_target;
    return s.Good();
}

int CActionSetTarget::Copy(CSWFActionTag* dest) const
{
    auto* d = dynamic_cast<CActionSetTarget*>(dest);
    if (!dest || CCompositeActionTag::Copy(dest) != 1) return -1;
    if (d) d->m_target = m_target;
    return 1;
}

CSWFActionTag* CActionSetTarget::Clone() const { return CloneTag(*this); }

std::string CActionSetTarget::GetActionName() const { return "tellTarget(" + Quoted(m_target) + ")"; }

void CActionSetTarget::GetActionRecord(ActionRecords* records)
{
    m_recordCount = 0;
    // An empty target means this, and this means no redirection: the children's records are passed
    // on unchanged.
    const std::string target = m_target.empty() ? "this" : m_target;
    const bool redirect = target != "this";
    if (redirect && !StringFits(target)) return;
    ActionRecords children;
    uint32_t count = CollectChildRecords(children);
    if (redirect) {
        // Example: this.mc gives SetTarget mc, the children's records, then SetTarget with an
        // empty name, adding 2 to the count.
        children.push_front(new FActionSetTarget(NewString(WithoutThis(target))));
        children.push_back(new FActionSetTarget(NewString("")));
        count += 2;
    }
    records->splice(records->end(), children);
    m_recordCount = count;
}

// --- CActionTransform ---

void CActionTransform::WriteToBinStream(oBinStream& s) const
{
    CSWFActionTag::WriteToBinStream(s);
    s << static_cast<uint32_t>(m_changes.size());
    // Each change is stored as value, operation, property; the reader takes them back in that
    // order.
    for (const SET_PROP_VALUE& c : m_changes) s << c.value << static_cast<int>(c.operation) << static_cast<int>(c.property);
    s << m_target;
}

bool CActionTransform::ReadFromBinStream(iBinStream& s)
{
    if (!CSWFActionTag::ReadFromBinStream(s)) return false;
    uint32_t count = 0;
    s >> count;
    // Each change takes at least 16 bytes: an 8-byte value and two 4-byte ints.
    if (!s.CheckCount(count, 16)) return false;
    // A failed read stops the loop; the change read at that step is still pushed, and the final
    // Good check fails the call.
    for (uint32_t i = 0; i < count && s.Good(); ++i) {
        SET_PROP_VALUE c;
        int op = 0, prop = 0;
        s >> c.value >> op >> prop;
        c.operation = op;
        c.property = prop;
        m_changes.push_back(c);
    }
    s >> m_target;
    return s.Good();
}

int CActionTransform::Copy(CSWFActionTag* dest) const
{
    auto* d = dynamic_cast<CActionTransform*>(dest);
    if (!dest || CSWFActionTag::Copy(dest) != 1) return -1;
    if (d) {
        d->m_target = m_target;
        d->m_changes = m_changes;
    }
    return 1;
}

CSWFActionTag* CActionTransform::Clone() const { return CloneTag(*this); }

std::string CActionTransform::GetActionName() const { return "transform:" + m_target; }

void CActionTransform::AddTransform(int property, int operation, double value)
{
    m_changes.push_back(SET_PROP_VALUE{property, operation, value});
}

void CActionTransform::RemoveTransform(int property)
{
    // Every change for the property is removed.
    std::erase_if(m_changes, [property](const SET_PROP_VALUE& c) { return c.property == property; });
}

void CActionTransform::ChangeValue(int property, double value)
{
    // Only the first change for the property is updated; with none, one is appended with operation
    // 0, which emits nothing until an operation is set.
    for (SET_PROP_VALUE& c : m_changes)
        if (c.property == property) {
            c.value = value;
            return;
        }
    m_changes.push_back(SET_PROP_VALUE{property, 0, value});
}

void CActionTransform::ChangeOperator(int property, int operation)
{
    // Only the first change for the property is updated; with none, one is appended with value 0.
    for (SET_PROP_VALUE& c : m_changes)
        if (c.property == property) {
            c.operation = operation;
            return;
        }
    m_changes.push_back(SET_PROP_VALUE{property, operation, 0.0});
}

void CActionTransform::GetActionRecord(ActionRecords* records)
{
    m_recordCount = 0;
    // A property change needs a named target; empty or this emits nothing.
    if (m_target.empty() || m_target == "this") return;
    const std::string name = WithoutThis(m_target);
    if (!StringFits(name)) return;
    // Add, subtract, multiply, divide for operations 2 to 5.
    static constexpr uint8_t kCombine[] = {0x0A, 0x0B, 0x0C, 0x0D};
    for (const SET_PROP_VALUE& c : m_changes) {
        // 0 changes nothing; codes outside 0-5 mean nothing either.
        if (c.operation < 1 || c.operation > 5) continue;
        // Property numbers are pushed as floats and values as text, so a value keeps only the
        // digits Number gives.
        const float property = static_cast<float>(c.property);
        const std::string value = Number(c.value);
        records->push_back(new FActionPush(NewString(name)));
        records->push_back(new FActionPush(property));
        // Operation 1 sets the property: push target, property and value, then SetProperty, which
        // makes 4 records.
        if (c.operation == 1) {
            records->push_back(new FActionPush(NewString(value)));
            records->push_back(new FActionSimple(kActionSetProperty));
            m_recordCount += 4;
            continue;
        }
        // Operations 2 to 5 read the current value first: target and property are pushed again for
        // GetProperty, then the value and the combining code. Example: operation 3 with value 10
        // sets the property to its old value minus 10, which makes 8 records.
        records->push_back(new FActionPush(NewString(name)));
        records->push_back(new FActionPush(property));
        records->push_back(new FActionSimple(kActionGetProperty));
        records->push_back(new FActionPush(NewString(value)));
        records->push_back(new FActionSimple(kCombine[c.operation - 2]));
        records->push_back(new FActionSimple(kActionSetProperty));
        m_recordCount += 8;
    }
}
