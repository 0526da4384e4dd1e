// Button writers: DefineButton, DefineButton2, DefineButtonCxform and
// DefineButtonSound, with their BUTTONRECORDs.
#pragma once

#include <cstdint>
#include <list>

#include "SWFBase/SWFSDK/FObj.h"

class FActionCondition;
class FActionRecord;
class FACXForm;
class FCXForm;
class FFilter;
class FMatrix;
class FSoundInfo;
class FSWFStream;

// Common base so FButtonRecordList can hold and write either record version.
class FAButtonRecord {
public:
    virtual ~FAButtonRecord();
    virtual void WriteToSWFStream(FSWFStream* out) = 0;
};

// A record of DefineButton (no colour transform).
class FButtonRecord1 : public FAButtonRecord {
public:
    // Takes ownership of matrix; state arguments are flags where any non-zero value counts as set.
    FButtonRecord1(unsigned char hit, unsigned char down, unsigned char over, unsigned char up,
                   unsigned short characterId, unsigned short depth, FMatrix* matrix);
    ~FButtonRecord1() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned char m_hit, m_down, m_over, m_up;
    unsigned short m_characterId, m_depth;
    FMatrix* m_matrix;
};

// A record of DefineButton2 (with a colour transform).
class FButtonRecord2 : public FAButtonRecord {
public:
    // Takes ownership of matrix and cxform; a null cxform is written as a default transform.
    FButtonRecord2(unsigned char hit, unsigned char down, unsigned char over, unsigned char up,
                   unsigned short characterId, unsigned short depth, FMatrix* matrix, FACXForm* cxform);
    ~FButtonRecord2() override;
    void WriteToSWFStream(FSWFStream* out) override;

protected:
    // Writes everything up to and including the colour transform; FButtonRecord3 calls it with its
    // own flags and then appends the rest.
    void WriteStatesAndPlacement(FSWFStream* out, bool hasBlendMode, bool hasFilters);

    unsigned char m_hit, m_down, m_over, m_up;
    unsigned short m_characterId, m_depth;
    FMatrix* m_matrix;
    FACXForm* m_cxform;
};

class FButtonRecord3 : public FButtonRecord2 {
public:
    // hasBlendMode decides whether blendMode is written at all; filters are added later through
    // AddFilter.
    FButtonRecord3(unsigned char hit, unsigned char down, unsigned char over, unsigned char up,
                   unsigned char hasBlendMode, unsigned short characterId, unsigned short depth, FMatrix* matrix,
                   FACXForm* cxform, unsigned char blendMode);
    ~FButtonRecord3() override;
    // The record takes ownership of the filter; null is ignored.
    void AddFilter(FFilter* filter);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned char m_hasBlendMode;
    unsigned char m_blendMode;
    std::list<FFilter*> m_filters;
};

// Owns the records it is given; copying is deleted so two lists never delete the same records.
class FButtonRecordList {
public:
    FButtonRecordList() = default;
    virtual ~FButtonRecordList();
    FButtonRecordList(const FButtonRecordList&) = delete;
    FButtonRecordList& operator=(const FButtonRecordList&) = delete;
    // Null records are ignored.
    void AddRecord(FAButtonRecord* record);
    size_t Size() const { return m_records.size(); }
    virtual void WriteToSWFStream(FSWFStream* out);

private:
    std::list<FAButtonRecord*> m_records;
};

// Owns its action records; the button records are owned through m_records.
class FDTDefineButton : public FDT {
public:
    FDTDefineButton();
    ~FDTDefineButton() override;
    void AddButtonRecord(FButtonRecord1* record);
    void AddActionRecord(FActionRecord* record);
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_id;
    FButtonRecordList m_records;
    std::list<FActionRecord*> m_actions;
};

class FDTDefineButton2 : public FDT {
public:
    explicit FDTDefineButton2(unsigned char trackAsMenu);
    ~FDTDefineButton2() override;
    // Accepts FButtonRecord2, and so also FButtonRecord3.
    void AddButtonRecord(FButtonRecord2* record);
    // The tag takes ownership of the condition and ignores null; conditions are written in the
    // order added.
    void AddActionCondition(FActionCondition* condition);
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_id;
    unsigned char m_trackAsMenu;
    FButtonRecordList m_records;
    std::list<FActionCondition*> m_conditions;
};

// Refers to an existing button, so it defines no character (ID() answers 0).
class FDTDefineButtonCXForm : public FDT {
public:
    // Takes ownership of cxform, which may be null.
    FDTDefineButtonCXForm(unsigned short buttonId, FCXForm* cxform) : m_buttonId(buttonId), m_cxform(cxform) {}
    ~FDTDefineButtonCXForm() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_buttonId;
    FCXForm* m_cxform;
};

// Sounds in the order OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp.
class FDTDefineButtonSound : public FDT {
public:
    // Takes ownership of all four infos; an info whose sound ID is 0 is never written.
    FDTDefineButtonSound(unsigned short buttonId, unsigned short sound0, FSoundInfo* info0, unsigned short sound1,
                         FSoundInfo* info1, unsigned short sound2, FSoundInfo* info2, unsigned short sound3,
                         FSoundInfo* info3);
    ~FDTDefineButtonSound() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_buttonId;
    unsigned short m_sounds[4];
    FSoundInfo* m_infos[4];
};
