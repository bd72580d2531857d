// The folder the installer runs from, where the launcher and the button
// picture lie that an install copies.
#pragma once

#include <string>

std::wstring InstallerFolder();
