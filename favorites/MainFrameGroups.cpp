// Groups: the Groups menu built from the group files, the Add To Group
// pop-ups, opening a group's members as new pages, and appending a page or a
// dragged link to a group.
#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/Language.h"
#include "app/core/FileUtil.h"
#include "app/core/GroupFileAppend.h"
#include "chrome/OwnerDrawMenu.h"
#include "favorites/GroupDialogs.h"
#include "favorites/GroupDrives.h"
#include "favorites/core/GroupFile.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

int g_nGroupMemberItemCount = 0;

namespace {

// Set Groups, Save Windows As Group, Add To Group and a separator come first.
const int kFixedGroupsItems = 4;
const int kGroupsMenuPosition = 4;
const int kAddToGroupPosition = 2;
// Menu icons of the groups.
const int kImageGroup = 34;
const int kImageAddUrl = 69;
const int kImageOpenAll = 70;
const int kImageMemberSelected = 71;
const int kImageMemberNotSelected = 72;
// Pages a group opens a message: few enough that the first pages' loads and
// paints come between the slices.
const int kGroupPagesPerSlice = 4;

BOOL AskOpenManyGroupMembers(int nCount)
{
    CString strFormat, strText;
    LoadLngString(strFormat, IDS_GROUP_OPEN_MANY_MEMBERS);
    strText.Format(strFormat, nCount);
    return AfxMessageBox(strText, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

BOOL AskRunGroupProgram(const CString& strAddress)
{
    CString strFormat, strText;
    LoadLngString(strFormat, IDS_GROUP_RUN_REMOTE_PROGRAM);
    strText.Format(strFormat, (LPCTSTR)strAddress);
    return AfxMessageBox(strText, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ClearMenu(CMenu* pMenu, int nFirst)
{
    FreeOwnerDrawData(pMenu->m_hMenu, nFirst);
    while ((int)pMenu->GetMenuItemCount() > nFirst)
        pMenu->DeleteMenu((UINT)nFirst, MF_BYPOSITION);
}

BOOL AppendRecord(CMenu* pMenu, UINT nFlags, UINT_PTR nID, COwnerDrawItem* pItem)
{
    if (pMenu->AppendMenu(nFlags | MF_OWNERDRAW, nID, reinterpret_cast<LPCTSTR>(pItem)))
        return TRUE;
    delete pItem;
    return FALSE;
}

} // namespace

BOOL IsMappedNetworkDrive(char chDrive)
{
    char szRoot[] = "?:\\";
    szRoot[0] = chDrive;
    return ::GetDriveTypeA(szRoot) == DRIVE_REMOTE;
}

BOOL (*CMainFrame::s_pfnConfirmRunGroupProgram)(const CString& strAddress) = AskRunGroupProgram;
BOOL (*CMainFrame::s_pfnConfirmOpenManyGroupMembers)(int nCount) = AskOpenManyGroupMembers;

CString CMainFrame::GetGroupFolder()
{
    CString strFolder = theApp.m_strGroupPath;
    if (!strFolder.IsEmpty() && strFolder[strFolder.GetLength() - 1] != '\\')
        strFolder += "\\";
    return strFolder;
}

void CMainFrame::GetGroupFileName(int n, CString& strName)
{
    strName.Empty();
    if (n < 0)
        return;
    std::vector<CString> files = ListGroupFiles(GetGroupFolder());
    if (n < (int)files.size())
        strName = files[(size_t)n];
}

void CMainFrame::BuildGroupsMenu()
{
    CString strFolder = GetGroupFolder();
    if (!strFolder.IsEmpty() && !PathExists(strFolder))
        ::CreateDirectoryA(strFolder.Left(strFolder.GetLength() - 1), nullptr);

    CMenu* pMain = GetMainMenu();
    CMenu* pGroups = pMain && pMain->m_hMenu ? pMain->GetSubMenu(kGroupsMenuPosition) : nullptr;
    if (!pGroups)
        return;
    ClearMenu(pGroups, kFixedGroupsItems);
    g_nGroupMemberItemCount = 0;

    CImageList* pImages = &m_wndMenuBar.m_imgMenuIcons;
    std::vector<CString> files = ListGroupFiles(strFolder);
    for (size_t i = 0; i < files.size(); i++) {
        CString strText = GroupMenuText((int)i, files[i]);
        TrimMenuText(strText);
        COwnerDrawItem* pItem = NewOwnerDrawItem(pImages, kImageGroup, strText, nullptr);
        if (m_bGroupMenuShowMember) {
            CMenu menuMembers;
            if (!menuMembers.CreatePopupMenu()) {
                delete pItem;
                continue;
            }
            FillGroupMemberMenu(&menuMembers, files[i], (int)i);
            if (AppendRecord(pGroups, MF_POPUP, (UINT_PTR)menuMembers.m_hMenu, pItem))
                menuMembers.Detach();
            else
                FreeOwnerDrawData(menuMembers.m_hMenu, 0);
        } else {
            AppendRecord(pGroups, 0, ID_GROUP_OPEN_FIRST + i, pItem);
        }
    }
    SplitLongMenu(pGroups, 0);

    if (CMenu* pAdd = pGroups->GetSubMenu(kAddToGroupPosition))
        FillAddToGroupMenu(pAdd, TRUE);
}

void CMainFrame::FillAddToGroupMenu(CMenu* pMenu, BOOL bOwnerDraw)
{
    if (!pMenu || !pMenu->m_hMenu)
        return;
    ClearMenu(pMenu, 0);
    std::vector<CString> files = ListGroupFiles(GetGroupFolder());
    for (size_t i = 0; i < files.size(); i++) {
        CString strText = GroupMenuText((int)i, files[i]);
        TrimMenuText(strText);
        UINT_PTR nID = ID_GROUP_ADD_FIRST + i;
        if (bOwnerDraw)
            AppendOwnerDrawItem(pMenu, 0, nID, strText);
        else
            pMenu->AppendMenu(MF_STRING, nID, strText);
    }
    if (!files.empty()) {
        SplitLongMenu(pMenu, 0);
        return;
    }
    // Id 0 and a text: the owner-drawn menus draw it as a text, not as a separator.
    CString strEmpty;
    LoadLngString(strEmpty, IDS_GROUP_EMPTY);
    if (bOwnerDraw)
        AppendOwnerDrawItem(pMenu, MF_GRAYED, 0, strEmpty);
    else
        pMenu->AppendMenu(MF_STRING | MF_GRAYED, 0, strEmpty);
}

void CMainFrame::FillGroupMemberMenu(CMenu* pMenu, LPCTSTR lpszFileName, int n)
{
    if (!pMenu || !pMenu->m_hMenu)
        return;
    ClearMenu(pMenu, 0);
    CImageList* pImages = &m_wndMenuBar.m_imgMenuIcons;
    CString strAddUrl, strOpenAll;
    LoadLngString(strAddUrl, IDS_GROUP_ADD_URL);
    LoadLngString(strOpenAll, IDS_GROUP_OPEN_ALL);
    AppendRecord(pMenu, 0, ID_GROUP_ADD_FIRST + n, NewOwnerDrawItem(pImages, kImageAddUrl, strAddUrl, nullptr));
    AppendRecord(pMenu, 0, ID_GROUP_OPEN_FIRST + n, NewOwnerDrawItem(pImages, kImageOpenAll, strOpenAll, nullptr));
    AppendOwnerDrawSeparator(pMenu);

    const int nMaxMembers = ID_GROUP_MEMBER_LAST - ID_GROUP_MEMBER_FIRST + 1;
    for (const GroupEntry& member : ReadGroupMenuMembers(GetGroupFolder() + lpszFileName)) {
        // Ids past the range belong to other commands.
        if (g_nGroupMemberItemCount >= nMaxMembers)
            break;
        CString strText = member.strName;
        TrimMenuText(strText);
        COwnerDrawItem* pItem = NewOwnerDrawItem(pImages, member.bSelected ? kImageMemberSelected : kImageMemberNotSelected,
                                          strText, member.strUrl);
        pItem->m_nDownloadFlags = member.nDownload;
        if (AppendRecord(pMenu, 0, ID_GROUP_MEMBER_FIRST + g_nGroupMemberItemCount, pItem))
            g_nGroupMemberItemCount++;
    }
    if (!g_bSingleMenu)
        SplitLongMenu(pMenu, 0);
}

void CMainFrame::OnGroupOpen(UINT nID)
{
    if (!PathExists(GetGroupFolder())) {
        LngMessageBox(IDS_GROUP_PATH_NOT_EXIST);
        return;
    }
    CString strName;
    GetGroupFileName((int)(nID - ID_GROUP_OPEN_FIRST), strName);
    if (strName.IsEmpty())
        return;
    if (m_bCloseAllBeforeNewGroup)
        CloseUnlockedTabs();
    OpenGroup(strName);
}

void CMainFrame::OpenGroup(LPCTSTR lpszGroupFile)
{
    if (!lpszGroupFile || !*lpszGroupFile)
        return;
    // A group still opening opens whole first: its pages keep their place
    // before this one's.
    FinishPendingGroup();
    CString strFile = GetGroupFolder() + lpszGroupFile;
    std::vector<GroupEntry> members = ReadGroupOpenMembers(strFile);
    // More pages than the menu can list is likely a mistake: the user decides.
    const int nMenuLimit = ID_GROUP_MEMBER_LAST - ID_GROUP_MEMBER_FIRST + 1;
    if ((int)members.size() > nMenuLimit && !s_pfnConfirmOpenManyGroupMembers((int)members.size()))
        return;
    for (const GroupEntry& member : members) {
        const CString& strUrl = member.strUrl;
        if (TryOpenOutside(strUrl))
            continue;
        if (IsGroupProgram(strUrl)) {
            if (!IsRemoteProgram(strUrl, IsMappedNetworkDrive) || s_pfnConfirmRunGroupProgram(strUrl))
                ShellOpen(strUrl);
            continue;
        }
        m_groupPending.push_back({strUrl, member.nDownload});
    }
    // The first pages open at once; the rest a few a message, so that the
    // first ones load and paint while the others are made.
    OpenGroupSlice();
}

void CMainFrame::OpenGroupSlice()
{
    // Kept here, not in the open queue's slot: a queue running meanwhile
    // restores its own saved value from there.
    int nSavedNewSequence = m_nNewSequence;
    m_nNewSequence = 0;
    for (int nMade = 0; nMade < kGroupPagesPerSlice && !m_groupPending.empty();) {
        PendingGroupPage page = m_groupPending.front();
        m_groupPending.pop_front();
        CChildFrame* pFrame = OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_HOME, nullptr, nullptr, FALSE);
        if (!pFrame || !pFrame->m_pView)
            continue;
        nMade++;
        if (page.nDownload != -1)
            pFrame->m_pView->SetDownloadFlags((DWORD)page.nDownload);
        pFrame->m_pView->Navigate(page.strUrl);
    }
    m_nNewSequence = nSavedNewSequence;
    if (!m_groupPending.empty() && !m_bGroupSlicePosted && m_hWnd)
        m_bGroupSlicePosted = PostMessage(WM_OPEN_GROUP_SLICE);
}

LRESULT CMainFrame::OnOpenGroupSlice(WPARAM, LPARAM)
{
    m_bGroupSlicePosted = FALSE;
    OpenGroupSlice();
    return 0;
}

void CMainFrame::FinishPendingGroup()
{
    // A page's navigation can run a message loop that opens the next slice:
    // the queue, not a count, says when it is done.
    while (!m_groupPending.empty())
        OpenGroupSlice();
}

void CMainFrame::OnGroupAdd(UINT nID)
{
    CString strTitle, strUrl;
    if (g_nTabCommandTarget == 2) {
        strTitle = g_strDragText;
        strUrl = g_strDragUrl;
    } else {
        CChildFrame* pFrame = g_nTabCommandTarget == 1 ? GetTabFrame(m_nClickedTab) : GetActiveChildFrame();
        if (pFrame && pFrame->m_pView) {
            strTitle = pFrame->m_strFixedTitle.IsEmpty() ? pFrame->m_strTitle : pFrame->m_strFixedTitle;
            pFrame->m_pView->GetLocationURL(strUrl);
        }
    }
    AddToGroup(strTitle, strUrl, nID);
}

void CMainFrame::AddToGroup(LPCTSTR lpszTitle, LPCTSTR lpszUrl, UINT nID)
{
    if (!PathExists(GetGroupFolder())) {
        LngMessageBox(IDS_GROUP_PATH_NOT_EXIST);
        return;
    }
    CGroupUrlDlg dlg;
    dlg.m_strName = lpszTitle;
    dlg.m_strUrl = lpszUrl;
    dlg.m_bSelected = TRUE;
    dlg.m_nDownloadFlags = -1;
    dlg.m_bNameRequired = TRUE;
    if (dlg.DoModal() != IDOK)
        return;
    CString strName;
    GetGroupFileName((int)(nID - ID_GROUP_ADD_FIRST), strName);
    // A group gone since the menu was built: no file to append to.
    if (strName.IsEmpty())
        return;
    if (AddToGroupFile(dlg.m_strName, dlg.m_strUrl, dlg.m_bSelected, dlg.m_nDownloadFlags, GetGroupFolder() + strName))
        BuildGroupsMenu();
}

void CMainFrame::OnGroupsSet()
{
    CGroupDlg dlg;
    if (dlg.DoModal() == IDOK)
        BuildGroupsMenu();
}

void CMainFrame::OnGroupsSaveWindows()
{
    m_nTabCount = m_wndTabBar.m_hWnd ? m_wndTabBar.GetItemCount() : 0;
    if (m_nTabCount == 0)
        return;
    CGroupSelectDlg dlg;
    if (dlg.DoModal() == IDOK)
        BuildGroupsMenu();
}
