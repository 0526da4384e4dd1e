// Listings: a method body instruction by instruction, and a whole block table
// by table.
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "KMCommon/common/NumberText.h"
#include "SWFBase/ASDecompile/AS3Decompiler.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

// Movie text in a listing shown as HTML is escaped like every literal.
std::string Esc(const std::string& text) { return CHTMLTag::Instance()->InsteadBrackets(text); }

// Two lower-case hex digits for a byte, used for raw-mode instruction bytes and body byte dumps;
// 0xD0 gives "d0".
std::string Hex2(uint8_t b) {
    static const char digits[] = "0123456789abcdef";
    return {digits[b >> 4], digits[b & 15]};
}

}  // namespace

// ---------------------------------------------------------------- method listing

bool CAS3Decompiler::DumpPCode(bool raw) {
    // Lists the body from offset 0 as one CSWFStatement per instruction appended to m_pcodeLines,
    // and records every branch target in m_pcodeTargets for GenPCode's #N labels.
    m_pos = 0;
    m_pcodeTargets.clear();
    const AS3ConstantPool& pool = m_pSegment->GetConstantPool();
    // Line numbers continue after the lines already in m_pcodeLines, so they match GenPCode's
    // count from 1 over the whole list.
    uint32_t line = static_cast<uint32_t>(m_pcodeLines.size());
    while (m_pos < m_length) {
        m_curOffset = m_pos;
        ++line;
        // A forward branch recorded this offset with value 1; reaching it stores its real line
        // number. Backward targets are recorded after their line has passed, and GenPCode numbers
        // those.
        auto known = m_pcodeTargets.find(m_curOffset);
        if (known != m_pcodeTargets.end()) known->second = line;
        const uint8_t opcode = GetByte();
        std::string text = std::string(m_as3PCodeTable[opcode].name) + " ";
        uint32_t target = 0;
        // Offsets count from the position after the operand; a branch at 10 with a three-byte
        // operand and offset 6 lands on 14 + 6 = 20. Negative offsets wrap through the unsigned
        // add to the lower offset.
        auto branchTarget = [&](int32_t offset) {
            target = m_pos + static_cast<uint32_t>(offset);
            m_pcodeTargets[target] = 1;
        };
        auto count = [](const char* head, uint32_t n, const char* tail) {
            return head + std::to_string(n) + tail;
        };
        switch (opcode) {
        case kAS3_getsuper: case kAS3_setsuper: case kAS3_getdescendants: case kAS3_findpropstrict:
        case kAS3_findproperty: case kAS3_finddef: case kAS3_getlex: case kAS3_setproperty:
        case kAS3_getproperty: case kAS3_initproperty: case kAS3_deleteproperty: case kAS3_coerce:
        case kAS3_astype: case kAS3_istype:
            // Each of these opcodes takes one multiname index, printed as its name.
            text += Esc(pool.GetMultiNameString(GetU30()));
            break;
        // The operand is read and dropped so that the next instruction starts at the right byte.
        case kAS3_dxns: case kAS3_OP_0x22:
            GetU30();
            break;
        case kAS3_getouterscope: case kAS3_kill: case kAS3_newcatch: case kAS3_getlocal: case kAS3_setlocal:
        case kAS3_getslot: case kAS3_setslot: case kAS3_getglobalslot: case kAS3_setglobalslot:
        case kAS3_inclocal: case kAS3_declocal: case kAS3_inclocal_i: case kAS3_declocal_i:
            text += "<" + std::to_string(GetU30()) + ">";
            break;
        case kAS3_ifnlt: case kAS3_ifnle: case kAS3_ifngt: case kAS3_ifnge: case kAS3_jump:
        case kAS3_iftrue: case kAS3_iffalse: case kAS3_ifeq:
        case kAS3_ifne: case kAS3_iflt: case kAS3_ifle: case kAS3_ifgt: case kAS3_ifge:
        case kAS3_ifstricteq: case kAS3_ifstrictne: {
            const int32_t offset = GetS24();
            text += "offset: " + std::to_string(offset);
            branchTarget(offset);
            break;
        }
        case kAS3_lookupswitch: {
            const int32_t def = GetS24();
            uint32_t n = GetU30();
            // The case count comes from the file: list no more offsets than the code holds.
            const uint32_t fit = (m_length - m_pos) / 3;
            text += std::to_string(def) + "(" + std::to_string(n) + ")[";
            const uint32_t listed = n >= fit ? fit : n + 1;
            for (uint32_t i = 0; i < listed; ++i) {
                if (i > 0) text += ", ";
                text += std::to_string(GetS24());
            }
            text += "]";
            if (n >= fit) m_pos = m_length;
            break;
        }
        case kAS3_pushbyte:
            // The byte is signed, so 0xFF lists as -1.
            text += std::to_string(static_cast<int8_t>(GetByte()));
            break;
        case kAS3_pushshort:
            text += std::to_string(static_cast<int32_t>(GetU30()));
            break;
        case kAS3_pushstring: case kAS3_debugfile:
            text += GetConstString(GetU30());
            break;
        case kAS3_pushint:
            text += std::to_string(pool.GetInt(GetU30()));
            break;
        case kAS3_pushuint:
            text += std::to_string(pool.GetUInt(GetU30()));
            break;
        case kAS3_pushdouble: {
            // The pool dump below uses the same text form for doubles.
            text += ShortestDoubleText(pool.GetDouble(GetU30()));
            break;
        }
        case kAS3_pushnamespace:
            text += Esc(pool.GetNamespaceName(GetU30()));
            break;
        case kAS3_hasnext2: {
            // The first operand is read into a local: the operands of one + expression may be
            // evaluated in any order, and each read moves m_pos.
            const uint32_t a = GetU30();
            text += std::to_string(a) + ", " + std::to_string(GetU30());
            break;
        }
        case kAS3_newfunction: {
            // The nested method is listed in full through DumpMethod with indent 4, under its
            // trait name if it has one. A method that creates itself lists as [self] instead of
            // its own listing again, and an index with no method lists as "function ()".
            const uint32_t index = GetU30();
            AS3Method* m = m_pSegment->GetMethod(index);
            if (m == nullptr) {
                text += "function ()";
            } else if (m == m_env.m_pMethod) {
                text += "[self]";
            } else {
                std::ostringstream nested;
                // A trait name of 0xFFFFFFFF gives an empty name.
                const std::string name = m->m_info.m_traitName != 0xFFFFFFFFu
                                             ? GetMultiNameStringInCurClass(m->m_info.m_traitName)
                                             : std::string();
                m_pSegment->DumpMethod(nested, 4, m, name, "", true);
                text += nested.str();
            }
            break;
        }
        case kAS3_call: case kAS3_construct: case kAS3_constructsuper:
            // count builds text such as "(param count:2)".
            text += count("(param count:", GetU30(), ")");
            break;
        case kAS3_callmethod: case kAS3_callstatic: {
            // The method's trait name is printed only when the method exists and has one; the
            // argument count is read after it either way.
            AS3Method* m = m_pSegment->GetMethod(GetU30());
            if (m != nullptr && m->m_info.m_traitName != 0xFFFFFFFFu)
                text += Esc(pool.GetMultiNameString(m->m_info.m_traitName));
            text += count("(param count:", GetU30(), ")");
            break;
        }
        case kAS3_callsuper: case kAS3_callproperty: case kAS3_constructprop: case kAS3_callproplex:
        case kAS3_callsupervoid: case kAS3_callpropvoid: {
            text += Esc(pool.GetMultiNameString(GetU30()));
            text += count("(param count:", GetU30(), ")");
            break;
        }
        case kAS3_applytype:
            text += count("{param count:", GetU30(), "}");
            break;
        case kAS3_newobject:
            text += count("{object count:", GetU30(), "}");
            break;
        case kAS3_newarray:
            text += count("[array size:", GetU30(), "]");
            break;
        case kAS3_newclass: {
            AS3Class* c = m_pSegment->GetClass(GetU30());
            // An unknown class index adds nothing after the opcode name.
            if (c != nullptr) text += Esc(pool.GetMultiNameString(c->m_instance.m_name));
            break;
        }
        case kAS3_getscopeobject:
            // This opcode's index is a single byte, not a U30.
            text += std::to_string(GetByte());
            break;
        case kAS3_abs_jump: {
            // This jump's U30 is used as an offset from the position after it, like the S24
            // branches.
            const int32_t offset = static_cast<int32_t>(GetU30());
            text += "offset: " + std::to_string(offset);
            branchTarget(offset);
            break;
        }
        case kAS3_debug: {
            // Each operand is read into a local in stream order, since the concatenation below
            // could otherwise read them in any order.
            const uint32_t type = GetByte();
            const uint32_t name = GetU30();
            const uint32_t reg = GetByte();
            const uint32_t extra = GetU30();
            text += std::to_string(type) + ", " + std::to_string(static_cast<int32_t>(name)) + ", " +
                    std::to_string(reg) + ", " + std::to_string(static_cast<int32_t>(extra));
            break;
        }
        case kAS3_debugline: case kAS3_bkptline:
            text += "line number: " + std::to_string(static_cast<int32_t>(GetU30()));
            break;
        default:
            break;
        }
        // Raw mode puts the instruction's bytes in hex on a "//" line above its text, starting a
        // new "//" line after every 1024 characters of prefix. i is also bounded by m_length, so
        // only bytes inside the code are read.
        if (raw) {
            std::string prefix = "//";
            size_t k = 1;
            for (uint32_t i = m_curOffset; i < m_pos && i < m_length; ++i) {
                prefix += Hex2(m_codeBytes[i]) + " ";
                if (prefix.size() > k * 1024) {
                    prefix += "\r\n\t//";
                    ++k;
                }
            }
            text = prefix + "\r\n" + text;
        }
        // Each instruction becomes one statement carrying its opcode, offset and branch target,
        // which is 0 when it has none.
        m_pcodeLines.push_back(new CSWFStatement(0, opcode, m_curOffset, text, target));
    }
    return true;
}

