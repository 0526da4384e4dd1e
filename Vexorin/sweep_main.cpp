// sweep_movie MOVIE WORKDIR [--status-only]: runs every command of the fixture sweep on one
// movie in one process (start-up under the sanitizers costs more than most
// commands), then runs panel on the movie row and on the first item of each
// group, then rewrites every text of the movie in one replace run and
// makes and checks the one-resource movie of every item.
// A rebuilt movie is read back by our reader and checked in structure; what
// the two resource exports write is read back (see CheckExport); an XFL
// export made twice gives the same folder (see CheckXflAgain).
// Prints one "FAILED" line per problem and exits 1 when there is one. Each
// command's exit status goes to WORKDIR/status as "label status" lines, and
// its files stay in WORKDIR, for the checks the sweep script runs itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "Platform/Base/UserDefaults.h"
#include "Platform/testsupport/MovieCheck.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/KRSFileFormat.h"
#include "Vexorin/AppHooks.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/Commands.h"
#include "Vexorin/SWFDataProcess.h"

namespace {

namespace fs = std::filesystem;

enum class Expect {
    kDoneOrReason,  // 0, or 1 with a reason
    kRefusal,       // 1 with a reason
};

// One command of the sweep. "{M}" stands for the movie, "{W}" for the work
// folder, "{V}" for the movie's other document version (OtherVersion).
struct SweepRun {
    const char* label;
    std::vector<const char*> words;
    Expect expect = Expect::kDoneOrReason;
    bool keepOut = false;  // its standard output is kept for a later check
};

const std::vector<SweepRun>& Runs()
{
    static const std::vector<SweepRun> runs = {
        {"tree", {"tree", "{M}"}},
        {"code", {"code", "{M}"}},
        {"code-pcode", {"code", "{M}", "--pcode"}},
        {"code-html", {"code", "{M}", "--html"}},
        {"flex", {"flex", "{M}"}},
        {"model", {"model", "{M}"}},
        {"model-tweens", {"model", "{M}", "--tweens"}},
        {"svg", {"svg", "{M}", "--out", "{W}/m.svg"}},
        {"html5", {"html5", "{M}", "--out", "{W}/m.html"}, Expect::kDoneOrReason, true},
        {"batch", {"batch", "--out", "{W}/batch", "--resources", "--kinds", "all", "{M}"}, Expect::kDoneOrReason, true},
        {"info", {"info", "{M}"}},
        {"probe", {"probe", "{M}"}, Expect::kRefusal},
        {"replace", {"replace", "{M}", "--out", "{W}/replaced.swf"}},
        {"rebuild", {"rebuild", "{M}", "--out", "{W}/rebuilt.swf"}},
        {"urls", {"urls", "{M}"}, Expect::kDoneOrReason, true},
        {"export", {"export", "{M}", "--out", "{W}/export"}},
        {"export-alt", {"export", "{M}", "--out", "{W}/export-alt", "--shape", "svg", "--font", "svg", "--text", "svg",
                        "--sprite", "html", "--image", "swf", "--sound", "swf", "--action", "html"}},
        {"fla", {"fla", "{M}", "--out", "{W}/m.fla", "--version", "8"}},
        // "{V}": a tenth of the movies at each other document version; the
        // rest skip the row.
        {"fla-other", {"fla", "{M}", "--out", "{W}/o.fla", "--version", "{V}"}},
        {"xfl", {"xfl", "{M}", "--out", "{W}/m.xfl"}},
        {"panel-movieinfo", {"panel", "{M}", "--tab", "movieinfo"}},
        {"panel-instance", {"panel", "{M}", "--tab", "instance"}},
        {"panel-label", {"panel", "{M}", "--tab", "label"}},
    };
    return runs;
}

// Swallows whatever a command prints.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

uint32_t Fnv(const uint8_t* data, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

// Hashes the path below the swept folder (SWEEP_FOLDER, when the movie lies
// under it), so a checkout elsewhere samples the same movies.
uint32_t PathHash(const std::string& movie)
{
    const char* folder = std::getenv("SWEEP_FOLDER");
    const std::string prefix = folder && *folder ? std::string(folder) + "/" : std::string();
    const std::string key =
        !prefix.empty() && movie.compare(0, prefix.size(), prefix) == 0 ? movie.substr(prefix.size()) : movie;
    return Fnv(reinterpret_cast<const uint8_t*>(key.data()), key.size());
}

// 6, 7, 9 or 10 for a tenth of the movies each (by a hash of the path), else
// empty.
std::string OtherVersion(const std::string& movie)
{
    static const char* const kVersions[] = {"6", "7", "9", "10"};
    const uint32_t h = PathHash(movie);
    return h % 10 < 4 ? kVersions[h % 10] : "";
}

std::string Substitute(const std::string& word, const std::string& movie, const std::string& work)
{
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word.compare(i, 3, "{M}") == 0) {
            out += movie;
            i += 2;
        } else if (word.compare(i, 3, "{W}") == 0) {
            out += work;
            i += 2;
        } else if (word.compare(i, 3, "{V}") == 0) {
            out += OtherVersion(movie);
            i += 2;
        } else {
            out += word[i];
        }
    }
    return out;
}

