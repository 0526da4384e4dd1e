/*
 * Runs the per-class Flex rebuild. ParseFlexClass clears the previous component's state and builds
 * an empty root. It then records the class, its block and its name, and resets the factory path,
 * the depth and the decode budget. After that it runs classification, the constructor, bindings,
 * styles and embed ids, in that order. Every method decode goes through Decode, which draws on the
 * shared per-class budget and on a method source that is either given or owned. Function markers
 * in decoded text become method indices only when they name a method of the current block.
 */
#include "FLAConvert/FlexLib/VovoruParse.h"

#include "SWFBase/ASDecompile/AS3Class.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

namespace {

// Decodes one class may ask for: factories of a hostile movie can fan out
// without end, while compiler output needs a handful per element.
constexpr size_t kDecodesPerClass = 4096;

}  // namespace

const char* const CVovoruParse::kMxmlNamespace = "http://www.adobe.com/2006/mxml";

// A null source is replaced by an owned default one, which m_ownSource keeps alive as long as the
// parser.
CVovoruParse::CVovoruParse(FlexMethodSource* source) : m_pSource(source)
{
    if (m_pSource == nullptr) {
        m_ownSource = std::make_unique<FlexMethodSource>();
        m_pSource = m_ownSource.get();
    }
}

CVovoruParse::~CVovoruParse()
{
    ReleaseGlobalRes();
    ReleaseComponentRes();
}

void CVovoruParse::ReleaseGlobalRes()
{
    m_listEmbedRes.clear();
    m_listResTag.clear();
}

// Tags in m_listResTag are not owned, so only their entries are cleared. The root and each style
// record are deleted here, and the root pointer is nulled so the next release finds no root.
void CVovoruParse::ReleaseComponentRes()
{
    m_listMemberVar.clear();
    m_listMemberFunc.clear();
    delete m_pFlexRoot;
    m_pFlexRoot = nullptr;
    for (FlexElementStyle* s : m_listElementStyle)
        delete s;
    m_listElementStyle.clear();
    m_listStyleFunction.clear();
    m_listXMLList.clear();
}

// Classification runs before the constructor, so validator elements come before the descriptor
// children and member functions are listed by the time handlers are inlined. m_szClassName must be
// set first because the flag rules compare names with it. A null class or block still returns
// true, leaving only the root BuildFlexObjectTree made.
bool CVovoruParse::ParseFlexClass(AS3Class* cls)
{
    // Names and values are read as plain source text.
    CHTMLScope plain(false);
    ReleaseComponentRes();
    BuildFlexObjectTree();
    m_pCurClass = cls;
    m_pABCSegment = cls != nullptr ? cls->m_pSegment : nullptr;
    m_szClassName = cls != nullptr ? cls->GetMultiNameStringInClass(cls->m_instance.m_name) : std::string();
    m_factoryPath.clear();
    m_depth = 0;
    m_decodeBudget = kDecodesPerClass;
    if (cls == nullptr || m_pABCSegment == nullptr)
        return true;
    ClassifyVarFun(cls);
    ParseConstruction(cls);
    ParseBindingSetup();
    ParseStyle();
    MergeEmbedClassId();
    return true;
}

// Each call uses one unit of budget whether or not the source returns code. Once 4096 are spent,
// every later decode of the class gives null without asking the source.
std::unique_ptr<FlexMethodCode> CVovoruParse::Decode(uint32_t method, const std::string& name)
{
    if (m_pABCSegment == nullptr || m_decodeBudget == 0)
        return nullptr;
    --m_decodeBudget;
    return m_pSource->Decompile(m_pABCSegment, m_pCurClass, method, name);
}

bool CVovoruParse::MethodFromMarker(const std::string& text, uint32_t& method) const
{
    if (m_pABCSegment == nullptr || text.find(kFuncMark) == std::string::npos)
        return false;
    // -1: no marker. Method 0 is a method like any other (often the first
    // factory the compiler wrote).
    const int index = m_pABCSegment->GetMethodIndex(text, 0);
    // Indices beyond the block's methods are refused: in a 32-method block a marker naming 999999
    // is ignored, while 0 is accepted.
    if (index < 0 || static_cast<size_t>(index) >= m_pABCSegment->GetMethods().size())
        return false;
    method = static_cast<uint32_t>(index);
    return true;
}

std::string CVovoruParse::FactoryName(uint32_t method)
{
    AS3Method* m = m_pABCSegment != nullptr ? m_pABCSegment->GetMethod(method) : nullptr;
    if (m == nullptr)
        return {};
    return m_pABCSegment->GetConstantPool().GetString(m->m_info.m_name);
}

std::string CVovoruParse::TraitName(const AS3Trait& trait) const
{
    return m_pCurClass != nullptr ? m_pCurClass->GetMultiNameStringInClass(trait.m_name) : std::string();
}
