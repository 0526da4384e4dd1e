/*
 * Keeps the 22 movie-clip property names in property-number order and looks one up by index. Any
 * index below 0 or at or above the count gets a shared empty string.
 */
#include "SWFBase/ASDecompile/SWFMovieProperty.h"

const std::string strMovieProperty[kMoviePropertyCount] = {
    "_x",         "_y",          "_xscale",       "_yscale",  "_currentframe", "_totalframes",
    "_alpha",     "_visible",    "_width",        "_height",  "_rotation",     "_target",
    "_framesloaded", "_name",    "_droptarget",   "_url",     "_highquality",  "_focusrect",
    "_soundbuftime", "_quality", "_xmouse",       "_ymouse",
};

const std::string& MoviePropertyName(long index)
{
    // Function-local static, so the returned reference stays valid after the call.
    static const std::string empty;
    if (index < 0 || index >= kMoviePropertyCount)
        return empty;
    return strMovieProperty[index];
}
