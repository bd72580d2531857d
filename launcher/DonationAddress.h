// The donation page address.  Portable: no windows.h.
#pragma once

#include <cstddef>
#include <string_view>

// Opened when the settings file holds no address of its own.
extern const char kBuiltInDonationAddress[];

// The longest stored address that the launcher reads whole and may open.
inline constexpr size_t kMaxStoredAddressLength = 32 * 1024;

// Whether an address may be handed to the shell's "open" verb: only an
// absolute http:// or https:// address (scheme in any letter case).  The
// verb would just as well run a program or open a file, and the settings
// file is writable by more people than the program's folder.
bool IsWebAddress(std::string_view address);

// Whether the stored address is opened: a web address (IsWebAddress) of at
// most kMaxStoredAddressLength characters, without blanks, quotes or
// control characters, which could end the address early on the browser's
// command line and hand it more arguments.  Anything else is left in the
// settings file and the built-in page is opened instead.
bool IsOpenableAddress(std::string_view address);
