/*
 * Writes method signatures and parameter names, and works out how a class names itself and the
 * types it refers to. The class's own names are read once from the parent segment's constant pool
 * and cached behind done flags. A referenced name is shortened where it can be, and the class
 * records the packages to import and which package each short name already stands for, so later
 * lookups in the same class stay consistent.
 */
#include "SWFBase/ASDecompile/AS3Class.h"

#include <ostream>

#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

// ---------------------------------------------------------------- methods

std::string AS3MethodInfo::GenParamName(AS3abcCodeSegment* seg, unsigned long index) const {
    // An index past the declared parameter types yields an empty name.
    if (index >= m_paramTypes.size()) return std::string();
    // A listener's event argument reads better as "event"; stored names are ignored.
    if (index == 0 && seg != nullptr) {
        const std::string type = seg->GetMultiNameStringInCurrentClass(m_paramTypes[0]);
        // Only the first parameter is tested: a type text such as "MouseEvent" ends in "Event", so
        // that parameter is named "event".
        if (type.size() >= 5 && type.compare(type.size() - 5, 5, "Event") == 0) return "event";
    }
    // Names are one-based, so index 1 gives "param2".
    return "param" + std::to_string(index + 1);
}

void AS3MethodInfo::DumpDefinition(std::ostream& out, AS3abcCodeSegment* seg, AS3Method* method,
                                   const std::string& name, const std::string& prefix) const {
    CHTMLTag* html = CHTMLTag::Instance();
    out << prefix << html->AddColorTag("function", 0) << " " << name << "(";
    const size_t p = m_paramTypes.size();
    const size_t o = m_options.size();
    for (size_t i = 0; i < p; ++i) {
        out << GenParamName(seg, i);
        if (m_paramTypes[i] != 0 && seg != nullptr)
            out << ":" << html->AddColorTag(seg->GetMultiNameStringInCurrentClass(m_paramTypes[i]), 0);
        // Defaults cover the last o parameters: with p = 3 and o = 1, only i = 2 gets one, read
        // from m_options[2 - (3 - 1)], which is m_options[0].
        if (o != 0 && i + o >= p && seg != nullptr) {
            const AS3ValueKind& v = m_options[i - (p - o)];
            out << " = " << seg->GetConstantPool().GetValueString(v.m_value, v.m_kind);
        }
        if (i + 1 < p) out << ", ";
    }
    if (m_flags & NeedRest) {
        // The rest parameter gets a comma only when fixed parameters come before it, so a
        // rest-only method reads "(... args)".
        if (p != 0) out << ", ";
        out << "... args";
    }
    out << ")";
    if (m_returnType != 0 && seg != nullptr)
        out << " : " << html->AddColorTag(seg->GetMultiNameStringInCurrentClass(m_returnType), 0);
}

void AS3Method::GetParamName(std::vector<std::string>& names) const {
    for (size_t i = 0; i < m_info.m_paramTypes.size(); ++i)
        names.push_back(m_info.GenParamName(m_pSegment, i));
    // A rest parameter wins over the arguments flag when both are set, so at most one extra name
    // is added.
    if (m_info.m_flags & AS3MethodInfo::NeedRest)
        names.push_back("args");
    else if (m_info.m_flags & AS3MethodInfo::NeedArguments)
        names.push_back("arguments");
}

// ---------------------------------------------------------------- class names

const std::string& AS3Class::GetClassFullName() {
    // Without a segment nothing is cached and the empty text is returned, so a later call made
    // with a segment still computes the name.
    if (!m_fullNameDone && m_pSegment != nullptr) {
        CHTMLScope plain(false);  // kept for the tree: never the escaped view form
        m_fullName = m_pSegment->GetConstantPool().GetMNFulNameString(m_instance.m_name);
        m_fullNameDone = true;
    }
    return m_fullName;
}

const std::string& AS3Class::GetClassQName() {
    if (!m_shortNameDone && m_pSegment != nullptr) {
        m_shortName = m_pSegment->GetConstantPool().GetMNQNameString(m_instance.m_name);
        m_shortNameDone = true;
    }
    return m_shortName;
}

const std::string& AS3Class::GetClassPackageName() {
    if (!m_packageNameDone && m_pSegment != nullptr) {
        m_packageName = m_pSegment->GetConstantPool().GetMNNameSpaceString(m_instance.m_name);
        m_packageNameDone = true;
    }
    return m_packageName;
}

std::string AS3Class::GetMultiNameStringInClass(const AS3Multiname& mn) {
    if (m_pSegment == nullptr) return std::string();
    const AS3ConstantPool& pool = m_pSegment->GetConstantPool();
    const std::string full = mn.GetFullNameString(&pool);
    std::string ns = mn.GetNameSpaceString(&pool);
    const std::string q = mn.GetQNameString(&pool);
    std::string result = full;
    if (ns.rfind("http://", 0) == 0) {
        ns.clear();
        result = q;
    }
    if (ns.empty()) return result;
    // A short name stands for one class only: a second package's class of the
    // same name is written in full even when its package is imported.
    const auto used = m_usedShortNames.find(q);
    // If "Sprite" is already mapped to package a, a Sprite from package b gets its full name, and
    // nothing is recorded for it.
    if (used != m_usedShortNames.end() && used->second != ns) return full;
    if (ns != GetClassPackageName()) m_importPackages.insert(ns);
    // emplace keeps an existing entry, so the first package bound to a short name stays bound.
    m_usedShortNames.emplace(q, ns);
    return q;
}

std::string AS3Class::GetMultiNameStringInClass(uint32_t index) {
    if (m_pSegment == nullptr) return std::string();
    return GetMultiNameStringInClass(m_pSegment->GetConstantPool().MultiNameRef(index));
}
