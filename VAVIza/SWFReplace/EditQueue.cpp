/*
 * Keeps the pending edits of a movie and turns them into files on disk. Enter, Reset and Discard
 * change the request list and the per-node entries. BuildModifiedMovie runs the build seam over
 * every request into a new "~replace_" temporary file and records that path in the root entry.
 * Save and SaveAs go through CurrentBuild, which reuses that file while it still exists.
 * PutInPlace then reads the result back, checks that it parses as a movie, and only then hands the
 * bytes to the write seam. The queue is emptied only after a kSaved result, so a failed save can
 * be retried with the same edits.
 */
#include "VAVIza/SWFReplace/EditQueue.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/AppHooks.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/SWFReplace/CompositeReplacer.h"

namespace {

// Requests are matched by character id, not by tag object, so two different tag objects with the
// same id count as one character; a null on either side never matches.
bool SameCharacter(const CompositeRep& a, const CSWFTag* tag)
{
    return a.tag && tag && a.tag->m_tagPair.id == tag->m_tagPair.id;
}

bool FileExists(const std::string& path)
{
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

// A whole movie the reader accepts.
bool ReadsAsMovie(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Needs at least the 8 header bytes, and one of the SWF signatures ("FWS" uncompressed, "CWS"
    // zlib, "ZWS" LZMA), before paying for a parse.
    if (bytes.size() < 8 || bytes[1] != 'W' || bytes[2] != 'S' ||
        (bytes[0] != 'F' && bytes[0] != 'C' && bytes[0] != 'Z'))
        return false;
    // The full check parses the file on disk at `path`; the bytes in memory only served the quick
    // header test.
    CSWFParse check;
    return check.ParseFileStructure(path.c_str(), false);
}

}  // namespace

std::string GetTempFile(const std::string& folder, const char* prefix, const char* extension)
{
    if (folder.empty())
        return {};
    // For example, folder "/c", prefix "~replace_" and extension "swf" give
    // "/c/Temp~replace_0.swf", then "_1" once that file exists.
    const std::string base = folder + "/Temp" + (prefix ? prefix : "~");
    const std::string tail = std::string(".") + (extension ? extension : "tmp");
    for (int counter = 0; counter < INT_MAX; ++counter) {
        std::string path = base + std::to_string(counter) + tail;
        // Created here, so no other caller (another thread or process) is
        // given the same name and nobody can plant a file under it.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // The file is created by this call (O_EXCL), so a success means the name was free, and the
        // empty file now holds it for this caller.
        if (fd >= 0) {
            // Held while this process lives; a later run removes it only after.
            HoldTempFile(fd);
            return path;
        }
        // Any error other than an existing name, such as a missing folder or no permission, ends
        // the search with an empty result instead of trying later counters.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

std::string GetTempFile(const char* prefix, const char* extension)
{
    const std::string folder = GetAppCachesFolder();
    // The trailing slash lets CheckPathAndCreate make the cache folder itself when it is missing.
    if (folder.empty() || !CheckPathAndCreate(folder + "/"))
        return {};
    return GetTempFile(folder, prefix, extension);
}

std::string CreateTempSWF(CSWFParse* movie, CSWFTag* tag, const std::string& folder)
{
    if (!movie || !tag)
        return {};
    const std::string path = folder.empty() ? GetTempFile("~tmp", "swf") : GetTempFile(folder, "~tmp", "swf");
    if (path.empty())
        return {};
    SRECT frame;
    if (!movie->SaveSimpleMovie(path.c_str(), tag, frame, true)) {
        // A partly written file is removed, so a failed preview leaves nothing behind.
        UA_DeleteFile(path);
        return {};
    }
    return path;
}

EditQueue::EditQueue(std::string rootKey, std::string tempFolder)
    : m_rootKey(std::move(rootKey)), m_tempFolder(std::move(tempFolder))
{
    // The default seams: the real composite replacer and atomic file writes; tests swap them to
    // inject failures.
    m_build = [](CSWFParse* movie, const std::vector<CompositeRep>& requests, const char* output) {
        return CompositeReplacer().ReplaceCompositeList(movie, requests, output);
    };
    m_write = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        return WriteFileAtomic(path, bytes.data(), bytes.size());
    };
}

std::string EditQueue::TempFile(const char* prefix, const char* extension) const
{
    return m_tempFolder.empty() ? GetTempFile(prefix, extension) : GetTempFile(m_tempFolder, prefix, extension);
}

void EditQueue::Enter(const std::string& key, const CompositeRep& request, const EditSWFAndValue& item,
                      const EditSWFAndValue& root)
{
    // Dropping older requests for the same character before appending keeps one request per
    // character and moves the newest edit to the end.
    std::erase_if(m_crList, [&](const CompositeRep& r) { return SameCharacter(r, request.tag); });
    m_crList.push_back(request);
    m_replaceMap[key] = item;
    // The root entry is overwritten on every edit, so a root value with an empty swfPath forces
    // CurrentBuild to build again.
    m_replaceMap[m_rootKey] = root;
}

bool EditQueue::Reset(const std::string& key, const CSWFTag* tag)
{
    if (!tag)
        return false;
    const int kind = tag->GetKroType();
    // Only shape, image, sound and text nodes carry edits; any other kind returns false and
    // changes nothing.
    if (kind != kKindShape && kind != kKindImage && kind != kKindSound && kind != kKindText)
        return false;
    m_replaceMap.erase(key);
    std::erase_if(m_crList, [&](const CompositeRep& r) { return SameCharacter(r, tag); });
    return true;
}

void EditQueue::Discard()
{
    m_crList.clear();
    m_replaceMap.clear();
}

int EditQueue::BuildModifiedMovie(CSWFParse* movie, std::string& path)
{
    path = TempFile("~replace_", "swf");
    // With no temporary name, the builder is not called and the result is kNotRewritten.
    m_lastBuild = path.empty() ? CompositeReplacer::kNotRewritten : m_build(movie, m_crList, path.c_str());
    if (m_lastBuild != 0 && !path.empty())
        UA_DeleteFile(path);
    // operator[] creates the root entry if it is missing; on failure the recorded path points at a
    // removed file, so CurrentBuild's existence check builds again.
    m_replaceMap[m_rootKey].swfPath = path;
    return m_lastBuild;
}

std::string EditQueue::ShowTheTempFile(CSWFParse* movie)
{
    if (!movie)
        return {};
    // With no root entry or no requests there is nothing to build, and the movie's own file is
    // shown.
    if (!HasRoot() || m_crList.empty())
        return movie->m_strPath;
    std::string path;
    return BuildModifiedMovie(movie, path) == 0 ? path : std::string();
}

std::string EditQueue::CurrentBuild(CSWFParse* movie)
{
    const auto root = m_replaceMap.find(m_rootKey);
    if (root == m_replaceMap.end())
        return {};
    // An existing earlier build is reused. With an empty queue the stored path is returned as it
    // is, even if it is empty.
    if (FileExists(root->second.swfPath) || m_crList.empty())
        return root->second.swfPath;
    std::string path;
    return BuildModifiedMovie(movie, path) == 0 ? path : std::string();
}

EditQueue::SaveResult EditQueue::PutInPlace(const std::string& source, const std::string& target)
{
    std::vector<uint8_t> bytes;
    // Reading is capped at kMaxMovieBytes. An empty or non-movie result stops here with
    // kBadResult, before the target is touched.
    if (!ReadFileBounded(source, CSWFBaseParse::kMaxMovieBytes, bytes) || !ReadsAsMovie(source, bytes))
        return kBadResult;
    return m_write(target, bytes) ? kSaved : kWriteFailed;
}

EditQueue::SaveResult EditQueue::Save(CSWFParse* movie)
{
    // Save needs both a root entry and at least one request; otherwise it reports kNothingToDo.
    if (!movie || !HasRoot() || m_crList.empty())
        return kNothingToDo;
    const std::string built = CurrentBuild(movie);
    if (built.empty())
        return kBuildFailed;
    const SaveResult result = PutInPlace(built, movie->m_strPath);
    if (result == kSaved)
        Discard();
    return result;
}

EditQueue::SaveResult EditQueue::SaveAs(CSWFParse* movie, const std::string& destination)
{
    if (!movie || destination.empty())
        return kNothingToDo;
    // Without queued edits, the movie's own file is the source and still passes the same read-back
    // checks.
    std::string source = movie->m_strPath;
    if (HasRoot() && !m_crList.empty()) {
        source = CurrentBuild(movie);
        if (source.empty())
            return kBuildFailed;
    }
    // Copying a file onto itself is refused, for example Save As onto the build that CurrentBuild
    // returned.
    if (source == destination)
        return kNothingToDo;
    const SaveResult result = PutInPlace(source, destination);
    if (result == kSaved)
        Discard();
    return result;
}
