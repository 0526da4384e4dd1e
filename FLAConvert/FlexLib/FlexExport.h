// The Flex project writer: a recognised Flex movie as a Flex Builder project
// (project files, embedded assets, one MXML document per class), and the MXML
// text of one class for previews.
#pragma once

#include <list>
#include <sstream>
#include <string>

#include "FLAConvert/FlexLib/FlexParseStrategy.h"
#include "FLAConvert/FlexLib/FlexProject.h"

class AS3Class;
class CFlexParse;
class FlexXMLWriter;

enum ExportProgressFlags : int { kProgressStart = 0, kProgressStep = 1, kProgressEnd = 2 };
using ExportProgressHook = long* (*)(ExportProgressFlags, int);

class CFlexExport : public CFlexProject {
public:
    CFlexExport() = default;

    // Writes <folder>/<projectName>/. True when the project files were written,
    // every component class parsed and every document could be written.
    bool ExportFlexProject(CFlexParse* parse, const unsigned char* folder, const unsigned char* projectName,
                           ExportProgressHook hook, int version, bool styleFile);
    bool CreatMXMLFiles(const std::string& className, CFlexParse* parse);
    // The MXML text of one class; false (text untouched) when it cannot be built.
    bool PreviewMXML(CFlexParse* parse, AS3Class* flexClass, std::string& text);

    // The document of the class `parse` parsed last; false when the XML writer
    // refused a name or text of it (a control character), with `out` left empty.
    bool GenMXMLContent(std::ostringstream& out, CFlexParse* parse, std::ostringstream& styleOut, bool styleFile,
                        const std::string& styleName);
    void InsertXMLList(std::ostringstream& out, std::string& text, CFlexParse* parse);
    static std::string TransferString(const std::string& text, const std::string& from, const std::string& to);
    static std::string BEPTranferDataProviderData(const std::string& text);
    static std::string BEPDataProvider(const std::string& text);
    // Quotes and apostrophes written as entities in element text become
    // characters again; attribute values keep them escaped.
    static std::string UnescapeElementText(const std::string& text);

    bool m_bStyleFile = false;
};

void WriteFlexChildElement(FlexXMLWriter& writer, CFlexIObject* element);
void WriteFlexXMLList(std::ostringstream& out, const std::list<CFlexParseStrategy::FlexXMLList>* objects);
std::string GetUTF8String(std::string text);
