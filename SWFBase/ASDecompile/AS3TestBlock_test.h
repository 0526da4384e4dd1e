// Test support: a block built in memory (pool entries, methods with bodies,
// classes) and a decompiler run over hand-written code.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SWFBase/ASDecompile/AS3Decompiler.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

class AS3abcReaderAccess {
public:
    // Reserving up front keeps the references handed out by Method, Body, Class and Script valid.
    // It also keeps valid the body pointers that AddMethodBody stores. This holds only while a
    // test stays within 64 methods and bodies and 16 classes and scripts.
    explicit AS3abcReaderAccess(AS3abcCodeSegment& seg) : m_seg(seg) {
        m_seg.m_bodies.reserve(64);
        m_seg.m_methods.reserve(64);
        m_seg.m_classes.reserve(16);
        m_seg.m_scripts.reserve(16);
    }

    AS3ConstantPool& pool() { return m_seg.m_pool; }

    // Answers the new entry's position in the vector; on an empty pool the first call answers 0.
    // Repeated texts get separate entries.
    uint32_t String(const std::string& s) {
        pool().m_strings.push_back(s);
        return static_cast<uint32_t>(pool().m_strings.size() - 1);
    }
    uint32_t Namespace(uint8_t kind, const std::string& name) {
        // The name string is added before the namespace, so each call grows both tables.
        pool().m_namespaces.push_back({kind, String(name)});
        return static_cast<uint32_t>(pool().m_namespaces.size() - 1);
    }
    uint32_t Multiname(const AS3Multiname& mn) {
        pool().m_multinames.push_back(mn);
        return static_cast<uint32_t>(pool().m_multinames.size() - 1);
    }
    // A QName in a namespace of the given kind (0x16 package by default).
    uint32_t QName(const std::string& ns, const std::string& name, uint8_t nsKind = 0x16, bool attribute = false) {
        AS3Multiname mn;
        mn.SetKind(attribute ? AS3_QNameA : AS3_QName);
        mn.m_namespace = Namespace(nsKind, ns);
        // The set index mirrors the namespace index, as the reader does for QNames. One call adds
        // two strings, one namespace and one multiname.
        mn.m_namespaceSet = mn.m_namespace;
        mn.m_name = String(name);
        return Multiname(mn);
    }
    uint32_t TypeName(uint32_t base, uint32_t param) {
        AS3Multiname mn;
        mn.SetKind(AS3_TypeName);
        // The flag is set as the reader sets it for TypeName entries.
        mn.m_flags |= AS3Multiname::kTypeName;
        mn.m_typeBase = base;
        mn.m_typeParam = param;
        return Multiname(mn);
    }

    AS3Method& Method(std::vector<uint32_t> paramTypes, uint8_t flags = 0, uint32_t returnType = 0) {
        m_seg.m_methods.emplace_back();
        AS3Method& m = m_seg.m_methods.back();
        // The index is the method's position in m_methods. Script inits and method traits refer to
        // the method by this index.
        m.m_index = static_cast<uint32_t>(m_seg.m_methods.size() - 1);
        m.SetParentSeg(&m_seg);
        m.m_info.m_paramTypes = std::move(paramTypes);
        m.m_info.m_flags = flags;
        m.m_info.m_returnType = returnType;
        return m;
    }
    AS3MethodBody& Body(AS3Method& m, std::vector<uint8_t> code, uint32_t locals) {
        m_seg.m_bodies.emplace_back();
        AS3MethodBody& b = m_seg.m_bodies.back();
        b.m_method = m.m_index;
        b.m_localCount = locals;
        b.m_code = std::move(code);
        // The method keeps a pointer to b inside m_bodies, so that vector must not reallocate
        // afterwards.
        m.AddMethodBody(&b);
        return b;
    }
    AS3Class& Class(uint32_t name, uint32_t superName = 0) {
        m_seg.m_classes.emplace_back();
        AS3Class& c = m_seg.m_classes.back();
        c.m_index = static_cast<uint32_t>(m_seg.m_classes.size() - 1);
        c.SetParentSeg(&m_seg);
        c.m_instance.m_name = name;
        c.m_instance.m_superName = superName;
        // Every built class is sealed, and m_private is decided from the namespace kind of its
        // name.
        c.m_instance.m_flags = AS3InstanceInfo::Sealed;
        c.m_private = m_seg.m_pool.GetQNameNSType(name) == 0x05;
        return c;
    }

    AS3ScriptInfo& Script(uint32_t init) {
        m_seg.m_scripts.emplace_back();
        AS3ScriptInfo& sc = m_seg.m_scripts.back();
        sc.m_init = init;
        // The new script has no traits; callers push the traits they need.
        sc.SetParentSeg(&m_seg);
        return sc;
    }
    static AS3Trait Trait(uint32_t name, uint8_t kind, uint32_t index) {
        AS3Trait t;
        t.m_name = name;
        t.m_kind = kind;
        // The index goes to the class index for Class traits and to the slot id for Slot and Const
        // traits. Every other kind takes it as a method index.
        if (kind == AS3Trait::Class) t.m_classIndex = index;
        else if (kind == AS3Trait::Slot || kind == AS3Trait::Const) t.m_slotId = index;
        else t.m_methodIndex = index;
        return t;
    }

private:
    AS3abcCodeSegment& m_seg;
};

