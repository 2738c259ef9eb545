/*
 * Decides what becomes of each http or https request and carries that out. Start turns the address
 * into a Decision, the dialog filter first and the content filter after it, and Carry acts on it:
 * end the request, send the blank picture, hold it for the user's answer, or run another handler.
 * A held request comes back through Answer and Continue on its own thread and goes through Carry a
 * second time. Once m_pSystem is set, the protocol calls are forwarded to it; until then
 * m_bWaiting and m_bBlank tell how they are answered.
 */
#include "app/KorvaloNSHandle.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "engine/PageEngineProxy.h"
#include "pages/PellbrookView.h"
#include "pages/core/FilterRequest.h"

#include <mutex>

namespace {

// The answer to a dialog request, carried to the request's thread by Switch.
const DWORD kAnswerState = 0x4B564E53;

// Converts to the ANSI code page; null, empty or unconvertible text gives an empty string.
CString Narrow(LPCWSTR psz)
{
    CString str;
    if (!psz || !*psz)
        return str;
    int n = ::WideCharToMultiByte(CP_ACP, 0, psz, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the closing NUL: "ab" gives 3, an empty text 1 and a failure 0.
    if (n <= 1)
        return str;
    std::string bytes((size_t)n, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, psz, -1, &bytes[0], n, nullptr, nullptr);
    str = bytes.c_str();
    return str;
}

// The buffer has at least one character, so dropping the NUL at the end also works after a failed
// conversion: "ab" gives n = 3 and a string of 2, a failure gives n = 0 and an empty string.
std::wstring Wide(const CString& str)
{
    int n = ::MultiByteToWideChar(CP_ACP, 0, str, -1, nullptr, 0);
    std::wstring w(n > 0 ? (size_t)n : 1, L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_ACP, 0, str, -1, &w[0], n);
    w.resize(w.size() - 1);
    return w;
}

// A click in the selected tab's page a moment ago: the dialog is the user's.
bool ClickedInSelectedPage(CMainFrame* pMain)
{
    if (!pMain->m_wndTabBar.m_hWnd)
        return false;
    int nTab = pMain->GetSelectedTab();
    CChildFrame* pFrame = nTab >= 0 ? pMain->GetTabFrame(nTab) : nullptr;
    if (!pFrame || !pFrame->m_pView)
        return false;
    return IsRecentClick(CPellbrookView::s_pfnNow().QuadPart, pFrame->m_pView->m_liLastClick.QuadPart,
                         CPellbrookView::s_pfnFrequency().QuadPart, pMain->m_dPopupBound);
}

// The blank picture's file, one per process, removed at the end.
struct CBlankPictureFile {
    std::mutex mutex;
    CString strPath;
    ~CBlankPictureFile()
    {
        // The path is set only while a picture file stands behind it, so an unused handler leaves
        // nothing to delete.
        if (!strPath.IsEmpty())
            ::DeleteFileA(strPath);
    }
} g_blankFile;

// CREATE_ALWAYS replaces what is there, including the empty file GetTempFileNameA has just made. A
// short write counts as a failure, and the file is then deleted so that no caller is given half a
// picture.
bool WriteBlankPicture(const CString& strPath)
{
    HANDLE h = ::CreateFileA(strPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    BOOL bOk = ::WriteFile(h, g_abBlankGif, (DWORD)BLANK_GIF_SIZE, &dwWritten, nullptr) &&
               dwWritten == BLANK_GIF_SIZE;
    ::CloseHandle(h);
    if (!bOk)
        ::DeleteFileA(strPath);
    return bOk != FALSE;
}

} // namespace

const _ATL_INTMAP_ENTRY* CKorvaloNSHandle::_GetEntries()
{
    static const _ATL_INTMAP_ENTRY entries[] = {
        COM_INTERFACE_ENTRY(IKorvaloNSHandle)
        COM_INTERFACE_ENTRY(IInternetProtocol)
        COM_INTERFACE_ENTRY(IInternetProtocolRoot)
        {nullptr, nullptr}};
    return entries;
}

// The object's own map is asked first, so the protocol interfaces stay with this object and calls
// on them cannot bypass it. Only the two WinInet interfaces go on to m_pSystem, and before
// PassToSystem has set it they are answered with E_NOINTERFACE.
HRESULT CKorvaloNSHandle::_InternalQueryInterface(REFIID riid, void** ppv)
{
    HRESULT hr = InternalQueryInterface(this, _GetEntries(), riid, ppv);
    if (hr == E_NOINTERFACE && m_pSystem &&
        (IsEqualIID(riid, IID_IWinInetInfo) || IsEqualIID(riid, IID_IWinInetHttpInfo)))
        hr = m_pSystem->QueryInterface(riid, ppv);
    return hr;
}

CString CKorvaloNSHandle::BlankPictureFile()
{
    // Requests on several threads share the one path, so the check, the choice of a name and the
    // writing happen under one lock.
    std::lock_guard<std::mutex> lock(g_blankFile.mutex);
    // The file is looked for on each call because a temporary file can be deleted from outside
    // while the process runs; it is then written again under the same name.
    if (!g_blankFile.strPath.IsEmpty() && ::GetFileAttributesA(g_blankFile.strPath) != INVALID_FILE_ATTRIBUTES)
        return g_blankFile.strPath;
    if (g_blankFile.strPath.IsEmpty()) {
        char szFolder[MAX_PATH], szFile[MAX_PATH];
        // With 0 as its number, GetTempFileNameA picks an unused name and creates the file, which
        // reserves the name.
        if (!::GetTempPathA(MAX_PATH, szFolder) || !::GetTempFileNameA(szFolder, "kvb", 0, szFile))
            return CString();
        g_blankFile.strPath = szFile;
    }
    if (!WriteBlankPicture(g_blankFile.strPath)) {
        // Forgetting the name makes the next call choose a new one instead of trying this one
        // again.
        g_blankFile.strPath.Empty();
        return CString();
    }
    return g_blankFile.strPath;
}

void CKorvaloNSHandle::FinalRelease()
{
    ReleaseWaiting();
    if (m_pSink) {
        m_pSink->Release();
        m_pSink = nullptr;
    }
    if (m_pSystem) {
        m_pSystem->Release();
        m_pSystem = nullptr;
    }
}

// Leaves m_pSink alone, because Abort still has to report through it. Does nothing harmful when no
// request waits.
void CKorvaloNSHandle::ReleaseWaiting()
{
    m_bWaiting = false;
    if (m_pBindInfo) {
        m_pBindInfo->Release();
        m_pBindInfo = nullptr;
    }
}

STDMETHODIMP CKorvaloNSHandle::Start(LPCWSTR szUrl, IInternetProtocolSink* pOIProtSink,
                                     IInternetBindInfo* pOIBindInfo, DWORD grfPI, HANDLE_PTR dwReserved)
{
    // A second Start on an object already in use would overwrite pointers that hold references.
    if (m_pSystem || m_bWaiting || m_bBlank)
        return E_UNEXPECTED;
    Decision decision = Decision::Pass;
    try {
        m_strUrl = Narrow(szUrl);
        decision = DecideDialog(m_strUrl, pOIBindInfo);
        // The content filter is asked only about what the dialog filter lets through; a request
        // that has to ask the user meets it later, in Continue.
        if (decision == Decision::Pass)
            decision = DecideContent(m_strUrl);
    } catch (...) {
        // When deciding fails, the request is let through rather than lost, and no exception
        // leaves a COM method.
        decision = Decision::Pass;
    }
    try {
        return Carry(decision, szUrl, pOIProtSink, pOIBindInfo, grfPI, dwReserved);
    } catch (...) {
        return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
    }
}

// Each test before the last can only clear the request; only the popup rules at the end can refuse
// it or ask the user. An address found anywhere inside m_strNavigateUrl passes, so a page named in
// the query of the address being opened passes too.
CKorvaloNSHandle::Decision CKorvaloNSHandle::DecideDialog(const CString& strUrl, IInternetBindInfo* pBindInfo)
{
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain || !pMain->m_bUseDialogFilter || !pBindInfo)
        return Decision::Pass;
    DWORD grfBINDF = 0;
    BINDINFO bindInfo = {};
    bindInfo.cbSize = sizeof(bindInfo);
    // Only the flags are needed, so what the call put into the structure is released at once.
    if (FAILED(pBindInfo->GetBindInfo(&grfBINDF, &bindInfo)))
        return Decision::Pass;
    ::ReleaseBindInfo(&bindInfo);
    if (!IsDialogBindFlags(grfBINDF))
        return Decision::Pass;
    // The page itself and what its address holds are the user's.
    if (pMain->m_strNavigateUrl.Find(strUrl) >= 0)
        return Decision::Pass;
    if (!pMain->IsNotPopupException(strUrl) || IsSparedDialogAddress(strUrl))
        return Decision::Pass;
    if (pMain->m_bNotFilterClickDialog && ClickedInSelectedPage(pMain))
        return Decision::Pass;
    switch (pMain->PrejudgePopupBlock(strUrl, TRUE)) {
    case PopupAnswer::Block:
        return Decision::Refuse;
    case PopupAnswer::Ask:
        return Decision::Ask;
    case PopupAnswer::Allow:
        break;
    }
    return Decision::Pass;
}

CKorvaloNSHandle::Decision CKorvaloNSHandle::DecideContent(const CString& strUrl)
{
    CMainFrame* pMain = g_pMainFrame;
    // No filtering while the lists wait to be compiled again.
    if (!pMain || !pMain->m_bUseUrlFilter || pMain->m_bUrlFilterDirty)
        return Decision::Pass;
    // The filter is given a lower-case copy: "/Ads/Top.GIF" is looked up as "/ads/top.gif", while
    // the caller's string keeps its case.
    CString strLower = strUrl;
    strLower.MakeLower();
    if (!pMain->IsUrlFiltered(strLower))
        return Decision::Pass;
    if (pMain->m_bOutputSaveUrlFilter) {
        CString strLine;
        LoadLngString(strLine, IDS_CONTENT_FILTER_OUTPUT);
        pMain->AddCollectorLine(strLine + strLower, COLLECT_OUTPUT_URL_FILTER);
    }
    return Decision::Blank;
}

// Called from Start and again from Continue. S_OK means the outcome goes through the sink, now or
// after the answer; for a passed request the result is that of PassToSystem.
HRESULT CKorvaloNSHandle::Carry(Decision decision, LPCWSTR szUrl, IInternetProtocolSink* pSink,
                                IInternetBindInfo* pBindInfo, DWORD grfPI, HANDLE_PTR dwReserved)
{
    switch (decision) {
    case Decision::Refuse:
        Refuse(pSink);
        return S_OK;
    case Decision::Blank:
        SendBlank(pSink);
        return S_OK;
    case Decision::Ask:
        // Without a sink no answer could reach the request later.
        if (!pSink || !pBindInfo || !g_pMainFrame) {
            Refuse(pSink);
            return S_OK;
        }
        // The caller's pointers need not outlive Start, so the address is copied and the sink and
        // bind info are held by reference.
        m_strUrlW = szUrl ? szUrl : L"";
        m_pSink = pSink;
        m_pSink->AddRef();
        m_pBindInfo = pBindInfo;
        m_pBindInfo->AddRef();
        m_grfPI = grfPI;
        m_dwReserved = dwReserved;
        m_dwThread = ::GetCurrentThreadId();
        // Set before the question is queued, since Answer ignores an object that is not waiting.
        m_bWaiting = true;
        g_pMainFrame->QueueDialogQuestion(this);
        return S_OK;
    case Decision::Pass:
        break;
    }
    return PassToSystem(szUrl, pSink, pBindInfo, grfPI, dwReserved);
}

// The request ends with S_OK and no data, so the caller sees an empty load and not an error. The
// window message is posted, not sent, so its work runs after this call.
void CKorvaloNSHandle::Refuse(IInternetProtocolSink* pSink)
{
    if (CMainFrame* pMain = g_pMainFrame) {
        pMain->LogFilteredItem(m_strUrl, 3);
        pMain->m_nDialogKillsPending++;
        // The dialog's window may have taken the focus before its page was asked for.
        if (pMain->m_hWnd)
            ::PostMessageA(pMain->m_hWnd, WM_CHECK_DIALOG_FILTER, 0, 0);
    }
    if (pSink)
        pSink->ReportResult(S_OK, 0, nullptr);
}

void CKorvaloNSHandle::SendBlank(IInternetProtocolSink* pSink)
{
    // Set before the first report, because the sink may call Read from inside ReportData.
    m_bBlank = true;
    m_nRead = 0;
    if (!pSink)
        return;
    m_pSink = pSink;
    m_pSink->AddRef();
    // Synchronous callers read the result from a file.
    CString strFile = BlankPictureFile();
    // Without a file only this notice is left out; the picture can still be had through Read.
    if (!strFile.IsEmpty())
        m_pSink->ReportProgress(BINDSTATUS_CACHEFILENAMEAVAILABLE, Wide(strFile).c_str());
    m_pSink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE,
                        (ULONG)BLANK_GIF_SIZE, (ULONG)BLANK_GIF_SIZE);
    // A sink may call Terminate during a report, which releases and clears m_pSink, so the pointer
    // is tested again after ReportData.
    if (m_pSink)
        m_pSink->ReportResult(S_OK, 0, nullptr);
    if (m_pSink) {
        m_pSink->Release();
        m_pSink = nullptr;
    }
}

