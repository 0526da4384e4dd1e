/*
 * Parses an ABC block into a constant pool, method signatures, metadata, classes, scripts and
 * method bodies, and answers the lookups the printers make against that model. All readers share
 * the cursor m_pos over a private copy of the bytes. An overrun or an impossible count sets
 * m_truncated, records the first reason and moves the cursor to the end. After that, readers
 * answer zeros and each table reader returns early, so the tables read so far are kept.
 * ParseStructure reads the sections once, in the format's fixed order, and bodies attach to
 * methods by pointer. Several lookups build their caches on first use.
 */
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"

#include <cstdlib>
#include <cstring>

#include "SWFBase/ASDecompile/AS3Opcodes.h"
#include "SWFBase/ASDecompile/SWFStatement.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

// Kinds of trait with fields after the kind byte.
constexpr uint8_t kTraitSlot = 0, kTraitMethod = 1, kTraitGetter = 2, kTraitSetter = 3,
                  kTraitClass = 4, kTraitFunction = 5, kTraitConst = 6;

}  // namespace

AS3abcCodeSegment::AS3abcCodeSegment(const unsigned char* data, unsigned long offset,
                                     unsigned long size, unsigned char tagCode, CSWFTag* tag)
    : m_tagCode(tagCode), m_offsetInTag(static_cast<uint32_t>(offset)), m_tag(tag) {
    // Null data, zero size or a size beyond 32 bits leaves the block without bytes.
    if (data != nullptr && size > 0 && size <= 0xFFFFFFFFul) {
        m_data.assign(data + offset, data + offset + size);
        m_size = static_cast<uint32_t>(size);
    }
    // One slot for every uint8_t level, so GetIndent never indexes past the cache.
    m_indentCache.resize(256);
}

AS3abcCodeSegment::AS3abcCodeSegment(const unsigned char* data, unsigned long size,
                                     unsigned char tagCode, CSWFTag* tag)
    : AS3abcCodeSegment(data, 0, size, tagCode, tag) {}

AS3abcCodeSegment::~AS3abcCodeSegment() {
    m_statements.clear();
    m_indentCache.clear();
    m_pCurClass = nullptr;
}

// ---------------------------------------------------------------- readers

bool AS3abcCodeSegment::Take(size_t n) {
    // Only the first failure writes m_truncation; later ones keep that message. For example,
    // asking for 4 bytes with 2 left records the position and ends the block.
    if (Remaining() < n) {
        if (!m_truncated)
            m_truncation = "a value at byte " + std::to_string(m_pos) + " runs past the block's end";
        m_pos = m_size;
        m_truncated = true;
        return false;
    }
    return true;
}

uint8_t AS3abcCodeSegment::GetByte() {
    // Answers 0 after a truncation; the same holds for every reader below.
    if (!Take(1)) return 0;
    return m_data[m_pos++];
}

