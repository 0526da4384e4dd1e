// extract_check MOVIE...: opens each movie once, makes the one-resource movie
// of every item that has one, and reads each back with the project's reader
// and with the independent structure check. Prints one line per problem;
// exit 1 when there is one. A movie that does not open is skipped (the other
// commands of the sweep judge it).
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/testsupport/MovieCheck.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "Vexorin/AppHooks.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/SWFDataProcess.h"

namespace {

int CheckMovie(const std::string& path, const std::string& scratch)
{
    std::string reason;
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
    if (!movie)
        return 0;
    CSWFDataProcess process(false);
    process.m_pMovie = movie.get();
    const std::string out = scratch + "item.swf";
    std::set<uint16_t> defines;
    if (movie->m_pRootTag)
        for (CSWFTag* tag : movie->m_pRootTag->m_childList)
            if (tag && CSWFParse::HasTagId(tag->m_tagPair.type))
                defines.insert(tag->m_tagPair.id);
    int problems = 0;
    TreePathNames names;
    std::vector<TREENAMES*> stack{movie->m_pRoot.get()};
    while (!stack.empty()) {
        TREENAMES* node = stack.back();
        stack.pop_back();
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
        if (!process.ItemMovieRefusal(node).empty())
            continue;
        const std::string item = path + " " + names.Path(node);
        if (!process.SaveItemMovie(node, out, reason)) {
            std::cout << item << ": " << reason << '\n';
            ++problems;
            continue;
        }
        CSWFParse reader;
        if (!reader.ParseFileStructure(out.c_str(), false)) {
            std::cout << item << ": our reader refuses it: " << reader.GetLastError() << '\n';
            ++problems;
        }
        for (const std::string& p : vex::test::CheckMovieStructure(vex::test::ReadFile(out), &defines)) {
            std::cout << item << ": " << p << '\n';
            ++problems;
        }
        std::remove(out.c_str());
    }
    return problems;
}

}  // namespace

int main(int argc, char** argv)
{
    RegisterApplicationHooks();  // the tree's group names, as vexorin shows them
    vex::test::ScratchDir scratch;
    int problems = 0;
    for (int i = 1; i < argc; ++i)
        problems += CheckMovie(argv[i], scratch.path());
    return problems == 0 ? 0 : 1;
}