std::string LastLine(const std::string& text)
{
    size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return {};
    size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// vexorin panel's Tag Info of the movie row and of the first item of each
// group: status 0, or 1 with a reason.
int CheckPanelItems(const std::string& path, std::ostream& status)
{
    std::string reason;
    std::vector<std::string> items;
    {
        std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
        if (!movie)
            return 0;  // the commands judge a movie that does not open
        TreePathNames names;
        items.push_back(names.Path(movie->m_pRoot.get()));
        for (const auto& group : movie->m_pRoot->children) {
            items.push_back(names.Path(group.get()));
            if (!group->children.empty())
                items.push_back(names.Path(group->children.front().get()));
        }
    }
    NullBuffer nullBuffer;
    std::ostream discard(&nullBuffer);
    int problems = 0;
    for (const std::string& item : items) {
        const std::vector<std::string> args{"panel", path, "--tab", "taginfo", "--item", item};
        std::cerr << "sweep_movie: vexorin panel " << path << " --tab taginfo --item " << item << std::endl;
        std::ostringstream err;
        const int rc = vex::app::RunCommandLine(args, discard, err);
        status << "panel-taginfo " << rc << '\n';
        if (!(rc == 0 || (rc == 1 && !err.str().empty()))) {
            std::cout << "FAILED (status " << rc << "): vexorin panel " << path << " --item " << item << '\n'
                      << err.str().substr(0, 2000);
            ++problems;
        }
    }
    return problems;
}

// With `statusOnly` (a damaged movie) an item movie that cannot be written
// only needs a reason, and what is written is not judged.
int CheckItemMovies(const std::string& path, const std::string& scratch, bool statusOnly)
{
    std::string reason;
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
    if (!movie)
        return 0;  // the commands judge a movie that does not open
    CSWFDataProcess process(false);
    process.m_pMovie = movie.get();
    const std::string out = scratch + "/item.swf";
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
            if (!statusOnly || reason.empty()) {
                std::cout << "FAILED (one-resource movie): " << item << ": " << reason << '\n';
                ++problems;
            }
            continue;
        }
        if (statusOnly) {
            std::remove(out.c_str());
            continue;
        }
        CSWFParse reader;
        if (!reader.ParseFileStructure(out.c_str(), false)) {
            std::cout << "FAILED (one-resource movie): " << item << ": our reader refuses it: "
                      << reader.GetLastError() << '\n';
            ++problems;
        }
        for (const std::string& p : vex::test::CheckMovieStructure(vex::test::ReadFile(out), &defines)) {
            std::cout << "FAILED (one-resource movie): " << item << ": " << p << '\n';
            ++problems;
        }
        std::remove(out.c_str());
    }
    return problems;
}

// A movie rebuilt from the model is read by our reader and is sound in
// structure; a failed rebuild leaves no file.
int CheckRebuilt(const std::string& shown, int rc, const std::string& out)
{
    if (rc != 0) {
        if (!fs::exists(out))
            return 0;
        std::cout << "FAILED (output left after a failure): " << shown << '\n';
        return 1;
    }
    int problems = 0;
    CSWFParse reader;
    if (!reader.ParseFileStructure(out.c_str(), false)) {
        std::cout << "FAILED (rebuilt movie): " << shown << ": our reader refuses it: " << reader.GetLastError() << '\n';
        ++problems;
    }
    for (const std::string& p : vex::test::CheckMovieStructure(vex::test::ReadFile(out))) {
        std::cout << "FAILED (rebuilt movie): " << shown << ": " << p << '\n';
        ++problems;
    }
    return problems;
}

