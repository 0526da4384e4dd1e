// The pending edits of an open movie, without any window: one replacement
// request per character in `m_crList`, and per edited tree node (by key) the
// preview movie and chosen value in `m_replaceMap`, beside the root entry
// that names the last whole modified movie. Building applies the queue to a
// temporary copy; Save and Save As put such a copy in place safely.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "VAVIza/SWFReplace/ReplaceTypes.h"

class CSWFParse;
class CSWFTag;

struct EditSWFAndValue {
    std::string swfPath;  // preview movie of the edit
    std::string value;    // the chosen file, or the new text
    FONT_SETTINGS fontSettings;
};

// A file in `folder` named folder + "/Temp" + prefix + counter + "." +
// extension ("~" and "tmp" when null), created empty (mode 0600) so that no
// other caller receives it; empty when none could be made.
std::string GetTempFile(const std::string& folder, const char* prefix, const char* extension);
// The same in the application's cache folder (made when missing).
std::string GetTempFile(const char* prefix, const char* extension);
// A one-resource movie of the tag in a "~tmp" file; its path, empty when
// nothing could be written.
std::string CreateTempSWF(CSWFParse* movie, CSWFTag* tag, const std::string& folder);

class EditQueue {
public:
    enum SaveResult : int {
        kSaved = 0,
        kNothingToDo = 1,   // Save As onto its own source
        kBuildFailed = 2,   // the modified movie could not be built
        kBadResult = 3,     // the built file is empty or no movie
        kWriteFailed = 4,   // the target could not be replaced
    };

    // Applies requests to a movie, writing `output`; the composite replacer's
    // codes (0 written).
    using BuildFunc = std::function<int(CSWFParse* movie, const std::vector<CompositeRep>& requests,
                                        const char* output)>;
    // Puts the bytes in place of the file at `path`, or fails leaving it.
    using WriteFunc = std::function<bool(const std::string& path, const std::vector<uint8_t>& bytes)>;

    // `rootKey` is the key of the movie's own node; temporary movies go to
    // `tempFolder` (the application's cache folder when empty).
    explicit EditQueue(std::string rootKey, std::string tempFolder = {});

    // Entering an edit: every request for the same character goes and the
    // new one is appended; the node's entry and the root entry are written.
    void Enter(const std::string& key, const CompositeRep& request, const EditSWFAndValue& item,
               const EditSWFAndValue& root);
    // Drops the pending edit of one node: its entry and every request for its
    // tag's character (the root entry stays). False for a node of a kind that
    // is not edited.
    bool Reset(const std::string& key, const CSWFTag* tag);
    // Drops every pending edit.
    void Discard();

    // A new whole modified movie in a "~replace_" file, kept as the root
    // entry's path; the builder's code (0 when written, the file removed
    // otherwise).
    int BuildModifiedMovie(CSWFParse* movie, std::string& path);
    // The movie to show: a new build when edits are queued, else the movie's
    // own file; empty when the build failed.
    std::string ShowTheTempFile(CSWFParse* movie);
    // The modified movie in place of the movie's own file; the queue is
    // emptied only when that worked, and the file is left intact otherwise.
    SaveResult Save(CSWFParse* movie);
    // The modified movie (the movie itself without edits) to `destination`.
    SaveResult SaveAs(CSWFParse* movie, const std::string& destination);

    // A movie file put in place of `target` when it reads back as a movie.
    SaveResult CopyMovie(const std::string& source, const std::string& target) { return PutInPlace(source, target); }

    const std::vector<CompositeRep>& Requests() const { return m_crList; }
    const std::map<std::string, EditSWFAndValue>& Entries() const { return m_replaceMap; }
    bool HasRoot() const { return m_replaceMap.count(m_rootKey) != 0; }
    // The code of the last build (0 when none failed).
    int LastBuildResult() const { return m_lastBuild; }

    // Seams for tests; default to the composite replacer and atomic writes.
    BuildFunc m_build;
    WriteFunc m_write;

private:
    // The root entry's movie when it exists, else a new build; empty when the
    // build failed.
    std::string CurrentBuild(CSWFParse* movie);
    SaveResult PutInPlace(const std::string& source, const std::string& target);
    std::string TempFile(const char* prefix, const char* extension) const;

    std::vector<CompositeRep> m_crList;
    std::map<std::string, EditSWFAndValue> m_replaceMap;
    std::string m_rootKey;
    std::string m_tempFolder;
    int m_lastBuild = 0;
};
