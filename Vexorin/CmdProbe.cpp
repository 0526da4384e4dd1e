// vexorin probe FILE: the summary of an FLV or F4V video file, as "name value"
// lines.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <sys/stat.h>

#include "Vexorin/CmdSupport.h"
#include "Vexorin/FlvFileInfo.h"

namespace vex::app {

namespace {

// Printable ASCII as it is, other bytes as \xNN.
std::string EscapeBytes(const char* bytes, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped too, so the output is never ambiguous: 'F' stays "F", while
        // 0x01 becomes "\x01" and '\\' becomes "\x5C".
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            // Four characters of "\xNN" plus the terminating NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// True only when the first three bytes are FWS, CWS or ZWS, the SWF signatures; a file that is
// unopenable or shorter than three bytes gives false.
bool LooksLikeMovie(const std::string& path)
{
    unsigned char b[3] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    return n == 3 && (b[0] == 'F' || b[0] == 'C' || b[0] == 'Z') && b[1] == 'W' && b[2] == 'S';
}

}  // namespace

int RunProbe(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("probe");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one file");
    const std::string& path = ctx.args.positional[0];
    // A FIFO or device would block or never end.
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &st) != 0)
        return FailInput(ctx, path, std::string("cannot open: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return FailInput(ctx, path, "not a regular file");

    // Cleared so that the errno reported after a failed test comes from this call.
    errno = 0;
    // A result of 2 means the file could not be opened and 0 means neither format; any other value
    // means a video was recognised.
    const int test = FastTestVideoFile(path.c_str());
    if (test == 2)
        return FailInput(ctx, path, std::string("cannot open: ") + std::strerror(errno));
    if (test == 0) {
        return FailInput(ctx, path, LooksLikeMovie(path)
                                        ? "a SWF movie, not a video (use 'vexorin info')"
                                        : "neither an FLV nor an F4V file");
    }
    // Consulted only after a successful test; 0 selects the FLV reader, and any other value
    // selects the F4V reader.
    const bool isFlv = GetTestResult() == 0;
    video_hd info;
    const bool read = isFlv ? GetFlvFileInfo(path.c_str(), &info) : GetF4vFileInfo(path.c_str(), &info);
    if (!read)
        return FailInput(ctx, path, std::string("cannot open: ") + std::strerror(errno));

    ctx.out << "type " << (isFlv ? "flv" : "f4v") << '\n' << "file-size " << info.fsize << '\n';
    // An F4V summary ends after its type and size.
    if (!isFlv)
        return kExitOk;
    // The signature is printed through its fixed size, not up to a NUL. The version goes through
    // unsigned char so bytes above 127 print as positive numbers, and each field is cast to int so
    // it prints as a number.
    ctx.out << "signature " << EscapeBytes(info.ctype, sizeof info.ctype) << '\n'
            << "version " << int(static_cast<unsigned char>(info.nver)) << '\n'
            << "video " << int(info.bvideo) << '\n'
            << "codec " << int(info.codec) << '\n'
            << "sound " << int(info.bsound) << '\n'
            << "sound-format " << int(info.sfmt) << '\n'
            << "sound-type " << int(info.sch) << '\n'
            << "sound-rate " << int(info.ssrate) << '\n'
            << "sample-size " << int(info.ssize) << '\n'
            << "play-time ";
    // The sentinel marks a file from which no duration could be read, such as a header without
    // tags, and is printed as "unknown".
    if (info.vPlayTime == kFlvUnknownTime)
        ctx.out << "unknown\n";
    else
        ctx.out << info.vPlayTime << '\n';
    return kExitOk;
}

}  // namespace vex::app
