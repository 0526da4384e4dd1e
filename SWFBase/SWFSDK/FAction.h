// ActionScript 1/2 action records, and their containers: one clip-event record
// of a placement and one condition of a DefineButton2.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class FSWFStream;
class FString;

// Each record writes its own complete SWF bytes. The virtual destructor lets containers delete
// records through a base pointer.
class FActionRecord {
public:
    virtual ~FActionRecord();
    virtual void WriteToSWFStream(FSWFStream* out) = 0;
};

class FActionGetURL : public FActionRecord {
public:
    FActionGetURL(FString* url, FString* target);
    ~FActionGetURL() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Owned and deleted with the record; a null pointer is written as an empty string.
    FString* m_url;
    FString* m_target;
};

class FActionGetURL2 : public FActionRecord {
public:
    explicit FActionGetURL2(unsigned char flags) : m_flags(flags) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Written unchanged as the only payload byte.
    unsigned char m_flags;
};

class FActionGotoFrame : public FActionRecord {
public:
    explicit FActionGotoFrame(unsigned short frame) : m_frame(frame) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_frame;
};

class FActionGotoFrame2 : public FActionRecord {
public:
    FActionGotoFrame2(unsigned char flags, unsigned short sceneBias) : m_flags(flags), m_sceneBias(sceneBias) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned char m_flags;
    // Written only when bit 0x02 of m_flags is set.
    unsigned short m_sceneBias;
};

class FActionGotoLabel : public FActionRecord {
public:
    explicit FActionGotoLabel(FString* label) : m_label(label) {}
    ~FActionGotoLabel() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Owned and deleted with the record.
    FString* m_label;
};

class FActionIf : public FActionRecord {
public:
    explicit FActionIf(short offset) : m_offset(offset) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Written as its 16-bit two's-complement pattern.
    short m_offset;
};

class FActionJump : public FActionRecord {
public:
    explicit FActionJump(short offset) : m_offset(offset) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    short m_offset;
};

class FActionPush : public FActionRecord {
public:
    explicit FActionPush(FString* value);
    explicit FActionPush(float value);
    // A ready-made list of push values (copied).
    FActionPush(unsigned short size, unsigned char* data);
    ~FActionPush() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // For kinds 0 and 1 this value is also the push type byte that gets written.
    int m_kind;  // 0 string, 1 float, 2 raw bytes
    // Owned; used only for kind 0.
    FString* m_string = nullptr;
    float m_float = 0;
    // Empty when the data given was null or of size 0.
    std::vector<uint8_t> m_raw;
};

class FActionSetTarget : public FActionRecord {
public:
    explicit FActionSetTarget(FString* target) : m_target(target) {}
    ~FActionSetTarget() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Owned and deleted with the record.
    FString* m_target;
};

class FActionWaitForFrame : public FActionRecord {
public:
    FActionWaitForFrame(unsigned short frame, unsigned short skipCount) : m_frame(frame), m_skip(skipCount) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_frame;
    // Only the low byte reaches the output.
    unsigned short m_skip;
};

class FActionWaitForFrame2 : public FActionRecord {
public:
    explicit FActionWaitForFrame2(unsigned char skipCount) : m_skip(skipCount) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned char m_skip;
};

class FActionStoreRegister : public FActionRecord {
public:
    explicit FActionStoreRegister(unsigned char reg) : m_register(reg) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned char m_register;
};

// Writes the function header only; the body's actions follow as separate
// records and `codeSize` counts their bytes. Takes the names and the array.
class FActionDefineFunction : public FActionRecord {
public:
    FActionDefineFunction(FString* name, unsigned short paramCount, FString** params, unsigned short codeSize);
    ~FActionDefineFunction() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    FString* m_name;
    // Zero whenever m_params is null.
    unsigned short m_count;
    // Built with new[]; each entry is deleted, then the array is released with delete[].
    FString** m_params;
    unsigned short m_codeSize;
};

class FActionDefineFunction2 : public FActionRecord {
public:
    FActionDefineFunction2(FString* name, unsigned short paramCount, unsigned char registerCount,
                           unsigned short flags, unsigned char* paramRegisters, FString** params,
                           unsigned short codeSize);
    ~FActionDefineFunction2() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    FString* m_name;
    // Kept even when the arrays are null; the writer then substitutes register 0 and empty names.
    unsigned short m_count;
    unsigned char m_registerCount;
    unsigned short m_flags;
    // Owned, may be null, and released with delete[].
    unsigned char* m_registers;
    FString** m_params;
    unsigned short m_codeSize;
};