void AS3abcCodeSegment::GenPCode(std::ostream& out, CAS3Decompiler* d) {
    // Prints each line with a #N label when some branch targets its offset, N being its 1-based
    // line number, and after each branch the [#N] of its target.
    uint32_t n = 0;
    for (CSWFStatement* line : d->m_pcodeLines) {
        ++n;
        // Storing n here sets the number that later backward branches print; forward ones print
        // what DumpPCode stored when it reached the target.
        auto it = d->m_pcodeTargets.find(line->m_offset);
        if (it != d->m_pcodeTargets.end()) {
            out << "#" << n;
            it->second = n;
        }
        out << "\t\t\t" << line->m_text;
        // A branch to offset 0 refers to its target too (its target is 0).
        const bool branch = (line->m_code >= kAS3_ifnlt && line->m_code <= kAS3_ifstrictne) ||
                            line->m_code == kAS3_abs_jump;
        // branch is true for every opcode numbered from kAS3_ifnlt to kAS3_ifstrictne and for
        // kAS3_abs_jump; other lines show a target only when it is non-zero.
        if (line->m_target != 0 || branch) {
            auto t = d->m_pcodeTargets.find(line->m_target);
            // A target offset missing from the map prints as [#0].
            out << "[#" << (t != d->m_pcodeTargets.end() ? t->second : 0) << "]";
        }
        out << "\r\n";
    }
}

