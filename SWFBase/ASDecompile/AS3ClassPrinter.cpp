// Class and script printing: turns the model of a block into source text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "KMCommon/common/ScriptString.h"
#include "SWFBase/ASDecompile/AS3Decompiler.h"
#include "SWFBase/ASDecompile/AS3DecompilerLimits.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

CHTMLTag* Html() { return CHTMLTag::Instance(); }

// A decompiler over a fresh copy of a body's code, set up for the method.
std::unique_ptr<CAS3Decompiler> MakeDecompiler(AS3abcCodeSegment* seg, std::ostream& out, AS3Class* cls,
                                               AS3Method* method, const std::string& name) {
    // The caller must make sure the method has a body, because the body is dereferenced here
    // without a check.
    const AS3MethodBody* body = method->GetMethodBody();
    const uint32_t length = static_cast<uint32_t>(body->m_code.size());
    unsigned char* code = new unsigned char[length == 0 ? 1 : length];
    if (length != 0) std::memcpy(code, body->m_code.data(), length);
    auto d = std::make_unique<CAS3Decompiler>(seg, &out, code, length);
    // PrintStatement later reads the class back from m_env to shorten the names of nested
    // functions.
    d->m_env.InitEnv(cls, method, name);
    return d;
}

// Statement types after which GenStatement opens a brace and indents one level further.
bool IsBlockStartType(uint16_t t) {
    switch (t) {
    case 128: case 130: case 132: case 134: case 135: case 139: case 143: case 146: case 147:
    case 148: case 152: case 154: case 156: case 158: case 160: case 162: case 164:
        return true;
    default:
        return false;
    }
}

// Statement types that close a brace and step the indent back one level.
bool IsBlockEndType(uint16_t t) {
    switch (t) {
    case 129: case 133: case 136: case 142: case 145: case 149: case 150: case 151: case 153:
    case 155: case 157: case 159: case 161: case 163: case 165:
        return true;
    default:
        return false;
    }
}

// Keeps an object on a print path for one scope.
template <typename T>
class PathEntry {
public:
    // Pushes on construction and pops on destruction, so the path is restored on every exit from
    // the enclosing scope. Copying is deleted, so one entry can never pop twice.
    PathEntry(std::vector<const T*>& path, const T* item) : m_path(path) { m_path.push_back(item); }
    ~PathEntry() { m_path.pop_back(); }
    PathEntry(const PathEntry&) = delete;
    PathEntry& operator=(const PathEntry&) = delete;

private:
    std::vector<const T*>& m_path;
};

}  // namespace

// Rejects empty names and any name that contains "as$" or a colon.
bool AS3Class::IsImportable(const std::string& p) {
    return !p.empty() && p.find("as$") == std::string::npos && p.find(':') == std::string::npos;
}

bool AS3abcCodeSegment::BeginPrint(const void* item) {
    // With neither a class nor a method on the path, this is a new top-level print, so the set of
    // printed items starts over.
    if (m_classPath.empty() && m_methodPath.empty()) m_printed.clear();
    // Classes and methods nested together are capped at kAS3MaxPrintDepth. Deeper items are
    // refused, just like repeats.
    if (m_classPath.size() + m_methodPath.size() >= kAS3MaxPrintDepth) return false;
    // insert fails for an item already printed in this top-level print, which stops both cycles
    // and duplicate output.
    return m_printed.insert(item).second;
}