// What an export left in `folder`: every movie reads back through our reader,
// every krs file through its reader, every script and text file begins with
// a byte-order mark, and (with `codeMovie`) the first scripts hold what
// vexorin code --item prints for their item, less its heading line. Images,
// sounds, documents and pages are checked by the sweep script.
int CheckExport(const std::string& shown, int rc, const std::string& folder, const std::string* codeMovie)
{
    constexpr int kMaxCodeChecks = 8;
    if (rc != 0 || !fs::is_directory(folder))
        return 0;
    int problems = 0;
    int codeChecks = 0;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    auto fail = [&](const fs::path& file, const std::string& what) {
        std::cout << "FAILED (exported " << what << "): " << shown << ": " << file.string() << '\n';
        ++problems;
    };
    for (const fs::path& file : files) {
        const std::string ext = file.extension().string();
        if (ext == ".swf") {
            CSWFParse reader;
            if (!reader.ParseFileStructure(file.c_str(), false))
                fail(file, "movie unreadable: " + reader.GetLastError());
        } else if (ext == ".krs") {
            CKRSFileFormat krs;
            if (!krs.read_from_file(file.string()))
                fail(file, "krs file unreadable");
        } else if (ext == ".as" || ext == ".txt") {
            const std::vector<uint8_t> bytes = vex::test::ReadFile(file.string());
            if (bytes.size() < 3 || bytes[0] != 0xEF || bytes[1] != 0xBB || bytes[2] != 0xBF) {
                fail(file, "file without a byte-order mark");
                continue;
            }
            const fs::path rel = file.lexically_relative(folder);
            if (ext != ".as" || !codeMovie || codeChecks >= kMaxCodeChecks || rel.begin()->string() != "action")
                continue;
            // action/<tree folders>/<name>.as is the item Action/<tree folders>/<name>.
            std::string item = "Action/" + fs::path(rel).lexically_relative("action").replace_extension().string();
            NullBuffer nullBuffer;
            std::ostream discard(&nullBuffer);
            std::ostringstream out, err;
            if (vex::app::RunCommandLine({"code", *codeMovie, "--item", item}, out, err) != 0)
                continue;  // a name the export had to make safe names no item
            ++codeChecks;
            std::string text(bytes.begin() + 3, bytes.end());
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            if (!text.empty() && text.back() != '\n')
                text += '\n';
            const std::string listed = out.str().substr(std::min(out.str().size(), out.str().find('\n') + 1));
            if (text != listed)
                fail(file, "script differs from vexorin code --item '" + item + "'");
        }
    }
    return problems;
}

// The files under a folder, by relative path, with their bytes.
std::map<std::string, std::vector<uint8_t>> FolderFiles(const fs::path& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            files[it->path().lexically_relative(folder).string()] = vex::test::ReadFile(it->path().string());
    return files;
}

// The document folder's files, with each side script file beside it named
// by a hash of its bytes: the side files get fresh names at every export.
std::map<std::string, std::vector<uint8_t>> XflFiles(const fs::path& parent)
{
    static const std::string kPrefix = "xfl_tmp_as_";
    std::vector<std::pair<std::string, std::string>> sides;
    std::error_code ec;
    for (auto it = fs::directory_iterator(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, kPrefix.size(), kPrefix) == 0 && it->is_regular_file()) {
            const auto bytes = vex::test::ReadFile(it->path().string());
            sides.emplace_back(name, "{side script " + std::to_string(Fnv(bytes.data(), bytes.size())) + "}");
        }
    }
    auto files = FolderFiles(parent / "m");
    for (auto& [path, bytes] : files) {
        std::string text(bytes.begin(), bytes.end());
        for (const auto& [name, stand] : sides)
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + stand.size()))
                text.replace(at, name.size(), stand);
        bytes.assign(text.begin(), text.end());
    }
    return files;
}

// One more xfl export of the movie, to FOLDER/m.xfl with the options given,
// announced on stderr with `label` after the movie's name; the status, and in
// err the start of the command's messages.
int ExportXflInto(const std::string& movie, const std::string& shown, const std::string& folder,
                  const std::vector<std::string>& options, const std::string& label, std::string& err)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    NullBuffer nullBuffer;
    std::ostream discard(&nullBuffer);
    std::ostringstream messages;
    std::cerr << "sweep_movie: " << shown << label << std::endl;
    std::vector<std::string> args{"xfl", movie, "--out", folder + "/m.xfl"};
    args.insert(args.end(), options.begin(), options.end());
    const int status = vex::app::RunCommandLine(args, discard, messages);
    err = messages.str().substr(0, 2000);
    return status;
}

