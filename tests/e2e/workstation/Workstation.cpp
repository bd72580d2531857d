/*
 * Lays out the folders and WIN.INI values an installer test starts from, and drives the
 * installer's windows. Reset comes first, since AddHostProgram and StartInstaller use the folders
 * it makes; the process started is then handed to WaitForInstaller or AnswerMessageBox, which find
 * its windows by caption.
 */
#include "Workstation.h"

#include "Files.h"
#include "Profile.h"
#include "ShellOpen.h"
#include "Windows.h"

namespace e2e {

void Workstation::Reset()
{
    DeleteTree("C:\\Tessaly");
    DeleteTree(kSetupDir);
    // The whole section goes, not just the two values set next, so that no other key from an
    // earlier test survives.
    DeleteWinIniSection("Tallowmere");
    SetWinIniValue("Tallowmere", "SWDIR", std::string(kSwDir));
    SetWinIniValue("Tallowmere", "DATADIR", std::string(kDataDir));
    MakeFolders(std::string(kSwDir) + "Content\\Toolbar Artwork");
    MakeFolders(std::string(kDataDir) + "WSTN");
    MakeFolders(kSetupDir);
    for (const std::string& file : {BuiltInstaller(), BuiltLauncher(), ShippedPicture()}) {
        // The name keeps its leading backslash, because kSetupDir has none at its end, unlike
        // kSwDir and kDataDir.
        const std::string name = file.substr(file.find_last_of('\\'));
        if (!CopyFileA(file.c_str(), (kSetupDir + name).c_str(), FALSE))
            Fail("cannot copy " + file, true);
    }
    ClearOpened();
}

void Workstation::AddHostProgram(const std::string& name, const std::optional<HostVersion>& version) const
{
    // Any small program serves: the installer only looks at its version.
    MakeHostProgram(PathFromTestProgram("recorder.exe"), kSwDir + name, version);
}

std::string Workstation::BuiltInstaller()
{
    return PathFromTestProgram("..\\..\\installer\\KindharbourAddon.exe");
}

std::string Workstation::BuiltLauncher() { return PathFromTestProgram("..\\..\\launcher\\KindHarb.exe"); }

std::string Workstation::ShippedPicture() { return PathFromTestProgram("Kindharbour.bmp"); }

Process Workstation::StartInstaller()
{
    return Process::Start(std::string(kSetupDir) + "\\KindharbourAddon.exe", "", kSetupDir);
}

// Each byte simply gains a zero high byte ("A" becomes 41 00), which is correct for ASCII only.
std::string Utf16(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

InstallerView WaitForInstaller(const Process& installer)
{
    InstallerView view;
    view.dialog = WaitForDialog(installer, kInstallerCaption);
    view.note = ItemText(view.dialog, kIdNote);
    view.sysInfo = ItemText(view.dialog, kIdSysInfo);
    view.sysInfoVisible = IsVisible(Item(view.dialog, kIdSysInfo));
    view.okEnabled = IsEnabled(Item(view.dialog, kIdOk));
    view.okCaption = ItemText(view.dialog, kIdOk);
    view.removeVisible = IsVisible(Item(view.dialog, kIdRemove));
    return view;
}

std::string AnswerMessageBox(const Process& installer)
{
    HWND box = WaitForDialog(installer, kMessageBoxCaption);
    // The text must be read before the click, which closes the box and its controls. Waiting for
    // the close keeps a following call from finding this same box again.
    const std::string text = ItemText(box, kMessageBoxTextId);
    Click(box, IDOK);
    WaitUntilClosed(box);
    return text;
}

}  // namespace e2e