const std::string& AS3abcCodeSegment::NamespaceDeclaredName(const std::string& uri) {
    // The map is built lazily on the first lookup and reused afterwards.
    if (!m_namespaceNamesBuilt) {
        m_namespaceNamesBuilt = true;
        m_namespaceNames = {
            {"http://www.adobe.com/2006/actionscript/flash/proxy", "flash_proxy"},
            {"http://www.adobe.com/2006/actionscript/flash/objectproxy", "object_proxy"},
            {"http://www.adobe.com/2006/flex/mx/internal", "mx_internal"},
            {"http://adobe.com/AS3/2006/builtin", "AS3"},
        };
        // Each constant trait with the tested value kind and a nonzero value index maps its
        // namespace URI to the constant's name. Later traits overwrite earlier ones that have the
        // same URI.
        auto add = [this](const std::vector<AS3Trait>& traits) {
            for (const AS3Trait& t : traits)
                if (t.Kind() == AS3Trait::Const && t.m_valueKind == 0x08 && t.m_valueIndex != 0)
                    m_namespaceNames[m_pool.GetNamespaceName(t.m_valueIndex)] = m_pool.GetMNQNameString(t.m_name);
        };
        // Scripts are scanned first, then each class's static and instance traits. For one URI the
        // last declaration in that order wins, even over the four built-in names.
        for (const AS3ScriptInfo& s : m_scripts) add(s.m_traits);
        for (const AS3Class& c : m_classes) {
            add(c.m_class.m_traits);
            add(c.m_instance.m_traits);
        }
    }
    // A function-local static gives the not-found case a reference that stays valid after the
    // function returns.
    static const std::string kNone;
    auto it = m_namespaceNames.find(uri);
    return it == m_namespaceNames.end() ? kNone : it->second;
}

std::vector<std::string> AS3abcCodeSegment::ClassMetadata(const AS3Class* cls) {
    std::vector<std::string> lines;
    auto from = [&](const std::vector<AS3Trait>& traits) {
        for (const AS3Trait& t : traits) {
            // Only class traits that point at this class by index and carry the metadata attribute
            // add lines.
            if (!t.IsClass() || t.m_classIndex != cls->m_index || !(t.m_kind & AS3Trait::AttrMetadata)) continue;
            for (uint32_t index : t.m_metadata) {
                // Metadata indexes outside the table are skipped rather than read.
                if (index >= m_metadata.size()) continue;
                const AS3MetaDataInfo& md = m_metadata[index];
                std::string line = "[" + Html()->InsteadBrackets(m_pool.GetString(md.m_name));
                std::string args;
                for (size_t i = 0; i < md.m_values.size(); ++i) {
                    // A value with no key, or with key 0, prints alone: keys [k] and values [a, b]
                    // give "k=a, b".
                    const uint32_t key = i < md.m_keys.size() ? md.m_keys[i] : 0;
                    if (!args.empty()) args += ", ";
                    if (key != 0) args += Html()->InsteadBrackets(m_pool.GetString(key)) + "=";
                    args += Html()->AddColorTag(
                        Html()->InsteadBrackets(GetBackslashStringUTF8(m_pool.GetString(md.m_values[i]), true)), 2);
                }
                lines.push_back(line + (args.empty() ? "" : "(" + args + ")") + "]");
            }
        }
    };
    // Only script-level traits are scanned, so metadata is found only for classes that a script
    // trait declares.
    for (const AS3ScriptInfo& s : m_scripts) from(s.m_traits);
    return lines;
}

// ---------------------------------------------------------------- class entries

std::string AS3Class::PackageHead(uint8_t indent, uint8_t mode, bool endComments, int braceStyle, int indentWidth,
                                  std::string& declaration) {
    AS3abcCodeSegment* seg = m_pSegment;
    seg->SetDumpMode(mode);
    seg->SetCodeStyle(endComments, braceStyle, indentWidth);
    seg->ClearIndent();
    // The declaration first: writing it records the imports.
    std::ostringstream body;
    // DumpClass fills m_importPackages while it writes, so the import lines can only be built
    // afterwards. The declaration is kept in a string so the caller can place it after them.
    seg->DumpClass(body, indent, this);
    declaration = body.str();
    std::string r = Html()->AddColorTag("package", 0) + " " + GetClassPackageName() + "\r\n{\r\n";
    for (const std::string& p : m_importPackages)
        if (IsImportable(p)) r += seg->GetIndent(1) + Html()->AddColorTag("import", 0) + " " + p + ".*;\r\n";
    return r;
}