class FActionTry : public FActionRecord {
public:
    FActionTry(unsigned char flags, unsigned short trySize, unsigned short catchSize, unsigned short finallySize,
               FString* catchName, unsigned char catchRegister);
    ~FActionTry() override;
    void WriteToSWFStream(FSWFStream* out) override;

    // Sizes may be changed after construction; the block ends fixed at
    // construction win when the record is written.
    unsigned short trySize, catchSize, finallySize;

private:
    // Bit 0x04 selects m_catchRegister over m_catchName in the output.
    unsigned char m_flags;
    FString* m_catchName;
    unsigned char m_catchRegister;
    // Try plus catch size at construction; m_finallyEnd adds the finally size.
    unsigned long m_catchEnd;
    unsigned long m_finallyEnd;
};

class FActionWith : public FActionRecord {
public:
    explicit FActionWith(unsigned short size) : m_size(size) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_size;
};

class FActionConstantPool : public FActionRecord {
public:
    // Takes ownership of every string in the list.
    explicit FActionConstantPool(std::list<FString*> strings) : m_strings(std::move(strings)) {}
    ~FActionConstantPool() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Each string is deleted in the destructor; the count is written as a 16-bit word.
    std::list<FString*> m_strings;
};

// Any action with a payload, written with its length.
class FActionComplex : public FActionRecord {
public:
    FActionComplex(unsigned char code, unsigned short size, unsigned char* data);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned char m_code;
    std::vector<uint8_t> m_data;
};

// Like FActionComplex, but with size 0 nothing follows the code.
class FActionUnknown : public FActionRecord {
public:
    FActionUnknown(unsigned char code, unsigned short size, unsigned char* data);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned char m_code;
    std::vector<uint8_t> m_data;
};

class FActionSimple : public FActionRecord {
public:
    explicit FActionSimple(unsigned char code);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Must be below 0x80, which the constructor asserts.
    unsigned char m_code;
};

// Ready-made action bytes (copied once, then linked into the output without a
// second copy): the record must live until the stream is written out.
class FActionBinary : public FActionRecord {
public:
    FActionBinary(unsigned short size, unsigned char* data);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    std::vector<uint8_t> m_data;
};

// One BUTTONCONDACTION of a DefineButton2.
class FActionCondition {
public:
    // Copying is deleted because the object owns raw record pointers, and a copy would delete them
    // twice.
    FActionCondition() = default;
    ~FActionCondition();
    FActionCondition(const FActionCondition&) = delete;
    FActionCondition& operator=(const FActionCondition&) = delete;

    void AddCondition(unsigned short which);
    void AddKeyCode(unsigned long key);
    // Replaces the whole word, including any key code bits.
    void SetCondition(unsigned short condition) { m_condition = condition; }
    unsigned short Condition() const { return m_condition; }
    void AddActionRecord(FActionRecord* record);
    void Clear();
    // Set when the records already end with the end byte.
    void SetNoEndByte(bool on) { m_noEndByte = on ? 1 : 0; }

    // The two overloads differ in the leading offset word: the byte size here, 0 for the last.
    void WriteToSWFStream(FSWFStream* out);          // not the last condition
    void WriteToSWFStream(FSWFStream* out, int last);  // the last condition

private:
    // Owned; deleted by Clear or the destructor.
    std::list<FActionRecord*> m_records;
    // Condition bits sit in bits 0 to 8 and the key code in bits 9 to 15.
    unsigned short m_condition = 0;
    // When non-zero, no 0 end byte is appended.
    unsigned char m_noEndByte = 0;
};

// One CLIPACTIONRECORD of a PlaceObject2/3, always in the 32-bit-flag layout.
class FClipActionRecord {
public:
    FClipActionRecord() = default;
    ~FClipActionRecord();
    // Deleted for the same reason as for FActionCondition: the record pointers are owned.
    FClipActionRecord(const FClipActionRecord&) = delete;
    FClipActionRecord& operator=(const FClipActionRecord&) = delete;

    void AddEventFlags(unsigned long which);
    // Replaces every event bit, unlike AddEventFlags, which ORs in one.
    void SetEvent(unsigned long flags) { m_flags = static_cast<uint32_t>(flags); }
    unsigned long EventFlags() const { return m_flags; }
    // Replaces any earlier key code; it is written only when bit 0x20000 is set.
    void AddKeyCode(unsigned char key) { m_keyCode = key; }
    void AddActionRecord(FActionRecord* record);
    void Clear();
    void SetNoEndByte(bool on) { m_noEndByte = on ? 1 : 0; }

    void WriteToSWFStream(FSWFStream* out);

private:
    std::list<FActionRecord*> m_records;
    // Bit 0x20000 marks the key-press event.
    uint32_t m_flags = 0;
    unsigned char m_keyCode = 0;
    unsigned char m_noEndByte = 0;
};
