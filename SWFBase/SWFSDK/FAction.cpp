/*
 * Serialises ActionScript action records, and the button-condition and clip-event containers that
 * hold them, into an FSWFStream. Actions with a fixed payload write their code byte, length and
 * fields directly. Variable payloads are first built in a temporary stream so their length is
 * known when WriteLongAction writes code, length and bytes. Records delete the FString objects and
 * arrays they were given. The containers own their record pointers, write every record into a body
 * stream first, and then prefix the sizes the SWF layout needs.
 */
#include "SWFBase/SWFSDK/FAction.h"

#include <cassert>

#include "SWFBase/SWFSDK/FSWFStream.h"

namespace {

// Code byte, 16-bit length, payload.
void WriteLongAction(FSWFStream* out, unsigned char code, FSWFStream* payload) {
    out->WriteByte(code);
    out->WriteWord(payload->Size());
    out->Append(payload);
}

// A null string is written as a single zero byte, the same bytes as an empty string.
void WriteString(FSWFStream* out, const FString* s) {
    if (s != nullptr)
        s->WriteToSWFStream(out, true);
    else
        out->WriteByte(0);
}

std::vector<uint8_t> CopyBytes(const unsigned char* data, unsigned long size) {
    // Null or empty input gives an empty vector, so the writers then emit no payload bytes.
    if (data == nullptr || size == 0)
        return {};
    return std::vector<uint8_t>(data, data + size);
}

void DeleteRecords(std::list<FActionRecord*>& records) {
    for (FActionRecord* r : records)
        delete r;
    // Emptying the list after deleting means a later Clear or destructor deletes nothing twice.
    records.clear();
}

}  // namespace

FActionRecord::~FActionRecord() = default;

FActionGetURL::FActionGetURL(FString* url, FString* target) : m_url(url), m_target(target) {}
FActionGetURL::~FActionGetURL() {
    delete m_url;
    delete m_target;
}
void FActionGetURL::WriteToSWFStream(FSWFStream* out) {
    FSWFStream p;
    WriteString(&p, m_url);
    WriteString(&p, m_target);
    WriteLongAction(out, 0x83, &p);
}

void FActionGetURL2::WriteToSWFStream(FSWFStream* out) {
    out->WriteByte(0x9A);
    out->WriteWord(1);
    out->WriteByte(m_flags);
}

void FActionGotoFrame::WriteToSWFStream(FSWFStream* out) {
    out->WriteByte(0x81);
    out->WriteWord(2);
    out->WriteWord(m_frame);
}

void FActionGotoFrame2::WriteToSWFStream(FSWFStream* out) {
    out->WriteByte(0x9F);
    // Bit 0x02 of the flags means a scene bias follows, giving a length of 3 (flags plus a 16-bit
    // bias); otherwise the length is 1.
    if (m_flags & 0x02) {
        out->WriteWord(3);
        out->WriteByte(m_flags);
        out->WriteWord(m_sceneBias);
    } else {
        out->WriteWord(1);
        out->WriteByte(m_flags);
    }
}

FActionGotoLabel::~FActionGotoLabel() { delete m_label; }
void FActionGotoLabel::WriteToSWFStream(FSWFStream* out) {
    FSWFStream p;
    WriteString(&p, m_label);
    WriteLongAction(out, 0x8C, &p);
}

void FActionIf::WriteToSWFStream(FSWFStream* out) {
    out->WriteByte(0x9D);
    out->WriteWord(2);
    // The signed offset is written as its 16-bit pattern, so -5 becomes 0xFFFB.
    out->WriteWord(static_cast<unsigned short>(m_offset));
}

void FActionJump::WriteToSWFStream(FSWFStream* out) {
    out->WriteByte(0x99);
    out->WriteWord(2);
    out->WriteWord(static_cast<unsigned short>(m_offset));
}

FActionPush::FActionPush(FString* value) : m_kind(0), m_string(value) {}
FActionPush::FActionPush(float value) : m_kind(1), m_float(value) {}
FActionPush::FActionPush(unsigned short size, unsigned char* data) : m_kind(2), m_raw(CopyBytes(data, size)) {}
FActionPush::~FActionPush() { delete m_string; }

void FActionPush::WriteToSWFStream(FSWFStream* out) {
    FSWFStream p;
    // Raw bytes go out as given and must already hold their own type bytes. Otherwise m_kind is
    // itself the type byte: 0 for a string, 1 for a float.
    if (m_kind == 2) {
        for (uint8_t b : m_raw)
            p.WriteByte(b);
    } else {
        p.WriteByte(m_kind);
        if (m_kind == 0)
            WriteString(&p, m_string);
        else
            p.WriteFloat(m_float);
    }
    WriteLongAction(out, 0x96, &p);
}

FActionSetTarget::~FActionSetTarget() { delete m_target; }
void FActionSetTarget::WriteToSWFStream(FSWFStream* out) {
    FSWFStream p;
    WriteString(&p, m_target);
    WriteLongAction(out, 0x8B, &p);
}

