/*
 * Appends time-stamped lines to a log file named after the day the writer was created. One
 * process-wide writer is created lazily under g_instanceMutex, fixing its path and header line
 * from the date at that moment. WriteLog opens the file for appending, writes the whole line and
 * closes it, creating the file with its header when missing; m_mutex orders writers inside the
 * process, while O_APPEND and O_EXCL coordinate with other processes. The event, by-name and
 * end-normal calls do nothing.
 */
#include "KMCommon/common/LogWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "KMCommon/MacCommon/FileUtil.h"

// Created by Instance and deleted by ReleaseInstance, both under g_instanceMutex; a pointer from
// Instance must not be used after ReleaseInstance.
CLogWriter* CLogWriter::_staticCLogWriter = nullptr;

namespace {

std::mutex g_instanceMutex;

}  // namespace

CLogWriter* CLogWriter::Instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!_staticCLogWriter) {
        DMac_DayDate d;
        GetCurDMacDate(d);
        // The date is read once here, so a writer kept past midnight still writes to the file of
        // its creation day.
        const std::string folder = UA_GetLogPath();
        CheckPathAndCreate(folder);
        _staticCLogWriter = new CLogWriter(folder, d.year, d.month, d.day);
    }
    return _staticCLogWriter;
}

void CLogWriter::ReleaseInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete _staticCLogWriter;
    _staticCLogWriter = nullptr;
}

CLogWriter::CLogWriter(std::string logFolder, int year, int month, int day)
    : m_path(std::move(logFolder) + LogFileName(year, month, day)),
      m_header(HeaderLine(year, month, day) + "\n")
{
}

std::string CLogWriter::LogFileName(int year, int month, int day)
{
    // Numbers are joined without zero padding or separators.
    return "DecompilerRunLog" + std::to_string(year) + std::to_string(month) + std::to_string(day) + ".log";
}

std::string CLogWriter::FormatDate(int year, int month, int day)
{
    return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
}

std::string CLogWriter::FormatTime(int hour, int minute, int second)
{
    return std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second);
}

std::string CLogWriter::HeaderLine(int year, int month, int day)
{
    return "      <== " + FormatDate(year, month, day) + "  ==>      ";
}

std::string CLogWriter::GetDataString()
{
    DMac_DayDate d;
    GetCurDMacDate(d);
    return FormatDate(d.year, d.month, d.day);
}

std::string CLogWriter::GetTimeString()
{
    DMac_DayTime t;
    GetCurDMacTime(t);
    return FormatTime(t.hour, t.minute, t.second);
}

// Appends with one write to a file opened for appending, so lines from other
// processes do not tear ours either. With `mayCreate` a missing file is
// created exclusively and given its first line.
bool CLogWriter::AppendLocked(const std::string& bytes, bool mayCreate)
{
    int fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    // Only a missing file (ENOENT) leads to creation; any other open failure returns false.
    if (fd < 0 && mayCreate && errno == ENOENT) {
        if (!CreateLogFileLocked())
            return false;
        // Reopens whether this process or another created the file.
        fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    const bool ok = WriteAllToDescriptor(fd, bytes.data(), bytes.size());
    // A failed close also reports failure.
    return ::close(fd) == 0 && ok;
}

bool CLogWriter::CreateLogFileLocked()
{
    CheckPathAndCreate(m_path);
    // O_EXCL lets exactly one creator write the header line; the file is readable and writable by
    // its owner only.
    int fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;  // another process made it first, with its first line
    const bool ok = WriteAllToDescriptor(fd, m_header.data(), m_header.size());
    return ::close(fd) == 0 && ok;
}

bool CLogWriter::CreateLogFile()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return CreateLogFileLocked();
}

void CLogWriter::WriteLog(const std::string& text)
{
    // The line is formatted before taking the lock; the stamp holds the time of day only.
    const std::string line = GetTimeString() + " : " + text + "\n";
    std::lock_guard<std::mutex> lock(m_mutex);
    // The result is ignored, so a failed append drops the line.
    AppendLocked(line, true);
}

// No-op; the text is discarded.
void CLogWriter::WriteLogEvent(const std::string&) {}

void CLogWriter::WriteLogByName(const std::string&, const std::string&) {}

void CLogWriter::WriteLogEndNormal() {}
