// The Kindharbour item of the terminal application's Companions menu, in
// its dvtedisp.ini.
#pragma once

#include <string>
#include <vector>

// Throws CFileException where dvtedisp.ini cannot be read.
bool HasCompanionsEntry(const std::string& displayIni);
// Add and remove throw CFileException when a write fails; `changed` gets
// the file once it has been changed.
void AddCompanionsEntry(const std::string& displayIni, std::vector<std::string>& changed);
void RemoveCompanionsEntry(const std::string& displayIni, std::vector<std::string>& changed);