void FActionWaitForFrame::WriteToSWFStream(FSWFStream* out) {
    out->WriteByte(0x8A);
    out->WriteWord(3);
    out->WriteWord(m_frame);
    // Only the low byte of the skip count is written, so 300 becomes 44.
    out->WriteByte(m_skip & 0xFF);
}

void FActionWaitForFrame2::WriteToSWFStream(FSWFStream* out) {
    out->WriteByte(0x8D);
    out->WriteWord(1);
    out->WriteByte(m_skip);
}

void FActionStoreRegister::WriteToSWFStream(FSWFStream* out) {
    out->WriteByte(0x87);
    out->WriteWord(1);
    out->WriteByte(m_register);
}

FActionDefineFunction::FActionDefineFunction(FString* name, unsigned short paramCount, FString** params,
                                             unsigned short codeSize)
    : m_name(name), m_count(params ? paramCount : 0), m_params(params), m_codeSize(codeSize) {}

FActionDefineFunction::~FActionDefineFunction() {
    delete m_name;
    if (m_params != nullptr) {
        for (unsigned i = 0; i < m_count; ++i)
            delete m_params[i];
        delete[] m_params;
    }
}

void FActionDefineFunction::WriteToSWFStream(FSWFStream* out) {
    FSWFStream p;
    WriteString(&p, m_name);
    p.WriteWord(m_count);
    for (unsigned i = 0; i < m_count; ++i)
        WriteString(&p, m_params[i]);
    p.WriteWord(m_codeSize);
    WriteLongAction(out, 0x9B, &p);
}

FActionDefineFunction2::FActionDefineFunction2(FString* name, unsigned short paramCount,
                                               unsigned char registerCount, unsigned short flags,
                                               unsigned char* paramRegisters, FString** params,
                                               unsigned short codeSize)
    : m_name(name), m_count(paramCount), m_registerCount(registerCount), m_flags(flags),
      m_registers(paramRegisters), m_params(params), m_codeSize(codeSize) {}

FActionDefineFunction2::~FActionDefineFunction2() {
    delete m_name;
    if (m_params != nullptr) {
        for (unsigned i = 0; i < m_count; ++i)
            delete m_params[i];
        delete[] m_params;
    }
    // The register array is released with delete[], so it must come from new[].
    delete[] m_registers;
}

void FActionDefineFunction2::WriteToSWFStream(FSWFStream* out) {
    FSWFStream p;
    WriteString(&p, m_name);
    p.WriteWord(m_count);
    p.WriteByte(m_registerCount);
    p.WriteWord(m_flags);
    // Missing arrays are filled entry by entry: register 0 and an empty name.
    for (unsigned i = 0; i < m_count; ++i) {
        p.WriteByte(m_registers ? m_registers[i] : 0);
        WriteString(&p, m_params ? m_params[i] : nullptr);
    }
    p.WriteWord(m_codeSize);
    WriteLongAction(out, 0x8E, &p);
}

FActionTry::FActionTry(unsigned char flags, unsigned short trySize_, unsigned short catchSize_,
                       unsigned short finallySize_, FString* catchName, unsigned char catchRegister)
    : trySize(trySize_), catchSize(catchSize_), finallySize(finallySize_), m_flags(flags),
      m_catchName(catchName), m_catchRegister(catchRegister),
      m_catchEnd(static_cast<unsigned long>(trySize_) + catchSize_),
      m_finallyEnd(static_cast<unsigned long>(trySize_) + catchSize_ + finallySize_) {}

FActionTry::~FActionTry() { delete m_catchName; }

void FActionTry::WriteToSWFStream(FSWFStream* out) {
    // The stored ends win over later edits. Built with 10, 5, 3, the catch ends at 15 and the
    // finally at 18. If trySize is then set to 12, catchSize becomes 3 so the catch still ends at
    // 15; 12 + 3 + 3 = 18, so finallySize stays.
    if (m_catchEnd != static_cast<unsigned long>(trySize) + catchSize)
        catchSize = static_cast<unsigned short>(m_catchEnd - trySize);
    if (m_finallyEnd != static_cast<unsigned long>(static_cast<unsigned short>(trySize + catchSize)) + finallySize)
        finallySize = static_cast<unsigned short>(m_finallyEnd - m_catchEnd);
    FSWFStream p;
    p.WriteByte(m_flags);
    p.WriteWord(trySize);
    p.WriteWord(catchSize);
    p.WriteWord(finallySize);
    // Flag 0x04 selects a catch register instead of a catch variable name.
    if (m_flags & 0x04)
        p.WriteByte(m_catchRegister);
    else
        WriteString(&p, m_catchName);
    WriteLongAction(out, 0x8F, &p);
}

void FActionWith::WriteToSWFStream(FSWFStream* out) {
    out->WriteByte(0x94);
    out->WriteWord(2);
    out->WriteWord(m_size);
}

