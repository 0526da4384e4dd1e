// The progress report of movie assembly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vex::swfsdk {

// Notifies the "CreateMovie" progress subject, when one is registered.
void ReportCreateMovieProgress(int percent);

}  // namespace vex::swfsdk
