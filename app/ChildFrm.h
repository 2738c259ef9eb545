// CChildFrame: the MDI child window of one page, owner of its view. It keeps
// the page's tab state, decides what closing a page does (the question for a
// locked tab, the undo-close entry, which tab comes forward next), asks for
// the password when a protected tab is activated, and keeps the page
// windows' maximized state in step. Only CMainFrame::OpenUrl creates one.
#pragma once

#include "win/Frame.h"

#include <functional>

class CPellbrookView;

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
public:
    CChildFrame();
    ~CChildFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Gives the keyboard focus to the page, later, unless it is blank.
    void FocusPage();
    // The frame's caption, set only when it changes.
    void SetFrameText(const CString& strText);
    // Shows a frame created hidden, without bringing it forward.
    void ShowPageFrame();

    BOOL m_bActivatedByTab;
    BOOL m_bActivate;
    BOOL m_bMarked;
    BOOL m_bLocked;
    BOOL m_bProtected;
    int m_nTabIndex;
    int m_nOpenFlags;
    CString m_strTitle;
    CString m_strPassword;
    CString m_strFixedTitle;
    CChildFrame* m_pPopupFrame;
    LARGE_INTEGER m_liPopupTime;
    CPellbrookView* m_pView;

    // Asks for a protected tab's password: IDOK with the text typed, or
    // IDCANCEL. Tests answer it themselves.
    static std::function<int(CString& strPassword)> s_askPassword;

protected:
    afx_msg void OnClose();
    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnNcActivate(BOOL bActive);
    afx_msg void OnNcPaint();
    afx_msg LRESULT OnFocusPage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // The password of a protected tab before it comes forward.
    enum { PASSWORD_RIGHT, PASSWORD_WRONG, PASSWORD_GONE };
    int CheckPassword();
    BOOL m_bInClose = FALSE;
};

// The frame activated last: a protected page asks again only after another
// page was active in between.
extern CChildFrame* g_pLastActiveFrame;
// The load state of the foreground page for the main window's progress; -1 none.
extern int g_nForegroundProgress;
