// Shape and morph-shape writers (DefineShape 1-4, DefineMorphShape 1-2), their
// styles and records, and the two colour-transform records.
#pragma once

#include <cstdint>
#include <list>

#include "SWFBase/SWFSDK/FObj.h"

class FSWFStream;
class FColor;
class FMatrix;
class FRect;

// ---- fill styles ----

class FAFillStyle {
public:
    // Base of every fill style kept in FFillStyleArray. Deleting through this pointer reaches the
    // subclass destructors.
    virtual ~FAFillStyle();
    virtual void WriteToSWFStream(FSWFStream* out) = 0;
};

// Marks the fills that FDTDefineShape and FLineStyle2 accept, apart from the morph fills.
class FFillStyle : public FAFillStyle {};

// Morph fills write themselves only through their own subclasses.
class FMorphFillStyle : public FAFillStyle {
public:
    void WriteToSWFStream(FSWFStream* out) override;
};

// Base of gradient records; FGradient owns its records through this type.
class FAGradRecord {
public:
    virtual ~FAGradRecord();
    virtual void WriteToSWFStream(FSWFStream* out) = 0;
};

class FGradRecord : public FAGradRecord {
public:
    FGradRecord(unsigned long ratio, FColor* color);
    ~FGradRecord() override;
    void WriteToSWFStream(FSWFStream* out) override;
    // Returns the owned colour without giving up ownership; the record still deletes it.
    FColor* Color() { return m_color; }

private:
    // Only the low byte is written.
    unsigned long m_ratio;
    FColor* m_color;
};

class FMorphGradRecord : public FAGradRecord {
public:
    FMorphGradRecord(unsigned long startRatio, FColor* start, unsigned long endRatio, FColor* end);
    ~FMorphGradRecord() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned long m_startRatio;
    FColor* m_start;
    unsigned long m_endRatio;
    FColor* m_end;
};

// Owns its records and deletes them. Copying is disabled so two gradients never delete the same
// records.
class FGradient {
public:
    FGradient();
    FGradient(int spread, int interpolation);
    FGradient(int spread, int interpolation, short focalPoint);
    virtual ~FGradient();
    FGradient(const FGradient&) = delete;
    FGradient& operator=(const FGradient&) = delete;

    void Add(FAGradRecord* record);
    bool HasFocal() const { return m_hasFocal; }
    size_t Count() const { return m_records.size(); }
    virtual void WriteToSWFStream(FSWFStream* out);

protected:
    void WriteHead(FSWFStream* out);

    std::list<FAGradRecord*> m_records;
    // False for the default constructor, which makes WriteHead write zero spread and
    // interpolation.
    bool m_hasModes = false;
    int m_spread = 0;
    int m_interpolation = 0;
    // Set only by the focal constructor. It makes GradientType choose 0x13 and makes
    // WriteToSWFStream append m_focal.
    bool m_hasFocal = false;
    short m_focal = 0;
};

class FMorphGradient : public FGradient {
public:
    // The start focal point goes into the base class's m_focal.
    FMorphGradient(int spread, int interpolation, short startFocal, short endFocal);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    short m_endFocal;
};

class FFillStyleSolid : public FFillStyle {
public:
    explicit FFillStyleSolid(FColor* color);
    ~FFillStyleSolid() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Owned; null is written as black.
    FColor* m_color;
};

class FFillStyleGradient : public FFillStyle {
public:
    FFillStyleGradient(int linear, FMatrix* matrix, FGradient* gradient);
    ~FFillStyleGradient() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Nonzero selects the linear gradient type, zero a radial one.
    int m_linear;
    FMatrix* m_matrix;
    FGradient* m_gradient;
};

class FFillStyleBitmap : public FFillStyle {
public:
    FFillStyleBitmap(int repeating, unsigned short bitmapId, FMatrix* matrix);
    ~FFillStyleBitmap() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Nonzero writes fill type 0x40, zero writes 0x41.
    int m_repeating;
    unsigned short m_bitmapId;
    FMatrix* m_matrix;
};

class FMorphFillStyleSolid : public FMorphFillStyle {
public:
    FMorphFillStyleSolid(FColor* start, FColor* end);
    ~FMorphFillStyleSolid() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    FColor* m_start;
    FColor* m_end;
};

class FMorphFillStyleGradient : public FMorphFillStyle {
public:
    FMorphFillStyleGradient(int linear, FMatrix* start, FMatrix* end, FGradient* gradient);
    ~FMorphFillStyleGradient() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    int m_linear;
    FMatrix* m_start;
    FMatrix* m_end;
    FGradient* m_gradient;  // an FMorphGradient writes its two focal points
};

