// Editable actions: small trees of simple statements (leaves) and guarding
// statements (composites) under one event list per handler. Each tag prints
// one line of pseudo-source, appends the AVM1 records that perform it, and
// lives on the object stream.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class oBinStream;
class iBinStream;
class FActionRecord;
class FCTDoAction;
class FClipActionRecord;
class FActionCondition;

// Kind codes: they select the class when a stored tree is read back.
enum : uint8_t {
    kActionTagBase = 0,
    kActionTagList = 1,
    kActionTagComposite = 2,
    kActionTagAssign = 3,
    kActionTagFSCommand = 4,
    kActionTagGetURL = 5,
    kActionTagGotoFrame = 6,
    kActionTagJavaScript = 7,
    kActionTagLoadImgMovie = 8,
    kActionTagMailto = 9,
    kActionTagPlay = 10,
    kActionTagStartDrag = 11,
    kActionTagStop = 12,
    kActionTagStopAllSounds = 13,
    kActionTagStopDrag = 14,
    kActionTagTransform = 15,
    kActionTagIfFrameLoaded = 16,
    kActionTagSetTarget = 17,
};

using ActionRecords = std::list<FActionRecord*>;  // the caller owns the records

class CSWFActionTag {
public:
    CSWFActionTag() = default;
    explicit CSWFActionTag(uint8_t kind) : m_kind(kind) {}
    virtual ~CSWFActionTag() = default;
    CSWFActionTag(const CSWFActionTag&) = delete;
    CSWFActionTag& operator=(const CSWFActionTag&) = delete;

    virtual void WriteToBinStream(oBinStream& s) const;
    virtual bool ReadFromBinStream(iBinStream& s);
    // A leaf's own part is the whole of it.
    virtual void WriteSelfToBinStream(oBinStream& s) const { WriteToBinStream(s); }
    virtual bool ReadSelfFromBinStream(iBinStream& s) { return ReadFromBinStream(s); }
    virtual int Copy(CSWFActionTag* dest) const;
    virtual CSWFActionTag* Clone() const;
    virtual std::string GetActionName() const { return std::string(); }
    std::string GetActionDes() const { return GetActionName(); }
    // Appends the tag's records in execution order; m_recordCount = their number.
    virtual void GetActionRecord(ActionRecords* records);
    virtual void Add(CSWFActionTag*, int, CSWFActionTag*) {}
    virtual void Remove(CSWFActionTag*) {}
    virtual bool CanBeParent() const { return false; }

    // A new tag of the class of a kind code; null for an unknown code.
    static CSWFActionTag* Create(uint8_t kind);

    uint8_t m_kind = kActionTagBase;
    uint32_t m_recordCount = 0;
};

class CCompositeActionTag : public CSWFActionTag {
public:
    CCompositeActionTag() : CSWFActionTag(kActionTagComposite) {}
    ~CCompositeActionTag() override;

    // Children (u32 count; per child its kind byte and its stream), then the own part.
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    void WriteSelfToBinStream(oBinStream&) const override {}
    bool ReadSelfFromBinStream(iBinStream&) override { return true; }
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    void GetActionRecord(ActionRecords* records) override;
    // where 0: after ref (or at the end), else before ref (or at the front).
    void Add(CSWFActionTag* child, int where, CSWFActionTag* ref) override;
    // Takes every occurrence out without deleting it.
    void Remove(CSWFActionTag* child) override;
    bool CanBeParent() const override { return true; }
    bool IsFirstChild(const CSWFActionTag* tag) const { return !m_children.empty() && m_children.front() == tag; }
    bool IsLastChild(const CSWFActionTag* tag) const { return !m_children.empty() && m_children.back() == tag; }

    std::list<CSWFActionTag*> m_children;  // owned

protected:
    explicit CCompositeActionTag(uint8_t kind) : CSWFActionTag(kind) {}
    // The children's records in order into one sequence; their counts summed.
    uint32_t CollectChildRecords(ActionRecords& out);
};

// The actions of one handler: a frame, a set of button events or of clip events.
class CSWFActionList : public CCompositeActionTag {
public:
    CSWFActionList() : CCompositeActionTag(kActionTagList) {}
    explicit CSWFActionList(int type) : CCompositeActionTag(kActionTagList), m_listType(type) {}

    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    void WriteSelfToBinStream(oBinStream& s) const override;
    bool ReadSelfFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;

    // Button and clip lists only; each code once.
    void SetEvent(uint32_t event);
    // New writer objects the caller owns; null for a list of another type.
    FCTDoAction* GetDoActionTag();
    FClipActionRecord* GetClipActRecord();
    FActionCondition* GetBtnActCond();
    // The list's bytes: a frame list's records and end byte, or one clip or
    // button record followed by a 0 byte.
    std::vector<uint8_t> GetActionBin();

    std::vector<uint32_t> m_events;
    int32_t m_listType = 0;  // 1 frame, 2 button, 3 clip, 4 init actions
    uint8_t m_keyCode = 0;

private:
    template <class Target>
    void HandChildRecords(Target* target);
};

// --- leaves ---

