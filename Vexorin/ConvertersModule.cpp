// The vexorin program's way to the converters: their module, beside the
// program's own file, opened on the first converter command.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <ostream>

#include "SWFBase/SWFParse/SWFBitmapBytes.h"
#include "Vexorin/Converters.h"

namespace vex::app {

namespace {

// The folder of the running program's file, from the kernel: never a search
// path or an environment variable that a movie or its folder could steer.
std::string ProgramFolder()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    const std::string path(self, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The module's table, or null with the reason.
const ConverterModule* OpenModule(std::string& reason)
{
    static const ConverterModule* module = nullptr;
    if (module)
        return module;
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        reason = "the program's own folder cannot be found";
        return nullptr;
    }
    const std::string file = folder + kConverterModuleFile;
    // Kept open for the life of the process: its code may still run at exit.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        reason = access(file.c_str(), F_OK) != 0 ? "the converters' module " + file + " is missing"
                                                 : "the converters' module cannot be loaded: " +
                                                       std::string(why ? why : file);
        return nullptr;
    }
    using Entry = const ConverterModule* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, kConverterModuleEntry));
    const ConverterModule* table = entry ? entry() : nullptr;
    if (!table || table->abi != kConverterModuleAbi || table->contextSize != sizeof(CommandContext) ||
        !table->run) {
        reason = "the converters' module " + file + " belongs to another build of vexorin";
        return nullptr;
    }
    module = table;
    return module;
}

}  // namespace

int RunConverter(const CommandInfo& cmd, const std::vector<std::string>& commandLine, CommandContext& ctx)
{
    std::string reason;
    const ConverterModule* module = OpenModule(reason);
    if (!module) {
        // One line: dlerror's text is a path and a reason, never movie data.
        for (char& c : reason)
            if (c == '\n' || c == '\r')
                c = ' ';
        ctx.err << "vexorin: " << cmd.name << ": " << reason << '\n';
        return kExitFailed;
    }
    uint64_t refused = 0;
    const int status = module->run(cmd.name, commandLine, ctx, refused);
    swfbitmap::RefusedImages() += refused;
    return status;
}

}  // namespace vex::app
