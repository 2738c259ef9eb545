// Auto Save: a page stored without a file dialog, into the default save
// folder, a category chosen in the sorted-save dialog, a date folder and a
// site folder, in the format "AutoSave" names. Every file is written whole
// under a name no other file has; a save that fails leaves nothing behind,
// says so in the status bar and marks nothing. The names, folders and
// choices are decided in tools/core/AutoSaveRules.
#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/WholeFile.h"
#include "app/core/FileUtil.h"
#include "chrome/OwnerDrawMenu.h"
#include "pages/PellbrookView.h"
#include "pages/core/NewPageRules.h"
#include "pages/core/PageRules.h"
#include "res/resource.h"
#include "tools/SortSaveDlg.h"
#include "tools/UrlCache.h"
#include "tools/core/AutoSaveRules.h"
#include "tools/core/SaveNames.h"
#include "tools/core/WholeContent.h"

#include <vector>

namespace {

bool PathTaken(const CString& strPath) { return ::GetFileAttributesA(strPath) != INVALID_FILE_ATTRIBUTES; }

// A whole page's name is free only with its resource folder.
bool WholePageTaken(const CString& strPath) { return WholePageNameTaken(strPath, PathTaken); }

void SayNotSaved(CMainFrame* pMain, const CString& strFile)
{
    CString strFormat, strText;
    LoadLngString(strFormat, IDS_AUTOSAVE_FAILED);
    strText.Format(strFormat, (LPCTSTR)strFile);
    pMain->SetStatusText(strText);
}

// The document's own bytes, through a temporary file beside strFile.
BOOL WriteDocument(CPellbrookView* pView, const CString& strFile)
{
    PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
    if (!pDoc)
        return FALSE;
    return WriteWholeFileWith(strFile, FALSE, [&](const CString& strTemp) { return SUCCEEDED(pDoc->Save(strTemp)); });
}

BOOL WriteBodyText(CPellbrookView* pView, const CString& strFile)
{
    PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
    PagePtr<IPageElement> pBody = pDoc ? pDoc->GetBody() : nullptr;
    if (!pBody)
        return FALSE;
    CString strText = pBody->GetInnerText();
    return WriteWholeFile(strFile, (LPCTSTR)strText, (size_t)strText.GetLength(), FALSE);
}

// A picture page: the cache's copy, or for a local page its own file (the
// address decoded; the name it goes to is never decoded).
BOOL CopyPicture(const CString& strUrl, const CString& strFile)
{
    CString strSource;
    if (!FindUrlCacheFile(strUrl, strSource))
        strSource = LocalFileOfUrl(strUrl);
    return CopyWholeFile(strSource, strFile, FALSE);
}

// Where the folder list of a Save sub-menu starts: after the separator that
// follows Auto Save (Sort); -1 when the menu does not hold that item.
int FirstFolderPosition(CMenu* pMenu)
{
    int nCount = pMenu ? (int)pMenu->GetMenuItemCount() : 0;
    for (int k = 0; k < nCount; k++) {
        if (pMenu->GetMenuItemID(k) != ID_FILE_AUTO_SAVE_SORT)
            continue;
        int nFirst = k + 1;
        while (nFirst < nCount && pMenu->GetMenuItemID(nFirst) != 0)
            nFirst++;
        return nFirst < nCount ? nFirst + 1 : nCount;
    }
    return -1;
}

// The File / Save sub-menu of the main menu.
CMenu* FindSaveMenu(CMainFrame* pMain, int* pnFirstFolder)
{
    CMenu* pMainMenu = pMain->GetMainMenu();
    CMenu* pFile = pMainMenu && pMainMenu->m_hMenu ? pMainMenu->GetSubMenu(0) : nullptr;
    if (!pFile)
        return nullptr;
    for (int i = 0; i < (int)pFile->GetMenuItemCount(); i++) {
        CMenu* pSub = pFile->GetSubMenu(i);
        int nFirst = FirstFolderPosition(pSub);
        if (nFirst >= 0) {
            *pnFirstFolder = nFirst;
            return pSub;
        }
    }
    return nullptr;
}

std::vector<CString> SubFolders(const CString& strRoot)
{
    std::vector<CString> folders;
    if (strRoot.IsEmpty())
        return folders;
    WIN32_FIND_DATAA data = {};
    HANDLE hFind = ::FindFirstFileA(strRoot + "*", &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return folders;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(CString(data.cFileName));
    } while (::FindNextFileA(hFind, &data));
    ::FindClose(hFind);
    return folders;
}

CString LocalDateFolder()
{
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    return DateFolderName(now.wYear, now.wMonth, now.wDay);
}

CPellbrookView* ViewOfTab(CMainFrame* pMain, int nTab)
{
    CChildFrame* pFrame = nTab >= 0 ? pMain->GetTabFrame(nTab) : nullptr;
    return pFrame ? pFrame->m_pView : nullptr;
}

// The tab a tab-menu command acts on: the one the menu was opened on.
CPellbrookView* TabCommandView(CMainFrame* pMain)
{
    if (g_nTabCommandTarget == 1)
        return ViewOfTab(pMain, pMain->m_nClickedTab);
    CChildFrame* pFrame = pMain->GetActiveChildFrame();
    return pFrame ? pFrame->m_pView : nullptr;
}

} // namespace