void AS3Class::Dump(std::ostream& out, uint8_t indent, uint8_t mode, bool endComments, int braceStyle,
                    int indentWidth) {
    if (m_pSegment == nullptr) return;
    AS3abcCodeSegment* seg = m_pSegment;
    // A private class prints bare: import lines at column zero, a blank line only if there are
    // imports, then the declaration.
    if (IsPrivate()) {
        // A file-private class stands outside the package of its file.
        seg->SetDumpMode(mode);
        seg->SetCodeStyle(endComments, braceStyle, indentWidth);
        seg->ClearIndent();
        std::ostringstream text;
        seg->DumpClass(text, 0, this);
        std::string r;
        for (const std::string& p : m_importPackages)
            if (IsImportable(p)) r += Html()->AddColorTag("import", 0) + " " + p + ".*;\r\n";
        if (!r.empty()) r += "\r\n";
        out << Html()->AddHTMLTopHead(r + text.str());
        return;
    }
    std::string body;
    std::string r = PackageHead(indent, mode, endComments, braceStyle, indentWidth, body);
    r += "\r\n" + body + "}\r\n";
    // The loop walks a sorted copy, so private classes print in index order, and changes to
    // m_privateClasses during printing do not disturb the iteration.
    const std::set<AS3Class*> privates = m_privateClasses;
    std::vector<AS3Class*> ordered(privates.begin(), privates.end());
    std::sort(ordered.begin(), ordered.end(), [](AS3Class* a, AS3Class* b) { return a->m_index < b->m_index; });
    for (AS3Class* c : ordered) {
        // The class itself is skipped if it appears in its own private set.
        if (c == this) continue;
        std::ostringstream text;
        seg->DumpClass(text, 0, c);
        // Before each private class, the import set of this class, not of the private class, is
        // written again.
        for (const std::string& p : m_importPackages)
            if (IsImportable(p)) r += "\r\n" + Html()->AddColorTag("import", 0) + " " + p + ".*;\r\n";
        r += "\r\n" + text.str() + "\r\n";
    }
    out << Html()->AddHTMLTopHead(r);
}

void AS3Class::DumpEmbedRes(std::ostream& out, const std::string& resText, uint8_t indent, uint8_t mode,
                            bool endComments, int braceStyle, int indentWidth) {
    if (m_pSegment == nullptr) return;
    std::string body;
    std::string r = PackageHead(indent, mode, endComments, braceStyle, indentWidth, body);
    // The resource text goes between the imports and the declaration, indented by four spaces
    // whatever indentWidth is.
    r += "    " + resText;
    r += "\r\n" + body + "}\r\n";
    out << Html()->AddHTMLTopHead(r);
}

void AS3Class::DumpImportPackages(std::ostream& out, uint8_t indent, uint8_t mode, bool endComments,
                                  int braceStyle, int indentWidth) {
    if (m_pSegment == nullptr) return;
    AS3abcCodeSegment* seg = m_pSegment;
    {
        std::ostringstream scratch;  // only its effect on the import sets counts
        // The declaration is printed into a discarded stream only to fill m_importPackages. The
        // settings below are applied after this pass, so it runs under whatever mode and style the
        // segment already has.
        seg->DumpClass(scratch, indent, this);
    }
    seg->SetDumpMode(mode);
    seg->ClearIndent();
    seg->SetCodeStyle(endComments, braceStyle, indentWidth);
    for (const std::string& p : m_importPackages)
        if (IsImportable(p)) out << seg->GetIndent(indent) << "import " << p << ".*;\r\n";
}

void AS3Trait::Dump(std::ostream& out, uint8_t indent) {
    // No initialiser list is passed, so a slot prints only its constant value, if it has one.
    if (m_pSegment != nullptr) m_pSegment->DumpTrait(out, indent, this, nullptr);
}

void AS3Method::Dump(std::ostream& out, uint8_t indent, const std::string& name, const std::string& prefix) {
    if (m_pSegment != nullptr) m_pSegment->DumpMethod(out, indent, this, name, prefix, true);
}