// Decodes code as the body of a method of the block (no class unless given).
inline std::unique_ptr<CAS3Decompiler> Decode(AS3abcCodeSegment& seg, AS3Method* method,
                                              const std::vector<uint8_t>& code, AS3Class* cls = nullptr,
                                              bool run = true) {
    // One byte more than the code, so an empty body still gets a buffer of its own.
    unsigned char* copy = new unsigned char[code.size() + 1];
    std::copy(code.begin(), code.end(), copy);
    // No output stream is given; the passed length leaves out the extra byte.
    auto d = std::make_unique<CAS3Decompiler>(&seg, nullptr, copy, static_cast<uint32_t>(code.size()));
    d->m_env.InitEnv(cls, method, "");
    if (run) d->DumpASCode();
    return d;
}

// Texts of the statements that print (type not 0, plain ones with a code).
inline std::vector<std::string> Shown(const CAS3Decompiler& d) {
    std::vector<std::string> out;
    for (const CSWFStatement* st : d.m_statements)
        if (st->m_type != 0 && !(st->m_type == 1 && st->m_code == 0)) out.push_back(st->m_text);
    return out;
}

inline std::string TopText(const CAS3Decompiler& d) {
    // Answers the text of the top operand, or "<empty>" when the operand stack holds nothing.
    return d.m_opStack.empty() ? std::string("<empty>") : d.m_opStack.back()->m_text;
}

// A small assembler for method bodies: opcodes by name, branches to labels
// (the 24-bit offsets are filled in by code()).
class AS3Asm {
public:
    AS3Asm& op(uint8_t code) {
        m_code.push_back(code);
        return *this;
    }
    AS3Asm& u30(uint32_t v) {
        // Little-endian groups of seven bits, with the high bit meaning more follows. For example,
        // 300 becomes 0xAC 0x02, and 0 still writes one 0x00 byte because of the do-while.
        do {
            const uint8_t b = v & 0x7F;
            v >>= 7;
            m_code.push_back(static_cast<uint8_t>(b | (v != 0 ? 0x80 : 0)));
        } while (v != 0);
        return *this;
    }
    AS3Asm& op(uint8_t code, uint32_t a) { return op(code).u30(a); }
    AS3Asm& op(uint8_t code, uint32_t a, uint32_t b) { return op(code).u30(a).u30(b); }
    // The operand is one raw byte, not a u30.
    AS3Asm& byte(uint8_t code, uint8_t v) { return op(code).op(v); }
    // A branch (jump, iftrue, ifnlt, ...) to a label.
    AS3Asm& to(uint8_t code, const std::string& label) {
        op(code);
        // at is the first byte of the offset and from is the byte after it. For example, a jump
        // written at 10 gives at=11 and from=14, and a label at 20 then gets offset 6.
        m_fixups.push_back({m_code.size(), m_code.size() + 3, label});
        return s24(0);
    }
    // lookupswitch with a default and case labels.
    AS3Asm& lookupswitch(const std::string& def, const std::vector<std::string>& cases) {
        const size_t base = m_code.size();
        op(kAS3_lookupswitch);
        // Every switch target is measured from base, the switch opcode itself, not from the next
        // instruction.
        m_fixups.push_back({m_code.size(), base, def});
        s24(0);
        // The case count is stored as one less than the number of labels, so cases must hold at
        // least one label.
        u30(static_cast<uint32_t>(cases.size() - 1));
        for (const std::string& c : cases) {
            m_fixups.push_back({m_code.size(), base, c});
            s24(0);
        }
        return *this;
    }
    AS3Asm& at(const std::string& label) {
        // Marks the current end of the code; naming a label again moves it.
        m_labels[label] = m_code.size();
        return *this;
    }
    size_t size() const { return m_code.size(); }
    // Answers 0 for a label never placed.
    uint32_t offset(const std::string& label) const {
        auto it = m_labels.find(label);
        return it == m_labels.end() ? 0 : static_cast<uint32_t>(it->second);
    }
    std::vector<uint8_t> code() const {
        std::vector<uint8_t> out = m_code;
        for (const Fixup& f : m_fixups) {
            auto it = m_labels.find(f.label);
            // A fixup whose label was never placed keeps its three zero bytes.
            if (it == m_labels.end()) continue;
            // Backward targets give negative offsets, written as three two's-complement bytes. For
            // example, -4 becomes 0xFC 0xFF 0xFF.
            const int32_t d = static_cast<int32_t>(it->second) - static_cast<int32_t>(f.from);
            for (int i = 0; i < 3; ++i) out[f.at + i] = static_cast<uint8_t>(static_cast<uint32_t>(d) >> (8 * i));
        }
        return out;
    }

private:
    AS3Asm& s24(int32_t v) {
        // Only the low three bytes are written, least significant first.
        for (int i = 0; i < 3; ++i) m_code.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    struct Fixup { size_t at, from; std::string label; };
    std::vector<uint8_t> m_code;
    std::vector<Fixup> m_fixups;
    std::map<std::string, size_t> m_labels;
};

// The body as the class printer writes it, lines ended by '\n'.
inline std::string PrintedBody(AS3abcCodeSegment& seg, AS3Method* method, const std::vector<uint8_t>& code,
                               AS3Class* cls = nullptr) {
    auto d = Decode(seg, method, code, cls);
    std::ostringstream out;
    // Level 0 means no leading indent; the '\r' bytes are dropped so expectations can use '\n'
    // alone.
    seg.GenStatement(out, d.get(), 0);
    std::string text;
    for (char c : out.str())
        if (c != '\r') text += c;
    return text;
}