// ---- the page's commands ---------------------------------------------------------------------

void CPellbrookView::GetAutoSaveFileName(CString& strName, CString& strExt)
{
    CMainFrame* pMain = g_pMainFrame;
    CChildFrame* pFrame = GetChildFrame();
    CString strUrl;
    GetLocationURL(strUrl);
    CString strTitle;
    if (pFrame)
        strTitle = pFrame->m_strFixedTitle.IsEmpty() ? pFrame->m_strTitle : pFrame->m_strFixedTitle;
    AutoSaveFileName(strUrl, pMain && pMain->m_bNameByTitle, strTitle, strName, strExt);
}

void CPellbrookView::OnFileAutoSaveSort()
{
    m_bSortSave = TRUE;
    OnFileAutoSave();
}

void CPellbrookView::OnFileAutoSave()
{
    CMainFrame* pMain = g_pMainFrame;
    BOOL bSortSave = m_bSortSave;
    m_bSortSave = FALSE;
    if (!pMain)
        return;

    CString strUrl;
    GetLocationURL(strUrl);
    CString strName, strExt;
    GetAutoSaveFileName(strName, strExt);

    CString strCategory;
    BOOL bStraight = pMain->m_bSortSaveStraight;
    pMain->m_bSortSaveStraight = FALSE;
    if (bSortSave) {
        BOOL bAlt = ::GetKeyState(VK_MENU) < 0;
        BOOL bShow = bStraight ? FALSE : pMain->m_bShowSortSaveDlg;
        if (SortSaveAsks(bShow != FALSE, bAlt != FALSE, pMain->m_strSortSaveFolder)) {
            CChildFrame* pFrame = GetChildFrame();
            CSortSaveDlg dlg(pMain);
            dlg.m_strUrl = strUrl;
            if (pFrame)
                dlg.m_strTitle = pFrame->m_strFixedTitle.IsEmpty() ? pFrame->m_strTitle : pFrame->m_strFixedTitle;
            dlg.m_strFileName = strName + strExt;
            dlg.m_bNameByTitle = pMain->m_bNameByTitle;
            dlg.m_strCategory = pMain->m_strSortSaveFolder;
            HWND hView = m_hWnd;
            if (dlg.DoModal() != IDOK)
                return;
            // The dialog's loop may have closed the page.
            if (!::IsWindow(hView) || CWnd::FromHandlePermanent(hView) != this || m_bClosing)
                return;
            SplitTypedFileName(dlg.m_strFileName, strName, strExt);
            strCategory = dlg.m_strCategory;
            pMain->m_strSortSaveFolder = strCategory;
        } else {
            strCategory = pMain->m_strSortSaveFolder;
        }
    } else if (pMain->m_bSavePageByDate) {
        strCategory = LocalDateFolder();
    }

    CString strSite;
    if (pMain->m_bCateWithSite) {
        strSite = strUrl;
        pMain->UrlToSiteFolder(strSite);
    }
    pMain->m_strSaveFolder = AutoSaveFolder(theApp.m_strDefaultDir, theApp.m_strDefaultDirSort, strCategory, strSite);
    const CString strFolder = pMain->m_strSaveFolder;
    if (strFolder.IsEmpty()) {
        SayNotSaved(pMain, strName + strExt);
        return;
    }
    CreateDirectoryPath(strFolder);

    int nFormat = AutoSaveFormat(pMain->m_nAutoSave, strUrl);
    CString strSaved = strFolder;
    if (nFormat == AUTOSAVE_WHOLE_CONTENT) {
        // Save Whole Content saves this page into m_strSaveFolder and says its own failures.
        pMain->m_strWholeContentFile.Empty();
        pMain->m_bAutoSaveWholeContent = TRUE;
        pMain->m_pAutoSaveView = this;
        pMain->SendMessage(WM_COMMAND, ID_FILE_SAVE_WHOLE_CONTENT);
        pMain->m_bAutoSaveWholeContent = FALSE;
        pMain->m_pAutoSaveView = nullptr;
        if (pMain->m_strWholeContentFile.IsEmpty())
            return;
    } else {
        CString strFileExt = AutoSaveExtension(nFormat, strExt);
        // A whole page's resources go to a folder named after the file + "_files\".
        int nReserve = nFormat == AUTOSAVE_WHOLE_PAGE ? kWholePageFolderReserve : 0;
        CString strFile = FreeNumberedPath(strFolder, strName, strFileExt, nReserve,
                                           nFormat == AUTOSAVE_WHOLE_PAGE ? WholePageTaken : PathTaken);
        if (strFile.IsEmpty()) {
            SayNotSaved(pMain, strFolder + strName + strFileExt);
            return;
        }
        BOOL bSaved = FALSE;
        BOOL bSaysOwnFailure = FALSE;
        switch (nFormat) {
        case AUTOSAVE_WHOLE_PAGE:
            bSaved = pMain->SaveWholeContentTo(this, strFile);
            bSaysOwnFailure = TRUE;
            break;
        case AUTOSAVE_WEB_ARCHIVE:
            bSaved = pMain->SaveWebArchiveTo(this, strFile);
            bSaysOwnFailure = TRUE;
            break;
        case AUTOSAVE_TEXT:
            bSaved = WriteBodyText(this, strFile);
            break;
        case AUTOSAVE_ORIGINAL_HTML:
            bSaved = IsImageFileName(strFileExt) ? CopyPicture(strUrl, strFile) : WriteDocument(this, strFile);
            break;
        default:
            bSaved = WriteDocument(this, strFile);
            break;
        }
        if (!bSaved) {
            if (!bSaysOwnFailure)
                SayNotSaved(pMain, strFile);
            return;
        }
        if (nFormat == AUTOSAVE_ORIGINAL_HTML)
            strSaved = strFile;
    }

    SetPageTabImage(TAB_IMAGE_SAVED);
    if (pMain->m_nTabStyle == 2)
        pMain->PostMessage(WM_RECALC_TAB_BAR, 0);
    CString strLine;
    LoadLngString(strLine, IDS_PAGE_SAVED);
    pMain->AddCollectorLine(strLine + strSaved + " <= " + m_strUrl, COLLECT_OUTPUT_PAGE);
}

