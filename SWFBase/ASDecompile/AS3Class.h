// Plain records of one ActionScript 3 bytecode block: multinames, methods with
// their signatures and bodies, exception handlers, traits and classes. The block
// reader (AS3abcCodeSegment) fills them; records point at each other by index.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

class AS3abcCodeSegment;
class AS3ConstantPool;

// How a method body is written: decompiled source, P-code listing or raw listing.
enum AS3SourceCodeMode : uint8_t {
    AS3SourceMode = 1,
    AS3PCodeMode = 2,
    AS3RawMode = 3,
};

// Multiname kinds as the block stores them.
enum AS3MultinameKind : uint8_t {
    AS3_QName = 0x07,
    AS3_QNameA = 0x0D,
    AS3_RTQName = 0x0F,
    AS3_RTQNameA = 0x10,
    AS3_RTQNameL = 0x11,
    AS3_RTQNameLA = 0x12,
    AS3_Multiname = 0x09,
    AS3_MultinameA = 0x0E,
    AS3_MultinameL = 0x1B,
    AS3_MultinameLA = 0x1C,
    AS3_TypeName = 0x1D,
};

struct AS3Multiname {
    enum Flag : uint8_t {
        kAttribute = 0x01,
        kQualified = 0x02,
        kRuntimeNamespace = 0x04,
        kRuntimeName = 0x08,
        kTypeName = 0x10,
    };

    uint8_t m_kind = 0;
    uint32_t m_name = 0;
    uint32_t m_namespace = 0;
    uint32_t m_namespaceSet = 0;
    uint32_t m_typeBase = 0;
    uint32_t m_typeParam = 0;
    uint8_t m_flags = 0;

    void SetKind(uint8_t kind);
    bool IsRuntime() const { return (m_flags & (kRuntimeNamespace | kRuntimeName)) != 0; }
    bool IsAttribute() const { return (m_flags & kAttribute) != 0; }
    bool IsQualified() const { return (m_flags & kQualified) != 0; }
    bool HasRuntimeName() const { return (m_flags & kRuntimeName) != 0; }
    bool HasRuntimeNamespace() const { return (m_flags & kRuntimeNamespace) != 0; }
    bool IsTypeName() const { return (m_flags & kTypeName) != 0; }

    // Name texts; a null pool gives "".
    static std::string GetValidName(const std::string& text);
    std::string GetQNameString(const AS3ConstantPool* pool) const;
    std::string GetFullNameString(const AS3ConstantPool* pool) const;
    std::string GetNameSpaceString(const AS3ConstantPool* pool) const;

    // Forms with the nesting depth of TypeName records (a block may make them
    // refer to themselves); past the limit a name reads as "*".
    std::string QNameText(const AS3ConstantPool& pool, int depth) const;
    std::string FullNameText(const AS3ConstantPool& pool, int depth) const;
    std::string NameSpaceText(const AS3ConstantPool& pool, int depth) const;
    std::string TypeParameterText(const AS3ConstantPool& pool, int depth, bool full) const;
};

struct AS3ValueKind {
    uint8_t m_kind = 0;
    uint32_t m_value = 0;
};

struct AS3Exception {
    uint32_t m_from = 0;
    uint32_t m_to = 0;
    uint32_t m_target = 0;
    uint32_t m_type = 0;
    uint32_t m_varName = 0;
};

class AS3Trait {
public:
    enum Kind : uint8_t { Slot = 0, Method = 1, Getter = 2, Setter = 3, Class = 4, Function = 5, Const = 6 };
    enum Attr : uint8_t { AttrFinal = 0x10, AttrOverride = 0x20, AttrMetadata = 0x40 };

    uint32_t m_name = 0;
    uint8_t m_kind = 0;
    uint32_t m_slotId = 0;
    uint32_t m_typeName = 0;
    uint32_t m_valueIndex = 0;
    uint8_t m_valueKind = 0;
    uint32_t m_dispatchId = 0;
    uint32_t m_methodIndex = 0;
    uint32_t m_classIndex = 0;
    std::vector<uint32_t> m_metadata;
    AS3abcCodeSegment* m_pSegment = nullptr;
    bool m_static = false;

    uint8_t Kind() const { return m_kind & 0x0F; }
    void SetParentSeg(AS3abcCodeSegment* seg) { m_pSegment = seg; }
    void SetStatic(bool s) { m_static = s; }
    bool IsStatic() const { return m_static; }
    bool IsVariable() const { return Kind() == Slot || Kind() == Const; }
    bool IsFunction() const {
        const uint8_t k = Kind();
        return k == Method || k == Getter || k == Setter || k == Function;
    }
    bool IsClass() const { return Kind() == Class; }

    // Writes the trait as the class printer does, without initialiser statements.
    void Dump(std::ostream& out, uint8_t indent);
};

