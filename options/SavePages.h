// The Save, Download and Ftp URL pages.
#pragma once

#include "options/OptionsDlg.h"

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
};

class CFtpProp : public CSAPrefsSubDlg {
public:
    CFtpProp();

    int m_nFtpOpenType = 0;           // [FtpOpen]
    CString m_strFtpExePath;
};
