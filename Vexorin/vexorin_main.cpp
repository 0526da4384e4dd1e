#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "Vexorin/AppHooks.h"
#include "Vexorin/Commands.h"

int main(int argc, char** argv)
{
    // The legacy code-page conversions go through the C library's locale.
    std::setlocale(LC_CTYPE, "");
    RegisterApplicationHooks();
    // The preferences' argument domain ("-key value") is set where they are
    // read: in the converters' module.
    std::vector<std::string> args(argv + 1, argv + argc);
    return vex::app::RunCommandLine(args, std::cout, std::cerr);
}
