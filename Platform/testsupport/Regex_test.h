// <regex> for the tests. GCC 12 warns that std::function members inside its
// automaton "may be used uninitialized" (a false positive at -O1 with the
// sanitizers); the warning is silenced for this header only.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