void AS3abcCodeSegment::GenRawData(std::ostream& out, CAS3Decompiler* d) {
    // Raw mode already put the hex bytes into each line's text, so lines are written as they are.
    for (CSWFStatement* line : d->m_pcodeLines) out << line->m_text << "\r\n";
}

// ---------------------------------------------------------------- block listing

namespace {

// Headings use a row of 19 or 20 slashes, the width of their titles; "// Constant Pool //" is 19
// characters.
const char kSlashes19[] = "///////////////////";
const char kSlashes20[] = "////////////////////";

// The title is framed by slash rows; all listing text ends its lines with \r\n.
void Heading(std::ostream& out, const char* slashes, const char* title) {
    out << "\r\n" << slashes << "\r\n" << title << "\r\n" << slashes << "\r\n\r\n";
}

}  // namespace

// Each table prints its full size but lists entries only from index 1, leaving out entry 0. Ints
// and uints print as 0x%08x, so -1 lists as 0xffffffff.
void AS3ConstantPool::Dump(std::ostream& out) const {
    Heading(out, kSlashes19, "// Constant Pool //");
    auto hex = [](uint32_t v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08x", v);
        return std::string(buf);
    };
    out << "//integer table size: " << m_ints.size() << "\r\n\t//[";
    for (size_t i = 1; i < m_ints.size(); ++i) out << hex(static_cast<uint32_t>(m_ints[i])) << "\t";
    out << "]\r\n\r\n";
    out << "//unsigned integer table size: " << m_uints.size() << "\r\n\t//[";
    for (size_t i = 1; i < m_uints.size(); ++i) out << hex(m_uints[i]) << "\t";
    out << "]\r\n\r\n";
    out << "//double table size: " << m_doubles.size() << "\r\n\t//[";
    for (size_t i = 1; i < m_doubles.size(); ++i) {
        std::string d = ShortestDoubleText(m_doubles[i]);
        // Doubles shorter than 8 characters are left-padded with zeros, so 0.5 becomes 000000.5.
        if (d.size() < 8) d = std::string(8 - d.size(), '0') + d;
        out << d << "\t";
    }
    out << "]\r\n\r\n";
    out << "//string table size: " << m_strings.size() << "\r\n//{\r\n";
    for (size_t i = 1; i < m_strings.size(); ++i) out << "\t//\t" << Esc(m_strings[i]) << "\r\n";
    out << "//}\r\n\r\n";
    out << "//namespace table size: " << m_namespaces.size() << "\r\n//{\r\n";
    // Each namespace prints its kind, its string index, and the string itself in brackets.
    for (size_t i = 1; i < m_namespaces.size(); ++i)
        out << "\t//\t" << int(m_namespaces[i].m_kind) << ":\t" << m_namespaces[i].m_name << "["
            << Esc(GetString(m_namespaces[i].m_name)) << "]\r\n";
    out << "//}\r\n\r\n";
    out << "//namespace set table size: " << m_namespaceSets.size() << "\r\n//{\r\n";
    for (size_t i = 1; i < m_namespaceSets.size(); ++i) {
        out << "\t//count: " << m_namespaceSets[i].size() << "\t[";
        for (uint32_t m : m_namespaceSets[i]) out << m << "\t";
        out << "]\r\n";
    }
    out << "//}\r\n\r\n";
    out << "//multi name table size: " << m_multinames.size() << "\r\n//{\r\n";
    for (size_t i = 1; i < m_multinames.size(); ++i) {
        const AS3Multiname& mn = m_multinames[i];
        out << "\t//kind: " << int(mn.m_kind) << "\t[";
        // Each kind lists the index fields it holds: a QName its namespace then name, a Multiname
        // its name then namespace set, a MultinameL only the set. RTQNameL kinds print a fixed
        // label, and unknown kinds print empty brackets.
        switch (mn.m_kind) {
        case AS3_QName: case AS3_QNameA: out << mn.m_namespace << ",\t" << mn.m_name; break;
        case AS3_Multiname: case AS3_MultinameA: out << mn.m_name << ",\t" << mn.m_namespaceSet; break;
        case AS3_RTQName: case AS3_RTQNameA: out << mn.m_name; break;
        case AS3_RTQNameL: out << "CONSTANT_RTQnameL"; break;
        case AS3_RTQNameLA: out << "CONSTANT_RTQnameLA"; break;
        case AS3_MultinameL: case AS3_MultinameLA: out << mn.m_namespaceSet; break;
        default: break;
        }
        out << "]\r\n";
    }
    out << "//}\r\n\r\n";
}

