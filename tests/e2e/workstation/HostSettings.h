// Settings files of the host suite and the launcher's files as the
// installer tests lay them out before a run.
#pragma once

#include <string>

namespace e2e {

// What an earlier version left in the software folder.
inline const std::string kOldLauncher = "an older KindHarb.exe";
inline const std::string kOldSettings = "[Settings]\r\nUrl=https://example.org/old\r\n";

// The terminal's display settings, with sections and keys of its own;
// without and with the Kindharbour item as the installer adds it.
inline const std::string kDisplaySettings =
    "[Display]\r\nFont=Arial\r\n"
    "[DELVA_COMPANIONS]\r\nNotes=EXE\r\n"
    "[Notes]\r\nexe=notes.exe\r\nMenu=Notes\r\n";
inline const std::string kDisplaySettingsWithItem =
    "[Display]\r\nFont=Arial\r\n"
    "[DELVA_COMPANIONS]\r\nNotes=EXE\r\nKindharbour=EXE\r\n"
    "[Notes]\r\nexe=notes.exe\r\nMenu=Notes\r\n"
    "[Kindharbour]\r\nexe=KindHarb.exe\r\nMenu=Kindharbour\r\nMenuOffset=63\r\n";

}  // namespace e2e
