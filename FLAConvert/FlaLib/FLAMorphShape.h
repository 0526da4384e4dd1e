// Shape tweens in authoring form: a state of a morph shape becomes an
// ordinary shape in page coordinates, with edges drawn more than once merged.
// The binary and the XML document writers both use these.
//
// Styles copied out of a morph shape are translated into the coding of
// ordinary shapes once, here: gradient spread = stored value >> 2; caps
// stored 0/1/2 (none/round/square) and joins 0/1/2 (miter/round/bevel)
// become the shape codes (caps 0 round, 1 none, 2 square; joins 0 round,
// 1 bevel, 2 miter).
#pragma once

#include <cstdint>
#include <memory>

class kroMatrix;
class kroMorphShape;
class kroShape;

// A float coordinate as int32: truncated toward zero, saturated to the int32
// range; a value that is not finite gives 0.
int32_t FLASaturate(double v);
// (scaleX*x + skew1*y + tx, skew0*x + scaleY*y + ty) in single precision,
// products first, then the translation; each saturated as above.
void FLATransformPoint(const kroMatrix& m, double x, double y, int32_t& outX, int32_t& outY);

// Appends clones of src's fill styles, then of its line styles, to dst's.
void CopyShapeStyles(kroShape* dst, const kroShape* src);
// The same, translating the styles of a morph shape's start or end shape
// into the coding of ordinary shapes.
void CopyMorphShapeStyles(kroShape* dst, const kroShape* src);

// out becomes src's styles (translated when `fromMorph`) and src's outline
// under m, rebuilt from its edge list: an edge drawn again in the same
// direction is kept once with the styles of the later drawing; fill style 0
// and fill style 1 change sides; zero-length edges are dropped.
void FLANormalizeMorphShape(kroShape* out, const kroShape* src, const kroMatrix& m, bool fromMorph = true);
// out becomes the end shape in the form of an ordinary shape: the end
// shape's (translated) styles, the start shape's style changes without their
// moves, the end shape's moves and edges; surplus end records follow as they
// are.
void FLAMakeMorphEndShape(kroShape* out, const kroShape* start, const kroShape* end);

// The first and the last state of a shape tween under the instance's matrix
// at that frame. Null when the morph shape lacks the shape asked for.
std::unique_ptr<kroShape> FLAMorphStartState(const kroMorphShape& morph, const kroMatrix& m);
std::unique_ptr<kroShape> FLAMorphEndState(const kroMorphShape& morph, const kroMatrix& m);
