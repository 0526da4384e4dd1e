// vexorin krs MOVIE --item PATH --out DIR [--name NAME]: the krs file of one
// shape (its image records, then its own record).
// vexorin krs --read FILE: what a krs file holds.
#include <memory>
#include <ostream>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/KRSFileFormat.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "Vexorin/CmdSupport.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/ResourceTree.h"

namespace vex::app {

namespace {

// Indexed by image type up to gimageBMP; callers clamp larger types to 0, which prints "none".
const char* const kImageKinds[] = {"none", "jpeg", "png", "bmp"};

// Lists a krs file: a header with version and record count, one line per raw record in file order,
// then one per decoded image or shape. Returns 1 when the file cannot be read.
int ReadKrs(CommandContext& ctx, const std::string& path)
{
    // Decoded shapes look up their bitmaps in a library of their own.
    kroConversionGuard guard;
    // Released before reading so the decoded shapes don't see bitmaps left from an earlier
    // conversion, and again on both exits so none remain afterwards.
    kroDataKeeper::ReleaseInstance();
    CKRSFileFormat file;
    const bool ok = file.read_from_file(path);
    if (!ok) {
        kroDataKeeper::ReleaseInstance();
        return FailInput(ctx, path, "is not a valid krs file");
    }
    ctx.out << "krs " << file.m_version << ' ' << file.m_tags.size() << '\n';
    // Records in file order: the entries as get_data writes them.
    for (const CKRSFileFormat::TagEntry& e : file.m_tags) {
        uint32_t length = 0;
        uint16_t code = 0;
        // Each record's own header gives its tag code and length; the last output is not wanted,
        // so null is passed.
        CKRSFileFormat::get_tag_length(e.record.data(), e.record.size(), &length, &code, nullptr);
        ctx.out << "record " << code << ' ' << e.id << ' ' << length << '\n';
    }
    for (const auto& obj : file.m_objects) {
        if (const auto* image = dynamic_cast<const kroImage*>(obj.get())) {
            // Types above gimageBMP would index past kImageKinds, so they are shown as "none".
            const uint32_t kind = image->m_gimgType <= gimageBMP ? static_cast<uint32_t>(image->m_gimgType) : 0;
            ctx.out << "image " << image->m_id << ' ' << kImageKinds[kind] << ' ' << image->m_width << 'x'
                    << image->m_height << '\n';
        } else if (const auto* shape = dynamic_cast<const kroShape*>(obj.get())) {
            ctx.out << "shape " << shape->m_id << " fills=" << shape->GetFillStyleCount()
                    << " lines=" << shape->GetLineStyleCount() << " records=" << shape->m_records.size() << '\n';
        }
    }
    kroDataKeeper::ReleaseInstance();
    return kExitOk;
}

}  // namespace

// With --read, lists a krs file and accepts no movie, --item or --out alongside it. Otherwise it
// needs one movie plus --item and --out, writes the chosen shape's krs file and prints the written
// path.
int RunKrs(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("krs");
    if (ctx.args.HasOption("read")) {
        if (!ctx.args.positional.empty() || ctx.args.HasOption("item") || ctx.args.HasOption("out"))
            return FailUsage(ctx, self, "--read takes the krs file alone");
        return ReadKrs(ctx, ctx.args.Option("read"));
    }
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    if (!ctx.args.HasOption("item") || !ctx.args.HasOption("out"))
        return FailUsage(ctx, self, "--item and --out are needed");
    const std::string& path = ctx.args.positional[0];
    const std::string itemPath = ctx.args.Option("item");
    const std::string dir = ctx.args.Option("out");

    std::string reason;
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
    if (!movie)
        return FailInput(ctx, path, reason);
    // The item is found by its tree path, such as "Shape/shape 3".
    TREENAMES* item = FindItemByPath(movie->m_pRoot.get(), itemPath);
    if (!item)
        return FailInput(ctx, path, "no item " + itemPath);
    // Only tag items carry a CSWFTag in Data(); any other item, or a tag that is not a shape, is
    // refused.
    auto* tag = item->Kind() == kItemTag ? static_cast<CSWFTag*>(item->Data()) : nullptr;
    if (!tag || tag->GetKroType() != kKindShape)
        return FailInput(ctx, path, TreePath(item) + " is not a shape");
    // Created like the folders of export and batch.
    if (dir.empty() || !CheckPathAndCreate(dir.back() == '/' ? dir : dir + "/"))
        return FailInput(ctx, dir, "the output folder could not be created");
    const std::string name = ctx.args.Option("name");
    std::string written;
    kroConversionGuard guard;
    // The same release before and after as in ReadKrs, so the export starts with an empty data
    // keeper and leaves none behind.
    kroDataKeeper::ReleaseInstance();
    // An empty --name passes nullptr, so the exporter chooses the file name itself.
    const bool ok = CKRSFileFormat::ExportKRSV2(movie.get(), tag, dir, name.empty() ? nullptr : &name, &written,
                                                &reason);
    kroDataKeeper::ReleaseInstance();
    if (!ok)
        return FailInput(ctx, written.empty() ? dir : written, reason);
    ctx.out << written << '\n';
    return kExitOk;
}

}  // namespace vex::app
