// The main frame's side of the collector, and its drop target.
#include "tools/CollectorDlg.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/core/FileUtil.h"
#include "pages/DroppedData.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

namespace {

CString LngText(UINT id)
{
    CString s;
    LoadLngString(s, id);
    return s;
}

// Empty when there is no main frame or page view; the log line of a saved image then ends after
// "<= ".
CString ActivePageUrl()
{
    CPellbrookView* pView = g_pMainFrame ? g_pMainFrame->GetActivePageView() : nullptr;
    return pView ? pView->m_strUrl : CString();
}

} // namespace

DROPEFFECT CCollectorDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_COPY;
}

DROPEFFECT CCollectorDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_COPY;
}

// Takes dropped text first and a file only when there is no text. TRUE means the drop was dealt
// with, which includes an image that was already there.
BOOL CCollectorDropTarget::OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT, CPoint)
{
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain || !pDataObject)
        return FALSE;

    CString strEntry;
    if (ReadDroppedText(*pDataObject, strEntry)) {
        CString strTitle;
        if (ReadDroppedLinkTitle(*pDataObject, strTitle))
            strEntry = strTitle + " => " + strEntry;
        CCollectorDlg::AddEntry(strEntry + "\r\n", COLLECT_TEXT);
        return TRUE;
    }

    char szFile[1025] = "";
    // Index 0 takes the first file alone when several are dropped. The buffer starts out empty and
    // stays so without a file, which the test below relies on.
    if (HGLOBAL hDrop = pDataObject->GetGlobalData(CF_HDROP)) {
        ::DragQueryFileA(static_cast<HDROP>(hDrop), 0, szFile, sizeof(szFile));
        szFile[sizeof(szFile) - 1] = 0;
        ::GlobalFree(hDrop);
    }
    if (!szFile[0]) {
        CCollectorDlg::s_pfnMessageBox(IDS_NOT_DROPPED_IMAGE, MB_OK);
        return FALSE;
    }

    CString strSource = szFile;
    // Without a backslash ReverseFind gives -1, so Mid(0) takes the whole string.
    CString strName = strSource.Mid(strSource.ReverseFind('\\') + 1);
    CString strStem, strExt;
    SplitDropFileName(strName, strStem, strExt);

    CString strPageUrl = ActivePageUrl();
    // The names below are appended directly, so the folder has to end in a backslash before a site
    // folder or a file name follows.
    CString strFolder = theApp.m_strImagePath;
    if (!strFolder.IsEmpty() && strFolder[strFolder.GetLength() - 1] != '\\')
        strFolder += '\\';
    if (pMain->m_bImgCateWithSite) {
        CString strSite = strPageUrl;
        pMain->UrlToSiteFolder(strSite);
        if (!strSite.IsEmpty())
            strFolder += strSite + "\\";
    }
    CreateDirectoryPath(strFolder);

    CString strTarget;
    // Fills strTarget, which both the status text and the copy below use. An image that exists
    // already is no error: its path goes to the status bar and no entry is made.
    switch (PlaceDroppedFile(strSource, strFolder, strStem, strExt, strTarget)) {
    case DropPlace::Unreadable:
        CCollectorDlg::s_pfnMessageBox(IDS_COLLECTOR_CANT_SAVE_IMAGE, MB_OK);
        return FALSE;
    case DropPlace::Existed:
        pMain->SetStatusText(LngText(IDS_COLLECTOR_IMAGE_EXISTED) + strTarget);
        return TRUE;
    case DropPlace::Free:
        break;
    }
    // TRUE makes the copy fail if the target exists, so a file that turns up after the check above
    // is not overwritten; the user gets the message instead.
    if (!::CopyFileA(strSource, strTarget, TRUE)) {
        CCollectorDlg::s_pfnMessageBox(IDS_COLLECTOR_CANT_SAVE_IMAGE, MB_OK);
        return FALSE;
    }
    CCollectorDlg::AddEntry(LngText(IDS_COLLECTOR_IMAGE_SAVED) + strTarget + " <= " + strPageUrl,
                            COLLECT_OUTPUT_IMAGE);
    return TRUE;
}

