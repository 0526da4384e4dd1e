// The movie model's readers over hostile bytes: the library stream (every
// object class it knows), a timeline stream, and the raw-tag byte and bit
// reader, under each document version's layouts; and the shape and
// morph-shape parsers over one tag record, with generation of what parsed,
// and the font-tag readers over the same record.
#include <cstring>
#include <vector>

#include "SWFBase/Fuzz/FuzzInput.h"
#include "VAVIza/CSWFLib/KRSFileFormat.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFEngine.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"

namespace {

const kroDocVersion kVersions[] = {kroDocVer_Current, kroDocVer_2_02, kroDocVer_2_01, kroDocVer_2_0,
                                   kroDocVer_1_61,    kroDocVer_1_60, kroDocVer_1_5,  kroDocVer_1_0};

void ReadLibrary(const std::vector<uint8_t>& bytes)
{
    iBinStream in;
    in.ReadFromMemory(bytes.size(), bytes.data());
    kroDataKeeper::Instance()->GetLibrary()->ReadFromBinStream(in);
    // Whatever was read must write out again and sort without trouble.
    kroLibrary* lib = kroDataKeeper::Instance()->GetLibrary();
    oBinStream out;
    lib->WriteToBinStream(out);
    volatile size_t sink = out.ToBytes().size();
    (void)sink;
    lib->SortObjList();
}

void ReadTimeline(const std::vector<uint8_t>& bytes)
{
    iBinStream in;
    in.ReadFromMemory(bytes.size(), bytes.data());
    kroMovieClip clip;
    clip.ReadFromBinStream(in);
    std::unique_ptr<kroMovieClip> copy(clip.Clone());
    std::vector<kroCharacter*> shown;
    copy->GetShowList(shown, 0);
    oBinStream out;
    copy->WriteToBinStream(out);
}

void WalkTags(const std::vector<uint8_t>& bytes)
{
    kroObj obj;
    obj.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    obj.StartRead(0);
    for (size_t guard = 0; guard <= bytes.size(); ++guard) {
        const uint32_t at = obj.ReadPos();
        if (obj.GetTag() == 0) break;
        const uint32_t end = obj.m_nTagEnd;
        kroRect r;
        kroMatrix m;
        kroCxform c;
        kroColor col;
        obj.GetRect(r);
        obj.GetMatrix(m);
        obj.GetCxform(c, true);
        obj.GetColor(col, true);
        obj.InitBits();
        obj.GetSBits(static_cast<long>(obj.GetBits(6)));
        (void)obj.GetString();
        (void)obj.GetDWord();
        if (end <= at) break;
        obj.StartRead(end);
    }
}

// A DefineShape record goes to the shape parser; any other record's body
// after its first two bytes is read as both morph-shape versions; the whole
// input as a glyph and as a krs file.
void ParseShapes(const std::vector<uint8_t>& bytes)
{
    // An image for id 1, so bitmap fills resolve and the id walk writes.
    auto* image = kroDataKeeper::Instance()->GetLibrary()->CreateObjByType(kroTypeImage);
    image->m_id = 1;
    kroDataKeeper::Instance()->GetLibrary()->AddObj(image, false);
    kroShapeParser parser;
    kroShape shape;
    const int r = parser.Parse(bytes.data(), bytes.size(), &shape);
    std::unique_ptr<kroObj> copy(shape.Clone());
    oBinStream out;
    copy->WriteToBinStream(out);
    if (r == kroShapeParser::kParsed) {
        // Whatever parsed generates again.
        FObjCollection col;
        kroSWFEngine().CreateShape(&col, &shape);
        FSWFStream tags;
        col.WriteToSWFStream(&tags);
    }
    if (r == kroShapeParser::kNotAShape && bytes.size() > 4) {
        for (uint8_t version : {1, 2}) {
            kroMorphShape morph;
            morph.m_version = version;
            morph.SetData(bytes.data() + 4, static_cast<uint32_t>(bytes.size() - 4));
            morph.ParseMorphShape();
            morph.UpdateMorphShapeData();
            std::unique_ptr<kroObj> clone(morph.Clone());
            clone->WriteToBinStream(out);
        }
    }
    kroShape glyph;
    kroShapeParser().ParseFontShape(bytes.data(), bytes.size(), &glyph);
    {
        // Font tags: glyph tables, code tables and font information.
        const bool was = kroSWFImporter::m_convertStaticTextToShape;
        kroSWFImporter::m_convertStaticTextToShape = true;
        kroFont font;
        font.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        font.ParseFont(bytes.size() & 1);
        font.ParseFontInfo(bytes.size() & 2);
        kroSWFImporter::m_convertStaticTextToShape = was;
    }
    CKRSFileFormat krs;
    if (krs.read_from_memory(bytes.data(), bytes.size())) {
        volatile size_t sink = krs.get_data().size();
        (void)sink;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < vex::fuzz::kModelHeaderSize) return 0;
    const uint8_t mode = data[0];
    const std::vector<uint8_t> bytes(data + vex::fuzz::kModelHeaderSize, data + size);
    kroDataKeeper::ReleaseInstance();
    kroDataKeeper::Instance()->SetDocVersion(kVersions[mode & 7]);
    switch ((mode >> 3) & 3) {
    case 0: ReadLibrary(bytes); break;
    case 1: ReadTimeline(bytes); break;
    case 2: WalkTags(bytes); break;
    default: ParseShapes(bytes); break;
    }
    kroDataKeeper::ReleaseInstance();
    return 0;
}