class FMorphFillStyleBitmap : public FMorphFillStyle {
public:
    FMorphFillStyleBitmap(int repeating, unsigned short bitmapId, FMatrix* start, FMatrix* end);
    ~FMorphFillStyleBitmap() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    int m_repeating;
    unsigned short m_bitmapId;
    FMatrix* m_start;
    FMatrix* m_end;
};

// ---- line styles ----

class FALineStyle {
public:
    virtual ~FALineStyle();
    virtual void WriteToSWFStream(FSWFStream* out) = 0;
};

class FLineStyle : public FALineStyle {
public:
    FLineStyle(unsigned long width, FColor* color);
    ~FLineStyle() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned long m_width;
    FColor* m_color;
};

class FLineStyle2 : public FALineStyle {
public:
    // Either color or fill must be non-null. When writing, a fill takes precedence over the
    // colour.
    FLineStyle2(unsigned short width, int startCap, int join, bool noHScale, bool noVScale, bool pixelHinting,
                bool noClose, int endCap, short miterLimit, FColor* color, FFillStyle* fill);
    ~FLineStyle2() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_width;
    // Caps and join are masked to two bits when written; join 2 adds the miter-limit field.
    int m_startCap, m_join;
    bool m_noHScale, m_noVScale, m_pixelHinting, m_noClose;
    int m_endCap;
    short m_miterLimit;
    FColor* m_color;
    FFillStyle* m_fill;
};

class FMorphLineStyle : public FALineStyle {
public:
    FMorphLineStyle(unsigned long startWidth, unsigned long endWidth, FColor* start, FColor* end);
    ~FMorphLineStyle() override;
    void WriteToSWFStream(FSWFStream* out) override;

protected:
    // Protected so FMorphLineStyle2 can write the same widths and colours in its own layout.
    unsigned long m_startWidth, m_endWidth;
    FColor* m_start;
    FColor* m_end;
};

class FMorphLineStyle2 : public FMorphLineStyle {
public:
    FMorphLineStyle2(unsigned long startWidth, unsigned long endWidth, FColor* start, FColor* end, int startCap,
                     int join, bool noHScale, bool noVScale, bool pixelHinting, bool noClose, int endCap,
                     short miterLimit, FMorphFillStyle* fill);
    ~FMorphLineStyle2() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    int m_startCap, m_join;
    bool m_noHScale, m_noVScale, m_pixelHinting, m_noClose;
    int m_endCap;
    short m_miterLimit;
    // Owned; when null, the two colours are written instead.
    FMorphFillStyle* m_fill;
};

// ---- style arrays ----

class FFillStyleArray {
public:
    FFillStyleArray() = default;
    virtual ~FFillStyleArray();
    FFillStyleArray(const FFillStyleArray&) = delete;
    FFillStyleArray& operator=(const FFillStyleArray&) = delete;
    unsigned long Add(FAFillStyle* style);  // answers the 1-based index
    unsigned long Size() const { return static_cast<unsigned long>(m_styles.size()); }
    virtual void WriteToSWFStream(FSWFStream* out);

private:
    // Owns its styles in insertion order, which is also the index order.
    std::list<FAFillStyle*> m_styles;
};

class FLineStyleArray {
public:
    FLineStyleArray() = default;
    ~FLineStyleArray();
    FLineStyleArray(const FLineStyleArray&) = delete;
    FLineStyleArray& operator=(const FLineStyleArray&) = delete;
    // Returns the new style's 1-based index, as FFillStyleArray::Add does.
    unsigned long Add(FALineStyle* style);
    unsigned long Size() const { return static_cast<unsigned long>(m_styles.size()); }
    void WriteToSWFStream(FSWFStream* out);

private:
    std::list<FALineStyle*> m_styles;
};

// ---- shape records ----

class FShapeRec {
public:
    // FDTDefineShape::AddShapeRec tests for kStyleChange before downcasting, so each subclass must
    // pass its matching kind.
    enum Kind : uint32_t { kStyleChange = 0, kEdge = 1, kEnd = 2 };
    explicit FShapeRec(uint32_t kind) : m_kind(kind) {}
    virtual ~FShapeRec();
    virtual void WriteToSWFStream(FSWFStream* out) = 0;
    // These receive the index widths in force where the record sits in the list; the default
    // versions ignore them.
    virtual void IncludeNFillBitInfo(unsigned long bits);
    virtual void IncludeNLineBitInfo(unsigned long bits);
    uint32_t Kind() const { return m_kind; }

private:
    uint32_t m_kind;
};

