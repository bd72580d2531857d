/*
 * Parses the runner's arguments into an Options value and holds the usage text. ParseOptions takes
 * an optional leading folder, then reads the options from left to right and stops at the first bad
 * one. Rules that depend on the whole command line, such as /put-back standing alone, are checked
 * after the loop. Errors come back as text in the result, so a caller must look at error before
 * using any other field.
 */
#include "KitOptions.h"

#include <string_view>

namespace kit {

const char kUsage[] =
    "Runs the Kindharbour end-to-end tests on this machine.\r\n"
    "\r\n"
    "run-tests.cmd [/change-this-machine] [/even-if-host-configured] [/only=NAME]\r\n"
    "run-tests.cmd /put-back\r\n"
    "\r\n"
    "  /change-this-machine      Allows the tests to change this machine: WIN.INI's\r\n"
    "                            [Tallowmere] section, the open command of the web\r\n"
    "                            schemes in the registry, folders on C:.  Everything is\r\n"
    "                            saved first and put back at the end.  Not needed in\r\n"
    "                            Windows Sandbox or on a GitHub-hosted runner.\r\n"
    "  /even-if-host-configured  Runs although WIN.INI has a [Tallowmere] section (the\r\n"
    "                            host suite is set up here); it is saved and put back.\r\n"
    "  /only=NAME                Runs one test program of tests\\e2e, e.g.\r\n"
    "                            /only=e2e_launcher.\r\n"
    "  /put-back                 Only puts back what an interrupted run saved (after\r\n"
    "                            the runner was killed or the machine went off), and\r\n"
    "                            runs no test.\r\n"
    "  /?                        Shows this text.\r\n"
    "\r\n"
    "Results: results\\<program>.xml beside run-tests.cmd.  Exit code: 0 all passed,\r\n"
    "1 something failed, 2 refused or invalid command line, 3 interrupted, 4 not\r\n"
    "everything could be put back.\r\n";

namespace {

// Option names are ASCII: fold ASCII letters only.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool IsOption(const std::string& argument)
{
    return !argument.empty() && (argument[0] == '/' || argument[0] == '-');
}

// Starts from a fresh Options, so flags already parsed before the error are dropped and cannot be
// acted on.
Options Invalid(std::string error)
{
    Options options;
    options.error = std::move(error);
    return options;
}

// NAME of /only=NAME: a program's name, ".exe" optional.
std::string ProgramName(std::string_view name)
{
    // A bare ".exe" becomes empty here, which ParseOptions then refuses as no name.
    if (name.size() >= 4 && SameName(name.substr(name.size() - 4), ".exe"))
        name.remove_suffix(4);
    return std::string(name);
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    size_t first = 0;
    // The wrapper's folder comes first; an option is never taken for it, so
    // that "kit_runner.exe /?" alone still shows the usage.
    if (!arguments.empty() && !IsOption(arguments[0])) {
        options.kitFolder = arguments[0];
        first = 1;
    }
    std::vector<std::string> seen;  // the names given so far, for repeats
    for (size_t i = first; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Catches a lone "/" or "-", an empty argument and any second argument that is not an
        // option, such as a folder path split at an unquoted space.
        if (argument.size() < 2 || !IsOption(argument))
            return Invalid("Unknown option: " + argument);
        const std::string_view body = std::string_view(argument).substr(1);
        const size_t equals = body.find('=');
        // Without '=' the position is npos and substr takes the whole body; with
        // "/only=e2e_launcher.exe" the name is "only" and the value later becomes "e2e_launcher".
        const std::string_view name = body.substr(0, equals);
        for (const std::string& earlier : seen) {
            // Compares names without prefix or value, so "/only=a -ONLY=b" is a repeat although
            // the two arguments differ.
            if (SameName(earlier, name))
                return Invalid("Option given twice: /" + std::string(name));
        }
        seen.emplace_back(name);
        if (SameName(name, "only")) {
            const std::string value =
                equals == std::string_view::npos ? "" : ProgramName(body.substr(equals + 1));
            if (value.empty())
                return Invalid("No test program named: " + argument + " (write /only=NAME)");
            options.only = value;
            continue;
        }
        // Only /only takes a value and it has been handled above, so "/put-back=1" is refused
        // rather than read as /put-back.
        if (equals != std::string_view::npos)
            return Invalid("Unknown option: " + argument);
        if (SameName(name, "change-this-machine"))
            options.changeThisMachine = true;
        else if (SameName(name, "even-if-host-configured"))
            options.evenIfHostConfigured = true;
        else if (SameName(name, "put-back"))
            options.putBack = true;
        else if (name == "?")
            options.usage = true;
        else
            return Invalid("Unknown option: " + argument);
    }
    // Every accepted option has one entry in seen, so more than one means /put-back has company;
    // this holds for /? as well, in either order.
    if (options.putBack && seen.size() > 1)
        return Invalid("/put-back takes no other option: it only puts back what an interrupted run saved");
    // Checked last so that /? works without a folder. An empty first argument is consumed as the
    // folder and is refused here too.
    if (options.kitFolder.empty() && !options.usage)
        return Invalid("No kit folder given: start the tests with run-tests.cmd");
    return options;
}

}  // namespace kit
