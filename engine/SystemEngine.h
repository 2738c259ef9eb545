// The system's HTML control behind the page engine interface.
//
// CSystemEngine makes a host window of its own (the window the view sees)
// and hosts the WebBrowser control in it through the framework's control
// containment, filling it. The host's event sink turns the control's events
// into IPageEvents calls; its ambient properties answer the download
// control flags from IPageHost. The events name the engine itself for the
// top document and a frame object of its own for each frame, kept by COM
// identity while the page lives.
//
// The calling thread must have initialized OLE (OleInitialize); Create
// turns control containment on for the process when nobody has yet.
//
// Destroy may be called from inside an event: the program hears nothing
// more at once, and the host window with the control goes at the next
// message, when the control has left its own call.
#pragma once

#include "engine/PageEngine.h"
#include "engine/SystemDocument.h"

#include <map>
#include <memory>

class CSystemEngine;
class CSystemFrame;
class CSystemHostWnd;

// What the top control and a frame's browser object have in common: the
// IWebBrowser2 members of the interface over Browser().
class CSystemBrowser : public IPageBrowser {
public:
    HRESULT Navigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, const BYTE* postData, DWORD postLen,
                      LPCTSTR headers) override;
    HRESULT GoHome() override;
    HRESULT GoBack() override;
    HRESULT GoForward() override;
    HRESULT Stop() override;
    HRESULT Refresh2(int level) override;
    CString GetLocationURL() override;
    CString GetLocationName() override;
    BOOL GetBusy() override;
    PagePtr<IPageDocument> GetDocument() override;
    long GetWidth() override;
    long GetHeight() override;
    HRESULT SetWidth(long cx) override;
    HRESULT SetHeight(long cy) override;
    HRESULT ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) override;

protected:
    // NULL when there is no control (before Create, after Destroy).
    virtual IWebBrowser2* Browser() const = 0;
};

class CSystemEngine : public CSystemBrowser {
public:
    CSystemEngine();
    ~CSystemEngine() override;
    CSystemEngine(const CSystemEngine&) = delete;
    CSystemEngine& operator=(const CSystemEngine&) = delete;

    BOOL Create(HWND hWndParent, UINT nID, const RECT& rect, IPageEvents* pEvents, IPageHost* pHost) override;
    void Destroy() override;
    HWND GetWindow() const override;
    void MoveWindow(const RECT& rect) override;
    void Focus() override;
    BOOL TranslateAccelerator(MSG* pMsg) override;
    IPageBrowser* GetApplication() override { return this; }
    PagePtr<IPageTravelLog> GetTravelLog() override;

    // The hosted control, not AddRef'ed; NULL before Create and after Destroy.
    IWebBrowser2* GetControl() const { return m_pBrowser.Get(); }

private:
    friend class CSystemHostWnd;

    IWebBrowser2* Browser() const override { return m_pBrowser.Get(); }

    // -- the control's events, from the host window. The program may
    // destroy the engine inside its handler: nothing of the engine is
    // touched after the call into the program.
    void OnBeforeNavigate2(IDispatch* pDisp, VARIANT* pvarUrl, VARIANT* pvarFlags, VARIANT* pvarTarget,
                           VARIANT* pvarPostData, VARIANT* pvarHeaders, BOOL* pbCancel);
    void OnNavigateComplete2(IDispatch* pDisp, VARIANT* pvarUrl);
    void OnDocumentComplete(IDispatch* pDisp, VARIANT* pvarUrl);
    void OnNewWindow2(IDispatch** ppDisp, BOOL* pbCancel);
    void OnStatusTextChange(LPCTSTR text);
    void OnProgressChange(long progress, long progressMax);
    void OnCommandStateChange(long command, BOOL enable);
    void OnTitleChange(LPCTSTR title);
    BOOL OnDownloadControl(DWORD* pdwFlags);
    // The host window went without Destroy (its parent was destroyed).
    void OnHostGone();

    // The browser object an event names: this engine for the top control,
    // a frame object otherwise (made at its first event).
    IPageBrowser* BrowserOf(IDispatch* pDisp);
    bool IsTop(IDispatch* pDisp) const;

    CSystemHostWnd* m_pHostWnd = nullptr;
    CComRef<IWebBrowser2> m_pBrowser;
    CComRef<IUnknown> m_pIdentity;  // the control's COM identity
    IPageEvents* m_pEvents = nullptr;
    IPageHost* m_pHost = nullptr;
    // The frames of the page shown, by the COM identity of their browser object.
    std::map<IUnknown*, std::unique_ptr<CSystemFrame>> m_frames;
};

// The travel log object over the control's ITravelLogStg; NULL for NULL.
PagePtr<IPageTravelLog> MakeSystemTravelLog(ITravelLogStg* pLog);

// A new, not yet created engine on the system's WebBrowser control.
std::unique_ptr<IPageBrowser> CreateSystemPageEngine();
