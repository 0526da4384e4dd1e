// Turns model objects back into SWF tags: builds the SWF writer's tag and
// record objects and adds them to a writer collection, which numbers the
// characters and writes the movie. An engine serves one job.
#pragma once

#include <cstdint>

#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroStyles.h"

class FObjCollection;
class FColor;
class FRect;
class FMatrix;
class FCXFormWAlpha;
class FGradRecord;
class FGradient;
class FFillStyle;
class FALineStyle;
class FShapeRec;
class FDTDefineBitsLossless2;
class kroImage;
class kroFont;
class kroText;
class FShape;

class kroSWFEngine {
public:
    kroSWFEngine() = default;
    virtual ~kroSWFEngine() = default;

    // New writer values; the caller hands each on to a tag, which owns it.
    static FColor* CreateColor(unsigned char a, unsigned char r, unsigned char g, unsigned char b, bool alpha);
    static FColor* CreateColor(const kroColor& c, bool alpha);
    static FColor* CreateColor(unsigned long argb, bool alpha);
    static FRect* CreateRect(const kroRect& r);
    // Scales and skews in 16.16, truncated toward zero.
    static FMatrix* CreateMatrix(const kroMatrix* m);
    // Multipliers in 8.8, truncated toward zero.
    static FCXFormWAlpha* CreateCXForm(const kroCxform* c);

    static FGradRecord* CreateGradientRecord(const kroGradientRecord* r, bool alpha);
    static FGradient* CreateGradient(const kroGradient* g, bool alpha, bool shape4);
    // Null for a fill type it does not know.
    static FFillStyle* CreateFillStyle(const kroFillStyle* f, bool alpha, bool shape4);
    static FALineStyle* CreateLineStyle(const kroLineStyle* l, bool alpha, bool shape4);
    static FShapeRec* CreateShapeRecord(const kroShapeRecord* r, bool alpha, bool shape4);

    // The shape's tag, in the DefineShape version it needs, after the image
    // tags of its bitmap fills; its character id, 0 on failure.
    unsigned short CreateShape(FObjCollection* col, kroShape* shape);
    template <class TAG>
    unsigned short CreateFShape(FObjCollection* col, const kroShape* shape, bool alpha, bool shape4);
    // An image tag; an image with a nonzero id is already generated and keeps it.
    unsigned short CreateImage(FObjCollection* col, kroImage* image);
    // DefineBitsLossless2 of the image's pixels; null when they cannot be had.
    static FDTDefineBitsLossless2* CreateBitsLossless2(const kroImage* image);
    // A glyph SHAPE of the shape's records and an end record.
    static FShape* CreateFontShape(const kroShape* shape);
    // A DefineFont2 of the glyphs marked used (the font's codes are sorted,
    // each once); its character id (the font's m_id is not set). 0 without
    // a collection or font.
    unsigned short CreateSWFFont2(FObjCollection* col, kroFont* font);
    // DefineFont and DefineFontInfo of the glyphs marked used; sets m_id.
    unsigned short CreateSWFFont(FObjCollection* col, kroFont* font);
    // DefineText2 of a static text or DefineEditText of a dynamic one,
    // after the fonts they use (generated when their m_id is 0). 0, and no
    // text tag, when the text or one of its fonts cannot be written.
    unsigned short CreateText(FObjCollection* col, kroText* text);
    unsigned short CreateStaticText(FObjCollection* col, kroText* text);
    unsigned short CreateDynamicText(FObjCollection* col, kroText* text);
    // Re-emits an object's stored tag bytes (which must outlive the
    // collection) under a new id; a nonzero id is returned as it is.
    unsigned short CreateBlockTag(FObjCollection* col, kroObj* obj);

    bool m_bCancel = false;
    float m_frameRate = 12.0f;
    bool m_bWholeMovie = false;
};

// The shape lists at least one used object (an image of a bitmap fill).
bool hasImageFill(const kroShape* shape);
