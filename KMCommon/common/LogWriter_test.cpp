/*
 * Tests the run log writer against real files in a scratch folder: name, header and time formats,
 * appending, re-creating a deleted file, dropping messages when the folder cannot be made, whole
 * lines under four threads, and the shared instance built from the registered log folder. Message
 * lines are checked through MessageOf, so only the shape of the clock prefix is tested, never its
 * value.
 */
#include "KMCommon/common/LogWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/AppHooks.h"
#include "Platform/testsupport/TestSupport.h"

namespace {

// Reads the file without line ends; a missing file gives an empty list, which then fails the size
// assertions.
std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// True for "h:m:s" with one or two digits each (`maxFirst` digits for the first).
bool IsClock(const std::string& s, size_t maxFirst = 2)
{
    // Also accepts '-' as a separator so the same check covers the date string, where maxFirst 4
    // admits the year: "2011-3-5" passes with 4 but not with the default 2.
    size_t field = 0, digits = 0;
    for (char c : s) {
        if (c == ':' || c == '-') {
            if (digits == 0 || ++field > 2)
                return false;
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digits > (field == 0 ? maxFirst : 2))
                return false;
        } else {
            return false;
        }
    }
    // Exactly three non-empty fields are needed, so "9:5" and "9:5:" both fail.
    return field == 2 && digits > 0;
}

// The message of a log line "h:m:s : message"; "<bad>" when the form is wrong.
std::string MessageOf(const std::string& line)
{
    const size_t sep = line.find(" : ");
    if (sep == std::string::npos || !IsClock(line.substr(0, sep)))
        return "<bad>";
    return line.substr(sep + 3);
}

TEST(LogWriter, Formats)
{
    // There is no zero padding: month 3 and day 5 give "201135", month 12 and day 25 give
    // "20111225".
    EXPECT_EQ(CLogWriter::LogFileName(2011, 3, 5), "DecompilerRunLog201135.log");
    EXPECT_EQ(CLogWriter::LogFileName(2011, 12, 25), "DecompilerRunLog20111225.log");
    EXPECT_EQ(CLogWriter::HeaderLine(2011, 3, 5), "      <== 2011-3-5  ==>      ");
    EXPECT_EQ(CLogWriter::FormatTime(9, 5, 7), "9:5:7");
    EXPECT_EQ(CLogWriter::FormatTime(23, 59, 0), "23:59:0");
    EXPECT_TRUE(IsClock(CLogWriter::GetTimeString()));
    EXPECT_TRUE(IsClock(CLogWriter::GetDataString(), 4));
}

TEST(LogWriter, AppendsLinesAndRecreatesTheFile)
{
    vex::test::ScratchDir dir;
    const std::string folder = dir.path() + "Logs/";
    CLogWriter log(folder, 2011, 3, 5);
    EXPECT_EQ(log.GetLogFilePath(), folder + "DecompilerRunLog201135.log");
    log.WriteLog("first");
    log.WriteLog("second");
    // Expected to leave no trace, so the count below stays at the header plus two messages.
    log.WriteLogEvent("not written");
    auto lines = Lines(log.GetLogFilePath());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "      <== 2011-3-5  ==>      ");
    EXPECT_EQ(MessageOf(lines[1]), "first");
    EXPECT_EQ(MessageOf(lines[2]), "second");

    // Deleting the whole folder checks that WriteLog re-creates both the folder and the file,
    // writing the header again before the message.
    std::filesystem::remove_all(folder);
    log.WriteLog("third");
    lines = Lines(log.GetLogFilePath());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "      <== 2011-3-5  ==>      ");
    EXPECT_EQ(MessageOf(lines[1]), "third");
}

TEST(LogWriter, UnwritableFolderDropsMessages)
{
    vex::test::ScratchDir dir;
    // A plain file sits where a folder must be created, so creating the log folder fails and
    // neither WriteLog nor CreateLogFile can produce a file.
    ASSERT_EQ(UA_WriteFile(dir.file("plain"), "x", 1), 1);
    CLogWriter log(dir.path() + "plain/Logs/", 2011, 3, 5);
    log.WriteLog("lost");
    EXPECT_FALSE(log.CreateLogFile());
    EXPECT_FALSE(PathFileExists(log.GetLogFilePath()));
}

TEST(LogWriter, ThreadsDoNotTearLines)
{
    vex::test::ScratchDir dir;
    CLogWriter log(dir.path(), 2011, 3, 5);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int k = 0; k < 50; ++k)
                log.WriteLog("thread " + std::to_string(t) + " line " + std::to_string(k));
        });
    for (auto& t : threads)
        t.join();
    const auto lines = Lines(log.GetLogFilePath());
    // Four threads times fifty lines plus the header; 200 distinct, well-formed messages show that
    // no line was split or merged with another.
    ASSERT_EQ(lines.size(), 201u);
    std::set<std::string> seen;
    for (size_t k = 1; k < lines.size(); ++k)
        seen.insert(MessageOf(lines[k]));
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(seen.count("<bad>"), 0u);
    EXPECT_EQ(seen.count("thread 3 line 49"), 1u);
}

TEST(LogWriter, InstanceUsesTheLogFolder)
{
    vex::test::ScratchDir dir;
    LibHooks hooks;
    const std::string folder = dir.path() + "app/Logs";
    hooks.getLogPath = [folder] { return folder; };
    RegisterLibHooks(hooks);
    // Drops any instance an earlier test built, so Instance reads the hook just registered.
    CLogWriter::ReleaseInstance();
    CLogWriter* log = CLogWriter::Instance();
    EXPECT_EQ(CLogWriter::Instance(), log);
    DMac_DayDate d;
    GetCurDMacDate(d);
    // The hook's folder has no trailing slash; the expected path adds one.
    EXPECT_EQ(log->GetLogFilePath(), folder + "/" + CLogWriter::LogFileName(d.year, d.month, d.day));
    // Checked before any write, so Instance itself must create the folder.
    EXPECT_TRUE(PathIsDirectory(folder));
    log->WriteLog("hello");
    EXPECT_EQ(Lines(log->GetLogFilePath()).size(), 2u);
    CLogWriter::ReleaseInstance();
    // Restores default hooks so later tests do not pick up this scratch folder.
    RegisterLibHooks(LibHooks());
}

}  // namespace