struct AS3MethodBody {
    uint32_t m_method = 0;
    uint32_t m_maxStack = 0;
    uint32_t m_localCount = 0;
    uint32_t m_initScopeDepth = 0;
    uint32_t m_maxScopeDepth = 0;
    uint32_t m_codeOffset = 0;
    std::vector<uint8_t> m_code;
    std::vector<AS3Exception> m_exceptions;
    std::vector<AS3Trait> m_traits;
};

class AS3Method;

class AS3MethodInfo {
public:
    enum Flag : uint8_t { NeedArguments = 0x01, NeedRest = 0x04, HasOptional = 0x08, HasParamNames = 0x80 };

    uint32_t m_name = 0;
    uint8_t m_flags = 0;
    uint32_t m_returnType = 0;
    std::vector<uint32_t> m_paramTypes;
    std::vector<uint32_t> m_paramNames;
    std::vector<AS3ValueKind> m_options;
    uint32_t m_traitName = 0xFFFFFFFFu;

    std::string GenParamName(AS3abcCodeSegment* seg, unsigned long index) const;
    void DumpDefinition(std::ostream& out, AS3abcCodeSegment* seg, AS3Method* method,
                        const std::string& name, const std::string& prefix) const;
};

class AS3Method {
public:
    uint32_t m_index = 0;
    AS3MethodInfo m_info;
    std::vector<AS3MethodBody*> m_bodies;  // observed; the segment owns the bodies
    AS3abcCodeSegment* m_pSegment = nullptr;
    bool m_static = false;

    void SetParentSeg(AS3abcCodeSegment* seg) { m_pSegment = seg; }
    void SetStatic(bool s) { m_static = s; }
    bool IsStatic() const { return m_static; }
    AS3MethodBody* GetMethodBody() const { return m_bodies.empty() ? nullptr : m_bodies.front(); }
    void AddMethodBody(AS3MethodBody* body) { m_bodies.push_back(body); }

    // Parameter names in order, then "args" (rest) or "arguments".
    void GetParamName(std::vector<std::string>& names) const;
    // Writes the method as the class printer does, with a new line first.
    void Dump(std::ostream& out, uint8_t indent, const std::string& name, const std::string& prefix);
};

struct AS3InstanceInfo {
    enum Flag : uint8_t { Sealed = 0x01, Final = 0x02, Interface = 0x04, ProtectedNs = 0x08 };
    uint32_t m_name = 0;
    uint32_t m_superName = 0;
    uint8_t m_flags = 0;
    uint32_t m_protectedNs = 0;
    std::vector<uint32_t> m_interfaces;
    uint32_t m_iinit = 0;
    std::vector<AS3Trait> m_traits;
};

struct AS3ClassInfo {
    uint32_t m_cinit = 0;
    std::vector<AS3Trait> m_traits;
};

class AS3Class {
public:
    uint32_t m_index = 0;
    AS3InstanceInfo m_instance;
    AS3ClassInfo m_class;
    std::set<std::string> m_importPackages;
    bool m_private = false;
    std::set<AS3Class*> m_privateClasses;  // observed; printed after the class
    AS3abcCodeSegment* m_pSegment = nullptr;
    std::map<std::string, std::string> m_usedShortNames;  // short name -> the package it stands for

    void SetParentSeg(AS3abcCodeSegment* seg) { m_pSegment = seg; }
    bool IsPrivate() const { return m_private; }
    // Import lines leave out internal, empty and qualified package names.
    static bool IsImportable(const std::string& package);

    const std::string& GetClassFullName();
    const std::string& GetClassQName();
    const std::string& GetClassPackageName();

    // A name as this class writes it: short when its package is the class's own or
    // imported (recording the import), full when the short name is taken.
    std::string GetMultiNameStringInClass(const AS3Multiname& mn);
    std::string GetMultiNameStringInClass(uint32_t index);

    void Dump(std::ostream& out, uint8_t indent, uint8_t mode, bool endComments, int braceStyle,
              int indentWidth);
    void DumpImportPackages(std::ostream& out, uint8_t indent, uint8_t mode, bool endComments,
                            int braceStyle, int indentWidth);
    void DumpEmbedRes(std::ostream& out, const std::string& resText, uint8_t indent, uint8_t mode,
                      bool endComments, int braceStyle, int indentWidth);

private:
    // Sets the style, writes the declaration into `declaration` and answers the
    // package line with the imports.
    std::string PackageHead(uint8_t indent, uint8_t mode, bool endComments, int braceStyle, int indentWidth,
                            std::string& declaration);

    std::string m_fullName;
    std::string m_shortName;
    std::string m_packageName;
    bool m_fullNameDone = false;
    bool m_shortNameDone = false;
    bool m_packageNameDone = false;
};
