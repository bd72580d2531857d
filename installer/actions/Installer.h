// What the installer decides, without any window: the detection of the host
// product and the install, replace and remove actions.  The main dialog and
// the command line are two ways of showing the results; neither decides
// anything itself.
//
// DetectHost fills the members below; the actions take them as they stand
// and never detect again.  An installer works for one host user: the one
// its detection was given, whose settings file and toolbar document the
// actions then change.  The dialog and the plain command line give the
// user WIN.INI names; /allusers gives each user a detection of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/ActionOutcome.h"
#include "files/ToolbarDocument.h"
#include "host/Detection.h"
#include "host/HostSettings.h"

// The steps an install leaves out for a host user because the run has
// done them already for an earlier one (/allusers).
struct InstallSteps {
    bool copyFiles = true;    // the launcher, its settings and the picture
    bool placeButton = true;  // the toolbar document; false: only Visible
};

class CInstaller {
public:
    // `clearAttributes`: make the files an action would rewrite writable
    // already, as the dialog does when it opens.  A look that must change
    // nothing passes false.
    // `hostUser`: the name of the user's folder under DATADIR's USERS, or
    // empty for the workstation settings (WSTN).
    Detection DetectHost(bool clearAttributes, const std::string& hostUser);

    ActionOutcome Install(InstallSteps steps = {});
    // `removeLauncher` false: only the entry goes, the launcher stays for
    // other host users' buttons (RemoveLauncher takes it at the end).
    ActionOutcome Remove(bool removeLauncher);
    // The remove of the window and of the plain command line, for this
    // host user alone: the button or menu item goes, and the launcher with
    // it only where no other host user's button may start it; otherwise the
    // message says that it was kept.
    ActionOutcome RemoveForUser();
    // Whether a host user other than this one may have a Kindharbour button
    // that starts the launcher: WSTN and every folder under USERS, looked at
    // without changing anything, less those whose toolbar document is this
    // user's own (one file: this user's remove takes its button out).  A
    // look that cannot tell counts as a button.  The menu item is the
    // workstation's alone: false on that route.
    bool OtherHostUserMayHaveButton() const;
    // The launcher and its settings file, where they are; nothing else.
    ActionOutcome RemoveLauncher();
    // An earlier host user's remove deleted the toolbar document this user
    // shares: the user's custom toolbar is hidden, as that remove hid its
    // own.
    ActionOutcome HideToolbar();
    // A remove where the detection saw no button or menu item: a launcher
    // left in the software folder goes, with its settings file, unless
    // `mayBeInUse` (another host user's button may start it).
    ActionOutcome RemoveLauncherLeftBehind(bool mayBeInUse = false);

    // What an install would meet before its first change, looked at in the
    // order the install meets it and without changing anything: nothing
    // when the install can go ahead, else the failure it would end with.
    // What only trying tells (a copy or a write refused, a file another
    // program takes meanwhile) is not known here.  Takes the detection's
    // findings as they stand, as the actions do.
    std::optional<ActionOutcome> CheckInstall(InstallSteps steps = {});
    // Whether the launcher the button or menu item starts is in the
    // software folder.  A look that fails throws CFileException.
    bool HasLauncher() const;
    // Whether the add-on, once its button or menu item is there, works for
    // the user: the launcher is there, and on the toolbar route the user's
    // custom toolbar is shown (cadrel.ini's Visible not 0), which only the
    // install's last step sees to.  A look that fails throws CFileException.
    bool IsComplete() const;

    const std::string& DataDir() const { return m_host.dataDir; }
    const std::string& SwDir() const { return m_host.swDir; }
    // For a run for every host user, where SYSTEM follows settings that
    // each user may write: the toolbar document is used only where it lies
    // in the host's folders; anywhere else it is an invalid path.
    void ConfineDocuments() { m_host.confined = true; }
    // The document the run planned for this user, which every step of the
    // turn takes (HostSettings::plannedDocument).
    void PinDocument(std::string document) { m_host.plannedDocument = std::move(document); }
    // Another host user's toolbar document, by the software and data
    // folders this detection found (throws CFileException as
    // ToolbarDocument does), and why a confined run would not follow it.
    std::string HostUserDocument(const std::string& hostUser) const;
    const char* HostUserDocumentRefusal(const std::string& document) const;
    // The remove deletes a document that other host users share only after
    // their custom toolbars are hidden too: their cadrel.ini files.
    void ShareDocumentWith(std::vector<std::string> cadrelInis) { m_sharerSettings = std::move(cadrelInis); }
    // The host user's toolbar document (throws CFileException where the
    // settings name no usable path).
    std::string ToolbarDocument() const;

private:
    // The checks before an install (InstallCheck.cpp).
    std::optional<ActionOutcome> DoCheckInstall(InstallSteps steps);
    std::optional<ActionOutcome> CheckToolbarDocument(const std::string& path);

    // The actions (InstallAction.cpp, RemoveAction.cpp).
    ActionOutcome DoInstall(InstallSteps steps);
    ActionOutcome DoRemove(bool removeLauncher);
    void InstallToolbarButton(const std::wstring& folder, InstallSteps steps, ActionOutcome& outcome);
    // The button put into the host user's document; false, with the outcome
    // failed, where that cannot be done.
    bool PlaceButtonInDocument(ActionOutcome& outcome);
    // The host user's custom toolbar shown; the end of every install.
    void SetToolbarVisible(ActionOutcome& outcome);
    void RemoveToolbarButton(ActionOutcome& outcome);
    bool DeleteToolbarDocument(const std::string& path, ActionOutcome& outcome);
    bool DeleteLauncherFiles(ActionOutcome& outcome);
    // The launcher's settings file, where it is (Installer.cpp).
    void DeleteLauncherSettings(ActionOutcome& outcome);
    // Visible in a host user's cadrel.ini (null: the key deleted); throws
    // CFileException.  A confined run writes it only where the file has no
    // other name and no reparse point is on the way (Installer.cpp).
    void WriteVisible(const std::string& cadrelIni, const char* value) const;

    HostSettings m_host;              // what DetectHost found
    CToolbarDocument m_document;      // the toolbar document as read last
    std::vector<std::string> m_sharerSettings;  // ShareDocumentWith
    // The toolbar document's text as the checks before an install read it,
    // which the install then works on; nothing when they did not read it.
    std::optional<toolbar::Text> m_checkedToolbar;
};
