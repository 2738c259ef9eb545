// The Save, Download and Ftp URL pages. Their settings are filled and
// applied by the options command; the Download page also keeps the download
// manager's choice and watched file types in DownManager.ini itself, on OK.
#pragma once

#include "options/OptionsDlg.h"

class CFileDialog;

class CSaveProp : public CSAPrefsSubDlg {
public:
    CSaveProp();

    BOOL m_bCateWithSite = FALSE;
    BOOL m_bNameByTitle = FALSE;
    BOOL m_bSavePageByDate = FALSE;
    CString m_strDefaultDir;          // as stored, or the resolved folder
    int m_nAutoSave = 0;
    CString m_strDefaultDirSort;
    BOOL m_bShowSortSaveDlg = FALSE;
    BOOL m_bImgCateWithSite = FALSE;
    CString m_strImagePath;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL ValidatePage() override;

    afx_msg void OnBrowseAutoSavePath();
    afx_msg void OnBrowseSortSavePath();
    afx_msg void OnBrowseImagePath();

private:
    // The picker on strPath; a chosen folder goes to the member and the edit.
    void BrowseInto(int nIDEdit, CString& strPath);

    DECLARE_MESSAGE_MAP()
};

class CDownProp : public CSAPrefsSubDlg {
public:
    CDownProp();

    // The download-control bits of "DefaultProperty" as boxes.
    BOOL m_bShowImages = FALSE;
    BOOL m_bPlayVideos = FALSE;
    BOOL m_bPlaySounds = FALSE;
    BOOL m_bEnableScript = FALSE;
    BOOL m_bEnableJava = FALSE;
    BOOL m_bEnableActiveX = FALSE;
    BOOL m_bAnimations = FALSE;       // Internet Explorer plays animations
    BOOL m_bFlash = FALSE;            // the Flash control is not disabled
    int m_nDownAll = 0;               // "DownAll"
    // The page's own part, filled when it is shown.
    int m_nManagerIndex = 0;
    CString m_strMonitorFileType;

    // Stores a changed manager choice and changed file types in
    // DownManager.ini and in the frame, then ends the page.
    void OnOK() override;

    // DownManager.ini in the user folder.
    static CString ManagerFilePath();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // Opens DownManager.ini in the shell's editor, at once.
    afx_msg void OnEditManagers();

private:
    // The file types as shown at opening: an untouched text is not a change.
    CString m_strShownFileType;

    DECLARE_MESSAGE_MAP()
};

class CFtpProp : public CSAPrefsSubDlg {
public:
    CFtpProp();

    int m_nFtpOpenType = 0;           // [FtpOpen]
    CString m_strFtpExePath;

    // Runs the file box "..." opens; tests answer it themselves.
    static INT_PTR (*s_pfnRunFileDialog)(CFileDialog& dlg);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // The path and its "..." only while "Open In Others Ftp Application" is chosen.
    void EnableProgramPath();
    afx_msg void OnOpenTypeClicked();
    afx_msg void OnBrowseProgram();

    DECLARE_MESSAGE_MAP()
};
