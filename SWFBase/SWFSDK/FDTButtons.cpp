/*
 * Writes the SWF button tags and the BUTTONRECORDs inside them. Record classes write straight into
 * the stream they are given; the button tags collect records, actions or conditions through Add
 * calls, then at write time build a body stream and pass it to AppendTag. Each record opens with
 * one flags byte whose last four bits are the hit, down, over and up states from WriteStates;
 * FButtonRecord3 reuses the FButtonRecord2 layout and only appends filters and a blend mode. Every
 * holder deletes what it was given: matrices, colour transforms, filters, records, actions,
 * conditions and sound infos.
 */
#include "SWFBase/SWFSDK/FDTButtons.h"

#include "SWFBase/SWFSDK/FAction.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "SWFBase/SWFSDK/FFilter.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

// Four single bits in this order; any non-zero state value counts as set.
void WriteStates(FSWFStream* out, unsigned char hit, unsigned char down, unsigned char over, unsigned char up) {
    out->WriteBits(hit ? 1 : 0, 1);
    out->WriteBits(down ? 1 : 0, 1);
    out->WriteBits(over ? 1 : 0, 1);
    out->WriteBits(up ? 1 : 0, 1);
}

}  // namespace

FAButtonRecord::~FAButtonRecord() = default;

FButtonRecord1::FButtonRecord1(unsigned char hit, unsigned char down, unsigned char over, unsigned char up,
                               unsigned short characterId, unsigned short depth, FMatrix* matrix)
    : m_hit(hit), m_down(down), m_over(over), m_up(up), m_characterId(characterId), m_depth(depth),
      m_matrix(matrix) {}

FButtonRecord1::~FButtonRecord1() { delete m_matrix; }

void FButtonRecord1::WriteToSWFStream(FSWFStream* out) {
    // Four zero bits pad the flags byte ahead of the states, so a version-1 record never sets the
    // blend-mode or filter flags.
    out->WriteBits(0, 4);
    WriteStates(out, m_hit, m_down, m_over, m_up);
    out->WriteWord(m_characterId);
    out->WriteWord(m_depth);
    FMatrix::WriteOrIdentity(out, m_matrix);
}

FButtonRecord2::FButtonRecord2(unsigned char hit, unsigned char down, unsigned char over, unsigned char up,
                               unsigned short characterId, unsigned short depth, FMatrix* matrix, FACXForm* cxform)
    : m_hit(hit), m_down(down), m_over(over), m_up(up), m_characterId(characterId), m_depth(depth),
      m_matrix(matrix), m_cxform(cxform) {}

FButtonRecord2::~FButtonRecord2() {
    delete m_matrix;
    delete m_cxform;
}

void FButtonRecord2::WriteStatesAndPlacement(FSWFStream* out, bool hasBlendMode, bool hasFilters) {
    // Flags byte: two reserved zero bits, the blend-mode and filter-list flags, then the four
    // states; the two flags only announce what FButtonRecord3 appends after the transform.
    out->WriteBits(0, 2);
    out->WriteBits(hasBlendMode ? 1 : 0, 1);
    out->WriteBits(hasFilters ? 1 : 0, 1);
    WriteStates(out, m_hit, m_down, m_over, m_up);
    out->WriteWord(m_characterId);
    out->WriteWord(m_depth);
    FMatrix::WriteOrIdentity(out, m_matrix);
    // A DefineButton2 record always carries a colour transform with alpha, so a null one is
    // replaced by a local default.
    if (m_cxform != nullptr) {
        m_cxform->WriteToSWFStream(out);
    } else {
        FCXFormWAlpha identity(0, 0, 256, 256, 256, 256, 0, 0, 0, 0);
        identity.WriteToSWFStream(out);
    }
}

// A plain version-2 record never has a blend mode or filters.
void FButtonRecord2::WriteToSWFStream(FSWFStream* out) { WriteStatesAndPlacement(out, false, false); }

FButtonRecord3::FButtonRecord3(unsigned char hit, unsigned char down, unsigned char over, unsigned char up,
                               unsigned char hasBlendMode, unsigned short characterId, unsigned short depth,
                               FMatrix* matrix, FACXForm* cxform, unsigned char blendMode)
    : FButtonRecord2(hit, down, over, up, characterId, depth, matrix, cxform), m_hasBlendMode(hasBlendMode),
      m_blendMode(blendMode) {}

FButtonRecord3::~FButtonRecord3() {
    for (FFilter* f : m_filters)
        delete f;
}

void FButtonRecord3::AddFilter(FFilter* filter) {
    if (filter != nullptr)
        m_filters.push_back(filter);
}

void FButtonRecord3::WriteToSWFStream(FSWFStream* out) {
    // Both flags come from the data at write time: the filter bit is set exactly when filters were
    // added.
    WriteStatesAndPlacement(out, m_hasBlendMode != 0, !m_filters.empty());
    if (!m_filters.empty()) {
        // The count is a single byte; each filter then goes out as its ID byte followed by its own
        // body.
        out->WriteByte(m_filters.size());
        for (FFilter* f : m_filters) {
            out->WriteByte(f->FilterId());
            f->WriteToSWFStream(out);
        }
    }
    // The blend-mode byte comes after the filter list.
    if (m_hasBlendMode)
        out->WriteByte(m_blendMode);
}

