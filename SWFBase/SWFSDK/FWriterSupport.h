// Small services of the writer classes: whole-file writes that never leave a
// half-written file behind, and the progress report of movie assembly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vex::swfsdk {

// Writes the bytes to a temporary file beside `path` and renames it into
// place; on failure the temporary file is removed and an existing file at
// `path` is left as it was.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Notifies the "CreateMovie" progress subject, when one is registered.
void ReportCreateMovieProgress(int percent);

}  // namespace vex::swfsdk
