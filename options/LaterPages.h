// The Tab, Tab Style, Save, Download, Ftp URL, Mouse, Mouse Drag and Else
// pages. For now each carries the settings the options command fills and
// applies, on an empty template: the user sees the page and its settings
// stay as read until its controls are added.
#pragma once

#include "options/OptionsDlg.h"

class CTabProp : public CSAPrefsSubDlg {
public:
    CTabProp();

    BOOL m_bMultiLineTab = FALSE;
    BOOL m_bAutoTab = FALSE;
    BOOL m_bShowIndex = FALSE;
    BOOL m_bShowDot = FALSE;
    BOOL m_bShowRead = FALSE;
    int m_nClickClose = 0;            // Disable 0, Right Key 1, Left Key 2
    int m_nMaxTabWidth = 0;
    int m_nMinTabWidth = 0;
    int m_nTabSize = 0;               // most characters of a caption
    int m_nAllowDBC = 0;              // tab actions, by list index
    int m_nAllowMC = 0;
    int m_nAllowRC = 0;
    BOOL m_bWheelTab = FALSE;         // [Mouse]
    BOOL m_bWheelOnTab = FALSE;       // [Mouse]
    int m_nLDbClickTabBlank = 0;      // command ids
    int m_nRDbClickTabBlank = 0;
    // The widths as filled: a pair read from the file is not refused unless
    // the user changes it.
    int m_nFilledMaxTabWidth = 0;
    int m_nFilledMinTabWidth = 0;

protected:
    BOOL ValidatePage() override;
};

class CTabStyleProp : public CSAPrefsSubDlg {
public:
    CTabStyleProp();

    int m_nTabStyle = 0;              // Normal 0, Flat Tab 1, Flat Button 2
    BOOL m_nTabPos = FALSE;           // 1: tabs at the top
    int m_crUnSelColor = -1;          // -1: the system colour
    int m_crUnSelFontColor = -1;
    int m_crSelFontColor = -1;
    int m_crSepColor = -1;
};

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

class CGestureProp : public CSAPrefsSubDlg {
public:
    CGestureProp();

    // [Mouse]: the commands of the six fixed rows.
    int m_nLButtonDown = 0;
    int m_nLDbClick = 0;
    int m_nMButtonDown = 0;
    int m_nRButtonDown = 0;
    int m_nLeftRight = 0;
    int m_nRightLeft = 0;
    BOOL m_bShowGesture = FALSE;
};

class CMouseProp : public CSAPrefsSubDlg {
public:
    CMouseProp();

    // [Mouse]: the drag actions, by list index.
    int m_nImgUp = 0;
    int m_nImgDown = 0;
    int m_nImgLeft = 0;
    int m_nImgRight = 0;
    int m_nTextUp = 0;
    int m_nTextDown = 0;
    int m_nTextLeft = 0;
    int m_nTextRight = 0;
    int m_nLinkUp = 0;
    int m_nLinkDown = 0;
    int m_nLinkLeft = 0;
    int m_nLinkRight = 0;
    BOOL m_bSimuDragLink = FALSE;
};

class COtherProp : public CSAPrefsSubDlg {
public:
    COtherProp();

    int m_nMenuStyle = 0;             // Standard 0, OfficeXp 1
    // [Domains]
    CString m_strCE1;
    CString m_strCE2;
    CString m_strSE1;
    CString m_strSE2;
    CString m_strCSE1;
    CString m_strCSE2;
    BOOL m_bShowTrayIcon = FALSE;
    BOOL m_bMinimizeToTray = FALSE;
    BOOL m_bCloseToTray = FALSE;
    BOOL m_bCloseAllWhenCloseToTray = FALSE;
};