void AS3ScriptInfo::Dump(std::ostream& out, uint8_t indent, unsigned long number) {
    if (m_pSegment == nullptr) return;
    // The script's init method prints under a name such as "script2$init" for number 2. The traits
    // follow after a line break.
    if (AS3Method* init = m_pSegment->GetMethod(m_init))
        init->Dump(out, indent, "script" + std::to_string(number) + "$init", "");
    out << "\r\n";
    for (AS3Trait& t : m_traits) t.Dump(out, indent);
}

// ---------------------------------------------------------------- declarations

void AS3abcCodeSegment::DumpClass(std::ostream& out, uint8_t indent, AS3Class* cls) {
    // A null class, one already printed in this top-level print, or one past the depth cap prints
    // nothing.
    if (cls == nullptr || !BeginPrint(cls)) return;
    PathEntry<AS3Class> onPath(m_classPath, cls);
    // Name lookups during printing resolve against m_pCurClass, so it is set before any name is
    // asked for.
    m_pCurClass = cls;
    AS3InstanceInfo& inst = cls->m_instance;
    // Private classes get no access word. All others take it from the namespace of their qualified
    // name.
    const std::string access = cls->IsPrivate() ? std::string() : m_pool.GetQNameTypeString(inst.m_name);
    std::string keyword;
    if (inst.m_flags & AS3InstanceInfo::Interface) {
        keyword = access + Html()->AddColorTag("interface", 0) + " ";
    } else {
        keyword = access + Html()->AddColorTag("class", 0) + " ";
        // The prefixes stack outward, so an unsealed final class reads "final dynamic
        // <access>class".
        if (!(inst.m_flags & AS3InstanceInfo::Sealed)) keyword = Html()->AddColorTag("dynamic", 0) + " " + keyword;
        if (inst.m_flags & AS3InstanceInfo::Final) keyword = Html()->AddColorTag("final", 0) + " " + keyword;
    }
    const std::string className = GetMultiNameStringInCurrentClass(inst.m_name);
    for (const std::string& line : ClassMetadata(cls)) out << GetIndent(indent) << line << "\r\n";
    out << GetIndent(indent) << keyword << className;
    if (inst.m_superName != 0) {
        std::string super = GetMultiNameStringInCurrentClass(inst.m_superName);
        const size_t colon = super.find(':');
        // The two characters starting at the first colon become one dot, so "pkg::Base" reads
        // "pkg.Base".
        if (colon != std::string::npos) super.replace(colon, 2, ".");
        out << " " << Html()->AddColorTag("extends", 0) << " " << super;
    }
    if (!inst.m_interfaces.empty()) {
        const bool isInterface = (inst.m_flags & AS3InstanceInfo::Interface) != 0;
        // An interface lists its parents after "extends"; a class lists its interfaces after
        // "implements".
        out << " " << Html()->AddColorTag(isInterface ? "extends" : "implements", 0) << " ";
        for (size_t i = 0; i < inst.m_interfaces.size(); ++i) {
            const uint32_t itf = inst.m_interfaces[i];
            if (i > 0) out << ", ";
            out << GetMultiNameStringInCurrentClass(itf);
            const AS3Multiname& mn = m_pool.MultiNameRef(itf);
            // A Multiname keeps no namespace: take the first qualified name of the same name.
            const std::string package =
                mn.m_namespace == 0 ? FirstPackageOfName(mn.m_name) : mn.GetNameSpaceString(&m_pool);
            // Each interface's package is recorded for import even when the full name was printed.
            // IsImportable filters it out later, when the imports are written.
            cls->m_importPackages.insert(package);
        }
    }
    // Brace style 0 puts the opening brace on its own line at the class indent.
    if (m_braceOnSameLine == 0)
        out << "\r\n" << GetIndent(indent) << "{\r\n";
    else
        out << " {\r\n";

    std::unique_ptr<CAS3Decompiler> init;
    AS3Method* cinit = GetMethod(cls->m_class.m_cinit);
    if (cinit != nullptr) {
        // The static initialiser is marked static even when it has no body or has already been
        // printed.
        cinit->SetStatic(true);
        if (cinit->GetMethodBody() != nullptr && BeginPrint(cinit)) {
            PathEntry<AS3Method> methodOnPath(m_methodPath, cinit);
            init = MakeDecompiler(this, out, cls, cinit, "");
            init->DumpASCode();
        }
    }
    std::vector<CSWFStatement*>* initList = init ? &init->m_statements : nullptr;
    const uint8_t member = static_cast<uint8_t>(indent + 1);
    // Members print in a fixed order: variables (instance, then static), the constructor, methods,
    // then nested classes.
    for (AS3Trait& t : inst.m_traits)
        if (t.IsVariable()) DumpTrait(out, member, &t, initList);
    for (AS3Trait& t : cls->m_class.m_traits)
        if (t.IsVariable()) DumpTrait(out, member, &t, initList);
    const bool isInterface = (inst.m_flags & AS3InstanceInfo::Interface) != 0;
    // Interfaces print no constructor.
    AS3Method* iinit = isInterface ? nullptr : GetMethod(inst.m_iinit);
    // The constructor is printed under the class name, with the class's access word as its prefix.
    if (iinit != nullptr) DumpMethod(out, member, iinit, className, access, true);
    for (AS3Trait& t : cls->m_instance.m_traits)
        if (t.IsFunction()) DumpTrait(out, member, &t, nullptr);
    for (AS3Trait& t : cls->m_class.m_traits)
        if (t.IsFunction()) DumpTrait(out, member, &t, nullptr);
    for (AS3Trait& t : cls->m_instance.m_traits)
        if (t.IsClass()) DumpTrait(out, member, &t, nullptr);
    for (AS3Trait& t : cls->m_class.m_traits)
        if (t.IsClass()) DumpTrait(out, member, &t, nullptr);
    if (init) {
        // Return statements left in the initialiser are hidden, so only its remaining code prints
        // at the end of the class body.
        for (CSWFStatement* st : init->m_statements)
            if (st->m_code == kAS3_returnvoid) st->m_type = kStHidden;
    }
    out << "\r\n";
    // Initialiser statements not used as initial values of variables print as loose code one level
    // inside the class.
    if (init) GenStatement(out, init.get(), member);
    out << GetIndent(indent) << "}\r\n";
    // Cleared so that lookups after this class no longer resolve against it. A nested class
    // printed by DumpTrait has its outer class restored there.
    m_pCurClass = nullptr;
}

