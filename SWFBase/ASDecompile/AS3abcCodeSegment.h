// One ActionScript 3 bytecode block (from a DoABC tag): its own copy of the
// bytes, the model read from them, and the printers of its classes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "SWFBase/ASDecompile/AS3Class.h"
#include "SWFBase/ASDecompile/AS3ConstantPool.h"

class CSWFTag;
class CSWFStatement;
class CAS3Decompiler;

struct AS3MetaDataInfo {
    uint32_t m_name = 0;
    std::vector<uint32_t> m_keys;
    std::vector<uint32_t> m_values;
};

class AS3ScriptInfo {
public:
    uint32_t m_init = 0;
    std::vector<AS3Trait> m_traits;
    AS3abcCodeSegment* m_pSegment = nullptr;

    void SetParentSeg(AS3abcCodeSegment* seg) { m_pSegment = seg; }
    void Dump(std::ostream& out, uint8_t indent, unsigned long number);

    // True when the script has code of its own: functions, variables or
    // namespaces outside its classes, or an initialiser that does more than
    // set up its classes.
    bool HasOwnCode() const;
    // The package of the script's first definition outside its classes.
    std::string PackageName() const;
    // The script's own code as one package: its definitions outside classes,
    // then the statements of its initialiser (source mode) or the
    // initialiser's listing.
    void DumpCode(std::ostream& out, uint8_t mode, bool endComments, int braceStyle, int indentWidth);
};

class AS3abcCodeSegment {
public:
    AS3abcCodeSegment(const unsigned char* data, unsigned long offset, unsigned long size,
                      unsigned char tagCode, CSWFTag* tag);
    AS3abcCodeSegment(const unsigned char* data, unsigned long size, unsigned char tagCode,
                      CSWFTag* tag);
    ~AS3abcCodeSegment();
    AS3abcCodeSegment(const AS3abcCodeSegment&) = delete;
    AS3abcCodeSegment& operator=(const AS3abcCodeSegment&) = delete;

    // Reads the block once; with constantPoolOnly only the header and the pool.
    void ParseStructure(bool constantPoolOnly);
    bool IsParsed() const { return m_parsed; }
    // True when the last read met the end of the bytes or a count that the
    // remaining bytes cannot hold (what was read before stays).
    bool IsTruncated() const { return m_truncated; }
    // What stopped the read early; empty when nothing said why.
    const std::string& TruncationReason() const { return m_truncation; }

    // Bounded readers: past the end they answer 0 (or "") and mark the block truncated.
    uint8_t GetByte();
    uint16_t GetWord();
    uint32_t GetDWord();
    uint32_t GetU30();
    double GetDouble();
    std::string GetString();
    static std::string GetTrueString(const char* text, size_t length);

    const unsigned char* GetBufInfo(unsigned long& size, unsigned long& tagCode,
                                    unsigned long& offset) const;
    void SetCodeStyle(bool endComments, int braceOnSameLine, int indentWidth);
    // The DoABC record the block was read from; not owned, may be null.
    CSWFTag* GetTag() const { return m_tag; }
    bool HasFlexMainClass() const { return m_hasApplication && m_hasComponentDescriptor; }

    AS3Method* GetMethod(unsigned long index);
    // The script whose initialiser makes the function, itself or through the
    // functions it makes (-1 when no initialiser does).
    int32_t ScriptOfFunction(uint32_t method);
    AS3Class* GetClass(unsigned long index);
    AS3Class* FindPrivateClass(const std::string& qname);
    int GetMethodIndex(const std::string& text, uint8_t n) const;
    std::string GetMultiNameStringInCurrentClass(uint32_t index);
    std::string GetQNameTypeString(uint32_t index) const { return m_pool.GetQNameTypeString(index); }

    AS3ConstantPool& GetConstantPool() { return m_pool; }
    const AS3ConstantPool& GetConstantPool() const { return m_pool; }
    const std::vector<AS3Class>& GetClasses() const { return m_classes; }
    std::vector<AS3Class>& GetClasses() { return m_classes; }
    size_t GetClassCount() const { return m_classes.size(); }
    const std::vector<AS3Method>& GetMethods() const { return m_methods; }
    const std::vector<AS3MethodBody>& GetMethodBodies() const { return m_bodies; }
    const std::vector<AS3ScriptInfo>& GetScripts() const { return m_scripts; }
    std::vector<AS3ScriptInfo>& GetScripts() { return m_scripts; }
    const std::vector<AS3MetaDataInfo>& GetMetaData() const { return m_metadata; }
    uint16_t GetMajorVersion() const { return m_majorVersion; }
    uint16_t GetMinorVersion() const { return m_minorVersion; }

