/*
 * Default texts behind generated layer and symbol names; the pointers themselves are not const, so
 * each can be pointed at another text at run time.
 */
#include "VAVIza/CSWFLib/kroResNames.h"

const char* ext_res_layerName = "Layer";
const char* ext_res_maskLayerName = "Mask Layer";
const char* ext_res_maskedLayerName = "Masked Layer";
const char* ext_res_dummyLayerName = "Dummy Layer";
const char* ext_res_actionLayerName = "Action Layer";
const char* ext_res_streamSoundLayerName = "Stream Sound Layer";
const char* ext_res_eventSoundLayerName = "Event Sound Layer";
const char* ext_res_labelLayerName = "Label Layer";
const char* ext_res_symbolName = "Symbol";
const char* ext_res_effectName = "Effect";
