// Script printing: the code of a script that is not inside one of its classes
// (package-level functions, variables and namespaces, and the statements of
// its initialiser), as one package text.
#include <memory>
#include <set>
#include <sstream>

#include "SWFBase/ASDecompile/AS3Decompiler.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

namespace {

CHTMLTag* Html() { return CHTMLTag::Instance(); }

// The first trait that is not a class names the script's package.
const AS3Trait* FirstOwnTrait(const std::vector<AS3Trait>& traits) {
    for (const AS3Trait& t : traits)
        if (!t.IsClass()) return &t;
    return traits.empty() ? nullptr : &traits.front();
}

}  // namespace

// Names in the script's code print as in a class of the script's package: short
// where the package is the script's own or imported.
struct AS3ScriptContext {
    AS3Class names;
    std::unique_ptr<CAS3Decompiler> init;

    AS3ScriptContext(AS3abcCodeSegment* seg, const AS3ScriptInfo& script) {
        names.SetParentSeg(seg);
        names.m_index = 0xFFFFFFFFu;
        if (const AS3Trait* t = FirstOwnTrait(script.m_traits)) names.m_instance.m_name = t->m_name;
    }

    // Decompiles the initialiser; statements that only set up the script's
    // classes are hidden. False when the script has no initialiser body.
    bool Decompile(AS3abcCodeSegment* seg, const AS3ScriptInfo& script, std::ostream& out) {
        AS3Method* method = seg->GetMethod(script.m_init);
        const AS3MethodBody* body = method ? method->GetMethodBody() : nullptr;
        if (body == nullptr) return false;
        const uint32_t length = static_cast<uint32_t>(body->m_code.size());
        auto* code = new unsigned char[length == 0 ? 1 : length];
        std::copy(body->m_code.begin(), body->m_code.end(), code);
        init = std::make_unique<CAS3Decompiler>(seg, &out, code, length);
        init->m_env.InitEnv(&names, method, "");
        init->DumpASCode();
        std::set<std::string> classes;
        for (const AS3Trait& t : script.m_traits)
            if (t.IsClass()) classes.insert(names.GetMultiNameStringInClass(t.m_name));
        for (CSWFStatement* st : init->m_statements) {
            const bool setup = st->m_code == kAS3_setproperty && st->m_operands.size() == 2 &&
                               classes.count(st->m_operands[0]->m_text) != 0;
            if (setup || st->m_code == kAS3_returnvoid) st->m_type = kStHidden;
        }
        return true;
    }

    bool HasStatements() const {
        if (!init) return false;
        for (const CSWFStatement* st : init->m_statements) {
            if (st->m_type == kStHidden || (st->m_type == kStPlain && st->m_code == 0)) continue;
            // Labels and the jumps to them are the compiler's, not the script's.
            if (st->m_type == kStPlain && (st->m_code == kAS3_label || st->m_code == kAS3_jump)) continue;
            return true;
        }
        return false;
    }
};

bool AS3ScriptInfo::HasOwnCode() const {
    if (m_pSegment == nullptr) return false;
    for (const AS3Trait& t : m_traits)
        if (!t.IsClass()) return true;
    CHTMLScope plain(false);
    std::ostringstream scratch;
    AS3ScriptContext context(m_pSegment, *this);
    AS3Class* saved = m_pSegment->GetCurrentClass();
    m_pSegment->SetCurrentClass(&context.names);
    const bool code = context.Decompile(m_pSegment, *this, scratch) && context.HasStatements();
    m_pSegment->SetCurrentClass(saved);
    return code;
}

std::string AS3ScriptInfo::PackageName() const {
    if (m_pSegment == nullptr) return std::string();
    const AS3ConstantPool& pool = m_pSegment->GetConstantPool();
    // Definitions in a file-private namespace name no package: take the first
    // public or package-internal one, classes last.
    for (bool classes : {false, true}) {
        for (const AS3Trait& t : m_traits) {
            if (t.IsClass() != classes) continue;
            const uint8_t kind = pool.GetQNameNSType(t.m_name);
            if (kind != AS3NsPackage && kind != AS3NsPackageInternal) continue;
            CHTMLScope plain(false);  // kept for the tree: never the escaped view form
            return pool.GetMNNameSpaceString(t.m_name);
        }
    }
    return std::string();
}

void AS3ScriptInfo::DumpCode(std::ostream& out, uint8_t mode, bool endComments, int braceStyle,
                             int indentWidth) {
    AS3abcCodeSegment* seg = m_pSegment;
    if (seg == nullptr) return;
    seg->SetDumpMode(mode);
    seg->SetCodeStyle(endComments, braceStyle, indentWidth);
    seg->ClearIndent();
    AS3ScriptContext context(seg, *this);
    AS3Class* saved = seg->GetCurrentClass();
    seg->SetCurrentClass(&context.names);
    std::ostringstream body;
    for (AS3Trait& t : m_traits)
        if (t.IsVariable()) seg->DumpTrait(body, 1, &t, nullptr);
    for (AS3Trait& t : m_traits)
        if (t.IsFunction()) {
            seg->SetCurrentClass(&context.names);
            seg->DumpTrait(body, 1, &t, nullptr);
        }
    seg->SetCurrentClass(&context.names);
    if (mode == AS3SourceMode) {
        if (context.Decompile(seg, *this, body)) {
            body << "\r\n";
            seg->GenStatement(body, context.init.get(), 1);
        }
    } else if (AS3Method* init = seg->GetMethod(m_init)) {
        seg->DumpMethod(body, 1, init, "", "", true);
    }
    seg->SetCurrentClass(saved);
    std::string r = Html()->AddColorTag("package", 0) + " " + PackageName() + "\r\n{\r\n";
    for (const std::string& p : context.names.m_importPackages)
        if (AS3Class::IsImportable(p))
            r += seg->GetIndent(1) + Html()->AddColorTag("import", 0) + " " + p + ".*;\r\n";
    r += body.str() + "}\r\n";
    out << Html()->AddHTMLTopHead(r);
}