uint16_t AS3abcCodeSegment::GetWord() {
    if (!Take(2)) return 0;
    // Little-endian: bytes 0x10 0x00 give 16.
    uint16_t v = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

uint32_t AS3abcCodeSegment::GetDWord() {
    if (!Take(4)) return 0;
    uint32_t v = 0;
    // Built from the highest byte down, so the first byte in the block is the least significant.
    for (int i = 3; i >= 0; --i) v = (v << 8) | m_data[m_pos + i];
    m_pos += 4;
    return v;
}

uint32_t AS3abcCodeSegment::GetU30() {
    size_t pos = m_pos;
    uint32_t value = 0;
    const bool whole = AS3ReadU30(m_data.data(), m_size, pos, value);
    m_pos = static_cast<uint32_t>(pos);
    // A u30 cut off by the block's end truncates the block but records no message.
    if (!whole) {
        m_pos = m_size;
        m_truncated = true;
    }
    return value;
}

double AS3abcCodeSegment::GetDouble() {
    if (!Take(8)) return 0.0;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | m_data[m_pos + i];
    m_pos += 8;
    double d;
    // memcpy reinterprets the eight little-endian bytes as the double's bit pattern.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::string AS3abcCodeSegment::GetTrueString(const char* text, size_t length) {
    if (text == nullptr || length == 0) return std::string();
    const void* nul = std::memchr(text, 0, length);
    // Text after the first NUL is dropped.
    if (nul != nullptr) length = static_cast<const char*>(nul) - text;
    return std::string(text, length);
}

std::string AS3abcCodeSegment::GetString() {
    const uint32_t length = GetU30();
    // The length is checked against the bytes left before any text is copied.
    if (!Take(length)) return std::string();
    std::string s = GetTrueString(reinterpret_cast<const char*>(m_data.data() + m_pos), length);
    m_pos += length;
    return s;
}

uint32_t AS3abcCodeSegment::ReadCount(uint32_t minBytes) {
    const uint32_t count = GetU30();
    // A count of 2^31 or more is taken as zero entries and does not truncate.
    if (static_cast<int32_t>(count) < 0) return 0;  // a count with the top bit set is none
    if (minBytes == 0) minBytes = 1;
    // The product is taken in 64 bits so it cannot overflow. For example, count 1000 with minBytes
    // 4 and 100 bytes left truncates and answers 0.
    if (static_cast<uint64_t>(count) * minBytes > Remaining()) {
        if (!m_truncated)
            m_truncation = "a count of " + std::to_string(count) + " before byte " +
                           std::to_string(m_pos) + " is more than the block holds";
        m_truncated = true;
        m_pos = m_size;
        return 0;
    }
    return count;
}

// ---------------------------------------------------------------- block

void AS3abcCodeSegment::ClearModel() {
    m_pool.Reset();
    m_metadata.clear();
    m_methods.clear();
    m_classes.clear();
    m_scripts.clear();
    m_bodies.clear();
    m_hasApplication = false;
    m_hasComponentDescriptor = false;
    m_truncated = false;
    m_truncation.clear();
    m_privateByName.clear();
    // -1 never equals a class count, so the next FindPrivateClass rebuilds its index.
    m_privateIndexedClasses = static_cast<size_t>(-1);
    m_packageOfName.clear();
    m_packageOfNameBuilt = false;
}

void AS3abcCodeSegment::ParseStructure(bool constantPoolOnly) {
    // Only the first call reads; later calls do nothing, whatever constantPoolOnly they pass.
    if (m_parsed) return;
    m_parsed = true;
    ReadBlock(m_tagCode == kTagDoABC, constantPoolOnly);
}

void AS3abcCodeSegment::ReadBlock(bool withHeader82, bool constantPoolOnly) {
    ClearModel();
    m_pos = 0;
    if (withHeader82) {
        // Tag 82 starts with four bytes and a name; the loop skips to the NUL, and GetByte
        // consumes it or truncates when there is none.
        GetDWord();
        while (m_pos < m_size && m_data[m_pos] != 0) ++m_pos;
        GetByte();  // the NUL
    }
    m_minorVersion = GetWord();
    m_majorVersion = GetWord();
    ReadConstantPool();
    if (constantPoolOnly) return;
    ReadMethods();
    ReadMetaData();
    ReadClasses();
    ReadScripts();
    ReadMethodBodies();
}

void AS3abcCodeSegment::ReadConstantPool() {
    m_pool.Reset();
    // Each pool counts n and holds entries 1 to n-1 after the reserved entry 0.
    auto entries = [this](uint32_t minBytes) -> uint32_t {
        const uint32_t n = ReadCount(minBytes);
        return n > 0 ? n - 1 : 0;
    };
    if (m_truncated) return;
    uint32_t n = entries(1);
    for (uint32_t i = 0; i < n; ++i) m_pool.m_ints.push_back(static_cast<int32_t>(GetU30()));
    if (m_truncated) return;
    n = entries(1);
    for (uint32_t i = 0; i < n; ++i) m_pool.m_uints.push_back(GetU30());
    if (m_truncated) return;
    n = entries(8);
    for (uint32_t i = 0; i < n; ++i) m_pool.m_doubles.push_back(GetDouble());
    if (m_truncated) return;
    n = entries(1);
    m_pool.m_strings.reserve(n + 1);
    for (uint32_t i = 0; i < n; ++i) {
        std::string s = GetString();
        // Exact matches of these two strings set the block's flags.
        if (s == "Application")
            m_hasApplication = true;
        else if (s == "UIComponentDescriptor")
            m_hasComponentDescriptor = true;
        m_pool.m_strings.push_back(std::move(s));
    }
    if (m_truncated) return;
    // A namespace takes at least a kind byte and a one-byte u30.
    n = entries(2);
    for (uint32_t i = 0; i < n; ++i) {
        AS3Namespace ns;
        ns.m_kind = GetByte();
        ns.m_name = GetU30();
        m_pool.m_namespaces.push_back(ns);
    }
    if (m_truncated) return;
    n = entries(1);
    // An oversized set count truncates, and the loop stops at the next test.
    for (uint32_t i = 0; i < n && !m_truncated; ++i) {
        std::vector<uint32_t> set(ReadCount(1));
        for (auto& member : set) member = GetU30();
        m_pool.m_namespaceSets.push_back(std::move(set));
    }
    if (m_truncated) return;
    n = entries(1);
    for (uint32_t i = 0; i < n && !m_truncated; ++i) {
        AS3Multiname mn;
        mn.SetKind(GetByte());
        switch (mn.m_kind) {
        case AS3_QName:
        case AS3_QNameA:
            mn.m_namespace = GetU30();
            mn.m_namespaceSet = mn.m_namespace;
            mn.m_name = GetU30();
            break;
        case AS3_RTQName:
        case AS3_RTQNameA:
            mn.m_name = GetU30();
            break;
        case AS3_Multiname:
        case AS3_MultinameA:
            mn.m_name = GetU30();
            // For Multiname kinds only the name is kept.
            GetU30();  // the namespace set is not kept
            break;
        case AS3_MultinameL:
        case AS3_MultinameLA:
            GetU30();
            break;
        case AS3_TypeName:
            mn.m_typeBase = GetU30();
            GetU30();  // parameter count: exactly one parameter is read
            mn.m_typeParam = GetU30();
            mn.m_flags |= AS3Multiname::kTypeName;
            break;
        // Unknown kinds read nothing more and are stored with default fields, as are entries cut
        // short by truncation.
        default:
            break;
        }
        m_pool.m_multinames.push_back(mn);
    }
}

void AS3abcCodeSegment::ReadMethods() {
    if (m_truncated) return;
    // A signature takes at least four bytes (count, return type, name, flags).
    const uint32_t count = ReadCount(4);
    m_methods.resize(count);
    for (uint32_t i = 0; i < count && !m_truncated; ++i) {
        AS3Method& m = m_methods[i];
        m.SetParentSeg(this);
        m.m_index = i;
        AS3MethodInfo& info = m.m_info;
        // All ones means no trait names this method yet; ReadTraits fills it in later.
        info.m_traitName = 0xFFFFFFFFu;
        const uint32_t params = ReadCount(1);
        info.m_returnType = GetU30();
        info.m_paramTypes.resize(params);
        for (auto& t : info.m_paramTypes) t = GetU30();
        info.m_name = GetU30();
        info.m_flags = GetByte();
        if (info.m_flags & AS3MethodInfo::HasOptional) {
            const uint32_t options = ReadCount(2);
            info.m_options.resize(options);
            for (auto& o : info.m_options) {
                o.m_value = GetU30();
                o.m_kind = GetByte();
            }
        }
        if (info.m_flags & AS3MethodInfo::HasParamNames) {
            // Each name takes at least one byte, so more names than bytes left ends the block.
            if (params > Remaining()) {
                m_truncated = true;
                m_pos = m_size;
                break;
            }
            info.m_paramNames.resize(params);
            for (auto& p : info.m_paramNames) p = GetU30();
        }
    }
}

void AS3abcCodeSegment::ReadMetaData() {
    if (m_truncated) return;
    const uint32_t count = ReadCount(2);
    m_metadata.resize(count);
    for (uint32_t i = 0; i < count && !m_truncated; ++i) {
        AS3MetaDataInfo& md = m_metadata[i];
        md.m_name = GetU30();
        const uint32_t items = ReadCount(2);
        md.m_keys.resize(items);
        md.m_values.resize(items);
        // All keys come first and then all values, so the two loops must keep this order.
        for (auto& k : md.m_keys) k = GetU30();
        for (auto& v : md.m_values) v = GetU30();
    }
}

void AS3abcCodeSegment::ReadTraits(std::vector<AS3Trait>& traits, bool isStatic) {
    if (m_truncated) return;
    // A trait takes at least a one-byte name and a kind byte.
    const uint32_t count = ReadCount(2);
    traits.resize(count);
    for (uint32_t i = 0; i < count && !m_truncated; ++i) {
        AS3Trait& t = traits[i];
        t.SetParentSeg(this);
        t.SetStatic(isStatic);
        t.m_name = GetU30();
        t.m_kind = GetByte();
        switch (t.Kind()) {
        case kTraitSlot:
        case kTraitConst:
            t.m_slotId = GetU30();
            t.m_typeName = GetU30();
            t.m_valueIndex = GetU30();
            // The value-kind byte is present only when there is a value index.
            if (t.m_valueIndex != 0) t.m_valueKind = GetByte();
            break;
        case kTraitMethod:
        case kTraitGetter:
        case kTraitSetter:
            t.m_dispatchId = GetU30();
            t.m_methodIndex = GetU30();
            break;
        case kTraitClass:
            t.m_slotId = GetU30();
            t.m_classIndex = GetU30();
            break;
        case kTraitFunction:
            t.m_slotId = GetU30();
            t.m_methodIndex = GetU30();
            break;
        default:
            break;
        }
        // A later trait that names the same method overwrites its static flag and trait name.
        if (t.IsFunction() && t.m_methodIndex < m_methods.size()) {
            AS3Method& m = m_methods[t.m_methodIndex];
            m.SetStatic(isStatic);
            m.m_info.m_traitName = t.m_name;
        }
        if (t.m_kind & AS3Trait::AttrMetadata) {
            t.m_metadata.resize(ReadCount(1));
            for (auto& md : t.m_metadata) md = GetU30();
        }
    }
}

void AS3abcCodeSegment::ReadClasses() {
    if (m_truncated) return;
    // An instance record takes at least six bytes and its class record two more.
    const uint32_t count = ReadCount(8);
    m_classes.resize(count);
    for (uint32_t i = 0; i < count && !m_truncated; ++i) {
        AS3Class& c = m_classes[i];
        c.SetParentSeg(this);
        c.m_index = i;
        AS3InstanceInfo& inst = c.m_instance;
        inst.m_name = GetU30();
        inst.m_superName = GetU30();
        inst.m_flags = GetByte();
        if (inst.m_flags & AS3InstanceInfo::ProtectedNs) inst.m_protectedNs = GetU30();
        inst.m_interfaces.resize(ReadCount(1));
        for (auto& itf : inst.m_interfaces) itf = GetU30();
        inst.m_iinit = GetU30();
        ReadTraits(inst.m_traits, false);
        // Marks a class private when the namespace kind of its name is AS3NsPrivate.
        if (m_pool.GetQNameNSType(inst.m_name) == AS3NsPrivate) c.m_private = true;
    }
    // The class records follow all instance records, so a second pass fills them in the same
    // order.
    for (uint32_t i = 0; i < count && !m_truncated; ++i) {
        AS3Class& c = m_classes[i];
        c.m_class.m_cinit = GetU30();
        ReadTraits(c.m_class.m_traits, true);
    }
}

void AS3abcCodeSegment::ReadScripts() {
    if (m_truncated) return;
    // A script takes at least an init index and a trait count.
    const uint32_t count = ReadCount(2);
    m_scripts.resize(count);
    for (uint32_t i = 0; i < count && !m_truncated; ++i) {
        AS3ScriptInfo& s = m_scripts[i];
        s.SetParentSeg(this);
        s.m_init = GetU30();
        ReadTraits(s.m_traits, false);
    }
}

void AS3abcCodeSegment::ReadMethodBodies() {
    if (m_truncated) return;
    // A body record takes at least eight bytes.
    const uint32_t count = ReadCount(8);
    // Sized once: methods keep pointers into this vector.
    m_bodies.resize(count);
    for (uint32_t i = 0; i < count && !m_truncated; ++i) {
        AS3MethodBody& b = m_bodies[i];
        b.m_method = GetU30();
        b.m_maxStack = GetU30();
        b.m_localCount = GetU30();
        b.m_initScopeDepth = GetU30();
        b.m_maxScopeDepth = GetU30();
        const uint32_t length = GetU30();
        // The offset is a position in the block's copy of the bytes, so it includes the tag-82
        // header when there is one.
        b.m_codeOffset = m_pos;
        // Attached before the length check, so a method whose code is cut off still has a body,
        // with empty code.
        if (b.m_method < m_methods.size()) m_methods[b.m_method].AddMethodBody(&b);
        if (!Take(length)) break;
        b.m_code.assign(m_data.begin() + m_pos, m_data.begin() + m_pos + length);
        m_pos += length;
        // An exception entry holds five u30s of at least one byte each.
        const uint32_t exceptions = ReadCount(5);
        b.m_exceptions.resize(exceptions);
        for (auto& e : b.m_exceptions) {
            e.m_from = GetU30();
            e.m_to = GetU30();
            e.m_target = GetU30();
            e.m_type = GetU30();
            e.m_varName = GetU30();
        }
        ReadTraits(b.m_traits, false);
    }
}

// ---------------------------------------------------------------- lookups

const unsigned char* AS3abcCodeSegment::GetBufInfo(unsigned long& size, unsigned long& tagCode,
                                                   unsigned long& offset) const {
    size = m_size;
    tagCode = m_tagCode;
    offset = m_offsetInTag;
    // Answers a null pointer when the block holds no bytes.
    return m_data.empty() ? nullptr : m_data.data();
}

void AS3abcCodeSegment::SetCodeStyle(bool endComments, int braceOnSameLine, int indentWidth) {
    m_endComments = endComments;
    m_braceOnSameLine = braceOnSameLine;
    m_indentWidth = indentWidth;
}

AS3Method* AS3abcCodeSegment::GetMethod(unsigned long index) {
    // Answers null for an index past the methods.
    return index < m_methods.size() ? &m_methods[index] : nullptr;
}

// On first use, walks each script's initialiser for newfunction instructions and records that
// script for each function created. It then walks that function's own code, so functions created
// inside it map to the same script. For example, if the init of script 0 creates function 5 and
// function 5 creates function 7, both map to 0. A function already mapped keeps its first script,
// and each script's own init is left out.
int32_t AS3abcCodeSegment::ScriptOfFunction(uint32_t method) {
    if (!m_functionScriptBuilt) {
        m_functionScriptBuilt = true;
        m_functionScript.assign(m_methods.size(), -1);
        // Each method is walked once at most, so the work is the size of the code.
        for (size_t s = 0; s < m_scripts.size(); ++s) {
            std::vector<uint32_t> todo{m_scripts[s].m_init};
            while (!todo.empty()) {
                const uint32_t index = todo.back();
                todo.pop_back();
                const AS3Method* m = GetMethod(index);
                const AS3MethodBody* body = m != nullptr ? m->GetMethodBody() : nullptr;
                if (body == nullptr) continue;
                const std::vector<uint8_t>& code = body->m_code;
                for (size_t pos = 0; pos < code.size();) {
                    const size_t next = AS3InstructionEnd(code.data(), code.size(), pos);
                    if (code[pos] == kAS3_newfunction) {
                        size_t at = pos + 1;
                        uint32_t f = 0;
                        if (AS3ReadU30(code.data(), code.size(), at, f) && f < m_functionScript.size() &&
                            m_functionScript[f] < 0 && f != m_scripts[s].m_init) {
                            m_functionScript[f] = static_cast<int32_t>(s);
                            todo.push_back(f);
                        }
                    }
                    // Stops on an instruction that does not advance, instead of looping on it.
                    if (next <= pos) break;
                    pos = next;
                }
            }
        }
    }
    // Answers -1 for a method no initialiser reaches and for an index past the methods.
    return method < m_functionScript.size() ? m_functionScript[method] : -1;
}

AS3Class* AS3abcCodeSegment::GetClass(unsigned long index) {
    return index < m_classes.size() ? &m_classes[index] : nullptr;
}

AS3Class* AS3abcCodeSegment::FindPrivateClass(const std::string& qname) {
    // Asked for every coercion and construction: index the private classes once.
    if (m_privateIndexedClasses != m_classes.size()) {
        m_privateByName.clear();
        for (auto& c : m_classes)
            if (c.IsPrivate()) m_privateByName.emplace(c.GetClassQName(), &c);
        m_privateIndexedClasses = m_classes.size();
    }
    auto it = m_privateByName.find(qname);
    return it == m_privateByName.end() ? nullptr : it->second;
}

const std::string& AS3abcCodeSegment::FirstPackageOfName(uint32_t name) {
    if (!m_packageOfNameBuilt) {
        for (const AS3Multiname& mn : m_pool.m_multinames) {
            // Keyed by name string index. Only the first multiname with that name and a non-empty
            // namespace is kept.
            if (m_packageOfName.count(mn.m_name) != 0) continue;
            std::string ns = mn.GetNameSpaceString(&m_pool);
            if (!ns.empty()) m_packageOfName.emplace(mn.m_name, std::move(ns));
        }
        m_packageOfNameBuilt = true;
    }
    static const std::string kNone;
    auto it = m_packageOfName.find(name);
    // Answers a reference into the cache, or into a static empty string when there is no match.
    return it == m_packageOfName.end() ? kNone : it->second;
}

std::string AS3abcCodeSegment::GetMultiNameStringInCurrentClass(uint32_t index) {
    // Without a current class, answers the pool's full name.
    if (m_pCurClass != nullptr) return m_pCurClass->GetMultiNameStringInClass(index);
    return m_pool.GetMNFulNameString(index);
}

int AS3abcCodeSegment::GetMethodIndex(const std::string& text, uint8_t n) const {
    static const std::string kMark = "@%@";
    size_t from = 0;
    size_t marks[3] = {0, 0, 0};
    // Marks come in groups of three, and group n's number sits between its second and third marks.
    // For example, "@%@x@%@12@%@" with n = 0 answers 12. Fewer than 3(n+1) marks answers -1, and
    // text that is not a number answers 0.
    for (int group = 0; group <= n; ++group) {
        for (size_t& mark : marks) {
            const size_t at = text.find(kMark, from);
            if (at == std::string::npos) return -1;
            mark = at;
            from = at + 3;
        }
    }
    const size_t start = marks[1] + 3;
    return std::atoi(text.substr(start, marks[2] - start).c_str());
}

void AS3abcCodeSegment::AddPStatement(const std::string& text) {
    m_statements.push_back(std::make_unique<CSWFStatement>(1, 0, 0, text, 0));
}

const std::string& AS3abcCodeSegment::GetIndent(uint8_t level) {
    // Strings are cached per level with the width in force when they were built, so a new width
    // needs ClearIndent first. DumpCode calls ClearIndent right after SetCodeStyle.
    auto& slot = m_indentCache[level];
    if (!slot) {
        // A width of zero or less gives empty indents; level 2 with width 4 gives eight spaces.
        const int width = m_indentWidth > 0 ? m_indentWidth : 0;
        slot = std::make_unique<std::string>(static_cast<size_t>(level) * width, ' ');
    }
    return *slot;
}

void AS3abcCodeSegment::ClearIndent() {
    for (auto& slot : m_indentCache) slot.reset();
}
