// vexorin rebuild MOVIE --out FILE [--swf-version N] [--compress]: imports the
// movie into the model as the exports do and writes the model back as a
// whole movie, with the source's frame rate, stage and background.
#include <string>

#include "SWFBase/SWFParse/SWFParse.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFMovieEngine.h"
#include "Vexorin/CmdSupport.h"

namespace vex::app {

namespace {

// 0 when the text is not a version from 1 to 255.
int ParseVersion(const std::string& text)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int v = std::stoi(text);
    return v >= 1 && v <= 255 ? v : 0;
}

}  // namespace

int RunRebuild(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("rebuild");
    if (ctx.args.positional.size() != 1) return FailUsage(ctx, self, "expected one movie");
    const std::string out = ctx.args.Option("out", "");
    if (out.empty()) return FailUsage(ctx, self, "--out FILE is required");
    const std::string versionText = ctx.args.Option("swf-version", "");
    const int version = versionText.empty() ? -1 : ParseVersion(versionText);
    if (version == 0) return FailUsage(ctx, self, "--swf-version takes a number from 1 to 255");

    const std::string& path = ctx.args.positional[0];
    return WithMovieModel(ctx, path, false, [&](const CSWFParse& parse, kroSprite& movie, kroLibrary&) {
        if (!movie.m_pMovieClip) return FailInput(ctx, path, "the movie has no timeline");
        // The source's background is 0xRRGGBB; the writer takes red in the low byte.
        const uint32_t rgb = parse.m_nBackColor;
        const unsigned long background = 0xFF000000u | ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
        const kroRect stage(parse.m_rcFrame.xmin, parse.m_rcFrame.ymin, parse.m_rcFrame.xmax, parse.m_rcFrame.ymax);
        const auto swfVersion = static_cast<unsigned char>(version > 0 ? version : parse.m_nVersion);
        kroSWFMovieEngine engine;
        if (!engine.CreateMovieTwips(out.c_str(), movie.m_pMovieClip.get(), parse.m_fFrameRate, background, stage,
                                     ctx.args.HasFlag("compress"), swfVersion, false))
            return FailInput(ctx, path, "cannot be written again: " + engine.LastError());
        return static_cast<int>(kExitOk);
    });
}

}  // namespace vex::app
