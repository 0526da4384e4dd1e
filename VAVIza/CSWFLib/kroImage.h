// A bitmap of the library (JPEG, PNG or BMP data with its size). Bitmap
// fills of shapes refer to images; the image engine gives it its data and
// conversions.
#pragma once

#include "VAVIza/CSWFLib/kroObj.h"

class kroImage : public kroComponent {
public:
    kroImage() { m_objType = kroTypeImage; }
    kroObj* Clone() const override { return kroCloneAs<kroImage>(*this); }
};
