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

}  // namespace e2e