class CActionAssign : public CSWFActionTag {
public:
    CActionAssign() : CSWFActionTag(kActionTagAssign) {}
    // u32 type, the value, then the variable name.
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

    std::string m_varName;
    uint32_t m_valueType = 0;  // Push types: 0 string, 1 float, 5 boolean, 6 double, 7 integer
    std::string m_text;
    float m_float = 0;
    bool m_bool = false;
    double m_double = 0;
    int32_t m_int = 0;
};

class CActionGetURL : public CSWFActionTag {
public:
    CActionGetURL() : CSWFActionTag(kActionTagGetURL) {}
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

    std::string m_url;
    std::string m_target;
    uint8_t m_method = 0;  // GetURL2 flags

protected:
    explicit CActionGetURL(uint8_t kind) : CSWFActionTag(kind) {}
    void EmitGetURL(ActionRecords* records);
};

class CActionFSCommand : public CActionGetURL {
public:
    CActionFSCommand() : CActionGetURL(kActionTagFSCommand) {}
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

    std::string m_command;
    std::string m_args;
};

class CActionJavaScript : public CActionGetURL {
public:
    CActionJavaScript() : CActionGetURL(kActionTagJavaScript) {}
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

    std::string m_script;
};

class CActionLoadImgMovie : public CActionGetURL {
public:
    CActionLoadImgMovie() : CActionGetURL(kActionTagLoadImgMovie) {}
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

    uint16_t m_level = 0;
    bool m_unload = false;
    bool m_useLevel = true;
};

class CActionMailto : public CActionGetURL {
public:
    CActionMailto() : CActionGetURL(kActionTagMailto) {}
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

    std::string m_to, m_cc, m_subject, m_body;
};

class CActionGotoFrame : public CSWFActionTag {
public:
    CActionGotoFrame() : CSWFActionTag(kActionTagGotoFrame) {}
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

    int32_t m_gotoType = 0;  // 0 frame number, 1 label, 2 next frame, 3 previous frame
    int32_t m_frame = 0;
    std::string m_label, m_scene, m_spareText;
    bool m_play = true;
};

class CActionStartDrag : public CSWFActionTag {
public:
    CActionStartDrag() : CSWFActionTag(kActionTagStartDrag) {}
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

    std::string m_target;
    bool m_lockCenter = false;
    bool m_constrain = false;
    int32_t m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
};

// Play, stop, stop all sounds, stop drag: one action each, no fields.
class CActionSimpleTag : public CSWFActionTag {
public:
    int Copy(CSWFActionTag* dest) const override { return CSWFActionTag::Copy(dest); }
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

protected:
    explicit CActionSimpleTag(uint8_t kind) : CSWFActionTag(kind) {}
};

class CActionPlay : public CActionSimpleTag {
public:
    CActionPlay() : CActionSimpleTag(kActionTagPlay) {}
};
class CActionStop : public CActionSimpleTag {
public:
    CActionStop() : CActionSimpleTag(kActionTagStop) {}
};
class CActionStopAllSounds : public CActionSimpleTag {
public:
    CActionStopAllSounds() : CActionSimpleTag(kActionTagStopAllSounds) {}
};
class CActionStopDrag : public CActionSimpleTag {
public:
    CActionStopDrag() : CActionSimpleTag(kActionTagStopDrag) {}
};

// --- composites ---

class CActionIfFrameLoaded : public CCompositeActionTag {
public:
    CActionIfFrameLoaded() : CCompositeActionTag(kActionTagIfFrameLoaded) {}
    void WriteSelfToBinStream(oBinStream& s) const override;
    bool ReadSelfFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

    int32_t m_waitType = 0;  // 0 frame number, 1 label
    int32_t m_frame = 0;
    std::string m_scene, m_label, m_spareText;
};

class CActionSetTarget : public CCompositeActionTag {
public:
    CActionSetTarget() : CCompositeActionTag(kActionTagSetTarget) {}
    void WriteSelfToBinStream(oBinStream& s) const override;
    bool ReadSelfFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

    std::string m_target;
};

// Property changes of a clip: each entry reads the property, combines it
// with the value and writes it back (or sets it).
struct SET_PROP_VALUE {
    int32_t property = 0;   // AVM1 property index (0 _x, 1 _y, 2 _xscale ...)
    int32_t operation = 0;  // 0 none, 1 set, 2 add, 3 subtract, 4 multiply, 5 divide
    double value = 0;
    bool operator==(const SET_PROP_VALUE&) const = default;
};

class CActionTransform : public CSWFActionTag {
public:
    CActionTransform() : CSWFActionTag(kActionTagTransform) {}
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(CSWFActionTag* dest) const override;
    CSWFActionTag* Clone() const override;
    std::string GetActionName() const override;
    void GetActionRecord(ActionRecords* records) override;

    void AddTransform(int property, int operation, double value);
    void RemoveTransform(int property);
    void ChangeValue(int property, double value);
    void ChangeOperator(int property, int operation);

    std::string m_target;
    std::vector<SET_PROP_VALUE> m_changes;
};

// Deletes the records of a list (for callers that do not hand them on).
void DeleteActionRecords(ActionRecords& records);
