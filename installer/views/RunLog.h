// Where a run without the dialog says what the dialog would have shown:
// standard output, and the log file given with /log=.
//
// Standard output is the handle the program was started with when that is
// a file or a pipe (a deployment tool or a script capturing it); otherwise
// the console of the program that started the installer, when it has one.
// The installer is a GUI program: it never opens a console of its own, so a
// run from a deployment tool shows nothing at all.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

class CRunLog {
public:
    CRunLog();
    ~CRunLog();
    CRunLog(const CRunLog&) = delete;
    CRunLog& operator=(const CRunLog&) = delete;

    // Opens the log file for appending, creating it when it is not there
    // (its folder must exist).  False, with the system's error code, when it
    // cannot be opened.
    bool OpenFile(const std::string& path, DWORD& error);

    // One event, as one line, to the log file and to standard output.
    // `text` is in the ANSI code page, as every text of the installer.
    void Event(std::string_view event, std::string_view text);
    // The same for a text in UTF-16, such as a folder name the ANSI code
    // page may not spell.
    void Event(std::string_view event, std::wstring_view text);

    // Text that is no event (the usage, a command line error), to standard
    // output only.
    void Print(std::string_view text);

private:
    void ToOutput(const std::string& utf8);

    HANDLE m_hOutput = nullptr;  // a file or pipe, or the console
    bool m_bConsole = false;     // m_hOutput is the console: written as UTF-16
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};
