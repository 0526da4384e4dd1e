// Texts of generated layer and symbol names. The importer and the FLA and
// XFL writers read their current values; an export may point them at
// localized texts while it holds the conversion lock.
#pragma once

extern const char* ext_res_layerName;             // "Layer": "%s %d" with the depth
extern const char* ext_res_maskLayerName;         // "Mask Layer"
extern const char* ext_res_maskedLayerName;       // "Masked Layer": "%s %d - %d"
extern const char* ext_res_dummyLayerName;        // "Dummy Layer"
extern const char* ext_res_actionLayerName;       // "Action Layer"
extern const char* ext_res_streamSoundLayerName;  // "Stream Sound Layer"
extern const char* ext_res_eventSoundLayerName;   // "Event Sound Layer"
extern const char* ext_res_labelLayerName;        // "Label Layer"
extern const char* ext_res_symbolName;            // "Symbol"
extern const char* ext_res_effectName;            // "Effect"
