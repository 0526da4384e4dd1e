// An independent structure check of uncompressed SWF movies, written apart
// from the reader so that it can judge what the writer makes: tag lengths,
// one End closing every timeline, character IDs defined (or imported) once and
// before use, the FileAttributes tag first from version 8 on, and text records
// that end where their tag ends.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vex::test {

// One line per problem found; empty when the movie is sound. With
// `sourceDefines` (the characters a movie copied from defines), a reference to
// a character the source itself never defines is not counted: a copy carries
// it as it stands.
std::vector<std::string> CheckMovieStructure(const std::vector<uint8_t>& movie,
                                             const std::set<uint16_t>* sourceDefines = nullptr);

struct MovieTag {
    uint16_t code = 0;
    std::vector<uint8_t> body;
};

// The stage (twips) and the top-level tags up to the End tag of an
// uncompressed movie; no tags when the header is bad.
struct MovieSummary {
    int version = 0;
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::vector<MovieTag> tags;
};
MovieSummary SummarizeMovie(const std::vector<uint8_t>& movie);

}  // namespace vex::test