// bShow counts only when the window has to be made. A window that exists is switched over whatever
// bShow says: hidden when visible, shown when hidden.
void CMainFrame::ToggleCollector(BOOL bShow)
{
    CCollectorDlg* pDlg = static_cast<CCollectorDlg*>(m_pCollectorDlg);
    if (pDlg && pDlg->m_hWnd) {
        if (pDlg->IsWindowVisible())
            pDlg->SendMessage(WM_CLOSE);
        else
            pDlg->ShowAndFocus();
        return;
    }
    // What is left here is null or an object whose window is gone. The member is cleared first, so
    // that a failed Create leaves no dangling pointer behind.
    delete pDlg;
    m_pCollectorDlg = nullptr;
    pDlg = new CCollectorDlg;
    if (!pDlg->Create(IDD_COLLECTOR, this)) {
        delete pDlg;
        return;
    }
    // Set only after Create has succeeded: until then CCollectorDlg::Get() returns null and
    // entries go to the files.
    m_pCollectorDlg = pDlg;
    int nLeft = CollectorWindowCoordinate(ReadSetting(Settings::CollectorLeft));
    int nTop = CollectorWindowCoordinate(ReadSetting(Settings::CollectorTop));
    int nWidth = ReadSetting(Settings::CollectorWidth);
    int nHeight = ReadSetting(Settings::CollectorHeight);
    pDlg->SendMessage(WM_SIZE, 0, MAKELPARAM(nWidth, nHeight));
    pDlg->MoveWindow(nLeft, nTop, nWidth, nHeight);
    pDlg->m_dropTarget.Register(pDlg);
    // Needs the panes that OnInitDialog attached, and must come before the first entry, because it
    // replaces the text of a pane.
    pDlg->LoadPanes();
    if (bShow)
        pDlg->ShowAndFocus();
}

void CMainFrame::OnToolsCollector()
{
    ToggleCollector(TRUE);
}

void CMainFrame::AddCollectorLine(CString strText, int nKind)
{
    // Filters call in on the threads of their requests: the entry is made
    // on the window's own thread, from a copy of its own.
    if (m_hWnd && ::GetWindowThreadProcessId(m_hWnd, nullptr) != ::GetCurrentThreadId()) {
        auto* pEntry = new CCollectorDlg::CPostedEntry{CString((LPCTSTR)strText, strText.GetLength()), nKind};
        // A posted entry belongs to OnCollectorAddEntry, which deletes it. If the post fails
        // nobody else will, so it is freed here.
        if (!::PostMessage(m_hWnd, WM_COLLECTOR_ADD_ENTRY, 0, (LPARAM)pEntry))
            delete pEntry;
        return;
    }
    CCollectorDlg::AddEntry(strText, nKind);
}

LRESULT CMainFrame::OnCollectorAddEntry(WPARAM, LPARAM lParam)
{
    auto* pEntry = reinterpret_cast<CCollectorDlg::CPostedEntry*>(lParam);
    if (pEntry) {
        CCollectorDlg::AddEntry(pEntry->strText, pEntry->nKind);
        delete pEntry;
    }
    return 0;
}

// Filter kinds 0, 2 and 3 get a prefix from the language strings; any other kind logs the bare
// address. The count goes up whatever becomes of the entry.
void CMainFrame::LogFilteredItem(CString strUrl, int nFilter)
{
    m_nFilteredCount++;
    UINT nPrefix = nFilter == 0 ? IDS_FILTER_AUTO_POPUP : nFilter == 2 ? IDS_FILTER_USER_LIST
                                                     : nFilter == 3 ? IDS_FILTER_DIALOG : 0;
    AddCollectorLine(nPrefix ? LngText(nPrefix) + strUrl : strUrl, COLLECT_OUTPUT_FILTER);
}

void CMainFrame::DropOnCollector(COleDataObject* pDataObject, DROPEFFECT dropEffect)
{
    // A drop that comes before the window was ever made makes it, hidden.
    if (!CCollectorDlg::Get())
        ToggleCollector(FALSE);
    // Asked again because making the window can fail; the drop is then ignored.
    if (CCollectorDlg* pDlg = CCollectorDlg::Get())
        pDlg->m_dropTarget.OnDrop(pDlg, pDataObject, dropEffect, CPoint(0, 0));
}
