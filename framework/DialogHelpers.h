// Behaviour that both programs' main dialogs share: the About item of the
// system menu and the picture of the minimised window.
#pragma once

#include "Dialog.h"

// Appends a separator and the About item (command nCommand, text from
// string resource nStringId) to the dialog's system menu.  Appends nothing
// when there is no system menu or the string is missing or empty.
void AppendAboutMenuItem(CDialog& dialog, UINT nStringId, UINT nCommand);

// Whether a WM_SYSCOMMAND id is the About item; the low four bits of a
// system command belong to the system, so they are masked off.
inline bool IsAboutCommand(UINT nID, UINT nCommand) { return (nID & 0xFFF0) == nCommand; }

// WM_PAINT of a minimised dialog: erases the icon's background and draws
// the icon centred in the client area.
void PaintMinimisedIcon(CDialog& dialog, HICON hIcon);

// Where a picture of `size` lands centred in `extent`: the +1 rounds an odd
// remainder to the right and down.
inline int CentredOrigin(int extent, int size) { return (extent - size + 1) / 2; }