namespace {

// Value kinds of a namespace constant (namespace ns = "uri").
bool IsNamespaceValue(uint8_t kind) {
    return kind == 0x05 || kind == 0x08 || (kind >= 0x16 && kind <= 0x1A);
}

}  // namespace

void AS3abcCodeSegment::DumpTrait(std::ostream& out, uint8_t indent, AS3Trait* trait,
                                  std::vector<CSWFStatement*>* initStatements) {
    if (trait == nullptr) return;
    // The access word comes from the qualified name's namespace. If it is empty and the namespace
    // is of namespace kind, the declared name of that namespace is used instead.
    std::string modifiers = m_pool.GetQNameTypeString(trait->m_name);
    if (modifiers.empty() && m_pool.GetQNameNSType(trait->m_name) == AS3NsNamespace) {
        // A member in a namespace of its own: name the namespace where it is known.
        const std::string& ns = NamespaceDeclaredName(m_pool.GetMNNameSpaceString(trait->m_name));
        if (!ns.empty()) modifiers = ns + " ";
    }
    if (trait->IsStatic()) modifiers += "static ";
    // override and final go before the access word, and final is dropped from static members.
    if (trait->m_kind & AS3Trait::AttrOverride) modifiers = "override " + modifiers;
    if ((trait->m_kind & AS3Trait::AttrFinal) && !trait->IsStatic()) modifiers = "final " + modifiers;
    // Tags are stripped from the collected words, and the whole run is coloured once.
    modifiers = Html()->AddColorTag(Html()->RemoveHTMLTags(modifiers), 0);
    const std::string name = GetMultiNameStringInCurrentClass(trait->m_name);
    switch (trait->Kind()) {
    case AS3Trait::Slot:
    case AS3Trait::Const: {
        // A constant whose value is a namespace prints as a namespace declaration with its URI
        // quoted and escaped, not as a const.
        if (trait->Kind() == AS3Trait::Const && trait->m_valueIndex != 0 && IsNamespaceValue(trait->m_valueKind)) {
            // namespace name = "uri";
            const std::string uri = m_pool.GetNamespaceName(trait->m_valueIndex);
            out << GetIndent(indent) << modifiers << Html()->AddColorTag("namespace", 0) << " "
                << m_pool.GetMNQNameString(trait->m_name) << " = "
                << Html()->AddColorTag(Html()->InsteadBrackets(GetBackslashStringUTF8(uri, true)), 2) << ";\r\n";
            break;
        }
        // The keyword is looked up in AS3TraitKindNames by kind, and an untyped member reads ":*".
        out << GetIndent(indent) << modifiers << Html()->AddColorTag(AS3TraitKindNames[trait->Kind()], 0) << " "
            << name << ":" << (trait->m_typeName != 0 ? GetMultiNameStringInCurrentClass(trait->m_typeName) : "*");
        // An initialiser statement matches when it is visible, is a setproperty with exactly two
        // operands, and its first operand's text equals the member's printed name.
        auto matches = [&name](const CSWFStatement* st) {
            return st->m_type != kStHidden && st->m_code == kAS3_setproperty && st->m_operands.size() == 2 &&
                   st->m_operands[0]->m_text == name;
        };
        CSWFStatement* assignment = nullptr;
        if (initStatements != nullptr) {
            auto it = std::find_if(initStatements->begin(), initStatements->end(), matches);
            if (it != initStatements->end()) assignment = *it;
        }
        // A constant value stored in the trait wins. A matching assignment is hidden so the value
        // does not print twice.
        if (trait->m_valueIndex != 0) {
            out << " = " << Html()->AddColorTag(m_pool.GetValueString(trait->m_valueIndex, trait->m_valueKind), 2);
            if (assignment != nullptr) assignment->m_type = kStHidden;
        } else if (assignment != nullptr) {
            // A function expression prints in full, as in a statement.
            CSWFStatement value(kStPlain, kAS3_setproperty, 0, assignment->m_operands[1]->m_text, 0);
            out << " = ";
            PrintStatement(out, nullptr, indent, &value);
            // Marked hidden, which also stops another member from matching the same assignment.
            assignment->m_type = kStHidden;
        }
        out << ";\r\n";
        break;
    }
    case AS3Trait::Method:
    case AS3Trait::Getter:
    case AS3Trait::Setter:
    case AS3Trait::Function: {
        std::string shown = name;
        if (trait->Kind() == AS3Trait::Getter) shown = Html()->AddColorTag("get", 0) + " " + name;
        if (trait->Kind() == AS3Trait::Setter) shown = Html()->AddColorTag("set", 0) + " " + name;
        if (AS3Method* m = GetMethod(trait->m_methodIndex)) {
            // The method takes its static flag from the trait before it prints.
            m->SetStatic(trait->IsStatic());
            DumpMethod(out, indent, m, shown, modifiers, true);
        }
        break;
    }
    case AS3Trait::Class:
        if (trait->m_classIndex < m_classes.size()) {
            // DumpClass clears m_pCurClass when it finishes, so the outer class is saved here and
            // restored afterwards.
            AS3Class* saved = m_pCurClass;
            DumpClass(out, indent, &m_classes[trait->m_classIndex]);
            // The nested declaration ends its own class; names go on in the outer one.
            m_pCurClass = saved;
        }
        break;
    default:
        break;
    }
}

