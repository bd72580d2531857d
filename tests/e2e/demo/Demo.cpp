// The typical run on a demonstration workstation, for a person to watch.
//
//   demo.exe setup          lays the workstation out (Cadrelle toolbar
//                           application, no toolbar document yet)
//   demo.exe drive FOLDER   then plays the run itself: saves a picture of
//                           each dialog and message box in FOLDER (BMP) and
//                           prints what changed on disk after each step
//
// With a display, scripts/demo.sh only runs "setup" and leaves the clicking
// to the person.
#include <windows.h>

#include <cstdio>
#include <string>

#include "Files.h"
#include "Process.h"
#include "Profile.h"
#include "ShellOpen.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

// Flushes after each line, because stdout is buffered in blocks when it goes to a pipe or file,
// and the text would then lag behind the windows.
void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The window as it is on the screen, frame included, as a 24-bit BMP file.
void SavePicture(HWND window, const std::string& folder, const std::string& name)
{
    Sleep(400);  // let the window finish painting before it is copied
    RECT r;
    GetWindowRect(window, &r);
    // GetWindowRect gives screen coordinates with right and bottom exclusive, so the differences
    // are the width and height in pixels.
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The source is the whole screen, not the window's own drawing, so whatever lies over the
    // window is copied too.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GetDIBits needs a bitmap that is not selected into a device context, so it is taken out
    // before its pixels are read.
    SelectObject(memory, old);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = w;
    // A positive height asks for the rows bottom-up, the usual order in a BMP file.
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // BMP rows are padded to a multiple of four bytes: a width of 101 gives 303 bytes of pixels
    // and a stride of 304.
    const DWORD stride = (w * 3 + 3) & ~3u;
    std::string pixels(stride * h, '\0');
    // The header alone can pass as a BITMAPINFO, as 24-bit pixels need no colour table after it.
    GetDIBits(memory, bitmap, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    const std::string path = folder + "\\" + name + ".bmp";
    WriteBytes(path, std::string(reinterpret_cast<const char*>(&file), sizeof file)
                         + std::string(reinterpret_cast<const char*>(&info), sizeof info) + pixels);
    Say("  picture: " + name);
}

// Prints a text file line by line under its path; a missing file shows as (none), an empty one as
// the path alone.
void ShowFile(const std::string& path)
{
    const auto bytes = ReadBytes(path);
    if (!bytes) {
        Say("  " + path + ": (none)");
        return;
    }
    Say("  " + path + ":");
    std::string line;
    for (char c : *bytes) {
        if (c == '\n') {
            Say("    | " + line);
            line.clear();
        } else if (c != '\r') {
            // A tab becomes four blanks wherever it stands, not a jump to the next tab stop.
            line += c == '\t' ? std::string("    ") : std::string(1, c);
        }
    }
    // Prints a last line that has no newline; after a final newline nothing is left over, so no
    // empty line is added.
    if (!line.empty())
        Say("    | " + line);
}

// The launcher and the picture are reported by presence only, the other three files with their
// contents.
void ShowDisk()
{
    Say("  on disk:");
    for (const std::string& path : {Workstation::Launcher(), Workstation::Picture()})
        Say("  " + path + (Exists(path) ? ": present" : ": (none)"));
    ShowFile(Workstation::LauncherSettings());
    ShowFile(Workstation::CadrelIni());
    ShowFile(Workstation::ToolbarDocument());
}

// A message box of the installer: picture, text, OK.
void AnswerWithPicture(const Process& installer, const std::string& folder, const std::string& name)
{
    // Picture and text are taken before the click, since the box is gone afterwards.
    HWND box = WaitForDialog(installer, kMessageBoxCaption);
    SavePicture(box, folder, name);
    Say("  message: " + ItemText(box, kMessageBoxTextId));
    Click(box, IDOK);
    WaitUntilClosed(box);
}

void Setup()
{
    Workstation().Reset();
    Workstation().AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", "3.10", "040904B0"});
    RegisterOpenRecorder(TestProgramFolder() + "\\recorder.exe");
    Say("Demonstration workstation: Cadrelle 3.10.0.0 in " + std::string(kSwDir)
        + ", data in " + kDataDir + ", installer in " + kSetupDir);
}

// Needs the state Setup leaves. The steps build on each other: step 3 starts the launcher that
// step 2 installed, and step 4 finds the button still in place. Each process object lives in its
// own block, so it is destroyed before the disk is shown.
void Drive(const std::string& folder)
{
    Say("1. The installer finds the host and offers to install.");
    {
        Process installer = Workstation::StartInstaller();
        InstallerView view = WaitForInstaller(installer);
        SavePicture(view.dialog, folder, "01-installer-install");
        Say("  note: " + view.note);
        Click(view.dialog, kIdOk);
        Say("2. OK installs the button.");
        AnswerWithPicture(installer, folder, "02-installed");
        installer.WaitForExit();
    }
    ShowDisk();

    Say("3. The host starts the program the new button names; the user answers Yes.");
    {
        // The demo starts the launcher directly; the host program itself does not run here.
        Process launcher = Process::Start(Workstation::Launcher());
        HWND consent = WaitForDialog(launcher, "Kindharbour");
        SavePicture(consent, folder, "03-launcher-consent");
        Click(consent, IDOK);
        launcher.WaitForAllToEnd();
    }
    // Read only after the launcher's processes have ended, so that a late request is not missed.
    for (const std::string& address : Opened())
        Say("  the shell was asked to open: " + address);
    ShowFile(Workstation::LauncherSettings());

    Say("4. The installer, run again, offers to replace or remove; Remove takes the button out.");
    {
        Process installer = Workstation::StartInstaller();
        InstallerView view = WaitForInstaller(installer);
        SavePicture(view.dialog, folder, "04-installer-replace-or-remove");
        Say("  note: " + view.note);
        Click(view.dialog, kIdRemove);
        AnswerWithPicture(installer, folder, "05-removed");
        installer.WaitForExit();
    }
    ShowDisk();
}

}  // namespace

// Returns 0 on success, 1 when a step throws, and 2 for a wrong call, which includes "drive"
// without a folder. "drive" does the setup itself, so it needs no earlier run.
int main(int argc, char** argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "setup") {
            Setup();
        } else if (mode == "drive" && argc > 2) {
            Setup();
            Drive(argv[2]);
        } else {
            Say("usage: demo setup | demo drive FOLDER");
            return 2;
        }
        return 0;
    } catch (const std::exception& e) {
        Say(std::string("demo failed: ") + e.what());
        return 1;
    }
}