// On a tenth of the movies (those the other document versions skip), the
// same export made again elsewhere gives the same document folder, apart from
// the names of the side script files.
int CheckXflAgain(const std::string& movie, const std::string& shown, int rc, const std::string& work)
{
    if (rc != 0 || PathHash(movie) % 10 != 5)
        return 0;
    const std::string again = work + "/again";
    std::string err;
    if (ExportXflInto(movie, shown, again, {}, " (again)", err) != 0) {
        std::cout << "FAILED (a second export fails): " << shown << '\n' << err;
        return 1;
    }
    const auto first = XflFiles(work);
    const auto second = XflFiles(again);
    int problems = 0;
    for (const auto& [name, bytes] : first) {
        auto it = second.find(name);
        if (it == second.end() || it->second != bytes) {
            std::cout << "FAILED (a second export differs in " << name << "): " << shown << '\n';
            ++problems;
        }
    }
    for (const auto& [name, bytes] : second)
        if (!first.count(name)) {
            std::cout << "FAILED (a second export adds " << name << "): " << shown << '\n';
            ++problems;
        }
    std::error_code ec;
    fs::remove_all(again, ec);
    return problems;
}

// On another tenth of the movies, the export with static texts broken into
// shapes, left in W/shapes/m for the read-back of sweep-fixtures.sh.
int ExportXflShapes(const std::string& movie, const std::string& shown, int rc, const std::string& work)
{
    if (rc != 0 || PathHash(movie) % 10 != 6)
        return 0;
    std::string err;
    const int status =
        ExportXflInto(movie, shown, work + "/shapes", {"--static-text-as-shapes"}, " --static-text-as-shapes", err);
    if (status != 0) {
        std::cout << "FAILED (status " << status << " with --static-text-as-shapes): " << shown << '\n' << err;
        return 1;
    }
    return 0;
}

// Every text of the movie (at most kMaxTexts) rewritten by one vexorin
// replace; in a rewritten movie the reader finds the new texts.
int CheckTextReplacement(const std::string& path, const std::string& work, std::ostream& status)
{
    static const char kText[] = "Vexorin \xC3\x84\xC3\x96 123";
    constexpr size_t kMaxTexts = 40;
    std::string reason;
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
    if (!movie)
        return 0;
    const std::string out = work + "/texts.swf";
    std::vector<std::string> args{"replace", path, "--out", out};
    std::set<uint16_t> ids;
    TreePathNames names;
    std::vector<TREENAMES*> stack{movie->m_pRoot.get()};
    while (!stack.empty() && ids.size() < kMaxTexts) {
        TREENAMES* node = stack.back();
        stack.pop_back();
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
        const auto* tag = node->Kind() == kItemTag ? static_cast<const CSWFTag*>(node->Data()) : nullptr;
        if (!tag || (tag->m_tagPair.type != 11 && tag->m_tagPair.type != 33 && tag->m_tagPair.type != 37) ||
            !ids.insert(tag->m_tagPair.id).second)
            continue;
        args.insert(args.end(), {"--text", names.Path(node), kText});
    }
    if (ids.empty())
        return 0;
    std::string shown = "vexorin replace " + path + " --text (" + std::to_string(ids.size()) + " texts)";
    std::cerr << "sweep_movie: " << shown << std::endl;
    NullBuffer nullBuffer;
    std::ostream discard(&nullBuffer);
    std::ostringstream err;
    const int rc = vex::app::RunCommandLine(args, discard, err);
    status << "replace-text " << rc << '\n';
    status.flush();
    if (rc != 0) {
        if (rc == 1 && !err.str().empty() && !fs::exists(out))
            return 0;
        std::cout << "FAILED (status " << rc << "): " << shown << '\n' << err.str().substr(0, 2000);
        return 1;
    }
    CSWFParse reader;
    if (!reader.ParseFileStructure(out.c_str(), false)) {
        std::cout << "FAILED (rewritten texts unreadable): " << shown << ": " << reader.GetLastError() << '\n';
        return 1;
    }
    int problems = 0;
    for (CSWFTag* tag : reader.m_pRootTag ? reader.m_pRootTag->m_childList : std::vector<CSWFTag*>()) {
        if (!tag || !ids.count(tag->m_tagPair.id))
            continue;
        const char* property = tag->m_tagPair.type == 37 ? "Initial Text" : "Text String";
        if ((tag->m_tagPair.type == 11 || tag->m_tagPair.type == 33 || tag->m_tagPair.type == 37) &&
            tag->GetProperty(property) != kText) {
            std::cout << "FAILED (text " << tag->m_tagPair.id << " reads '" << tag->GetProperty(property)
                      << "'): " << shown << '\n';
            ++problems;
        }
    }
    std::remove(out.c_str());
    return problems;
}

}  // namespace

