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

#include "File.h"
#include "FileException.h"
#include "ToolbarText.h"

// What the detection found, as the main dialog shows it.
struct Detection {
    std::string note;               // the note text
    std::string systemInformation;  // the product and version line; empty: not read
    bool showSystemInformation = true;
    bool canInstall = true;         // OK (or Replace) may run
    // Whether the Kindharbour button or menu item is there.  "Not there"
    // only where the detection saw it (no document or display settings, or
    // none in them); a look that failed is no answer.
    enum class Entry { there, notThere, couldNotLook };
    Entry entry = Entry::couldNotLook;
    // On the toolbar route, with the entry there: the document holds no
    // button but Kindharbour's, so a remove deletes it.
    bool onlyOwnButtons = false;
    // A host product that takes the add-on was found, or may be there: false
    // only where the detection saw that none is, never where a look failed.
    bool hostFound = false;
    // The detection came as far as the host user's toolbar settings: what
    // it found from there on is that user's alone.
    bool toolbarRoute = false;
};

// The steps an install leaves out for a host user because the run has
// done them already for an earlier one (/allusers).
struct InstallSteps {
    bool copyFiles = true;    // the launcher, its settings and the picture
    bool placeButton = true;  // the toolbar document; false: only Visible
};

// How an action ended.
struct ActionOutcome {
    enum class End {
        succeeded,  // the add-on is in place, or taken out
        failed,     // nothing more can be done in this run
        retry,      // the user may put the cause right and press OK again
    };
    End end = End::failed;
    std::string text;          // the one message the action shows
    bool stopIcon = false;     // a file error the action did not expect
    int dialogResult = 2;      // IDCANCEL, or IDOK for a finished install
    std::vector<std::string> changedFiles;  // created, rewritten or deleted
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
    ActionOutcome Remove(bool removeLauncher = true);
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

    const std::string& DataDir() const { return m_strDataDir; }
    // For a run for every host user, where SYSTEM follows settings that
    // each user may write: the toolbar document is used only where it lies
    // in the host's folders; anywhere else it is an invalid path.
    void ConfineDocuments() { m_bConfined = true; }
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
    std::string ToolbarDocument() const { return GetToolbarFilePath(); }

private:
    // Detection (Detection.cpp).
    void DetectProduct(Detection& result);
    void DetectMenuRoute(Detection& result);
    void DetectToolbarRoute(Detection& result);

    // Where the user's toolbar files are (ToolbarFileLocation.cpp).
    std::string GetCadrelIniPath() const;
    std::string GetToolbarFilePath() const;
    // The document a cadrel.ini names (throws CFileException where it names
    // no usable path).
    std::string SettingsDocument(const std::string& cadrelIni) const;
    // Whether the user's custom toolbar is shown: cadrel.ini's Visible read
    // as a number, 0 where it is missing or no number.
    bool IsToolbarShown() const;

    // The toolbar document as a file (ToolbarDocument.cpp).
    enum class ReadMode { detection, action };
    enum class ReadResult { readable, attributesLocked, notParsable };
    ReadResult ReadToolbarDocument(const std::string& path, ReadMode mode, toolbar::Text& text);
    bool ReadToolbarDocumentForAction(const std::string& path, toolbar::Text& text,
                                      ActionOutcome& outcome);
    void CreateToolbarDocument(const std::string& path);
    // Rewrites the document read last from `original` to `text`; false, with
    // the outcome set, when that would break the document, it changed on
    // disk since it was read, or the rewrite failed.  Files the rewrite left
    // behind are added to the outcome's changed files, and named in its
    // message on failure.
    bool WriteToolbarDocument(const std::string& path, const toolbar::Text& original,
                              const toolbar::Text& text, ActionOutcome& outcome);
    // The end of an action: the files the rewrite left behind named in its
    // message, success or not, and listed among its changed files.
    ActionOutcome NameLeftBehind(ActionOutcome outcome);

    // The Companions menu entry (CompanionsEntry.cpp).
    // Add and remove throw CFileException when a write fails; `changed`
    // gets the file once it has been changed.
    bool HasCompanionsEntry() const;
    void AddCompanionsEntry(std::vector<std::string>& changed);
    void RemoveCompanionsEntry(std::vector<std::string>& changed);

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
    // The document's text `text`, as read, with the Kindharbour button put
    // in: rebuilt where it is, else added before "</Buttons>".  False, with
    // the outcome failed, where that cannot be done.
    bool PlaceToolbarButton(const std::string& path, toolbar::Text& text, ActionOutcome& outcome) const;
    void RemoveToolbarButton(ActionOutcome& outcome);
    bool DeleteToolbarDocument(const std::string& path, ActionOutcome& outcome);
    bool DeleteLauncherFiles(ActionOutcome& outcome);
    void DeleteLauncherSettings(ActionOutcome& outcome);

    bool m_bClearAttributes = true;
    bool m_bConfined = false;     // ConfineDocuments
    std::vector<std::string> m_sharerSettings;  // ShareDocumentWith
    std::string m_strHostUser;    // the host user's folder name; empty: WSTN
    std::string m_strProduct;     // "Tessaly Desktop", "Cadrelle", "Tallowmere", "TDTallowmereOnly" or empty
    std::string m_strSwDir;       // WIN.INI Tallowmere SWDIR, ends with a backslash
    std::string m_strDataDir;     // WIN.INI Tallowmere DATADIR, ends with a backslash
    std::string m_strDisplayIni;  // the terminal's dvtedisp.ini (menu route only)
    bool m_bUnicodeToolbar = false;  // the toolbar document is stored as UTF-16
    CFileStamp m_toolbarStamp;       // the toolbar document as it was read last
    std::string m_toolbarBytes;      // and its bytes, as stored
    std::vector<std::string> m_leftBehind;  // files the current action's rewrite left
    // The toolbar document's text as the checks before an install read it,
    // which the install then works on; nothing when they did not read it.
    std::optional<toolbar::Text> m_checkedToolbar;
};

// The host user WIN.INI's [Tallowmere] username names as it reads now;
// empty for the workstation settings (ToolbarFileLocation.cpp).
std::string WinIniHostUser();

// The folder the installer runs from, where the launcher and the button
// picture lie that an install copies (InstallAction.cpp).
std::wstring InstallerFolder();

// The endings the actions share (ActionOutcome.cpp).  `changed` lists the
// files the action had changed before it ended.
ActionOutcome Succeeded(std::string text, int dialogResult, std::vector<std::string> changed = {});
ActionOutcome Failed(std::string text, std::vector<std::string> changed = {});
// A file error the action expected: the framework's description, cut as a
// message box text is.
ActionOutcome FileErrorOutcome(const CFileException& e, std::vector<std::string> changed = {});