class FShapeRecChange : public FShapeRec {
public:
    FShapeRecChange(unsigned long newStyles, unsigned long lineStyle, unsigned long fillStyle1,
                    unsigned long fillStyle0, unsigned long moveTo, long moveX, long moveY, unsigned long fill0,
                    unsigned long fill1, unsigned long line, FFillStyleArray* fills, FLineStyleArray* lines);
    ~FShapeRecChange() override;
    void WriteToSWFStream(FSWFStream* out) override;
    void IncludeNFillBitInfo(unsigned long bits) override { m_fillBits = bits; }
    void IncludeNLineBitInfo(unsigned long bits) override { m_lineBits = bits; }
    // The width of the move coordinates, fixed at construction.
    unsigned long MinBits() const { return m_moveBits; }

    bool HasNewStyles() const { return m_newStyles != 0; }
    // Index widths that the records after this one use.
    unsigned long NewFillBits() const;
    unsigned long NewLineBits() const;

private:
    // Each of these is used as a flag: any nonzero value sets its bit.
    unsigned long m_newStyles, m_lineStyle, m_fillStyle1, m_fillStyle0, m_moveTo;
    long m_moveX, m_moveY;
    unsigned long m_moveBits;
    unsigned long m_fill0, m_fill1, m_line;
    // These stay 0 until the owning shape passes its widths in; with 0 widths the indices take no
    // bits.
    unsigned long m_fillBits = 0, m_lineBits = 0;
    // Owned and possibly null; written only when m_newStyles is set.
    FFillStyleArray* m_fills;
    FLineStyleArray* m_lines;
};

class FShapeRecEdgeStraight : public FShapeRec {
public:
    FShapeRecEdgeStraight(long dx, long dy);
    void WriteToSWFStream(FSWFStream* out) override;
    unsigned long MinBits() const { return m_bits; }

private:
    long m_dx, m_dy;
    // Computed in the constructor and clamped to 2..17 on each write.
    unsigned long m_bits;
};

class FShapeRecEdgeCurved : public FShapeRec {
public:
    FShapeRecEdgeCurved(long controlDx, long controlDy, long anchorDx, long anchorDy);
    void WriteToSWFStream(FSWFStream* out) override;
    unsigned long MinBits() const { return m_bits; }

private:
    long m_cdx, m_cdy, m_adx, m_ady;
    unsigned long m_bits;
};

class FShapeRecEnd : public FShapeRec {
public:
    FShapeRecEnd() : FShapeRec(kEnd) {}
    void WriteToSWFStream(FSWFStream* out) override;
    unsigned long MinBits() const { return 0; }
};

// ---- shapes ----

class FShapeWStyle {
public:
    FShapeWStyle(FFillStyleArray* fills, FLineStyleArray* lines);
    ~FShapeWStyle();
    FShapeWStyle(const FShapeWStyle&) = delete;
    FShapeWStyle& operator=(const FShapeWStyle&) = delete;
    void AddShapeRec(FShapeRec* rec);
    unsigned long NumFillBits() const { return m_fillBits; }
    unsigned long NumLineBits() const { return m_lineBits; }
    void WriteToSWFStream(FSWFStream* out);

private:
    FFillStyleArray* m_fills;
    FLineStyleArray* m_lines;
    // Computed once from the array sizes at construction, so styles added to the arrays later do
    // not change them.
    unsigned long m_fillBits, m_lineBits;
    std::list<FShapeRec*> m_records;
};

// A shape without styles: glyph outlines and morph edges.
class FShape {
public:
    FShape() = default;
    virtual ~FShape();
    FShape(const FShape&) = delete;
    FShape& operator=(const FShape&) = delete;
    // Must be called before writing; FDTDefineMorphShape::FinishStyleArrays does this for the
    // start edges.
    void SetFillBits(unsigned long bits) { m_fillBits = bits; }
    void SetLineBits(unsigned long bits) { m_lineBits = bits; }
    void AddShapeRec(FShapeRec* rec);
    virtual void WriteToSWFStream(FSWFStream* out);

private:
    unsigned long m_fillBits = 0, m_lineBits = 0;
    // Owns its records.
    std::list<FShapeRec*> m_records;
};

// ---- definition tags ----

class FDTDefineShape : public FDT {
public:
    // Writes tag code 2, with colours lacking alpha.
    explicit FDTDefineShape(FRect* bounds);
    ~FDTDefineShape() override;
    // Styles can be added only before FinishStyleArrays.
    unsigned long AddFillStyle(FFillStyle* style);
    unsigned long AddSolidFillStyle(FColor* color);
    unsigned long AddLineStyle(unsigned long width, FColor* color);
    unsigned long AddLineStyle(FALineStyle* style);
    void FinishStyleArrays();
    // Call after FinishStyleArrays; the shape takes ownership of the record.
    void AddShapeRec(FShapeRec* rec);
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

protected:
    // Lets subclasses choose the tag code and whether colours carry alpha.
    FDTDefineShape(FRect* bounds, unsigned short code, bool withAlpha);
    void WriteShapeBody(FSWFStream* body);

