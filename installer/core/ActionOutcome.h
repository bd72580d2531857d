// How an install or remove ended, and the one message it shows.  Portable:
// the dialog and the command line read it, the actions and the file parts
// below them fill it in.
#pragma once

#include <string>
#include <vector>

struct ActionOutcome {
    enum class End {
        succeeded,  // the add-on is in place, or taken out
        failed,     // nothing more can be done in this run
        retry,      // the user may put the cause right and press OK again
    };
    End end = End::failed;
    std::string text;          // the one message the action shows
    bool stopIcon = false;     // a file error the action did not expect
    int dialogResult = 2;      // IDCANCEL, or IDOK (1) for a finished install
    std::vector<std::string> changedFiles;  // created, rewritten or deleted
};

// The endings the actions share.  `changed` lists the files the action had
// changed before it ended.
ActionOutcome Succeeded(std::string text, int dialogResult, std::vector<std::string> changed = {});
// Closes the dialog with IDCANCEL.
ActionOutcome Failed(std::string text, std::vector<std::string> changed = {});