void AS3abcCodeSegment::DumpMethodInClass(std::ostream& out, uint8_t indent, AS3Method* method, AS3Class* cls,
                                          const std::string& name, const std::string& prefix, bool newLineFirst) {
    // Sets the class used for name lookups for this one method, and clears it afterwards.
    m_pCurClass = cls;
    DumpMethod(out, indent, method, name, prefix, newLineFirst);
    m_pCurClass = nullptr;
}

void AS3abcCodeSegment::DumpMethod(std::ostream& out, uint8_t indent, AS3Method* method, const std::string& name,
                                   const std::string& prefix, bool newLineFirst) {
    if (method == nullptr) return;
    // The line break and indent are written before the check, so even a refused method starts on
    // its own line.
    if (newLineFirst) out << "\r\n" << GetIndent(indent);
    if (!BeginPrint(method)) {
        // A method that refers back to one being printed, or was printed, is named only.
        out << "function ()";
        return;
    }
    PathEntry<AS3Method> onPath(m_methodPath, method);
    method->m_info.DumpDefinition(out, this, method, name, prefix);
    // A method with no body, such as an interface member, ends with a semicolon after its
    // signature.
    if (method->GetMethodBody() == nullptr) {
        out << ";\r\n";
        return;
    }
    if (m_braceOnSameLine)
        out << " {\r\n";
    else
        out << "\r\n" << GetIndent(indent) << "{\r\n";
    std::unique_ptr<CAS3Decompiler> d = MakeDecompiler(this, out, m_pCurClass, method, name);
    const uint8_t inner = static_cast<uint8_t>(indent + 1);
    if (m_dumpMode == AS3SourceMode) {
        d->DumpASCode();
        GenStatement(out, d.get(), inner);
    } else if (m_dumpMode == AS3PCodeMode) {
        d->DumpPCode(false);
        GenPCode(out, d.get());
    } else {
        d->DumpPCode(true);
        GenRawData(out, d.get());
    }
    out << GetIndent(indent) << "}";
    // After the closing brace, a line break follows only together with the end comment.
    if (m_endComments) out << Html()->AddColorTag("// end function", 1) << "\r\n";
}

