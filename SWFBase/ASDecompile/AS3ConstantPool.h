// Constant pool of one ActionScript 3 bytecode block. Every table keeps a
// reserved entry 0; lookups outside a table answer that neutral entry.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "SWFBase/ASDecompile/AS3Class.h"

struct AS3Namespace {
    uint8_t m_kind = 0;
    uint32_t m_name = 0;
};

enum AS3NamespaceKind : uint8_t {
    AS3NsPrivate = 0x05,
    AS3NsNamespace = 0x08,
    AS3NsPackage = 0x16,
    AS3NsPackageInternal = 0x17,
    AS3NsProtected = 0x18,
};

class AS3ConstantPool {
public:
    AS3ConstantPool();
    virtual ~AS3ConstantPool();

    // Drops every entry and puts the reserved entries 0 back.
    void Reset();

    int32_t GetInt(uint32_t index) const;
    uint32_t GetUInt(uint32_t index) const;
    double GetDouble(uint32_t index) const;
    const std::string& GetString(uint32_t index) const;
    const AS3Namespace& GetNamespace(uint32_t index) const;
    const std::string& GetNamespaceName(uint32_t index) const;
    std::vector<uint32_t> GetNamespaceSet(uint32_t index) const;
    std::string GetNamespaceSetName(uint32_t index) const;
    AS3Multiname GetMultiName(uint32_t index) const;
    const AS3Multiname& MultiNameRef(uint32_t index) const;
    uint8_t GetQNameNSType(uint32_t index) const;

    size_t GetIntCount() const { return m_ints.size(); }
    size_t GetUIntCount() const { return m_uints.size(); }
    size_t GetDoubleCount() const { return m_doubles.size(); }
    size_t GetStringCount() const { return m_strings.size(); }
    size_t GetNamespaceCount() const { return m_namespaces.size(); }
    size_t GetNamespaceSetCount() const { return m_namespaceSets.size(); }
    size_t GetMultiNameCount() const { return m_multinames.size(); }

    // Name and value texts.
    std::string GetMNQNameString(uint32_t index) const;
    std::string GetMNFulNameString(uint32_t index) const;
    std::string GetMultiNameString(uint32_t index) const;
    std::string GetMNNameSpaceString(uint32_t index) const;
    std::string GetQNameTypeString(uint32_t index) const;
    std::string GetValueString(uint32_t index, uint8_t kind) const;

    // The pool listing of the whole-block dump.
    void Dump(std::ostream& out) const;

    std::vector<int32_t> m_ints;
    std::vector<uint32_t> m_uints;
    std::vector<double> m_doubles;
    std::vector<std::string> m_strings;
    std::vector<AS3Namespace> m_namespaces;
    std::vector<std::vector<uint32_t>> m_namespaceSets;
    std::vector<AS3Multiname> m_multinames;
};

// Keywords written before a trait's name, by trait kind 0 to 7.
extern const char* const AS3TraitKindNames[8];
