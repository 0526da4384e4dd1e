#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "Platform/Base/UserDefaults.h"
#include "Vexorin/AppHooks.h"
#include "Vexorin/Commands.h"

int main(int argc, char** argv)
{
    // The legacy code-page conversions go through the C library's locale.
    std::setlocale(LC_CTYPE, "");
    RegisterApplicationHooks();
    std::vector<std::string> args(argv + 1, argv + argc);
    vex::platform::UserDefaults::SetArguments(args);
    return vex::app::RunCommandLine(args, std::cout, std::cerr);
}