// ---------------------------------------------------------------- statements

void AS3abcCodeSegment::GenStatement(std::ostream& out, CAS3Decompiler* d, uint8_t indent) {
    // Kept as an int so the close branches can hold it at zero or above. It is clamped to 255
    // whenever it is used.
    int level = indent;
    auto ind = [this, &level]() -> const std::string& { return GetIndent(static_cast<uint8_t>(std::min(level, 255))); };
    // Opens a block in the configured brace style, and everything after it is indented one level
    // more.
    auto brace = [&]() {
        if (m_braceOnSameLine == 0) out << "\r\n" << ind();
        out << "{\r\n";
        ++level;
    };
    // Printing a nested function may append to nothing here: walk by index.
    for (size_t i = 0; i < d->m_statements.size(); ++i) {
        CSWFStatement* st = d->m_statements[i];
        const uint16_t t = st->m_type;
        if (t == kStPlain) {
            // Plain statements with code 0 print nothing.
            if (st->m_code == 0) continue;
            if (st->m_code == kAS3_label) {
                // A label prints as its comment; a case line made from one prints once.
                out << ind();
                // The label's text prints as a coloured comment only when it starts with "//".
                // PrintStatement then drops such text, so it appears only once.
                if (Html()->RemoveHTMLTags(st->m_text).rfind("//", 0) == 0)
                    out << Html()->AddColorTag(Html()->RemoveHTMLTags(st->m_text), 1);
                PrintStatement(out, d, static_cast<uint8_t>(std::min(level, 255)), st);
                out << "\r\n";
            } else {
                out << ind();
                PrintStatement(out, d, static_cast<uint8_t>(std::min(level, 255)), st);
                // Tests on the plain text, so coloured and plain output agree.
                if (Html()->RemoveHTMLTags(st->m_text).rfind("case", 0) != 0) out << ";";
                out << "\r\n";
            }
        } else if (t == kStElse || t == kStElseIf) {
            // An else or else-if closes the open block, prints on the next line at the outer
            // level, and opens a new block.
            level = std::max(level - 1, 0);
            out << ind() << "}\r\n" << ind();
            PrintStatement(out, d, static_cast<uint8_t>(std::min(level, 255)), st);
            brace();
        } else if (IsBlockStartType(t) && t != kStFunctionLit) {
            out << ind();
            PrintStatement(out, d, static_cast<uint8_t>(std::min(level, 255)), st);
            brace();
        } else if (t == kStDoEnd) {
            // The statement that closes a do loop prints on the same line as its closing brace.
            level = std::max(level - 1, 0);
            out << ind() << "}";
            PrintStatement(out, d, static_cast<uint8_t>(std::min(level, 255)), st);
            out << "\r\n";
        } else if (IsBlockEndType(t)) {
            level = std::max(level - 1, 0);
            out << ind() << "}";
            // With end comments off, only the brace prints.
            if (m_endComments) {
                out << Html()->AddColorTag(Html()->RemoveHTMLTags(st->m_text), 1);
                PrintStatement(out, d, static_cast<uint8_t>(std::min(level, 255)), st);
            }
            out << "\r\n";
        } else if (t == kStBreak || t == kStContinue) {
            out << ind();
            PrintStatement(out, d, static_cast<uint8_t>(std::min(level, 255)), st);
            out << "\r\n";
        }
    }
}