// Returning INET_E_USE_DEFAULT_PROTOCOLHANDLER is not honoured everywhere:
// the system's own handler is run with the same request instead, or the
// engine's while the engine has a proxy.
HRESULT CKorvaloNSHandle::PassToSystem(LPCWSTR szUrl, IInternetProtocolSink* pSink, IInternetBindInfo* pBindInfo,
                                       DWORD grfPI, HANDLE_PTR dwReserved)
{
    if (!szUrl)
        return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
    // The engine's proxy is taken by asynchronous binds; a synchronous one
    // reads the body from the cache file only the system's protocol writes.
    bool bAsynchronous = false;
    // Without bind info, or when its flags cannot be had, the request is treated as synchronous.
    if (pBindInfo) {
        DWORD grfBINDF = 0;
        BINDINFO bindInfo = {};
        bindInfo.cbSize = sizeof(bindInfo);
        if (SUCCEEDED(pBindInfo->GetBindInfo(&grfBINDF, &bindInfo))) {
            ::ReleaseBindInfo(&bindInfo);
            bAsynchronous = (grfBINDF & BINDF_ASYNCHRONOUS) != 0;
        }
    }
    IInternetProtocol* pSystem = nullptr;
    HRESULT hr = CreatePageEngineHttpProtocol(szUrl, bAsynchronous, &pSystem);
    if (FAILED(hr) || !pSystem)
        return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
    // Stored before Start, so that a Read the sink makes while Start still runs is already
    // forwarded. The reference is kept until FinalRelease.
    m_pSystem = pSystem;
    return m_pSystem->Start(szUrl, pSink, pBindInfo, grfPI, dwReserved);
}

