// The donation page address.  Portable: no windows.h.
#pragma once

#include <string_view>

// Opened when the settings file holds no address of its own.
extern const char kBuiltInDonationAddress[];

// Whether an address may be handed to the shell's "open" verb: only an
// absolute http:// or https:// address (scheme in any letter case).  The
// verb would just as well run a program or open a file, and the settings
// file is writable by more people than the program's folder.
bool IsWebAddress(std::string_view address);
