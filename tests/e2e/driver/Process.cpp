#include "Process.h"

#include <utility>
#include <vector>

#include "Platform.h"
#include "StandardUser.h"

namespace e2e {

Process Process::Start(const std::string& program, const std::string& arguments,
                       const std::string& folder, HANDLE standardOutput)
{
    return Launch(program, arguments, folder, standardOutput, nullptr);
}

Process Process::StartAsStandardUser(const std::string& program, const std::string& arguments)
{
    return Launch(program, arguments, "", nullptr, StandardUserToken());
}

Process Process::Launch(const std::string& program, const std::string& arguments,
                        const std::string& folder, HANDLE standardOutput, HANDLE token)
{
    std::string commandLine = "\"" + program + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');

    // Wine starts the desktop process (explorer.exe) for the first program
    // of a session that asks for the desktop window.  Asked here, it becomes
    // the test program's child; started by the program under test, it would
    // join that program's job and never end.
    GetDesktopWindow();

    HANDLE hJob = CreateJobObjectA(nullptr, nullptr);
    if (!hJob)
        Fail("cannot create a job object", true);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(hJob, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    // Suspended until it is in the job, so that nothing it starts escapes.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (standardOutput) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = standardOutput;
        startup.hStdError = standardOutput;
    }
    // Under Wine a new process now and then ends while Wine itself is still
    // setting it up, before any code of the program has run (seen once in
    // some thousands of starts on a busy machine); CreateProcess then fails
    // with ERROR_INTERNAL_ERROR.  Such a start is made again, up to twice:
    // nothing the test checks has begun.  On Windows the error stands.
    PROCESS_INFORMATION info{};
    for (int attempt = 1;; ++attempt) {
        // The standard user's token is a restricted form of the test
        // program's own, which CreateProcessAsUser takes without the
        // privilege to assign any primary token.
        const BOOL started =
            token ? CreateProcessAsUserA(token, program.c_str(), buffer.data(), nullptr, nullptr,
                                         standardOutput != nullptr, CREATE_SUSPENDED, nullptr,
                                         folder.empty() ? nullptr : folder.c_str(), &startup, &info)
                  : CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, standardOutput != nullptr,
                                   CREATE_SUSPENDED, nullptr, folder.empty() ? nullptr : folder.c_str(),
                                   &startup, &info);
        if (started)
            break;
        if (GetLastError() == ERROR_INTERNAL_ERROR && RunningUnderWine() && attempt < 3)
            continue;
        CloseHandle(hJob);
        Fail("cannot start " + commandLine, true);
    }
    if (!AssignProcessToJobObject(hJob, info.hProcess)) {
        TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        CloseHandle(hJob);
        Fail("cannot put " + program + " into a job object", true);
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    return Process(info.hProcess, hJob, info.dwProcessId, program);
}

Process::Process(HANDLE hProcess, HANDLE hJob, DWORD dwId, std::string name)
    : m_hProcess(hProcess), m_hJob(hJob), m_dwId(dwId), m_strName(std::move(name))
{
}

Process::Process(Process&& other) noexcept
    : m_hProcess(std::exchange(other.m_hProcess, nullptr)),
      m_hJob(std::exchange(other.m_hJob, nullptr)),
      m_dwId(other.m_dwId),
      m_strName(std::move(other.m_strName))
{
}

Process::~Process()
{
    if (m_hJob) {
        TerminateJobObject(m_hJob, 1);
        CloseHandle(m_hJob);
    }
    if (m_hProcess)
        CloseHandle(m_hProcess);
}

bool Process::HasExited() const
{
    return WaitForSingleObject(m_hProcess, 0) == WAIT_OBJECT_0;
}

DWORD Process::WaitForExit(Duration timeout) const
{
    if (WaitForSingleObject(m_hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        Fail(m_strName + " did not end within " + std::to_string(timeout.count()) + " ms");
    DWORD code = 0;
    GetExitCodeProcess(m_hProcess, &code);
    return code;
}

void Process::WaitForAllToEnd(Duration timeout) const
{
    const bool ended = PollUntil(
        [this] {
            JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
            if (!QueryInformationJobObject(m_hJob, JobObjectBasicAccountingInformation,
                                           &accounting, sizeof accounting, nullptr))
                Fail("cannot query the job of " + m_strName, true);
            return accounting.ActiveProcesses == 0;
        },
        timeout);
    if (!ended)
        Fail(m_strName + " or a program it started was still running after " +
             std::to_string(timeout.count()) + " ms");
}

OutputPipe::OutputPipe(DWORD bufferSize)
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    if (!CreatePipe(&m_hRead, &m_hWrite, &inheritable, bufferSize))
        Fail("cannot create a pipe", true);
    // Only the write end goes to the program.
    SetHandleInformation(m_hRead, HANDLE_FLAG_INHERIT, 0);
}

OutputPipe::~OutputPipe()
{
    CloseWriteEnd();
    CloseHandle(m_hRead);
}

void OutputPipe::CloseWriteEnd()
{
    if (m_hWrite)
        CloseHandle(std::exchange(m_hWrite, nullptr));
}

bool OutputPipe::Drain()
{
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(m_hRead, nullptr, 0, nullptr, &available, nullptr))
            return false;  // ended: every writer has closed it
        if (available == 0)
            return true;
        std::string chunk(available, '\0');
        DWORD read = 0;
        if (!ReadFile(m_hRead, chunk.data(), available, &read, nullptr))
            return false;
        m_text.append(chunk, 0, read);
    }
}

std::string TestProgramFolder()
{
    char module[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
    if (length == 0 || length == sizeof module)
        Fail("cannot read the test program's path", true);
    const std::string path(module, length);
    return path.substr(0, path.find_last_of('\\'));
}

std::string PathFromTestProgram(const std::string& relativePath)
{
    const std::string path = TestProgramFolder() + "\\" + relativePath;
    char full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        Fail("cannot resolve " + path, true);
    return std::string(full, length);
}

}  // namespace e2e
