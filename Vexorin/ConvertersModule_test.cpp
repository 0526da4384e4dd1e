// The vexorin program and its converters' module: a converter run through the
// module answers what the linked-in converter answers, and a program without
// its module still runs the reader's commands and refuses the converters in
// one line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "Vexorin/AppHooks.h"
#include "Vexorin/CliRun_test.h"

namespace {

// The sample movie's path, joined with VEX_SAMPLES_DIR at compile time as adjacent string
// literals.
std::string Sample()
{
    return VEX_SAMPLES_DIR "/sample.swf";
}

// The whole file as text; used for the child's captured output and error.
std::string FileText(const std::string& path)
{
    const std::vector<uint8_t> bytes = vex::test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the program with its standard output and error in files of `dir`.
vex::test::CliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const vex::test::ScratchDir& dir)
{
    // Every run with the same `dir` reuses both files, and they are truncated on open.
    const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    // The argv pointers point into `words`, which must stay alive and unchanged until execv; the
    // list ends with the null entry execv requires.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // The child redirects output and error before execv. Status 127 is left when a redirection or
    // the exec fails, through _exit, so the child runs none of the parent's exit handlers.
    const pid_t child = fork();
    if (child == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = -1;
    // A failed fork or wait, or a child ended by a signal, gives status -1 with empty texts.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return {-1, {}, {}};
    return {WEXITSTATUS(status), FileText(out), FileText(err)};
}

}  // namespace

// Each command runs twice, in-process through Cli and as the built program, and status, output and
// error must match exactly.
TEST(ConvertersModule, ConvertersThroughTheModuleAnswerAsLinkedIn)
{
    RegisterApplicationHooks();  // as the program does
    vex::test::ScratchDir dir;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"model", Sample()}, {"model", Sample(), "--tweens"}, {"probe", Sample()}, {"info", Sample()}}) {
        const vex::test::CliResult linked = vex::test::Cli(args);
        const vex::test::CliResult program = RunProgram(VEXORIN_PROGRAM, args, dir);
        EXPECT_EQ(program.status, linked.status) << args[0];
        EXPECT_EQ(program.out, linked.out) << args[0];
        EXPECT_EQ(program.err, linked.err) << args[0];
    }
}

TEST(ConvertersModule, MissingModuleIsOneLineAndStatusOne)
{
    RegisterApplicationHooks();
    vex::test::ScratchDir dir;
    // A copy of the program alone in a scratch folder, with no converters' module beside it.
    const std::string program = dir.file("vexorin");
    std::filesystem::copy_file(VEXORIN_PROGRAM, program);
    // owner_all keeps the copy executable.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    // info still succeeds without the module and prints what the in-process run prints.
    const vex::test::CliResult info = RunProgram(program, {"info", Sample()}, dir);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out, vex::test::Cli({"info", Sample()}).out);

    for (const char* command : {"model", "svg", "prefs"}) {
        std::vector<std::string> args = {command};
        if (std::string(command) != "prefs")
            args.push_back(Sample());
        // svg gets an output path, so the last check can tell that nothing was written.
        if (std::string(command) == "svg")
            args.insert(args.end(), {"--out", dir.file("o.svg")});
        const vex::test::CliResult r = RunProgram(program, args, dir);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.out, "") << command;
        // The refusal is a single line that starts with "vexorin: <command>: " and names the
        // missing module file.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind(std::string("vexorin: ") + command + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("libvexorin-convert.so"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.svg")));
}