void AS3abcCodeSegment::DumpMethodInfo(std::ostream& out, const AS3MethodInfo& info) {
    // Each string index is followed by its string in parentheses.
    out << "\t//method name:" << info.m_name << "(" << Esc(m_pool.GetString(info.m_name)) << ")\r\n";
    out << "\t//return type:" << info.m_returnType << "\r\n";
    out << "\t//method flag:" << int(info.m_flags) << "\r\n";
    out << "\t//param count:" << info.m_paramTypes.size() << "\r\n";
    out << "\t//param type:[";
    for (uint32_t t : info.m_paramTypes) out << t << "\t";
    out << "]\r\n";
    // Parameter names and option values are listed only when the method's flags mark them present.
    if (info.m_flags & AS3MethodInfo::HasParamNames) {
        out << "\t//param name:[";
        for (uint32_t n : info.m_paramNames) out << n << "(" << Esc(m_pool.GetString(n)) << ")\t";
        out << "]\r\n";
    }
    if (info.m_flags & AS3MethodInfo::HasOptional) {
        out << "\t//option count:" << info.m_options.size() << "\r\n\t//option value:[";
        for (const AS3ValueKind& o : info.m_options) out << "<" << int(o.m_kind) << o.m_value << ">\t";
        out << "]\r\n";
    }
}

