// Small vocabularies shared by the editing session, its tools, the canvas and
// the shape editor window: command results, snap flags and kinds, cursor
// styles (indices of the canvas's cursor table) and the parts of a
// selection's box under the pointer.
#pragma once

#include <cstdint>

namespace kroData {

// What a command's event handler answers, and what the session answers.
enum CmdResult : int32_t {
    kCmdFinished = 0,          // the tool finished its work
    kCmdNothingToCommit = 1,   // the tool has nothing to commit
    kCmdSelectionChanged = 2,  // finished, leaving an emptied or changed selection
    kCmdStepFinished = 3,      // finished one step of a multi-step edit
    kCmdRebuild = 4,           // asks to be rebuilt
    kCmdStepRebuild = 5,       // finished a step and asks to be rebuilt
    kCmdNotHandled = 6,        // the default answer of every event handler
    kCmdDisplayChanged = 7,    // only the display changed
    kCmdTextEditToggled = 8,   // a text field started or stopped being edited
    kCmdSymbolEditEntered = 9,
    kCmdSymbolEditLeft = 10,
    kCmdPasteWouldNest = 11,   // a paste would put the edited symbol inside itself
    kCmdLassoSelected = 12,    // a lasso selection ended with objects selected
};

// Snap flags (bits) and the kinds a snapping answer reports.
enum SnapTypes : int32_t {
    kSnapNone = 0,
    kSnapObject = 8,
    kSnapPixel = 32,
};

// Cursor codes; the names are the canvas's cursor images.
enum CursorStyle : int32_t {
    cur_null = 0,
    cur_normal = 1,
    cur_select = 2,
    cur_subselect = 3,
    cur_lasso = 4,
    cur_move = 5,
    cur_moveup = 6,
    cur_cross = 7,
    cur_cross_disable = 8,
    cur_pen = 9,
    cur_pen_start = 10,
    cur_pen_addanchor = 11,
    cur_pen_disable = 12,
    pen_overanchor = 13,
    cur_removeanchor = 14,
    cur_pencil = 15,
    cur_pencil_disable = 16,
    cur_reshape_default = 17,
    cur_reshape_drag = 18,
    cur_reshape_point = 19,
    cur_reshape_guidline = 20,
    cur_reshape_edge = 21,
    cur_ibeam = 22,
    cur_stretch_ne = 23,
    cur_stretch_ns = 24,
    cur_stretch_we = 25,
    cur_stretch_wn = 26,
    cur_rotate = 27,
    cur_skew_ne = 28,
    cur_skew_wn = 29,
    cur_skew_x = 30,
    cur_skew_y = 31,
    cur_trans_origin = 32,
    cur_ink_bottle = 33,
    cur_paint_bucket = 34,
    cur_paint_bucket_lock = 35,
    cur_gradient_transform_triangle = 36,
    cur_pointer = 37,
    cur_hand = 38,
    cur_zoomin = 39,
    cur_zoomout = 40,
};

// The part of a selection's bounding box under the pointer.
enum PtOnSelectionFlag : int32_t {
    kPtOnNothing = 0,
    kPtOnInside = 1,
    kPtOnObject = 2,
    kPtOnTopBand = 3,
    kPtOnBottomBand = 4,
    kPtOnLeftBand = 5,
    kPtOnRightBand = 6,
    kPtOnOrigin = 7,
    kPtOnTopLeft = 8,
    kPtOnBottomLeft = 9,
    kPtOnTopRight = 10,
    kPtOnBottomRight = 11,
    kPtOnTopMiddle = 12,
    kPtOnBottomMiddle = 13,
    kPtOnLeftMiddle = 14,
    kPtOnRightMiddle = 15,
    kPtOnRotate = 16,
};

}  // namespace kroData
