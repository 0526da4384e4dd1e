// The batch run log: one file per day in the log folder, one time-stamped line
// per message. Callers decide whether to log; every message opens, appends to
// and closes the file, so the log is complete on disk after each line. Safe to
// use from several threads.
#pragma once

#include <mutex>
#include <string>

class CLogWriter {
public:
    // Created on first use with the log folder and date of that moment.
    static CLogWriter* Instance();
    // Only once no thread writes any more.
    static void ReleaseInstance();

    // A writer for `logFolder` (ending in '/') and the given date.
    CLogWriter(std::string logFolder, int year, int month, int day);
    CLogWriter(const CLogWriter&) = delete;
    CLogWriter& operator=(const CLogWriter&) = delete;

    // Appends "h:m:s : text", creating the folder and the file (with its first
    // line) when missing; a message that cannot be written is dropped.
    void WriteLog(const std::string& text);
    // Creates the file with its first line; true when it could be opened.
    bool CreateLogFile();
    // The file is only open inside WriteLog, so these find nothing to write to.
    void WriteLogEvent(const std::string& text);
    void WriteLogByName(const std::string& name, const std::string& value);
    void WriteLogEndNormal();

    const std::string& GetLogFilePath() const { return m_path; }

    // "DecompilerRunLog" + year month day (no leading zeros) + ".log".
    static std::string LogFileName(int year, int month, int day);
    // "      <== y-m-d  ==>      ".
    static std::string HeaderLine(int year, int month, int day);
    static std::string FormatDate(int year, int month, int day);  // "y-m-d"
    static std::string FormatTime(int hour, int minute, int second);  // "h:m:s"
    // The current date and time in those forms.
    static std::string GetDataString();
    static std::string GetTimeString();

private:
    bool CreateLogFileLocked();
    bool AppendLocked(const std::string& bytes, bool mayCreate);

    static CLogWriter* _staticCLogWriter;

    std::string m_path;
    std::string m_header;  // first line of a new file
    std::mutex m_mutex;
};
