// Names of the ActionScript 1 movie-clip properties, indexed by property number.
#pragma once

#include <string>

inline constexpr int kMoviePropertyCount = 22;

// Index 0 to 21 is the property number; read only, never outside that range.
extern const std::string strMovieProperty[kMoviePropertyCount];

// The name of property `index`, or an empty text outside 0..21.
const std::string& MoviePropertyName(long index);