    unsigned short m_id;
    unsigned short m_code;
    bool m_withAlpha;
    FRect* m_bounds;
    // Null once FinishStyleArrays has moved them into m_shape.
    FFillStyleArray* m_fills;
    FLineStyleArray* m_lines;
    FShapeWStyle* m_shape = nullptr;
    // The index widths the next added record receives; a style change with new styles updates
    // them.
    unsigned long m_fillBits = 0, m_lineBits = 0;
    bool m_finished = false;
};

class FDTDefineShape2 : public FDTDefineShape {
public:
    // Tag code 22, colours without alpha.
    explicit FDTDefineShape2(FRect* bounds) : FDTDefineShape(bounds, 22, false) {}
};

class FDTDefineShape3 : public FDTDefineShape {
public:
    // Tag code 32, colours with alpha.
    explicit FDTDefineShape3(FRect* bounds) : FDTDefineShape(bounds, 32, true) {}

protected:
    // Lets FDTDefineShape4 keep alpha while using its own tag code.
    FDTDefineShape3(FRect* bounds, unsigned short code) : FDTDefineShape(bounds, code, true) {}
};

class FDTDefineShape4 : public FDTDefineShape3 {
public:
    // Tag code 83, with edge bounds and stroke-scaling flags in the header.
    explicit FDTDefineShape4(FRect* bounds) : FDTDefineShape3(bounds, 83) {}
    ~FDTDefineShape4() override;
    void SetEdgeBounds(FRect* edgeBounds);
    void SetScalingStrokeFlags(bool usesNonScalingStrokes, bool usesScalingStrokes);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Owned; when null, the shape bounds are written in its place.
    FRect* m_edgeBounds = nullptr;
    bool m_nonScaling = false, m_scaling = false;
};

class FShape;

class FDTDefineMorphShape : public FDT {
public:
    FDTDefineMorphShape(FRect* startBounds, FRect* endBounds);
    ~FDTDefineMorphShape() override;
    void AddFillStyle(FMorphFillStyle* style);
    void AddLineStyle(FMorphLineStyle* style);
    void AddLineStyle(unsigned long startWidth, FColor* start, unsigned long endWidth, FColor* end);
    void FinishStyleArrays();
    // AddShapeRec_1 fills the start shape and AddEdgeRec_2 the end shape; both need
    // FinishStyleArrays to have run.
    void AddShapeRec_1(FShapeRec* rec);
    void AddEdgeRec_2(FShapeRec* rec);
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

protected:
    void WriteMorphBody(FSWFStream* body);

    unsigned short m_id;
    FRect* m_startBounds;
    FRect* m_endBounds;
    FShape* m_startEdges;
    FShape* m_endEdges;
    FFillStyleArray* m_fills;
    FLineStyleArray* m_lines;
    // Set by FinishStyleArrays from the array sizes.
    unsigned long m_fillBits = 0, m_lineBits = 0;
    bool m_finished = false;
};

class FDTDefineMorphShape2 : public FDTDefineMorphShape {
public:
    FDTDefineMorphShape2(FRect* startBounds, FRect* endBounds, FRect* startEdgeBounds, FRect* endEdgeBounds,
                         bool usesNonScalingStrokes, bool usesScalingStrokes);
    ~FDTDefineMorphShape2() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Owned and possibly null; each falls back to the matching shape bounds.
    FRect* m_startEdgeBounds;
    FRect* m_endEdgeBounds;
    bool m_nonScaling, m_scaling;
};

// ---- colour transforms ----

class FACXForm {
public:
    virtual ~FACXForm();
    virtual void WriteToSWFStream(FSWFStream* out) = 0;
};

// Multiplication terms are 8.8 fixed point (256 is 1.0).
class FCXForm : public FACXForm {
public:
    FCXForm(unsigned long hasAdd, unsigned long hasMult, long multR, long multG, long multB, long addR, long addG,
            long addB);
    void WriteToSWFStream(FSWFStream* out) override;
    // Reports the clamped width only after a write; before that it gives the unclamped width from
    // the constructor.
    unsigned long Bits() const { return m_bits; }

private:
    unsigned long m_hasAdd, m_hasMult;
    // Red, green and blue, in that order.
    long m_mult[3], m_add[3];
    unsigned long m_bits;
};

class FCXFormWAlpha : public FACXForm {
public:
    FCXFormWAlpha(unsigned long hasAdd, unsigned long hasMult, long multR, long multG, long multB, long multA,
                  long addR, long addG, long addB, long addA);
    void WriteToSWFStream(FSWFStream* out) override;
    unsigned long Bits() const { return m_bits; }

private:
    unsigned long m_hasAdd, m_hasMult;
    // Red, green, blue and alpha, in that order.
    long m_mult[4], m_add[4];
    unsigned long m_bits;
};
