/*
 * Builds log events as strings and cuts a run's output into events of the same form, so that the
 * two can be compared. The builders all go through Event, whose marking of control characters
 * keeps an event's text on one line.
 */
#include "LogEvents.h"

namespace e2e {

namespace {

std::string UserName()
{
    char name[257];
    DWORD size = sizeof name;
    return GetUserNameA(name, &size) ? name : "";
}

std::string ComputerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? name : "";
}

}  // namespace

// Makes control characters visible: "a", CR, TAB, "b" becomes "a<CR><TAB>b".
std::string Marked(const std::string& text)
{
    std::string line;
    for (char c : text) {
        if (c == '\r')
            line += "<CR>";
        else if (c == '\n')
            line += "<LF>";
        else if (c == '\t')
            line += "<TAB>";
        else
            line += c;
    }
    return line;
}

std::string Event(const std::string& event, const std::string& text)
{
    return event + ": " + Marked(text);
}

std::string Info(const std::string& productAndVersion)
{
    return Event("system information", "System Information:\t" + productAndVersion);
}

std::string Note(const std::string& text) { return Event("note", text); }
std::string Message(const std::string& text) { return Event("message", text); }
std::string Changed(const std::string& path) { return Event("changed", path); }

std::string Exit(DWORD code, const std::string& meaning)
{
    return Event("exit", std::to_string(code) + " (" + meaning + ")");
}

std::string Start(const std::string& command)
{
    return Event("start", command + " (user " + UserName() + ", computer " + ComputerName() + ")");
}

std::vector<std::string> EventsOf(const WindowlessRun& run)
{
    // For process 1234, whatever precedes " [1234] " is dropped along with it, leaving "note: ..."
    // for example. A line without that mark is kept whole, so other output still shows among the
    // events.
    const std::string process = " [" + std::to_string(run.processId) + "] ";
    std::vector<std::string> events;
    size_t begin = 0;
    while (begin < run.output.size()) {
        size_t end = run.output.find("\r\n", begin);
        // The last line may lack its CR LF; end is then the output's size, and begin = end + 2
        // lies beyond it, which ends the loop.
        if (end == std::string::npos)
            end = run.output.size();
        const std::string line = run.output.substr(begin, end - begin);
        begin = end + 2;
        const size_t at = line.find(process);
        events.push_back(at == std::string::npos ? line : line.substr(at + process.size()));
    }
    return events;
}

}  // namespace e2e
