// Shared pieces of the model tests: a fresh keeper per test and stream helpers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"

namespace kro_test {

// Every test starts with a new keeper (empty library, current version).
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { kroDataKeeper::ReleaseInstance(); }
    void TearDown() override { kroDataKeeper::ReleaseInstance(); }
    kroLibrary& Lib() { return *kroDataKeeper::Instance()->GetLibrary(); }
};

// Reads a movie file and imports it into a fresh model library under the
// conversion lock, as the exports do (importer options as the caller set
// them); `use` sees the movie and the library while they live. False, with
// `use` not called, when the movie does not read or import.
inline bool WithImportedMovie(const std::string& swf, const std::function<void(CSWFParse&, kroLibrary&)>& use)
{
    CSWFParse parse;
    if (!parse.ParseFileStructure(swf.c_str(), false))
        return false;
    auto* root = dynamic_cast<CSWFSpriteTag*>(parse.m_pRootTag);
    if (!root)
        return false;
    kroConversionGuard guard;
    kroDataKeeper::ReleaseInstance();
    kroLibrary* lib = kroDataKeeper::Instance()->GetLibrary();
    kroSWFImporter::InstallLibraryHooks(lib);
    bool imported = false;
    {
        kroSprite movie;
        kroSWFImporter importer(&parse, lib);
        imported = importer.ImportSWFMovie(root, &movie, true);
        if (imported)
            use(parse, *lib);
    }
    kroDataKeeper::ReleaseInstance();
    return imported;
}

// A guide line of {type, x, y} points, in order.
inline kroGuidLinePtr GuideLine(std::initializer_list<std::array<int, 3>> points)
{
    kroGuidLinePtr line(new tGuidLine);
    tGuidLineCreate(*line);
    for (const auto& p : points) {
        auto* gp = static_cast<tGuidPoint*>(std::calloc(1, sizeof(tGuidPoint)));
        gp->type = p[0];
        gp->x = p[1];
        gp->y = p[2];
        tGuidLineInsertPointBefore(*line, gp, line->head);
    }
    return line;
}

inline std::vector<uint8_t> Bytes(const oBinStream& s) { return s.ToBytes(); }

// An input stream over the bytes written so far.
inline void Load(iBinStream& in, const oBinStream& out)
{
    const std::vector<uint8_t> bytes = out.ToBytes();
    in.ReadFromMemory(bytes.size(), bytes.data());
}

// Reads target from the whole stream: fails when the read fails or leaves bytes.
template <class T>
::testing::AssertionResult ReadWhole(T& target, const oBinStream& s)
{
    iBinStream in;
    Load(in, s);
    if (!target.ReadFromBinStream(in)) return ::testing::AssertionFailure() << "read failed";
    if (!in.AtEnd()) return ::testing::AssertionFailure() << in.Remaining() << " bytes left";
    return ::testing::AssertionSuccess();
}

// Reads bytes as the library of a fresh keeper, so references resolve to the
// objects read; fails when the read fails or leaves bytes.
inline ::testing::AssertionResult ReloadLibrary(const std::vector<uint8_t>& bytes)
{
    kroDataKeeper::ReleaseInstance();
    iBinStream in;
    in.ReadFromMemory(bytes.size(), bytes.data());
    if (!kroDataKeeper::Instance()->GetLibrary()->ReadFromBinStream(in))
        return ::testing::AssertionFailure() << "read failed";
    if (!in.AtEnd()) return ::testing::AssertionFailure() << in.Remaining() << " bytes left";
    return ::testing::AssertionSuccess();
}

// Writes prefix and the stream to $VEX_WRITE_SEEDS/<name> when set: the
// model fuzz target's seeds (the prefix picks its reader and version).
inline void MaybeSeed(const std::string& name, const std::vector<uint8_t>& prefix, const oBinStream& s)
{
    const char* dir = std::getenv("VEX_WRITE_SEEDS");
    if (!dir) return;
    std::ofstream out(std::string(dir) + "/" + name, std::ios::binary);
    const std::vector<uint8_t> bytes = s.ToBytes();
    out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kro_test
