#include "VAVIza/CSWFLib/kroSWFImporter.h"

uint32_t kroSWFImporter::m_motionAnalyzePrecision = 2;
bool kroSWFImporter::m_genGuidline = true;
bool kroSWFImporter::m_usingSymbolName = true;
bool kroSWFImporter::m_convertStaticTextToShape = false;
bool kroSWFImporter::m_convertMorphShapeToShapes = false;
