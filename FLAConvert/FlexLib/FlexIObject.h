// The in-memory MXML document a Flex class is rebuilt into: one element with
// its attributes and children, and the text helpers the MXML writer shares.
#pragma once

#include <list>
#include <string>

// Marker that wraps a dataProvider value on both sides; the MXML writer finds
// it and rewrites the value.
extern const char* const _flag_dataProvider;

class CFlexIObject {
public:
    CFlexIObject() = default;
    ~CFlexIObject();
    CFlexIObject(const CFlexIObject&) = delete;
    CFlexIObject& operator=(const CFlexIObject&) = delete;

    // prefix ":" name, e.g. "mx:Button".
    std::string GetElementName() const;
    // Appends the attribute after normalising well-known names and values.
    void AddProperty(std::string name, std::string value);
    // Eight lower-case hex digits of a decimal colour text.
    static std::string dwToColorString(const std::string& text);
    bool ModifiyPropertyByVal(const std::string& oldValue, const std::string& newValue);
    bool ModifiyPropertyByName(const std::string& name, const std::string& value);
    bool DeletePropertyByName(const std::string& name);
    // Depth first, parent before children: the first element holding text as
    // an attribute name (byName) or value.
    static CFlexIObject* FindItemByProperty(CFlexIObject* root, const std::string& text, bool byName);

    std::string m_szName;
    std::string m_szPrefix;
    std::list<std::string> m_listPropNames;
    std::list<std::string> m_listPropValues;
    std::list<CFlexIObject*> m_listChildren;  // owned
};

// Removes the first "[" and then the first "]" when the text holds both.
std::string RemoveOnePairSquareBrackets(std::string text);
// Removes every double quote.
std::string RemoveAllSemicolon(std::string text);
// Resolves the escapes \" \' \n \t; other backslashes stay.
std::string TransferToHtml(std::string text);