FActionConstantPool::~FActionConstantPool() {
    for (FString* s : m_strings)
        delete s;
}

void FActionConstantPool::WriteToSWFStream(FSWFStream* out) {
    FSWFStream p;
    // The string count is written as a 16-bit word before the strings.
    p.WriteWord(m_strings.size());
    for (const FString* s : m_strings)
        WriteString(&p, s);
    WriteLongAction(out, 0x88, &p);
}

FActionComplex::FActionComplex(unsigned char code, unsigned short size, unsigned char* data)
    : m_code(code), m_data(CopyBytes(data, size)) {}

void FActionComplex::WriteToSWFStream(FSWFStream* out) {
    out->WriteByte(m_code);
    out->WriteWord(m_data.size());
    for (uint8_t b : m_data)
        out->WriteByte(b);
}

FActionUnknown::FActionUnknown(unsigned char code, unsigned short size, unsigned char* data)
    : m_code(code), m_data(CopyBytes(data, size)) {}

void FActionUnknown::WriteToSWFStream(FSWFStream* out) {
    out->WriteByte(m_code);
    // With no data only the code byte is written, unlike FActionComplex, which always writes a
    // length.
    if (m_data.empty())
        return;
    out->WriteWord(m_data.size());
    for (uint8_t b : m_data)
        out->WriteByte(b);
}

// Action codes below 0x80 carry no length field, so the single byte is the whole action.
FActionSimple::FActionSimple(unsigned char code) : m_code(code) { assert(code < 0x80); }

void FActionSimple::WriteToSWFStream(FSWFStream* out) { out->WriteByte(m_code); }

FActionBinary::FActionBinary(unsigned short size, unsigned char* data) : m_data(CopyBytes(data, size)) {}

void FActionBinary::WriteToSWFStream(FSWFStream* out) {
    if (!m_data.empty())
        out->WriteLargeData(m_data.data(), m_data.size());
}

// ---- containers ----

FActionCondition::~FActionCondition() { Clear(); }

void FActionCondition::AddCondition(unsigned short which) {
    // Values 1 to 9 map to bits 0x100 down to 0x001, so 1 gives 0x100 and 9 gives 0x001; other
    // values are ignored.
    if (which >= 1 && which <= 9)
        m_condition = static_cast<unsigned short>(m_condition | (0x100 >> (which - 1)));
}

void FActionCondition::AddKeyCode(unsigned long key) {
    // The key code lands in bits 9 to 15 and higher bits are dropped, so key 13 gives 0x1A00.
    // Because it is ORed in, two calls merge their codes.
    m_condition = static_cast<unsigned short>(m_condition | ((key << 9) & 0xFFFF));
}

void FActionCondition::AddActionRecord(FActionRecord* record) {
    if (record != nullptr)
        m_records.push_back(record);
}

void FActionCondition::Clear() { DeleteRecords(m_records); }

void FActionCondition::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_condition);
    for (FActionRecord* r : m_records)
        r->WriteToSWFStream(&body);
    if (!m_noEndByte)
        body.WriteByte(0);
    // The offset to the next condition counts its own 2 bytes, so a 10-byte body gives 12.
    out->WriteWord(body.Size() + 2);
    out->Append(&body);
}

void FActionCondition::WriteToSWFStream(FSWFStream* out, int) {
    // An offset of 0 marks the last condition. Here the records are written straight into out, and
    // the pending bits are flushed before the end byte.
    out->WriteWord(0);
    out->WriteWord(m_condition);
    for (FActionRecord* r : m_records)
        r->WriteToSWFStream(out);
    out->FlushBits();
    if (!m_noEndByte)
        out->WriteByte(0);
}

FClipActionRecord::~FClipActionRecord() { Clear(); }

void FClipActionRecord::AddEventFlags(unsigned long which) {
    // Values 1 to 18 map to bits 0x20000 down to 0x1. Value 1 sets 0x20000, the key-press bit that
    // WriteToSWFStream checks.
    if (which >= 1 && which <= 18)
        m_flags |= 0x20000u >> (which - 1);
}

void FClipActionRecord::AddActionRecord(FActionRecord* record) {
    if (record != nullptr)
        m_records.push_back(record);
}

void FClipActionRecord::Clear() { DeleteRecords(m_records); }

void FClipActionRecord::WriteToSWFStream(FSWFStream* out) {
    const bool keyPress = (m_flags & 0x20000u) != 0;
    FSWFStream body;
    for (FActionRecord* r : m_records)
        r->WriteToSWFStream(&body);
    if (!m_noEndByte)
        body.WriteByte(0);
    out->WriteDWord(m_flags);
    // The record size counts the key code byte only when the key-press bit is set.
    out->WriteDWord(body.Size() + (keyPress ? 1 : 0));
    if (keyPress)
        out->WriteByte(m_keyCode);
    out->Append(&body);
}