// ---- the main frame's commands ---------------------------------------------------------------

void CMainFrame::OnTabAutoSave()
{
    if (CPellbrookView* pView = TabCommandView(this))
        pView->SendMessage(WM_COMMAND, ID_FILE_AUTO_SAVE);
}

void CMainFrame::OnTabAutoSaveSort()
{
    if (CPellbrookView* pView = TabCommandView(this))
        pView->PostMessage(WM_COMMAND, ID_FILE_AUTO_SAVE_SORT);
}

void CMainFrame::OnFileAutoSaveAll()
{
    int nTabs = m_wndTabBar.m_hWnd ? m_wndTabBar.GetItemCount() : 0;
    for (int i = nTabs - 1; i >= 0; i--) {
        if (CPellbrookView* pView = ViewOfTab(this, i))
            pView->PostMessage(WM_COMMAND, ID_FILE_AUTO_SAVE);
    }
}

void CMainFrame::OnUpdateFileAutoSaveAll(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nTabCount != 0);
    // The folder list is read only for a menu, not for every bar update;
    // the menu shown may be the main menu's or a copy (the chevron's).
    if (!pCmdUI->m_pMenu)
        return;
    CMenu* pSave = pCmdUI->m_pMenu;
    int nFirst = FirstFolderPosition(pSave);
    if (nFirst < 0)
        pSave = FindSaveMenu(this, &nFirst);
    if (!pSave)
        return;
    FreeOwnerDrawData(pSave->m_hMenu, nFirst);
    while ((int)pSave->GetMenuItemCount() > nFirst)
        pSave->DeleteMenu((UINT)nFirst, MF_BYPOSITION);
    m_arrSortSaveMenuFolders = SortSaveMenuFolders(SubFolders(theApp.m_strDefaultDirSort));
    for (size_t i = 0; i < m_arrSortSaveMenuFolders.size(); i++)
        AppendOwnerDrawItem(pSave, 0, ID_SORT_SAVE_FOLDER_FIRST + i,
                            SortSaveMenuText((int)i + 1, m_arrSortSaveMenuFolders[i]));
    SplitLongMenu(pSave, nFirst);
}

void CMainFrame::OnSortSaveFolder(UINT nID)
{
    CChildFrame* pFrame = GetActiveChildFrame();
    CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
    size_t nIndex = nID - ID_SORT_SAVE_FOLDER_FIRST;
    // The folder of the list the item was chosen from, whichever menu showed it.
    if (!pView || nIndex >= m_arrSortSaveMenuFolders.size())
        return;
    m_strSortSaveFolder = m_arrSortSaveMenuFolders[nIndex];
    // Straight into that folder, unless Alt asks for the dialog; the
    // "show the dialog" setting itself stays as it is.
    m_bSortSaveStraight = TRUE;
    pView->SendMessage(WM_COMMAND, ID_FILE_AUTO_SAVE_SORT);
    m_bSortSaveStraight = FALSE;
}

BOOL CMainFrame::DecodeUrlEscapes(CString& str) { return DecodeUrlEscapesText(str) ? TRUE : FALSE; }
