// Base of the rebuilding strategies of the Flex parse: the results of the class
// parsed last (element tree, bindings, style rules, XMLList blocks) and the
// string helpers every strategy uses.
#pragma once

#include <list>
#include <string>

#include "FLAConvert/FlexLib/FlexIObject.h"

class AS3Class;
class CSWFParse;

class CFlexParseStrategy {
public:
    // One XMLList declaration: its id and the XML between its tags.
    struct FlexXMLList {
        FlexXMLList(std::string id, std::string xml) : m_szID(std::move(id)), m_szXML(std::move(xml)) {}
        std::string m_szID;
        std::string m_szXML;
    };
    // One binding: target element id, bound property, source expression.
    struct FlexElementStyle {
        std::string m_szID;
        std::string m_szProperty;
        std::string m_szValue;
    };
    // One style rule: selector and its declarations as parallel lists.
    struct FlexStyleFunction {
        std::string m_szSelector;
        std::list<std::string> m_listNames;
        std::list<std::string> m_listValues;
        void AddProperty(const std::string& name, const std::string& value)
        {
            m_listNames.push_back(name);
            m_listValues.push_back(value);
        }
    };

    CFlexParseStrategy(const CFlexParseStrategy&) = delete;
    CFlexParseStrategy& operator=(const CFlexParseStrategy&) = delete;

    virtual void ParseSymbolClass(CSWFParse*) {}
    virtual bool ParseFlexClass(AS3Class*) { return false; }
    virtual std::string GetFlexScript() { return {}; }
    virtual bool HasStyle() { return !m_listStyleFunction.empty(); }
    virtual std::string GetFlexStyle() { return {}; }
    virtual bool HasXMLObjects() { return !m_listXMLList.empty(); }
    virtual void ExportResAndClass(CSWFParse*, std::string) {}

    // 3 or 4; anything else keeps 3.
    void SetFlexVersion(int version) { m_nFlexVersion = (version == 3 || version == 4) ? version : 3; }
    int GetFlexVersion() const { return m_nFlexVersion; }

    // "{x}" -> "x" for texts of three characters or more.
    static std::string StrRemoveBrace(const std::string& s);
    // "\"x\"" -> "x"; two double quotes alone -> "".
    static std::string StrRemoveQuotation(const std::string& s);

    // Indent step of generated script and style text.
    static const std::string m_szScriptStep;

    CFlexIObject* m_pFlexRoot = nullptr;  // owned
    std::list<FlexElementStyle*> m_listElementStyle;  // owned
    std::list<FlexXMLList> m_listXMLList;
    std::list<FlexStyleFunction> m_listStyleFunction;
    std::string m_szClassName;
    int m_nFlexVersion = 3;

protected:
    CFlexParseStrategy() = default;
    // The owner destroys the concrete strategy through its own class.
    ~CFlexParseStrategy() = default;
};
