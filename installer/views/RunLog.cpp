#include "RunLog.h"

#include "core/LogLine.h"

namespace {

std::wstring AnsiToWide(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string WideToUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
}

std::wstring Utf8ToWide(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// The local time now, with its offset from UTC at this moment (daylight
// saving time included).
runlog::LocalTime Now()
{
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        local = utc;
    FILETIME utcTicks, localTicks;
    SystemTimeToFileTime(&utc, &utcTicks);
    SystemTimeToFileTime(&local, &localTicks);
    const auto ticks = [](const FILETIME& t) {
        return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                      t.dwLowDateTime);
    };
    const long long difference = ticks(localTicks) - ticks(utcTicks);  // in 100 ns
    runlog::LocalTime time;
    time.year = local.wYear;
    time.month = local.wMonth;
    time.day = local.wDay;
    time.hour = local.wHour;
    time.minute = local.wMinute;
    time.second = local.wSecond;
    time.millisecond = local.wMilliseconds;
    time.utcOffsetMinutes = static_cast<int>(difference / 600000000LL);
    return time;
}

void WriteAll(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The log file is opened for appending only, so on a local disk the system
// puts each write at the file's end as a whole.  On a network share that
// holds per workstation only: the writes of two machines may both go to an
// end that one of them has already moved.  The server keeps the byte-range
// locks of all its clients, so every writer locks the same byte, far past
// any real end, around each line: one line at a time, whoever writes it.
// A lock not had within five seconds (a writer that hangs, a server that
// keeps no locks) does not cost the line: it is written all the same.  A
// line that cannot be written is lost; the exit code still tells the run's
// end.
constexpr DWORD kLockOffsetHigh = 0xFFFFFFFF;
constexpr int kLockTries = 500;  // 10 ms apart

void AppendLine(HANDLE file, const std::string& line)
{
    OVERLAPPED range{};
    range.OffsetHigh = kLockOffsetHigh;
    bool locked = false;
    for (int i = 0; i < kLockTries && !locked; ++i) {
        locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                            &range) != FALSE;
        if (!locked && GetLastError() != ERROR_LOCK_VIOLATION)
            break;  // no locks here at all
        if (!locked)
            Sleep(10);
    }
    WriteAll(file, line);
    if (locked)
        UnlockFileEx(file, 0, 1, 0, &range);
}

}  // namespace

CRunLog::CRunLog()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output && output != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(output);
        if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) {
            m_hOutput = output;
            return;
        }
    }
    // A GUI program has no console; started from a command prompt, it may
    // write into the prompt's.  The attachment fails where the program is
    // attached already (Wine attaches a GUI child to its parent's console)
    // and where the parent has none; the console is there if it opens.
    AttachConsole(ATTACH_PARENT_PROCESS);
    const HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        m_hOutput = console;
        m_bConsole = true;
    }
}

CRunLog::~CRunLog()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    if (m_bConsole)
        CloseHandle(m_hOutput);
}

bool CRunLog::OpenFile(const std::string& path, DWORD& error)
{
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
    // The lock around each line needs read or write access to the data:
    // read it is, which keeps the writes at the end.  Where the log may be
    // appended to but not read, or another writer holds it open without
    // letting others read it, it is written without the lock (where the
    // file system gives none to such a handle).  Other runs may have the
    // file open at the same time, and anyone may read it meanwhile.
    const DWORD accesses[] = {FILE_APPEND_DATA | FILE_READ_DATA, FILE_APPEND_DATA};
    for (const DWORD access : accesses) {
        m_hFile = CreateFileA(path.c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_hFile != INVALID_HANDLE_VALUE ||
            (GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_SHARING_VIOLATION))
            break;
    }
    if (m_hFile == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    return true;
}

void CRunLog::Event(std::string_view event, std::string_view text)
{
    const std::string line = runlog::FormatLine(Now(), GetCurrentProcessId(), event,
                                                WideToUtf8(AnsiToWide(text)));
    // The record first: a reader that stalls standard output (a tool that
    // reads it only at the end) does not keep the line from the log.
    if (m_hFile != INVALID_HANDLE_VALUE)
        AppendLine(m_hFile, line);
    ToOutput(line);
}

void CRunLog::Event(std::string_view event, std::wstring_view text)
{
    const std::string line = runlog::FormatLine(Now(), GetCurrentProcessId(), event, WideToUtf8(text));
    if (m_hFile != INVALID_HANDLE_VALUE)
        AppendLine(m_hFile, line);
    ToOutput(line);
}

void CRunLog::Print(std::string_view text) { ToOutput(WideToUtf8(AnsiToWide(text))); }

// UTF-8 into a file or pipe; UTF-16 into a console, whose code page is
// rarely UTF-8.
void CRunLog::ToOutput(const std::string& utf8)
{
    if (!m_hOutput)
        return;
    if (m_bConsole) {
        const std::wstring wide = Utf8ToWide(utf8);
        DWORD written = 0;
        WriteConsoleW(m_hOutput, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteAll(m_hOutput, utf8);
    }
}
