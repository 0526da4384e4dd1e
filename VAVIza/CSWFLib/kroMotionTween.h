// Motion tweens: finding them in spans whose keys hold one instance per frame
// (key frames where the motion changes, and a guide line for curved paths),
// and filling the frames of a tween from its settings.
#pragma once

#include <vector>

#include "KMCommon/Geometry/GuideLine.h"

class CSWFFilter;

// Field differences of two filter lists (new filters appended to `deltas`);
// false, with `deltas` emptied, when the lists differ in length or a pair
// cannot be compared.
bool CompareFilterList(const std::vector<CSWFFilter*>& a, const std::vector<CSWFFilter*>& b,
                       std::vector<CSWFFilter*>& deltas);
// Whether two consecutive changes are alike enough to lie on one tween.
bool JudgeFilterListError(const std::vector<CSWFFilter*>& d1, const std::vector<CSWFFilter*>& d2);
bool JudgeFilterError(const CSWFFilter* delta);
// The sum of the colour's four bytes, each read as a signed byte.
int _colorErr(unsigned long colour);
// Deletes the filters and empties the list.
void FreeFilterList(std::vector<CSWFFilter*>& filters);

// count eased samples from `from` toward `to` (reached at count): ease 0 at
// constant speed, 100 slowing to rest, -100 starting at rest.
void CalcConstAccMotionPoints(float from, float to, int count, int ease, float* out);
// count eased points along the guide from `from` to `to` in the direction.
void CalcMidPointsAlongPath(const tGuidLine* guide, const tGuidPoint* from, const tGuidPoint* to, int ease, int count,
                            tGuidLineDirection dir, float* xs, float* ys);
// A guide of straight segments through the points (the guide is cleared first).
void tGuidLineFixStraight(const tPoint* points, int count, tGuidLine* guide);
