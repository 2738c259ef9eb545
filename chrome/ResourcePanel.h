// The side bar's Resource page: the program's own local page of links
// (Resource\resource.htm) in a browser inside the bar. Links the page opens
// in a new window become tabs of the main window.
#pragma once

#include "chrome/SideBarPanel.h"
#include "engine/PageEngine.h"

#include <memory>

// A page engine hosted in a child window of its own, without a page view
// around it: the engine of this process, as the pages have.
class CPaneBrowser : public IPageEvents, public IPageHost {
public:
    CPaneBrowser() = default;
    ~CPaneBrowser() override;
    CPaneBrowser(const CPaneBrowser&) = delete;
    CPaneBrowser& operator=(const CPaneBrowser&) = delete;

    // The engine's window as child nID of pParent, at rect; FALSE when no
    // engine could be made.
    BOOL Create(CWnd* pParent, UINT nID, const RECT& rect);
    void Destroy();
    // The engine's window; NULL before Create.
    CWnd* GetWindow();
    HRESULT Navigate(LPCTSTR lpszUrl);
    IPageBrowser* GetEngine() { return m_pEngine.get(); }

    // A link for a new window (NewWindow2). Handing back another browser in
    // *ppDisp makes it load the link; both start as the engine's default.
    virtual void OnNewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel);

    // ---- IPageEvents: nothing else of the page concerns the bar
    void BeforeNavigate2(IPageBrowser*, LPCTSTR, DWORD, LPCTSTR, const BYTE*, DWORD, LPCTSTR, BOOL*) override {}
    void NavigateComplete2(IPageBrowser*, LPCTSTR) override {}
    void DocumentComplete(IPageBrowser*, LPCTSTR) override {}
    void TitleChange(LPCTSTR) override {}
    void ProgressChange(long, long) override {}
    void StatusTextChange(LPCTSTR) override {}
    void CommandStateChange(long, BOOL) override {}
    void NewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel) override;
    // ---- IPageHost: the engine's own download defaults
    BOOL GetDownloadControl(DWORD*) override { return FALSE; }

private:
    std::unique_ptr<IPageBrowser> m_pEngine;
    CWnd m_wndBrowser;   // the engine's window when the framework maps none of its own
    CWnd* m_pWnd = nullptr;
};

class CResourcePanel : public CSideBarPanel {
public:
    CResourcePanel();
    ~CResourcePanel() override;

    // The page is a fixed local one: nothing to refresh or clear.
    BOOL Refresh(BOOL) override { return TRUE; }
    void Clear() override {}
    // Shows Resource\resource.htm of the program's folder, or a blank page
    // without it; FALSE when the program's folder is unknown.
    BOOL Fill() override;
    BOOL Create(CWnd* pParent) override;
    CWnd* GetWindow() override { return m_browser.GetWindow(); }
    CString GetTitle() override { return m_strTitle; }

    CPaneBrowser& Browser() { return m_browser; }
    // The program's folder, with a trailing backslash; "" when unknown.
    static CString ProgramFolder();

private:
    CPaneBrowser m_browser;
    CString m_strTitle;
};
