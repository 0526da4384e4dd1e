// Process-wide instances of the Flex project writer, the Flex parse and the
// FLA exporter, shared by the browser, the export windows and the batch.
// Instance and ReleaseInstance hold the conversion lock; so must every export
// run that uses an instance.
#pragma once

#include "FLAConvert/FlaLib/FLAExportCore.h"
#include "FLAConvert/FlexLib/FlexExport.h"
#include "FLAConvert/FlexLib/FlexParse.h"

class CExportFlex : public CFlexExport {
public:
    static CExportFlex* Instance();
    static void ReleaseInstance();
};

class CParseFlex : public CFlexParse {
public:
    static CParseFlex* Instance();
    static void ReleaseInstance();
};

// The FLA exporter whose options its windows and the batch share.
class CFLAExport : public CFLAExportCore {
public:
    static CFLAExport* Instance();
    static void ReleaseInstance();
};

class CCocoaSWFParser;

// For a movie that counts as Flex and passes the Flex parse (of the CParseFlex
// instance, released first), adds the "*" application node and one "*" node
// per component class under the Action group, after its package folders.
// Answers the number of nodes added; `flexParsed` (when given) tells whether
// the movie counts as Flex and the Flex parse succeeded.
int AddFlexTreeNodes(CCocoaSWFParser& movie, bool* flexParsed = nullptr);
