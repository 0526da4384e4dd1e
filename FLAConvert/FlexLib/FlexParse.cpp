/*
 * Decides whether a movie holds a Flex application and hands single classes to the CVovoruParse
 * strategy. ParseFlexSWF must run first: it stores the movie and records the application and
 * component classes, which ParseSymbolClass and ExportResAndClass then use. The getters read the
 * strategy's results for the class parsed last. A class counts as Flex when its decoded
 * constructor looks up UIComponentDescriptor.
 */
#include "FLAConvert/FlexLib/FlexParse.h"

#include "FLAConvert/FlexLib/FlexMethodCode.h"
#include "FLAConvert/FlexLib/VovoruParse.h"
#include "SWFBase/ASDecompile/AS3Class.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/SWFParse/SWFParse.h"

std::atomic<int> g_iRef_CFlexParse{0};

CFlexParse::CFlexParse(FlexMethodSource* source) : m_pSource(source)
{
    // Without a caller's source, the facade owns a default one; the strategy shares whichever
    // pointer results.
    if (m_pSource == nullptr) {
        m_ownSource = std::make_unique<FlexMethodSource>();
        m_pSource = m_ownSource.get();
    }
    m_pStrategy = std::make_unique<CVovoruParse>(m_pSource);
    // The atomic increment gives each facade a distinct serial, even when facades are created on
    // several threads.
    m_nRef = ++g_iRef_CFlexParse;
}

CFlexParse::~CFlexParse()
{
    m_pSWF = nullptr;
    // The strategy goes first, before the source it was given.
    m_pStrategy.reset();
}

bool CFlexParse::ParseFlexSWF(CSWFParse* swf)
{
    // Names and values are read as plain source text.
    CHTMLScope plain(false);
    // Stored before the checks, so a later ParseSymbolClass sees whatever movie was last passed
    // here.
    m_pSWF = swf;
    if (swf == nullptr)
        return false;
    // Only movies of script type 2 are read; others are marked non-Flex without any decoding.
    if (swf->m_nScriptType != 2) {
        swf->SetFlexFlag(false);
        return false;
    }
    for (AS3abcCodeSegment* block : swf->m_abcSegments) {
        if (block == nullptr)
            continue;
        block->ParseStructure(false);
        if (!block->HasFlexMainClass())
            continue;
        bool heldApplication = false;
        // Each class whose constructor builds descriptors is either the application, which a later
        // one replaces, or a component.
        for (AS3Class& cls : block->GetClasses()) {
            if (!IsContainUIComponentDescriptor(&cls))
                continue;
            if (IsExtendApplication(&cls)) {
                m_pAppClass = &cls;
                m_szAppClassName = GetClassName(&cls);
                heldApplication = true;
            } else {
                m_mapComponent.emplace(&cls, GetClassName(&cls));
            }
        }
        // The search ends at the first block that held an application; blocks before it may still
        // have added components.
        if (heldApplication)
            break;
    }
    // Components alone do not make an application, so the movie's Flex flag is cleared.
    if (m_pAppClass != nullptr)
        return true;
    swf->SetFlexFlag(false);
    return false;
}

bool CFlexParse::ParseSymbolClass()
{
    if (m_pSWF == nullptr)
        return false;
    m_pStrategy->ParseSymbolClass(m_pSWF);
    return true;
}

void CFlexParse::ExportResAndClass(const std::string& folder) { m_pStrategy->ExportResAndClass(m_pSWF, folder); }

bool CFlexParse::ParseFlexClass(AS3Class* cls)
{
    if (!IsContainUIComponentDescriptor(cls))
        return false;
    return m_pStrategy->ParseFlexClass(cls);
}

CFlexIObject* CFlexParse::GetFlexElements() const { return m_pStrategy->m_pFlexRoot; }

const std::list<CFlexParseStrategy::FlexXMLList>& CFlexParse::GetFlexXMLObjects() const
{
    return m_pStrategy->m_listXMLList;
}

std::string CFlexParse::GetFlexScript() { return m_pStrategy->GetFlexScript(); }
std::string CFlexParse::GetFlexStyle() { return m_pStrategy->GetFlexStyle(); }
bool CFlexParse::HasStyle() { return m_pStrategy->HasStyle(); }
bool CFlexParse::HasXMLObjects() { return m_pStrategy->HasXMLObjects(); }

bool CFlexParse::IsContainUIComponentDescriptor(AS3Class* cls)
{
    if (cls == nullptr || cls->m_pSegment == nullptr)
        return false;
    AS3Method* ctor = cls->m_pSegment->GetMethod(cls->m_instance.m_iinit);
    // Checked first, so a class without a constructor body is refused without a decode being
    // counted.
    if (ctor == nullptr || ctor->GetMethodBody() == nullptr)
        return false;
    std::unique_ptr<FlexMethodCode> code =
        m_pSource->Decompile(cls->m_pSegment, cls, cls->m_instance.m_iinit, GetClassName(cls));
    return code && code->looksUpDescriptor;
}

bool CFlexParse::IsExtendApplication(AS3Class* cls) { return GetSuperClassName(cls) == "Application"; }

std::string CFlexParse::GetClassName(AS3Class* cls)
{
    return cls != nullptr ? cls->GetMultiNameStringInClass(cls->m_instance.m_name) : std::string();
}

std::string CFlexParse::GetSuperClassName(AS3Class* cls)
{
    return cls != nullptr ? cls->GetMultiNameStringInClass(cls->m_instance.m_superName) : std::string();
}
