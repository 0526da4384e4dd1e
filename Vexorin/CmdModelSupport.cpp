// The model import the model and rebuild commands share. Apart from the other
// helpers: it links the converters' libraries, which the reader's commands
// never load.
#include <memory>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "Vexorin/CmdSupport.h"

namespace vex::app {

int WithMovieModel(CommandContext& ctx, const std::string& path, bool textShapes, const MovieModelUse& use)
{
    CSWFParse parse;
    parse.m_strPath = path;
    if (!parse.ParseFileStructure(path.c_str(), false)) {
        const std::string reason = parse.GetLastError();
        return FailInput(ctx, path, reason.empty() ? "not a readable SWF movie" : reason);
    }
    auto* root = dynamic_cast<CSWFSpriteTag*>(parse.m_pRootTag);
    if (!root)
        return FailInput(ctx, path, "the movie has no timeline");

    kroConversionGuard guard;
    // The options every export sets before it imports.
    kroSWFImporter::m_usingSymbolName = false;
    kroSWFImporter::m_motionAnalyzePrecision = 4;
    kroSWFImporter::m_genGuidline = true;
    kroSWFImporter::m_convertStaticTextToShape = textShapes;
    kroSWFImporter::m_convertMorphShapeToShapes = false;
    kroDataKeeper::ReleaseInstance();
    kroDataKeeper* keeper = kroDataKeeper::Instance();
    keeper->SetLibrary(std::make_unique<kroLibrary>());
    kroLibrary* library = keeper->GetLibrary();
    kroSWFImporter::InstallLibraryHooks(library);
    int status = kExitOk;
    {
        kroSprite movie;
        kroSWFImporter importer(&parse, library);
        if (!importer.ImportSWFMovie(root, &movie, true))
            status = FailInput(ctx, path, importer.GetLastError());
        else
            status = use(parse, movie, *library);
    }
    kroDataKeeper::ReleaseInstance();
    return status;
}

}  // namespace vex::app
