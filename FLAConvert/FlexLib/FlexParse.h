// The Flex parse: decides whether a movie is a Flex application built by the
// MXML compiler, names its application and component classes, and rebuilds one
// class at a time as an MXML element tree. One facade serves one movie on one
// thread.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "FLAConvert/FlexLib/FlexParseStrategy.h"

class AS3Class;
class CSWFParse;
class CVovoruParse;
class FlexMethodSource;

class CFlexParse {
public:
    // Decoding goes through `source` (not owned; the decompiler when null).
    explicit CFlexParse(FlexMethodSource* source = nullptr);
    ~CFlexParse();
    CFlexParse(const CFlexParse&) = delete;
    CFlexParse& operator=(const CFlexParse&) = delete;

    bool ParseFlexSWF(CSWFParse* swf);
    bool ParseSymbolClass();
    void ExportResAndClass(const std::string& folder);
    bool ParseFlexClass(AS3Class* cls);

    CFlexIObject* GetFlexElements() const;
    const std::list<CFlexParseStrategy::FlexXMLList>& GetFlexXMLObjects() const;
    std::string GetFlexScript();
    std::string GetFlexStyle();
    bool HasStyle();
    bool HasXMLObjects();

    bool IsContainUIComponentDescriptor(AS3Class* cls);
    bool IsExtendApplication(AS3Class* cls);
    bool IsFlexClass(AS3Class* cls) { return IsContainUIComponentDescriptor(cls); }
    bool IsFlexAppClass(AS3Class* cls) { return IsContainUIComponentDescriptor(cls) && IsExtendApplication(cls); }
    static std::string GetClassName(AS3Class* cls);
    static std::string GetSuperClassName(AS3Class* cls);

    CVovoruParse* Strategy() const { return m_pStrategy.get(); }

    std::string m_szAppClassName;
    AS3Class* m_pAppClass = nullptr;             // not owned
    std::map<AS3Class*, std::string> m_mapComponent;
    CSWFParse* m_pSWF = nullptr;                 // not owned
    int m_nRef = 0;

private:
    FlexMethodSource* m_pSource;
    std::unique_ptr<FlexMethodSource> m_ownSource;
    std::unique_ptr<CVovoruParse> m_pStrategy;
};

// Serial numbers of the facades; batch workers create them concurrently.
extern std::atomic<int> g_iRef_CFlexParse;