// Off the request's thread, the sink's Switch is asked to have Continue called there with the same
// state value; on that thread Continue is called directly. The answer is stored first, because
// Continue reads it.
void CKorvaloNSHandle::Answer(BOOL bRefuse)
{
    if (!m_bWaiting || !m_pSink)
        return;
    m_bAnswerRefuse = bRefuse;
    if (::GetCurrentThreadId() != m_dwThread) {
        PROTOCOLDATA data = {};
        data.grfFlags = PI_FORCE_ASYNC;
        data.dwState = kAnswerState;
        m_pSink->Switch(&data);
        return;
    }
    PROTOCOLDATA data = {};
    data.dwState = kAnswerState;
    Continue(&data);
}

STDMETHODIMP CKorvaloNSHandle::Continue(PROTOCOLDATA* pProtocolData)
{
    if (m_pSystem)
        return m_pSystem->Continue(pProtocolData);
    // Only the state value Answer sends is taken, and only while waiting, so an answer that
    // arrives after Abort or Terminate has no effect.
    if (!pProtocolData || pProtocolData->dwState != kAnswerState || !m_bWaiting)
        return S_OK;
    try {
        // The held references move to locals and the members are cleared before Carry, which may
        // store a sink of its own in m_pSink.
        IInternetProtocolSink* pSink = m_pSink;
        IInternetBindInfo* pBindInfo = m_pBindInfo;
        m_pSink = nullptr;
        m_pBindInfo = nullptr;
        m_bWaiting = false;
        // An allowed dialog still goes through the content filter, which returns Blank or Pass, so
        // the user is not asked twice.
        Decision decision = m_bAnswerRefuse ? Decision::Refuse : DecideContent(m_strUrl);
        HRESULT hr = Carry(decision, m_strUrlW.c_str(), pSink, pBindInfo, m_grfPI, m_dwReserved);
        // Start returned long ago, so a failure can reach the caller only through the sink.
        if (FAILED(hr))
            pSink->ReportResult(hr, 0, nullptr);
        pSink->Release();
        pBindInfo->Release();
    } catch (...) {
    }
    return S_OK;
}

