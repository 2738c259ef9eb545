// Opening dragged links and text, the jump-link opener, saving dragged text
// by a chosen name or by the page's title, and File / New / From Clipboard.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "app/WholeFile.h"
#include "app/core/FileUtil.h"
#include "pages/PellbrookView.h"
#include "pages/core/DraggedItemRules.h"
#include "pages/core/PageRules.h"
#include "res/resource.h"
#include "tools/core/AutoSaveRules.h"
#include "win/CommonDialogs.h"

namespace {

BOOL AskSaveTextPath(CWnd* pOwner, const CString& strProposed, CString& strPath)
{
    CString strFilter;
    LoadLngString(strFilter, IDS_TEXT_FILE_FILTER);
    CFileDialog dlg(FALSE, "txt", strProposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, strFilter, pOwner);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    strPath = dlg.GetPathName();
    return TRUE;
}

int ShiftSearchMode()
{
    return ::GetKeyState(VK_SHIFT) < 0 ? 4 : 1;
}

} // namespace

BOOL (*CMainFrame::s_pfnAskSaveTextPath)(CWnd* pOwner, const CString& strProposed, CString& strPath) = AskSaveTextPath;

void CMainFrame::OpenDraggedText(CString strText, BOOL bActivate)
{
    // The scheme in any case and wherever it stands, as every opener tests it.
    if (IsScriptOrMailAddress(strText)) {
        LngMessageBox(IDS_INVALID_URL);
        return;
    }
    if (IsSearchText(strText)) {
        SearchDraggedText(strText, ShiftSearchMode());
        return;
    }
    if (ActivateTabByUrl(strText))
        return;
    OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strText, nullptr, bActivate);
}

void CMainFrame::OpenDraggedLink(CString strUrl, int nOpenFlags)
{
    DraggedLinkAction action = ChooseDraggedLinkAction(strUrl, m_bSimuDragLink != FALSE);
    if (action == DraggedLinkAction::ClickScript) {
        // Only the page can run its own script or mail link.
        ClickAtDragPoint(nOpenFlags);
        return;
    }
    if (action == DraggedLinkAction::Search) {
        SearchDraggedText(strUrl, ShiftSearchMode());
        return;
    }
    if (ActivateTabByUrl(strUrl))
        return;
    if (action == DraggedLinkAction::Open)
        OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, FALSE);
    else
        ClickAtDragPoint(nOpenFlags);
}

void CMainFrame::OpenJumpUrl(CString strUrl)
{
    OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, JumpTarget(strUrl), nullptr, FALSE);
}

BOOL CMainFrame::WriteDraggedText(const CString& strPath, BOOL bReplace)
{
    // Whole or not at all.
    BOOL bWritten = !strPath.IsEmpty() &&
                    WriteWholeFile(strPath, (LPCTSTR)g_strDragText, (size_t)g_strDragText.GetLength(), bReplace);
    if (!bWritten) {
        CString strMessage;
        LoadLngString(strMessage, IDS_SAVE_TEXT_FAILED);
        MessageBoxText(strPath.IsEmpty() ? strMessage : strPath + "\r\n\r\n" + strMessage, MB_OK | MB_ICONERROR);
    }
    return bWritten;
}

void CMainFrame::OnDragSaveText()
{
    if (g_strDragText.IsEmpty())
        return;
    CString strPath;
    if (!s_pfnAskSaveTextPath(this, ProposedSaveTextName(g_strDragText), strPath))
        return;
    WriteDraggedText(strPath);
}

void CMainFrame::OnDragAutoSaveText()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
    if (!pView)
        return;

    // The site folder by the one name rule, as Auto Save makes it.
    CString strSite;
    if (m_bCateWithSite) {
        pView->GetLocationURL(strSite);
        UrlToSiteFolder(strSite);
    }
    m_strSaveFolder = AutoSaveFolder(theApp.m_strDefaultDir, CString(), CString(), strSite);
    if (!m_strSaveFolder.IsEmpty())
        CreateDirectoryPath(m_strSaveFolder);

    CString strPath = FreeTextFilePath(m_strSaveFolder, AutoSaveTextName(pFrame->m_strTitle), [](const CString& path) {
        return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    });
    // The name was free a moment ago: should another file take it meanwhile, it stays.
    if (!WriteDraggedText(strPath, FALSE))
        return;
    CString strLine;
    LoadLngString(strLine, IDS_TEXT_SAVED);
    AddCollectorLine(strLine + strPath + " <= " + pView->m_strUrl, COLLECT_OUTPUT_TEXT);
}

void CMainFrame::OnFileNewClipboard()
{
    CString strText = GetClipboardText();
    if (strText.IsEmpty())
        return;
    if (IsScriptOrMailAddress(strText)) {
        LngMessageBox(IDS_INVALID_URL, MB_OK);
        return;
    }
    g_nSearchKeywordSource = 1;
    OpenDraggedText(strText, m_bActiveFileNew);
}
