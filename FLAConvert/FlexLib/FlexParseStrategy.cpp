/*
 * Defines the four-space indent step and the helpers that strip one enclosing pair of braces or
 * double quotes.
 */
#include "FLAConvert/FlexLib/FlexParseStrategy.h"

const std::string CFlexParseStrategy::m_szScriptStep = "    ";

std::string CFlexParseStrategy::StrRemoveBrace(const std::string& s)
{
    // "{}" is too short and stays as it is.
    if (s.size() >= 3 && s.front() == '{' && s.back() == '}')
        return s.substr(1, s.size() - 2);
    return s;
}

std::string CFlexParseStrategy::StrRemoveQuotation(const std::string& s)
{
    if (s.size() >= 3 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    if (s == "\"\"")
        return {};
    return s;
}
