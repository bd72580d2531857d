#include "RunLog.h"

#include "LogLine.h"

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

// Each line goes out in one write: the log file is opened for appending
// only, so the system puts every write at the file's end as a whole, and the
// lines of runs that share the file never mix.  A line that cannot be
// written is lost; the exit code still tells the run's end.
void WriteAll(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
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
    // Other runs may have the file open at the same time, and anyone may
    // read it meanwhile.
    m_hFile = CreateFileA(path.c_str(), FILE_APPEND_DATA,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
        WriteAll(m_hFile, line);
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
