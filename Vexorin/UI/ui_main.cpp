// The window program: "vexorin window" and "vexorin screenshot" hand over to it.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "Vexorin/AppHooks.h"
#include "Vexorin/UI/ShellApp.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "");
    RegisterApplicationHooks();
    std::vector<std::string> args(argv + 1, argv + argc);
    // Qt sees only the program's name: movie paths are no Qt options.
    int qtArgc = 1;
    return vex::app::RunUiCommandLine(args, qtArgc, argv, std::cerr);
}
