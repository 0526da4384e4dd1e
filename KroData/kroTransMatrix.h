// Matrices of drag gestures and the cursors of a transformed selection's
// handles. Each builder takes the press point (x0, y0), the current point
// (x1, y1) and the fixed point (cx, cy) or axis of the gesture in twips, and
// answers the matrix a tool multiplies onto the object's matrix. A gesture
// whose length to divide by is 0 (press point on the fixed point, an axis of
// length 0) answers the identity. Squares are formed wide enough for any
// two 32-bit coordinates.
#pragma once

#include "KroData/kroEditTypes.h"
#include "KroData/kroRect.h"
#include "KroData/kroValues.h"

namespace kroData {

// Translation by the drag.
kroMatrix _calc_matrix_move(int x0, int y0, int x1, int y1);
// Translation by the drag projected onto the axis (ax0, ay0) -> (ax1, ay1).
kroMatrix _calc_matrix_move_at_axis(int x0, int y0, int x1, int y1, int ax0, int ay0, int ax1, int ay1);
// Rotation about the centre from the direction centre->press to
// centre->current; a positive sine turns clockwise on screen.
kroMatrix _calc_matrix_rotate_fixed(int x0, int y0, int x1, int y1, int cx, int cy);
// Uniform scale about the centre by |centre->current| / |centre->press|.
kroMatrix _calc_matrix_scale_fixed(int x0, int y0, int x1, int y1, int cx, int cy);
// Scale along the direction centre->press only, about the centre.
kroMatrix _calc_matrix_scale_at_axis(int x0, int y0, int x1, int y1, int cx, int cy);
// Independent x and y scale about the centre; an axis on which the press
// point lies level with the centre keeps scale 1.
kroMatrix _calc_matrix_scale(int x0, int y0, int x1, int y1, int cx, int cy);
// The rotation, then the uniform scale that takes the rotated press point to
// the current distance.
kroMatrix _calc_matrix_rotate_scale_fixed(int x0, int y0, int x1, int y1, int cx, int cy);
// Scale by f1 and f2 along the directions (x0, y0)->(x1, y1) and
// (x0, y0)->(x2, y2), about (cx, cy); the shorter form has no translation.
kroMatrix _calc_matrix_directional_scale(int x0, int y0, int x1, int y1, int x2, int y2, float f1, float f2,
                                         int cx, int cy);
kroMatrix _calc_matrix_directional_scale(int x0, int y0, int x1, int y1, int x2, int y2, float f1, float f2);

// Direction number of the line a -> b: its slope with y growing upwards, or
// with `inverse` dx / dy (an infinity for a horizontal line).
float getLineDirection(CPoint a, CPoint b, bool inverse);
// The cursor of the given part of a selection whose untransformed box is
// `bounds` under `matrix`.
CursorStyle GetTransCursor(kroMatrix matrix, CRect bounds, PtOnSelectionFlag part);

}  // namespace kroData
