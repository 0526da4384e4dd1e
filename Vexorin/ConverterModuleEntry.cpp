// The converters' module (libvexorin-convert.so): its one exported entry.
// Everything else in it is hidden, its own copy, so the hooks and arguments
// the program set are set again here.
#include "Platform/Base/UserDefaults.h"
#include "SWFBase/SWFParse/SWFBitmapBytes.h"
#include "Vexorin/AppHooks.h"
#include "Vexorin/CmdSupport.h"
#include "Vexorin/Commands.h"
#include "Vexorin/Converters.h"

namespace vex::app {

namespace {

int Run(const char* command, const std::vector<std::string>& commandLine, CommandContext& ctx,
        uint64_t& refusedImages)
{
    static const bool registered = (RegisterApplicationHooks(), true);
    (void)registered;
    vex::platform::UserDefaults::SetArguments(commandLine);
    const CommandInfo& cmd = CommandNamed(command);
    swfbitmap::RefusedImages() = 0;
    const int status = RunConverter(cmd, commandLine, ctx);
    refusedImages += swfbitmap::RefusedImages();
    return status;
}

const ConverterModule kModule = {kConverterModuleAbi, sizeof(CommandContext), Run};

}  // namespace

}  // namespace vex::app

extern "C" __attribute__((visibility("default"))) const vex::app::ConverterModule* vexorin_converter_module()
{
    return &vex::app::kModule;
}