void AS3abcCodeSegment::DumpMetaDataInfo(std::ostream& out, const AS3MetaDataInfo& md) {
    for (size_t i = 0; i < md.m_keys.size(); ++i) {
        // A key without a matching value pairs with value index 0.
        const uint32_t value = i < md.m_values.size() ? md.m_values[i] : 0;
        out << "\t[" << md.m_keys[i] << "(" << Esc(m_pool.GetString(md.m_keys[i])) << "),\t" << value
            << Esc(m_pool.GetString(value)) << ")>\r\n";
    }
}

void AS3abcCodeSegment::DumpTraits(std::ostream& out, const std::vector<AS3Trait>& traits) {
    out << "\t//traits count: " << traits.size() << "\r\n";
    for (size_t i = 0; i < traits.size(); ++i) {
        const AS3Trait& t = traits[i];
        out << "\t\t//trait " << i << ":\r\n\t\t//{\r\n";
        out << "\t\t//trait name: " << t.m_name << Esc(m_pool.GetMultiNameString(t.m_name)) << "\r\n";
        out << "\t\t//trait kind: " << int(t.m_kind) << "\r\n";
        // m_kind, printed above, also carries attribute bits such as AttrMetadata, so the switch
        // uses Kind().
        switch (t.Kind()) {
        case AS3Trait::Slot:
        case AS3Trait::Const:
            out << "\t\t\t//slot index: " << t.m_slotId << "\r\n\t\t\t//type index: " << t.m_typeName
                << "\r\n\t\t\t//value index: " << t.m_valueIndex << "\r\n";
            // The value kind is printed only when a value index is set.
            if (t.m_valueIndex != 0) out << "\t\t//value kind: " << int(t.m_valueKind) << "\r\n";
            break;
        case AS3Trait::Method:
        case AS3Trait::Getter:
        case AS3Trait::Setter:
            out << "\t\t\t//disp index: " << t.m_dispatchId << "\r\n\t\t\t//method index: " << t.m_methodIndex
                << "\r\n";
            break;
        case AS3Trait::Class:
            out << "\t\t\t//slot index: " << t.m_slotId << "\r\n\t\t\t//class index: " << t.m_classIndex << "\r\n";
            break;
        case AS3Trait::Function:
            out << "\t\t\t//slot index: " << t.m_slotId << "\r\n\t\t\t//method index: " << t.m_methodIndex
                << "\r\n";
            break;
        default:
            break;
        }
        // Metadata indices print only when the attribute bit is set and the list is not empty.
        if ((t.m_kind & AS3Trait::AttrMetadata) && !t.m_metadata.empty()) {
            out << "\t\t\t//meta data index count: " << t.m_metadata.size() << "\r\n\t\t\t//[";
            for (uint32_t m : t.m_metadata) out << m << "\t";
            out << "]\r\n";
        }
        out << "\t\t//}\r\n";
    }
}

