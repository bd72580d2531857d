// Programs under test, started inside a job object: the job also holds every
// process the program starts (such as the program the shell's "open" runs),
// so a test can wait until all of them have ended, and nothing outlives a
// failed test.
#pragma once

#include <windows.h>

#include <string>

#include "Wait.h"

namespace e2e {

class Process {
public:
    // Starts program (a Windows path) with the given argument text after
    // its quoted name, in folder (empty: the test program's current folder).
    // With standardOutput (an inheritable handle), that is the program's
    // standard output and standard error.
    static Process Start(const std::string& program, const std::string& arguments = "",
                         const std::string& folder = "", HANDLE standardOutput = nullptr);
    // Starts program as a standard user's programs run (StandardUser.h),
    // in the test program's current folder.
    static Process StartAsStandardUser(const std::string& program, const std::string& arguments = "");

    Process(Process&& other) noexcept;
    Process& operator=(Process&&) = delete;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // Ends whatever is still running of the program and its offspring.
    ~Process();

    DWORD Id() const { return m_dwId; }
    bool HasExited() const;

    // Waits until the program has ended and gives its exit code.
    DWORD WaitForExit(Duration timeout = kPatience) const;
    // Waits until the program and every process it started have ended.
    void WaitForAllToEnd(Duration timeout = kPatience) const;

private:
    Process(HANDLE hProcess, HANDLE hJob, DWORD dwId, std::string name);
    // token: the new process's (null: the test program's own).
    static Process Launch(const std::string& program, const std::string& arguments,
                          const std::string& folder, HANDLE standardOutput, HANDLE token);

    HANDLE m_hProcess;
    HANDLE m_hJob;
    DWORD m_dwId;
    std::string m_strName;  // for messages
};

// A pipe for a program's standard output: the write end goes to
// Process::Start, the test program reads the other end without blocking.
class OutputPipe {
public:
    // bufferSize: what the pipe holds before a writer has to wait (0: the
    // system's choice).
    explicit OutputPipe(DWORD bufferSize = 0);
    ~OutputPipe();
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    // Inheritable, for Process::Start.
    HANDLE WriteEnd() const { return m_hWrite; }
    // Once the program is started: only the program holds the write end, so
    // the pipe ends when the program does.
    void CloseWriteEnd();

    // Reads what has arrived, without waiting; false once the pipe has ended
    // and everything is read.
    bool Drain();
    const std::string& Text() const { return m_text; }

private:
    HANDLE m_hRead = nullptr;
    HANDLE m_hWrite = nullptr;
    std::string m_text;
};

// The folder of the running test program, without a trailing backslash.
std::string TestProgramFolder();

// The full path of relativePath taken from the running test program's
// folder: the programs under test are found where the build puts them.
std::string PathFromTestProgram(const std::string& relativePath);

}  // namespace e2e
