// The main frame's side of the language files: the Select Language command,
// what it rebuilds, and the translated status-bar prompts.
#include "app/MainFrm.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/SelectLangDlg.h"
#include "res/resource.h"

void CMainFrame::OnViewSelectLanguage()
{
    CSelectLangDlg dlg(this);
    if (dlg.DoModal() == IDOK)
        ApplyLanguage();
}

void CMainFrame::TranslateDefaultMenu()
{
    if (theApp.m_bUseLngFile && m_hMenuDefault)
        TranslateMenu(CMenu::FromHandle(m_hMenuDefault), "MenuMain");
}

void CMainFrame::ApplyLanguage()
{
    if (HMENU hMenu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))) {
        if (m_hWnd && ::GetMenu(m_hWnd) == m_hMenuDefault && m_hMenuDefault)
            ::SetMenu(m_hWnd, hMenu);
        if (m_hMenuDefault)
            ::DestroyMenu(m_hMenuDefault);
        m_hMenuDefault = hMenu;
        TranslateDefaultMenu();
    }

    // The menu bar's main menu, from the resource again, with its records.
    if (m_wndMenuBar.m_hWnd) {
        HMENU hOld = m_wndMenuBar.m_hMenu;
        if (hOld && ::IsMenu(hOld))
            FreeOwnerDrawData(hOld, 0);
        if (m_wndMenuBar.m_menuMain.m_hMenu)
            m_wndMenuBar.m_menuMain.DestroyMenu();
        else if (hOld && ::IsMenu(hOld))
            ::DestroyMenu(hOld);
        m_wndMenuBar.m_hMenu = nullptr;
        m_wndMenuBar.LoadMenu(MAKEINTRESOURCEA(IDR_MAINFRAME));
        BuildOwnerDrawMenu(GetMainMenu(), "MenuMain", &m_wndMenuBar.m_imgMenuIcons);
    }
    LoadTabMenu();
    if (m_menuTray.m_hMenu) {
        FreeOwnerDrawData(m_menuTray.m_hMenu, 0);
        m_menuTray.DestroyMenu();
    }
    if (m_menuTray.LoadMenu(IDR_MENU_TRAY))
        BuildTrayMenu();

    if (m_bShowToolbarLabel)
        UpdateBandTitles();
    // The generated parts of the new main menu.
    BuildUndoCloseMenu();
    m_nFavoritesChanged = 1;
    BuildGroupsMenu();
    BuildSearchEngineMenu(FALSE);
    if (m_nDefaultCharSet)
        CheckEncodingMenu(m_nDefaultCharSet);
    // The external tools have no menu or bar yet to rebuild.
    if (m_bTextLabel)
        RebuildToolbar(FALSE);
}

void CMainFrame::GetMessageString(UINT nID, CString& rMessage) const
{
    rMessage.Empty();
    CString strText;
    if (nID == 0 || !LoadLngString(strText, nID))
        return;
    int nNewline = strText.Find('\n');
    rMessage = nNewline >= 0 ? strText.Left(nNewline) : strText;
}
