// The installer's main dialog and the one object that all its behaviour
// shares.  OnInitDialog detects the host (Detection.cpp) and fills the
// members below; the actions (InstallAction.cpp, RemoveAction.cpp) take
// them as they stand and never detect again.
#pragma once

#include <string>

#include "Dialog.h"
#include "FileException.h"
#include "ToolbarText.h"
#include "resource.h"

class CInstallerDlg : public CDialog {
public:
    explicit CInstallerDlg(CDialog* pParent = nullptr);

    BOOL OnInitDialog() override;

    BEGIN_MSG_MAP(CInstallerDlg, CDialog)
        MSG_WM_SYSCOMMAND(OnSysCommand)
        MSG_WM_PAINT(OnPaint)
        MSG_WM_QUERYDRAGICON(OnQueryDragIcon)
        ON_BN_CLICKED(IDOK, OnInstall)
        ON_BN_CLICKED(IDC_REMOVE, OnRemove)
    END_MSG_MAP()

private:
    // The dialog shell (InstallerDlg.cpp).
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void SetNote(const std::string& text) { SetDlgItemText(IDC_NOTE, text.c_str()); }
    void DisableActions();
    void OfferReplace();

    // Detection of the host product (Detection.cpp).
    void DetectHost();
    void DetectMenuRoute();
    void DetectToolbarRoute();

    // Where the user's toolbar files are (ToolbarFileLocation.cpp).
    std::string GetCadrelIniPath() const;
    std::string GetToolbarFilePath() const;

    // The toolbar document as a file (ToolbarDocument.cpp).
    enum class ReadMode { detection, action };
    enum class ReadResult { readable, attributesLocked, notParsable };
    ReadResult ReadToolbarDocument(const std::string& path, ReadMode mode, toolbar::Text& text);
    bool ReadToolbarDocumentForAction(const std::string& path, toolbar::Text& text);
    void CreateToolbarDocument(const std::string& path);
    void WriteToolbarDocument(const std::string& path, const toolbar::Text& text);

    // The Companions menu entry (CompanionsEntry.cpp).
    bool HasCompanionsEntry() const;
    void AddCompanionsEntry();
    void RemoveCompanionsEntry();

    // The actions (InstallAction.cpp, RemoveAction.cpp).
    void OnInstall();
    void InstallMenuItem();
    void InstallToolbarButton(const std::string& folder);
    void OnRemove();
    void RemoveToolbarButton();
    void DeleteLauncherSettings();
    void ReportFileError(const CFileException& e);
    void Finish(const std::string& text, int nResult);

    HICON m_hIcon;
    std::string m_strProduct;     // "Tessaly Desktop", "Cadrelle", "Tallowmere", "TDTallowmereOnly" or empty
    std::string m_strSwDir;       // WIN.INI Tallowmere SWDIR, ends with a backslash
    std::string m_strDataDir;     // WIN.INI Tallowmere DATADIR, ends with a backslash
    std::string m_strDisplayIni;  // the terminal's dvtedisp.ini (menu route only)
    bool m_bUnicodeToolbar;       // the toolbar document is stored as UTF-16
};