// The list owns its records and deletes them with itself.
FButtonRecordList::~FButtonRecordList() {
    for (FAButtonRecord* r : m_records)
        delete r;
}

void FButtonRecordList::AddRecord(FAButtonRecord* record) {
    if (record != nullptr)
        m_records.push_back(record);
}

// No terminator here; each button tag appends its own 0 end byte after the records.
void FButtonRecordList::WriteToSWFStream(FSWFStream* out) {
    for (FAButtonRecord* r : m_records)
        r->WriteToSWFStream(out);
}

FDTDefineButton::FDTDefineButton() : m_id(FObjCollection::Increment()) {}

FDTDefineButton::~FDTDefineButton() {
    for (FActionRecord* a : m_actions)
        delete a;
}

// The parameter type limits this tag to version-1 records, none of which has a colour transform.
void FDTDefineButton::AddButtonRecord(FButtonRecord1* record) { m_records.AddRecord(record); }

void FDTDefineButton::AddActionRecord(FActionRecord* record) {
    if (record != nullptr)
        m_actions.push_back(record);
}

void FDTDefineButton::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_id);
    // Body is ID, records, 0 end byte, actions, 0 end byte; both terminators are written even when
    // there are no records or actions.
    m_records.WriteToSWFStream(&body);
    body.WriteByte(0);
    for (FActionRecord* a : m_actions)
        a->WriteToSWFStream(&body);
    body.WriteByte(0);
    out->AppendTag(kTagDefineButton, body.Size(), &body);
}

FDTDefineButton2::FDTDefineButton2(unsigned char trackAsMenu)
    : m_id(FObjCollection::Increment()), m_trackAsMenu(trackAsMenu) {}

FDTDefineButton2::~FDTDefineButton2() {
    for (FActionCondition* c : m_conditions)
        delete c;
}

void FDTDefineButton2::AddButtonRecord(FButtonRecord2* record) { m_records.AddRecord(record); }

void FDTDefineButton2::AddActionCondition(FActionCondition* condition) {
    if (condition != nullptr)
        m_conditions.push_back(condition);
}

void FDTDefineButton2::WriteToSWFStream(FSWFStream* out) {
    // Records go to their own stream first so their size is known before the action offset that
    // precedes them is written.
    FSWFStream records;
    m_records.WriteToSWFStream(&records);
    records.WriteByte(0);

    FSWFStream body;
    body.WriteWord(m_id);
    body.WriteByte(m_trackAsMenu);
    // The offset counts from the offset field itself: its 2 bytes plus the records and their end
    // byte, so two 20-byte records give 41 + 2 = 43. With no conditions it is 0, meaning no
    // actions follow.
    body.WriteWord(m_conditions.empty() ? 0 : records.Size() + 2);
    body.Append(&records);
    // i starts counting at 1, so the test fails only for the last condition, which alone is
    // written with the extra argument 1.
    size_t i = 0;
    for (FActionCondition* c : m_conditions) {
        if (++i < m_conditions.size())
            c->WriteToSWFStream(&body);
        else
            c->WriteToSWFStream(&body, 1);
    }
    out->AppendTag(kTagDefineButton2, body.Size(), &body);
}

FDTDefineButtonCXForm::~FDTDefineButtonCXForm() { delete m_cxform; }

void FDTDefineButtonCXForm::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_buttonId);
    // A null transform is written as a local default without alpha, matching the plain transform
    // this tag carries.
    if (m_cxform != nullptr) {
        m_cxform->WriteToSWFStream(&body);
    } else {
        FCXForm identity(0, 0, 256, 256, 256, 0, 0, 0);
        identity.WriteToSWFStream(&body);
    }
    out->AppendTag(kTagDefineButtonCxform, body.Size(), &body);
}

FDTDefineButtonSound::FDTDefineButtonSound(unsigned short buttonId, unsigned short sound0, FSoundInfo* info0,
                                           unsigned short sound1, FSoundInfo* info1, unsigned short sound2,
                                           FSoundInfo* info2, unsigned short sound3, FSoundInfo* info3)
    : m_buttonId(buttonId), m_sounds{sound0, sound1, sound2, sound3}, m_infos{info0, info1, info2, info3} {}

FDTDefineButtonSound::~FDTDefineButtonSound() {
    // All four infos are deleted, including any passed alongside a zero sound ID, which are never
    // written.
    for (FSoundInfo* info : m_infos)
        delete info;
}

void FDTDefineButtonSound::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_buttonId);
    // For each of the four transitions: the sound ID, then its info only when the ID is non-zero.
    // A non-zero ID with no info object gets a single 0 byte in the info's place.
    for (int i = 0; i < 4; ++i) {
        body.WriteWord(m_sounds[i]);
        if (m_sounds[i] == 0)
            continue;
        if (m_infos[i] != nullptr)
            m_infos[i]->WriteToSWFStream(&body);
        else
            body.WriteByte(0);
    }
    out->AppendTag(kTagDefineButtonSound, body.Size(), &body);
}
