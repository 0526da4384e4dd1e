/*
 * Gives the abstract filter writer base its out-of-line virtual destructor.
 */
#include "SWFBase/SWFSDK/FFilter.h"

FFilter::~FFilter() = default;