void AS3abcCodeSegment::DumpInstanceInfo(std::ostream& out, const AS3InstanceInfo& inst) {
    out << "\t//class name:" << inst.m_name << "\r\n\t//super class name:" << inst.m_superName << "\r\n";
    out << "\t//flag: " << int(inst.m_flags) << "\r\n";
    // The protected namespace is printed only when its flag is set.
    if (inst.m_flags & AS3InstanceInfo::ProtectedNs) out << "\t//protected namespace: " << inst.m_protectedNs << "\r\n";
    out << "\t//interface: [";
    for (uint32_t i : inst.m_interfaces) out << i << "\t";
    out << "]\r\n\t//iinit index: " << inst.m_iinit << "\r\n\t//instance traits:\r\n";
    DumpTraits(out, inst.m_traits);
}

void AS3abcCodeSegment::DumpClassInfo(std::ostream& out, const AS3ClassInfo& info) {
    out << "\t//cinit index: " << info.m_cinit << "\r\n\t//class traits:\r\n";
    DumpTraits(out, info.m_traits);
}

void AS3abcCodeSegment::DumpScriptInfo(std::ostream& out) {
    out << "//script info count: " << m_scripts.size() << "\r\n";
    for (size_t i = 0; i < m_scripts.size(); ++i) {
        out << "//Script Info " << i << ": \r\n\t//init index: " << m_scripts[i].m_init << "\r\n\t//traits:\r\n";
        DumpTraits(out, m_scripts[i].m_traits);
    }
}

void AS3abcCodeSegment::DumpMethodBody(std::ostream& out) {
    out << "//method body count: " << m_bodies.size() << "\r\n";
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        const AS3MethodBody& b = m_bodies[i];
        out << "//method body " << i << ":\r\n";
        out << "\t//method info index: " << b.m_method << "\r\n";
        out << "\t//max stack: " << b.m_maxStack << "\r\n";
        out << "\t//max regs: " << b.m_localCount << "\r\n";
        out << "\t//scpe depth: " << b.m_initScopeDepth << "\r\n";
        out << "\t//max scope: " << b.m_maxScopeDepth << "\r\n";
        out << "\t//byte code length: " << b.m_code.size() << "\r\n\t[";
        // Every byte of the body is printed in hex, without decoding instructions.
        for (uint8_t c : b.m_code) out << "0x" << Hex2(c) << "\t";
        out << "]\r\n";
        DumpTraits(out, b.m_traits);
    }
}