void AS3abcCodeSegment::PrintStatement(std::ostream& out, CAS3Decompiler* d, uint8_t indent,
                                       CSWFStatement* statement) {
    const std::string& text = statement->m_text;
    // Text with no function mark prints as it stands, except that text starting with "//" is
    // dropped.
    if (GetMethodIndex(text, 0) == -1) {
        if (Html()->RemoveHTMLTags(text).rfind("//", 0) != 0) out << text;
        return;
    }
    size_t pos = 0;
    bool first = true;
    // Each nested function is written as three marks. The text before the first mark is printed,
    // the method index sits between the second and third, and printing resumes after the third.
    // Each search steps 3 characters past the previous mark.
    while (true) {
        const size_t m1 = text.find(kFuncMark, pos);
        if (m1 == std::string::npos) break;
        const size_t m2 = text.find(kFuncMark, m1 + 3);
        if (m2 == std::string::npos) break;
        const size_t m3 = text.find(kFuncMark, m2 + 3);
        if (m3 == std::string::npos) break;
        // Pieces after the first continue at the indent of the nested function's lines.
        if (!first) out << GetIndent(indent);
        out << text.substr(pos, m1 - pos);
        first = false;
        // A negative or unknown index prints a bare "function ()".
        const long n = std::atol(text.substr(m2 + 3, m3 - m2 - 3).c_str());
        AS3Method* m = n >= 0 ? GetMethod(static_cast<unsigned long>(n)) : nullptr;
        if (m != nullptr) {
            std::string name;
            if (m->m_info.m_traitName != 0xFFFFFFFFu) {
                name = d != nullptr && d->m_env.m_pClass != nullptr
                           ? d->m_env.m_pClass->GetMultiNameStringInClass(m->m_info.m_traitName)
                           : m_pool.GetMNFulNameString(m->m_info.m_traitName);
            } else if (d != nullptr) {
                auto own = d->m_functionNames.find(static_cast<uint32_t>(n));
                if (own != d->m_functionNames.end()) name = own->second;
            }
            // The nested function prints in full, inline, without a leading line break.
            DumpMethod(out, indent, m, name, "", false);
        } else {
            out << "function ()";
        }
        pos = m3 + 3;
    }
    // Text after the last complete mark follows at the statement's indent.
    out << GetIndent(indent) << text.substr(pos);
}

void AS3abcCodeSegment::DumpASCode() {
    ReadBlock(true, false);
    m_dumpMode = AS3SourceMode;
    std::ostringstream text;
    // The output starts with a line giving the script count, then each script under a "//Script
    // i:" line. All of it becomes one statement through AddPStatement.
    text << "//script count: " << m_scripts.size() << "\r\n";
    for (size_t i = 0; i < m_scripts.size(); ++i) {
        text << "//Script " << i << ":" << "\r\n";
        m_scripts[i].Dump(text, 0, static_cast<unsigned long>(i));
        text << "\r\n";
    }
    text << "\r\n";
    AddPStatement(text.str());
}
