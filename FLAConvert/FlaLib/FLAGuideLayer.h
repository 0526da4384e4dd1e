// Motion-guide layers generated for the authoring documents: where a layer's
// motion tweens follow a guide line that the model recovered, a layer named
// after it plus " Guid" draws those lines, one span per guided tween. The
// binary and the XML document writers both use these.
#pragma once

#include <memory>

#include "VAVIza/CSWFLib/kroLibrary.h"

class kroFrameClip;
class kroLayer;
class kroShape;

// A new guide layer for the layer (spans from frame 0 up to the start of the
// last guided tween's end span, without gaps), or null when no tween of the
// layer follows a guide line. The layer is owned by the caller and has no
// owning timeline.
std::unique_ptr<kroLayer> FLABuildGuideLayer(kroLayer* layer);
// The guide path of the tween from span a to span b, or null.
kroGuidLinePtr FLAQuerySnapGuidLine(kroFrameClip* a, kroFrameClip* b);
// A shape drawing the path with a 20-twip black line; its bounds are the
// path's box grown by 20 twips. A path ending on a curve point stops at the
// incomplete segment.
std::unique_ptr<kroShape> FLABuildGuideShape(const tGuidLine* path);
