#include "Detection.h"

#include <cstddef>
#include <cstdlib>
#include <optional>

#include "File.h"
#include "FileException.h"
#include "ToolbarFileLocation.h"
#include "VersionResource.h"
#include "core/HostPaths.h"
#include "core/Messages.h"
#include "core/VersionRules.h"
#include "files/CompanionsEntry.h"
#include "files/XmlDocumentText.h"

namespace {

// WIN.INI [Tallowmere]; values longer than 255 characters are cut.
std::string ReadTallowmereKey(const char* key)
{
    char value[256];
    GetProfileStringA("Tallowmere", key, "", value, sizeof value);
    return value;
}

struct HostProgram {
    const char* file;
    const char* product;
};

// Tried in this order; the first that exists decides.
const HostProgram kHostPrograms[] = {
    {"cadrelle.exe", "Tessaly Desktop"},
    {"cadrel.exe", "Cadrelle"},
    {"tmlogon.exe", "Tallowmere"},
    {"tallowmere.exe", "TDTallowmereOnly"},
};

// Situations in which neither the product nor its version can be shown.
void DisableActions(Detection& result, std::string note)
{
    result.note = std::move(note);
    result.showSystemInformation = false;
    result.canInstall = false;
}

// Situations after the version line, which stays.
void Block(Detection& result, std::string note)
{
    result.note = std::move(note);
    result.canInstall = false;
}

// The drive letter of a WIN.INI folder or a toolbar document that Windows
// does not know (a network drive not yet connected at logon), or empty.
// Every look there fails as if nothing were there, which would pass for no
// host, no settings or no button: the look could not be made, and the run
// must say so.
std::string MissingDrive(const std::string& folder)
{
    const std::string drive = DriveOf(folder);
    if (drive.empty() || GetDriveTypeA((drive + "\\").c_str()) != DRIVE_NO_ROOT_DIR)
        return {};
    return drive;
}

void DetectMenuRoute(HostSettings& host, bool clearAttributes, Detection& result)
{
    host.displayIni = host.dataDir + "WSTN\\dvtedisp.ini";
    if (!CFile::Exists(host.displayIni)) {
        result.entry = Detection::Entry::notThere;  // and nothing to remove it from
        Block(result, msg::UnableToFind(host.displayIni));
        return;
    }
    // Made writable now, so that the action can rewrite it later.
    if (clearAttributes && !CFile::MakeWritable(host.displayIni)) {
        Block(result, msg::AttributesLocked(host.displayIni));
        return;
    }

    // The menu route asks for Internet Explorer on the workstation; its
    // path serves nothing else.  Only an install needs it: a menu item that
    // is there can be removed without it.
    const bool present = HasCompanionsEntry(host.displayIni);
    result.entry = present ? Detection::Entry::there : Detection::Entry::notThere;
    const char* programFiles = std::getenv("ProgramFiles");
    if (!programFiles || !*programFiles) {
        Block(result, present ? msg::NoProgramFilesRemoveOnly() : msg::NoProgramFiles());
        return;
    }
    const std::string browserPath = std::string(programFiles) + "\\Internet Explorer\\iexplore.exe";
    if (!CFile::Exists(browserPath)) {
        Block(result, present ? msg::UnableToFindRemoveOnly(browserPath)
                                          : msg::UnableToFind(browserPath));
        return;
    }

    result.note = present ? msg::MenuItemPresent() : msg::ReadyToInstall(host.product);
}

void DetectToolbarRoute(const HostSettings& host, CToolbarDocument& document, Detection& result)
{
    result.toolbarRoute = true;
    const std::string path = ToolbarDocumentOf(host);
    if (const std::string drive = MissingDrive(path); !drive.empty()) {
        Block(result, msg::DocumentDriveNotFound(drive, path));
        return;
    }
    if (!CFile::Exists(path)) {
        // The install action creates the document.
        result.entry = Detection::Entry::notThere;
        result.note = msg::ReadyToInstall(host.product);
        return;
    }

    toolbar::Text text;
    try {
        switch (document.Read(path, CToolbarDocument::ReadMode::detection, text)) {
        case CToolbarDocument::ReadResult::attributesLocked:
            Block(result, msg::AttributesLocked(path));
            return;
        case CToolbarDocument::ReadResult::notParsable:
            Block(result, msg::UnableToParse(path));
            return;
        case CToolbarDocument::ReadResult::readable:
            break;
        }
    } catch (const CFileException& e) {
        // The host application holding the document open ends here.
        Block(result, msg::CannotAct(e.GetErrorMessage().substr(0, 1023)));
        return;
    }

    // The button counts where the host will show it: where the document
    // parses, as an element (one in a comment is none), else as the text
    // scan finds it.  A detection rule must never take a button that is
    // not shown for one that is.
    const std::optional<std::size_t> parsed = CountOwnButtons(text);
    if (parsed ? *parsed > 0 : toolbar::FindOwnButton(text, 0).found) {
        result.note = msg::ToolbarButtonPresent(host.product);
        result.entry = Detection::Entry::there;
        const toolbar::CutResult cut = toolbar::CutOwnButtons(text);
        result.onlyOwnButtons = !cut.passedOther && !toolbar::HasAnyButtonTag(cut.text);
    } else {
        result.note = msg::ReadyToInstall(host.product);
        result.entry = Detection::Entry::notThere;
    }
}

void DetectProduct(HostSettings& host, CToolbarDocument& document, bool clearAttributes,
                   Detection& result)
{
    host.swDir = ReadTallowmereKey("SWDIR");
    if (host.swDir.empty()) {
        DisableActions(result, msg::NoProductInstalled());
        return;
    }

    if (const std::string drive = MissingDrive(host.swDir); !drive.empty()) {
        DisableActions(result, msg::DriveNotFound(drive, "SWDIR"));
        result.hostFound = true;  // whether one is there cannot be told
        return;
    }

    std::string exePath;
    for (const HostProgram& program : kHostPrograms) {
        exePath = host.swDir + program.file;
        if (CFile::Exists(exePath)) {
            host.product = program.product;
            break;
        }
    }
    if (host.product == "TDTallowmereOnly") {
        DisableActions(result, msg::TerminalOnlySuite());
        return;
    }
    if (host.product.empty()) {
        DisableActions(result, msg::NoProductFile());
        return;
    }
    result.hostFound = true;

    // The version decides the route: an old cadrel.exe is the terminal
    // application on its own, judged by its product version from here on.
    VersionResource resource;
    std::optional<std::string> version;
    if (resource.Load(exePath)) {
        if (host.product != "Tallowmere") {
            version = resource.Query("FileVersion");
            if (version && host.product == "Cadrelle" && IsTerminalCadrel(*version))
                host.product = "Tallowmere";
        }
        if (host.product == "Tallowmere")
            version = resource.Query("ProductVersion");
    }
    // A resource without the value asked for tells no version either.
    if (!version) {
        DisableActions(result, msg::UnknownVersion(host.product, exePath));
        return;
    }
    result.systemInformation = msg::SystemInformation(host.product, *version);

    if (host.product == "Tallowmere" && !IsSupportedTerminalVersion(*version)) {
        DisableActions(result, msg::TerminalTooOld(*version));
        result.hostFound = false;
        return;
    }

    host.dataDir = ReadTallowmereKey("DATADIR");
    if (host.dataDir.empty()) {
        Block(result, msg::NoDataDir());
        return;
    }
    if (const std::string drive = MissingDrive(host.dataDir); !drive.empty()) {
        Block(result, msg::DriveNotFound(drive, "DATADIR"));
        return;
    }

    if (host.product == "Tallowmere")
        DetectMenuRoute(host, clearAttributes, result);
    else
        DetectToolbarRoute(host, document, result);
}

}  // namespace

Detection DetectHost(HostSettings& host, CToolbarDocument& document, bool clearAttributes)
{
    document.Reset(clearAttributes);
    Detection result;
    try {
        DetectProduct(host, document, clearAttributes, result);
    } catch (const CFileException& e) {
        // A host file that could not even be looked at: the system's reason
        // is shown, and nothing is offered.  Whether a host (and the add-on
        // in it) is there cannot be told, which is no "no host".
        result.note = msg::CannotAct(e.GetErrorMessage().substr(0, 1023));
        result.showSystemInformation = !result.systemInformation.empty();
        result.canInstall = false;
        result.entry = Detection::Entry::couldNotLook;
        result.hostFound = true;
    }
    return result;
}