int main(int argc, char** argv)
{
    // --status-only: the movie is damaged on purpose; the exports' files and
    // the item movies are not read back.
    const bool statusOnly = argc == 4 && std::string(argv[3]) == "--status-only";
    if (argc != 3 && !statusOnly) {
        std::cerr << "usage: sweep_movie MOVIE WORKDIR [--status-only]\n";
        return 2;
    }
    std::setlocale(LC_CTYPE, "");
    RegisterApplicationHooks();
    const std::string movie = argv[1];
    const std::string work = argv[2];
    std::ofstream status(work + "/status");
    NullBuffer nullBuffer;
    std::ostream discard(&nullBuffer);
    int problems = 0;
    int infoStatus = -1;
    std::string batchSummary;
    for (const SweepRun& run : Runs()) {
        if (OtherVersion(movie).empty() &&
            std::any_of(run.words.begin(), run.words.end(), [](const char* w) { return std::string(w) == "{V}"; }))
            continue;
        std::vector<std::string> args;
        for (const char* w : run.words)
            args.push_back(Substitute(w, movie, work));
        std::string shown = "vexorin";
        for (const std::string& a : args)
            shown += " " + a;
        // Named before it runs, so that a crash report follows its command.
        std::cerr << "sweep_movie: " << shown << std::endl;
        vex::platform::UserDefaults::SetArguments(args);
        std::ostringstream kept, err;
        const int rc = vex::app::RunCommandLine(args, run.keepOut ? static_cast<std::ostream&>(kept) : discard, err);
        status << run.label << ' ' << rc << '\n';
        status.flush();
        const bool reason = !err.str().empty();
        bool ok = run.expect == Expect::kRefusal ? rc == 1 && reason
                                                 : rc == 0 || (rc == 1 && reason);
        if (!ok) {
            std::cout << "FAILED (status " << rc << (reason ? "" : ", no reason") << "): " << shown << '\n'
                      << err.str().substr(0, 2000);
            ++problems;
        }
        if (std::string(run.label) == "info")
            infoStatus = rc;
        if (std::string(run.label) == "batch")
            batchSummary = LastLine(kept.str());
        if (std::string(run.label) == "html5" || std::string(run.label) == "urls")
            std::ofstream(work + "/" + run.label + ".out") << kept.str();
        if (std::string(run.label) == "replace" && rc == 1 && fs::exists(work + "/replaced.swf")) {
            std::cout << "FAILED (output left after a failure): " << shown << '\n';
            ++problems;
        }
        if (std::string(run.label) == "rebuild")
            problems += CheckRebuilt(shown, rc, work + "/rebuilt.swf");
        if (std::string(run.label) == "export" && !statusOnly)
            problems += CheckExport(shown, rc, work + "/export", &movie);
        if (std::string(run.label) == "export-alt" && !statusOnly)
            problems += CheckExport(shown, rc, work + "/export-alt", nullptr);
        if (std::string(run.label) == "xfl") {
            problems += CheckXflAgain(movie, shown, rc, work);
            problems += ExportXflShapes(movie, shown, rc, work);
        }
    }
    // batch counts the movie as failed exactly when info cannot read it.
    const bool batchFailed = batchSummary.find(" 1 failed.") != std::string::npos;
    const bool batchDone = batchSummary.find(" 0 failed.") != std::string::npos;
    if (!((infoStatus == 0 && batchDone) || (infoStatus == 1 && batchFailed))) {
        std::cout << "FAILED (info status " << infoStatus << ", batch summary '" << batchSummary << "'): " << movie
                  << '\n';
        ++problems;
    }
    std::error_code ec;
    fs::remove_all(work + "/batch", ec);
    problems += CheckTextReplacement(movie, work, status);
    problems += CheckPanelItems(movie, status);
    problems += CheckItemMovies(movie, work, statusOnly);
    return problems == 0 ? 0 : 1;
}
