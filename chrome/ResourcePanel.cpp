/*
 * Hosts a page engine in a child window and uses it to show one local page in the side bar.
 * CResourcePanel forwards window creation and navigation to its CPaneBrowser, which owns the
 * engine and receives its events. Create has to come before Fill, because Navigate has no engine
 * to load the page until then. A link for a new window is handed to a newly opened page view.
 */
#include "chrome/ResourcePanel.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "engine/PageEngineFactory.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

// ---- CPaneBrowser ------------------------------------------------------------------

CPaneBrowser::~CPaneBrowser()
{
    Destroy();
}

BOOL CPaneBrowser::Create(CWnd* pParent, UINT nID, const RECT& rect)
{
    // One engine per object: a second Create is refused until Destroy has run.
    if (m_pEngine || !pParent || !pParent->m_hWnd)
        return FALSE;
    BOOL bCreated = FALSE;
    try {
        m_pEngine = CreatePageEngine();
        bCreated = m_pEngine && m_pEngine->Create(pParent->m_hWnd, nID, rect, this, this) && m_pEngine->GetWindow();
    } catch (...) {
        bCreated = FALSE;
    }
    if (!bCreated) {
        // A failed attempt may leave an engine behind, and the check at the top would then refuse
        // every later Create.
        Destroy();
        return FALSE;
    }
    HWND hWnd = m_pEngine->GetWindow();
    // A window the framework already maps keeps its own object.
    m_pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!m_pWnd) {
        // Puts the engine's window in the framework's handle map under m_wndBrowser; Destroy must
        // detach it again before the engine goes.
        m_wndBrowser.Attach(hWnd);
        m_pWnd = &m_wndBrowser;
    }
    // The bar's gripper and edge are painted around it.
    ::SetWindowLongPtrA(hWnd, GWL_STYLE, ::GetWindowLongPtrA(hWnd, GWL_STYLE) | WS_CLIPSIBLINGS);
    return TRUE;
}

// Can run repeatedly, as it does when the panel's destructor calls it and ~CPaneBrowser follows:
// each step first checks that there is something to release.
void CPaneBrowser::Destroy()
{
    // The window is the engine's: the wrapper lets go of it first.
    if (m_wndBrowser.m_hWnd)
        m_wndBrowser.Detach();
    m_pWnd = nullptr;
    if (m_pEngine) {
        // Destructors call this, so an exception from the engine must not escape; the engine
        // object is released either way.
        try {
            m_pEngine->Destroy();
        } catch (...) {
        }
        m_pEngine.reset();
    }
}

CWnd* CPaneBrowser::GetWindow()
{
    return m_pWnd;
}

HRESULT CPaneBrowser::Navigate(LPCTSTR lpszUrl)
{
    if (!m_pEngine)
        return E_FAIL;
    try {
        return m_pEngine->Navigate2(lpszUrl, 0, nullptr, nullptr, 0, nullptr);
    } catch (...) {
        return E_FAIL;
    }
}

void CPaneBrowser::NewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel)
{
    // Keeps exceptions from travelling back into the engine that raised the event.
    try {
        OnNewWindow2(ppDisp, pbCancel);
    } catch (...) {
    }
}

void CPaneBrowser::OnNewWindow2(IPageBrowser** ppDisp, BOOL* /*pbCancel*/)
{
    // The link goes on in a new tab of the main window; without one the
    // event stays unanswered.
    CPellbrookView* pView = OpenNewPageView();
    if (!pView)
        return;
    if (IPageBrowser* pApplication = pView->GetApplication())
        *ppDisp = pApplication;
}

// ---- CResourcePanel ----------------------------------------------------------------

CResourcePanel::CResourcePanel()
{
    LoadLngString(m_strTitle, IDS_SIDEBAR_RESOURCE);
}

CResourcePanel::~CResourcePanel()
{
    m_browser.Destroy();
}

CString CResourcePanel::ProgramFolder()
{
    return theApp.m_strAppDir;
}

BOOL CResourcePanel::Create(CWnd* pParent)
{
    // The bar sizes its child.
    return m_browser.Create(pParent, IDC_RESOURCE_BROWSER, CRect(0, 0, 0, 0));
}

BOOL CResourcePanel::Fill()
{
    CString strFolder = ProgramFolder();
    if (strFolder.IsEmpty())
        return FALSE;
    CString strPath = strFolder + "Resource\\resource.htm";
    DWORD dwAttributes = ::GetFileAttributesA(strPath);
    // INVALID_FILE_ATTRIBUTES means the path could not be read; that case and a folder of the same
    // name both lead to the blank page.
    BOOL bExists = dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
    m_browser.Navigate(bExists ? (LPCTSTR)strPath : "about:blank");
    return TRUE;
}
