// The independent walk of movies (model_walk.py) and the share of the fixture
// movies that the model and rebuild tests compare with it.
#pragma once

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

namespace vex::test {

// What the walk says of one movie.
struct MovieWalk {
    bool skip = false;
    int frames = -1, rate = -1;
    std::map<int, int> ids;  // id -> tag code
    std::multiset<std::pair<int, std::string>> labels;
    std::vector<std::string> video;  // "LENGTH FNV" per VideoFrame
    std::vector<int> undefined;      // ids used before a tag defines them
};

// The walks by movie path; empty when the walk does not run. With
// `streamOut`, the one movie's stream sound blocks are joined into it.
inline std::map<std::string, MovieWalk> WalkMovies(const std::vector<std::string>& paths,
                                                   const std::string& streamOut = "")
{
    std::vector<std::string> args{"/usr/bin/python3", SourceDir() + "Vexorin/model_walk.py"};
    if (!streamOut.empty()) args.insert(args.end(), {"--stream", streamOut});
    args.insert(args.end(), paths.begin(), paths.end());
    ScratchDir dir;
    std::map<std::string, MovieWalk> walks;
    if (!RunTool(args, dir.file("walk.txt"))) return walks;
    std::ifstream in(dir.file("walk.txt"));
    MovieWalk* w = nullptr;
    // The rest of the line after one more word.
    auto rest = [](std::istringstream& words) {
        std::string text;
        std::getline(words, text);
        return text.empty() ? text : text.substr(1);
    };
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "movie") w = &walks[line.substr(6)];
        if (!w) continue;
        if (kind == "skip") w->skip = true;
        if (kind == "frames") words >> w->frames;
        if (kind == "rate") words >> w->rate;
        if (kind == "undefined") w->undefined.emplace_back(), words >> w->undefined.back();
        if (kind == "id") {
            int id = 0, code = 0;
            words >> id >> code;
            w->ids[id] = code;
        }
        if (kind == "label") {
            int frame = 0;
            words >> frame;
            w->labels.insert({frame, rest(words)});
        }
        if (kind == "video") {
            std::string stream;
            words >> stream;
            w->video.push_back(rest(words));
        }
    }
    return walks;
}

// Every made or shipped fixture movie, every `every`-th movie of all (the
// sweep runs each one), and those whose path holds `also`.
inline std::vector<std::string> FixtureMovieShare(size_t every, const char* also = nullptr)
{
    const std::vector<std::string> paths = FixtureFiles(".swf");
    std::vector<std::string> chosen;
    for (size_t i = 0; i < paths.size(); ++i)
        if (i % every == 0 || paths[i].find("/corpus/") == std::string::npos ||
            (also && paths[i].find(also) != std::string::npos))
            chosen.push_back(paths[i]);
    return chosen;
}

}  // namespace vex::test
