// Runs the command line in process, as the tests of the commands do.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Vexorin/Commands.h"

namespace vex::test {

struct CliResult {
    int status;
    std::string out, err;
};

inline CliResult Cli(std::vector<std::string> args)
{
    std::ostringstream out, err;
    int status = vex::app::RunCommandLine(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace vex::test
