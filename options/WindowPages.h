// The "Window" page and its children "Menu", "Toolbars", "Status Bar" and
// "Collector". They carry settings the options command fills and applies;
// the Toolbars page turns its boxes into the two bar masks on OK.
#pragma once

#include "options/OptionsDlg.h"

// A list value without an entry (a hand-edited file) shows no selection
// and is kept as read; a separator of the New Window list is
// refused on OK, since Ctrl+N would then open nothing.
class CWindowProp : public CSAPrefsSubDlg {
public:
    CWindowProp();

    int m_nNewSequence = 0;            // "NewSequence": Tail 0, Next 1, Previous 2
    int m_nCloseSequence = 0;          // "CloseSequence"
    int m_nNewWindow = 0;              // "NewWindow": position in File / New, separators counted
    int m_nInterval = 0;               // "Interval"
    int m_nMaxWins = 0;                // "MaxWins"
    int m_nCollectorTrans = 255;       // "CollectorTrans", 5..255
    int m_nMonitorTrans = 255;         // "MonitorTrans", 5..255
    BOOL m_bAddressInNewWindow = FALSE;
    BOOL m_bHisInNewWindow = FALSE;
    BOOL m_bFileInNewWindow = FALSE;
    BOOL m_bLinkInNewWindow = FALSE;
    BOOL m_bFavInNewWindow = FALSE;
    BOOL m_bHomeInNewWindow = FALSE;
    BOOL m_bActiveNew = FALSE;
    BOOL m_bActiveFileNew = FALSE;
    BOOL m_bActiveNewAddress = FALSE;
    BOOL m_bOpenFolderOut = FALSE;
    BOOL m_bReloadUnShownImage = FALSE;
    BOOL m_bAutoRefreshActive = FALSE;
    BOOL m_bKeepOnePage = FALSE;
    int m_nBlankMonitorClip = 0;       // "BlankMonitorClip" 0..2: the box shows 0 or not 0, and 2 stays
                                       // 2 while the box stays checked
    BOOL m_bUseTargetFrameName = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL ValidatePage() override;
};

class CMenuProp : public CSAPrefsSubDlg {
public:
    CMenuProp();

    BOOL m_bSingleMenu = FALSE;
    BOOL m_bCompactFavBar = FALSE;
    BOOL m_bFavShowUrl = FALSE;
    BOOL m_bDisplayAddFav = FALSE;
    BOOL m_bDisplayOpenAll = FALSE;
    BOOL m_bShowHiddenFav = FALSE;
    int m_nMenuSize = 0;               // "MenuSize"

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CToolbarProp : public CSAPrefsSubDlg {
public:
    CToolbarProp();

    BOOL m_bShowToolbarLabel = FALSE;
    BOOL m_bShowAddressBarButton = FALSE;
    BOOL m_bShowSearchBarButton = FALSE;
    BOOL m_bComboShowIcon = FALSE;
    BOOL m_bGoProxyMenu = FALSE;
    DWORD m_dwFullScreenShow = 0;      // bits 0..9, one box each
    DWORD m_dwAutoHideShow = 0;

    // Rebuilds bits 0..9 of both masks from the boxes (the bits above have
    // no box and are kept), then ends the page.
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CStatusBarProp : public CSAPrefsSubDlg {
public:
    CStatusBarProp();

    CString m_strStatusDispFormat;     // "StatusDispFormat"

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CCollectorProp : public CSAPrefsSubDlg {
public:
    CCollectorProp();

    // [Collector]
    BOOL m_bOutputSaveTime = FALSE;
    int m_nCollectorAddtoBottom = 0;   // radio: top 0, bottom 1; another value is kept as read
    BOOL m_bOutputSaveFilter = FALSE;
    BOOL m_bOutputSaveUrlFilter = FALSE;
    BOOL m_bOutputSavePage = FALSE;
    BOOL m_bOutputSaveImg = FALSE;
    BOOL m_bOutputSaveText = FALSE;
    BOOL m_bOutputAutoClean = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