STDMETHODIMP CKorvaloNSHandle::Abort(HRESULT hrReason, DWORD dwOptions)
{
    if (m_pSystem)
        return m_pSystem->Abort(hrReason, dwOptions);
    if (!m_bWaiting)
        return E_NOTIMPL;
    // A question not asked yet is dropped; the request ends as asked.
    IInternetProtocolSink* pSink = m_pSink;
    // Cleared before the report, so a Terminate made from inside it does not release the sink a
    // second time.
    m_pSink = nullptr;
    ReleaseWaiting();
    if (pSink) {
        pSink->ReportResult(hrReason, 0, nullptr);
        pSink->Release();
    }
    return S_OK;
}

STDMETHODIMP CKorvaloNSHandle::Terminate(DWORD dwOptions)
{
    // m_pSystem is kept after its Terminate, so later calls are still forwarded to it.
    if (m_pSystem)
        return m_pSystem->Terminate(dwOptions);
    ReleaseWaiting();
    if (m_pSink) {
        m_pSink->Release();
        m_pSink = nullptr;
    }
    return S_OK;
}

STDMETHODIMP CKorvaloNSHandle::Suspend()
{
    return m_pSystem ? m_pSystem->Suspend() : E_NOTIMPL;
}

STDMETHODIMP CKorvaloNSHandle::Resume()
{
    return m_pSystem ? m_pSystem->Resume() : E_NOTIMPL;
}

// Without an inner handler the blank picture is read from m_nRead on. A refused request has no
// picture, so it gives 0 bytes and S_FALSE, the end of the data.
STDMETHODIMP CKorvaloNSHandle::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (m_pSystem)
        return m_pSystem->Read(pv, cb, pcbRead);
    size_t nRead = 0;
    bool bLast = true;
    if (m_bBlank)
        bLast = ReadBlankGif(&m_nRead, pv, cb, &nRead);
    if (pcbRead)
        *pcbRead = (ULONG)nRead;
    return bLast ? S_FALSE : S_OK;
}

STDMETHODIMP CKorvaloNSHandle::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    return m_pSystem ? m_pSystem->Seek(dlibMove, dwOrigin, plibNewPosition) : E_NOTIMPL;
}

STDMETHODIMP CKorvaloNSHandle::LockRequest(DWORD dwOptions)
{
    // The picture is read from memory of the process, so there is nothing to lock and S_OK is
    // enough.
    return m_pSystem ? m_pSystem->LockRequest(dwOptions) : S_OK;
}

STDMETHODIMP CKorvaloNSHandle::UnlockRequest()
{
    return m_pSystem ? m_pSystem->UnlockRequest() : S_OK;
}