    // Printing (class printer).
    const std::string& GetIndent(uint8_t level);
    void ClearIndent();
    void DumpClass(std::ostream& out, uint8_t indent, AS3Class* cls);
    void DumpTrait(std::ostream& out, uint8_t indent, AS3Trait* trait,
                   std::vector<CSWFStatement*>* initStatements);
    void DumpMethod(std::ostream& out, uint8_t indent, AS3Method* method, const std::string& name,
                    const std::string& prefix, bool newLineFirst);
    void DumpMethodInClass(std::ostream& out, uint8_t indent, AS3Method* method, AS3Class* cls,
                           const std::string& name, const std::string& prefix, bool newLineFirst);
    void GenStatement(std::ostream& out, CAS3Decompiler* decompiler, uint8_t indent);
    void PrintStatement(std::ostream& out, CAS3Decompiler* decompiler, uint8_t indent,
                        CSWFStatement* statement);
    void GenPCode(std::ostream& out, CAS3Decompiler* decompiler);
    void GenRawData(std::ostream& out, CAS3Decompiler* decompiler);
    // The whole block as source, stored as one statement.
    void DumpASCode();
    void AddPStatement(const std::string& text);
    // The whole block as a listing, stored as seven statements (one per section).
    void DumpPCode(bool raw);
    void DumpMethodInfo(std::ostream& out, const AS3MethodInfo& info);
    void DumpMetaDataInfo(std::ostream& out, const AS3MetaDataInfo& md);
    void DumpInstanceInfo(std::ostream& out, const AS3InstanceInfo& inst);
    void DumpClassInfo(std::ostream& out, const AS3ClassInfo& info);
    void DumpScriptInfo(std::ostream& out);
    void DumpMethodBody(std::ostream& out);
    void DumpTraits(std::ostream& out, const std::vector<AS3Trait>& traits);
    void DumpConstantPool(std::ostream& out);
    void DumpClassTable(std::ostream& out);
    void DumpException(std::ostream& out);
    const std::vector<std::unique_ptr<CSWFStatement>>& GetStatements() const { return m_statements; }

    AS3Class* GetCurrentClass() const { return m_pCurClass; }
    void SetCurrentClass(AS3Class* cls) { m_pCurClass = cls; }
    uint8_t GetDumpMode() const { return m_dumpMode; }
    void SetDumpMode(uint8_t mode) { m_dumpMode = mode; }
    bool GetEndComments() const { return m_endComments; }
    int GetBraceOnSameLine() const { return m_braceOnSameLine; }
    int GetIndentWidth() const { return m_indentWidth; }

private:
    friend class AS3abcReaderAccess;

    // Reads the block from the start; withHeader82 skips the flags word and name.
    void ReadBlock(bool withHeader82, bool constantPoolOnly);
    void ReadConstantPool();
    void ReadMethods();
    void ReadMetaData();
    void ReadClasses();
    void ReadScripts();
    void ReadMethodBodies();
    void ReadTraits(std::vector<AS3Trait>& traits, bool isStatic);
    // A count of entries that each take at least minBytes; a count the rest of
    // the block cannot hold marks the block truncated and answers 0.
    uint32_t ReadCount(uint32_t minBytes);
    size_t Remaining() const { return m_pos < m_size ? m_size - m_pos : 0; }
    bool Take(size_t n);
    void ClearModel();

    std::vector<std::unique_ptr<CSWFStatement>> m_statements;
    uint16_t m_majorVersion = 0;
    uint16_t m_minorVersion = 0;
    bool m_parsed = false;
    bool m_truncated = false;
    std::string m_truncation;
    AS3ConstantPool m_pool;
    std::vector<AS3MetaDataInfo> m_metadata;
    std::vector<AS3Method> m_methods;
    std::vector<AS3Class> m_classes;
    std::vector<AS3ScriptInfo> m_scripts;
    std::vector<AS3MethodBody> m_bodies;
    uint32_t m_tagCode = 0;
    std::vector<uint8_t> m_data;
    uint32_t m_size = 0;
    uint32_t m_pos = 0;
    std::vector<std::unique_ptr<std::string>> m_indentCache;
    bool m_endComments = true;
    int m_braceOnSameLine = 0;
    int m_indentWidth = 4;
    AS3Class* m_pCurClass = nullptr;
    bool m_hasApplication = false;
    bool m_hasComponentDescriptor = false;
    uint32_t m_offsetInTag = 0;
    CSWFTag* m_tag = nullptr;
    uint8_t m_dumpMode = AS3SourceMode;
    // Classes and methods being printed, outermost first: a class or method that
    // refers back to one of them is not printed again inside itself.
    std::vector<const AS3Class*> m_classPath;
    std::vector<const AS3Method*> m_methodPath;
    // Classes and methods printed since the outermost print entry: each is
    // printed once, so names that refer to one another cannot multiply the text.
    std::set<const void*> m_printed;
    // Lookup indexes built on first use.
    std::map<std::string, AS3Class*> m_privateByName;
    size_t m_privateIndexedClasses = static_cast<size_t>(-1);
    std::unordered_map<uint32_t, std::string> m_packageOfName;
    bool m_packageOfNameBuilt = false;
    std::vector<int32_t> m_functionScript;
    bool m_functionScriptBuilt = false;

public:
    // Starts printing a class or method; false when it is being printed or was
    // printed already in this entry, or when printing is nested too deep.
    bool BeginPrint(const void* item);
    // The first non-empty namespace text of a multiname with this name, in pool order.
    const std::string& FirstPackageOfName(uint32_t name);
    // The declared name of a custom namespace (by its URI): a namespace
    // constant of the block, or one of the player's own; "" when unknown.
    const std::string& NamespaceDeclaredName(const std::string& uri);
    // The metadata lines ("[Name(key="value")]") of the trait that declares a class.
    std::vector<std::string> ClassMetadata(const AS3Class* cls);

private:
    std::unordered_map<std::string, std::string> m_namespaceNames;
    bool m_namespaceNamesBuilt = false;
};