// Fills the statement list with the whole block as text: the header, then the constant pool,
// method info, metadata, class, script and method body tables, each added as one statement.
void AS3abcCodeSegment::DumpPCode(bool raw) {
    m_dumpMode = raw ? AS3RawMode : AS3PCodeMode;
    // The header is read as a DoABC2 body whatever the tag code.
    m_pos = 0;
    // The header is a four-byte field, then a NUL-terminated name, then the minor and major
    // version words.
    GetDWord();
    const uint32_t nameStart = m_pos;
    while (m_pos < m_size && m_data[m_pos] != 0) ++m_pos;
    const std::string name =
        m_pos > nameStart ? std::string(reinterpret_cast<const char*>(m_data.data()) + nameStart, m_pos - nameStart)
                          : std::string();
    // Skips the NUL that ends the name.
    GetByte();
    const uint16_t minor = GetWord();
    const uint16_t major = GetWord();
    {
        std::ostringstream s;
        s << "\r\n" << kSlashes19 << "\r\n// Action Info   //\r\n" << kSlashes19 << "\r\n\r\n";
        s << "// info: " << Esc(name) << "\r\n// major version" << major << "\r\n// minor version" << minor
          << "\r\n\r\n";
        AddPStatement(s.str());
    }
    // Runs after the header is read and before any table below is printed.
    ReadBlock(true, false);
    {
        std::ostringstream s;
        m_pool.Dump(s);
        AddPStatement(s.str());
    }
    {
        std::ostringstream s;
        s << "\r\n" << kSlashes19 << "\r\n// Method Info   //\r\n" << kSlashes19 << "\r\n\r\n";
        s << "//method info count: " << m_methods.size() << "\r\n";
        for (size_t i = 0; i < m_methods.size(); ++i) {
            s << "//Method " << i << ":\r\n";
            DumpMethodInfo(s, m_methods[i].m_info);
            s << "\r\n";
        }
        s << "\r\n";
        AddPStatement(s.str());
    }
    {
        std::ostringstream s;
        Heading(s, kSlashes20, "// Meta Data Info //");
        s << "//meta data info count: " << m_metadata.size() << "\r\n";
        for (size_t i = 0; i < m_metadata.size(); ++i) {
            s << "//Meta Data " << i << ": " << m_metadata[i].m_name << "(" << Esc(m_pool.GetString(m_metadata[i].m_name))
              << ")\r\n";
            DumpMetaDataInfo(s, m_metadata[i]);
        }
        s << "\r\n";
        AddPStatement(s.str());
    }
    {
        std::ostringstream s;
        Heading(s, kSlashes20, "// Class Table    //");
        s << "//class count: " << m_classes.size() << "\r\n";
        for (size_t i = 0; i < m_classes.size(); ++i) {
            s << "//Class " << i << ":\r\n";
            DumpInstanceInfo(s, m_classes[i].m_instance);
            DumpClassInfo(s, m_classes[i].m_class);
        }
        s << "\r\n";
        AddPStatement(s.str());
    }
    {
        std::ostringstream s;
        Heading(s, kSlashes20, "// Script Info    //");
        DumpScriptInfo(s);
        s << "\r\n";
        AddPStatement(s.str());
    }
    {
        std::ostringstream s;
        Heading(s, kSlashes20, "// Method Body    //");
        DumpMethodBody(s);
        s << "\r\n";
        AddPStatement(s.str());
    }
}

void AS3abcCodeSegment::DumpConstantPool(std::ostream&) {}
void AS3abcCodeSegment::DumpClassTable(std::ostream&) {}
void AS3abcCodeSegment::DumpException(std::ostream&) {}

// ---------------------------------------------------------------- action segments

// An action block whose bytecode is not ActionScript 1/2 is read as an
// ActionScript 3 block. mode: 0 source, 1 P-code, 2 raw data.
std::string DecompileBytecode2Segment(const CSWFActionSegment& segment, int mode) {
    AS3abcCodeSegment block(segment.m_bytes, segment.m_length, static_cast<unsigned char>(segment.m_swfVersion),
                            nullptr);
    if (mode == 1 || mode == 2)
        block.DumpPCode(mode == 2);
    else
        block.DumpASCode();
    std::string out;
    // Each statement becomes one tab-indented line ending in \r\n.
    for (const auto& st : block.GetStatements()) out += "\t" + st->m_text + "\r\n";
    return out;
}
