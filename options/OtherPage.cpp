/*
 * Runs an options page whose tray boxes and text fields follow the usual exchange, while its hot
 * key takes a path of its own. OnInitDialog loads the stored combination into m_hotKeyUpdate and
 * into the hot key control. OnUpdateHotKey tries another one through the main frame, and OnOK and
 * OnCancel let m_hotKeyUpdate settle what is stored or registered again. The base OnInitDialog has
 * to run before the hot key control is used, because its exchange binds the control.
 */
#include "options/OtherPage.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "res/resource.h"
#include "win/DataExchange.h"

#include <commctrl.h>

namespace {

// The main frame's show/hide registration; g_bHotKeyRegistered follows it.
class CFrameShowHideRegistrar : public IShowHideRegistrar {
public:
    bool Register(const ShowHideHotKey& key) override
    {
        // Without a main frame window the registration counts as failed: the caller gets the same
        // false as for a refused key.
        CMainFrame* pFrame = g_pMainFrame;
        return pFrame && pFrame->m_hWnd && pFrame->RegisterShowHideHotKey(key.nModifiers, key.nKey) != FALSE;
    }
};

bool IsChecked(CWnd* pPage, int nIDC)
{
    // Reads the box on the screen, not the page's member, which lags behind until the exchange
    // saves. A box in the indeterminate state counts as not checked.
    return ::IsDlgButtonChecked(pPage->m_hWnd, nIDC) == BST_CHECKED;
}

void SetChecked(CWnd* pPage, int nIDC, bool bChecked)
{
    ::CheckDlgButton(pPage->m_hWnd, nIDC, bChecked ? BST_CHECKED : BST_UNCHECKED);
}

} // namespace

BEGIN_MESSAGE_MAP(COtherProp, CSAPrefsSubDlg)
    ON_BN_CLICKED(IDC_OTHER_SHOW_TRAY_ICON, OnShowTrayIcon)
    ON_BN_CLICKED(IDC_OTHER_HOTKEY_UPDATE, OnUpdateHotKey)
    ON_BN_CLICKED(IDC_OTHER_SET_DEFAULT_BROWSER, OnSetDefaultBrowser)
END_MESSAGE_MAP()

COtherProp::COtherProp() : CSAPrefsSubDlg(IDD_OTHER_PROP) {}

void COtherProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    // Binds the control only: its key is not exchanged here but goes through m_hotKeyUpdate.
    DDX_Control(pDX, IDC_OTHER_HOTKEY, m_wndHotKey);
    DDX_RadioPosition(pDX, IDC_OTHER_MENU_STANDARD, m_nMenuStyle);
    DDX_Text(pDX, IDC_OTHER_CE1, m_strCE1);
    DDX_Text(pDX, IDC_OTHER_CE2, m_strCE2);
    DDX_Text(pDX, IDC_OTHER_SE1, m_strSE1);
    DDX_Text(pDX, IDC_OTHER_SE2, m_strSE2);
    DDX_Text(pDX, IDC_OTHER_CSE1, m_strCSE1);
    DDX_Text(pDX, IDC_OTHER_CSE2, m_strCSE2);
    DDX_CheckSetting(pDX, IDC_OTHER_SHOW_TRAY_ICON, m_bShowTrayIcon);
    DDX_CheckSetting(pDX, IDC_OTHER_MINIMIZE_TO_TRAY, m_bMinimizeToTray);
    DDX_CheckSetting(pDX, IDC_OTHER_CLOSE_TO_TRAY, m_bCloseToTray);
    DDX_CheckSetting(pDX, IDC_OTHER_CLOSE_ALL_TO_TRAY, m_bCloseAllWhenCloseToTray);
}

BOOL COtherProp::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogOtherProp");
    BOOL bResult = CSAPrefsSubDlg::OnInitDialog();
    // The combination in force is the stored one: start-up registered it.
    ShowHideHotKey opened{(unsigned)ReadSetting(Settings::ShowHideModifiers),
                          (unsigned)ReadSetting(Settings::ShowHideKey)};
    m_hotKeyUpdate = CHotKeyUpdate(opened);
    // RegisterHotKey counts Alt as 1 and Shift as 4, the hot key control the other way round, so
    // the bits are converted in both directions. Ctrl+Alt is 3 as modifiers and 6 as control
    // flags.
    m_wndHotKey.SetHotKey((WORD)opened.nKey, CHotKeyCtrl::ModifiersToHotKeyFlags(opened.nModifiers));
    return bResult;
}

void COtherProp::OnShowTrayIcon()
{
    // The dependent boxes are worked out from the screen and written back there; the members
    // follow at the next saving exchange.
    TrayBoxes boxes;
    boxes.bShowTrayIcon = IsChecked(this, IDC_OTHER_SHOW_TRAY_ICON);
    boxes.bMinimizeToTray = IsChecked(this, IDC_OTHER_MINIMIZE_TO_TRAY);
    boxes.bCloseToTray = IsChecked(this, IDC_OTHER_CLOSE_TO_TRAY);
    boxes.bCloseAllWhenCloseToTray = IsChecked(this, IDC_OTHER_CLOSE_ALL_TO_TRAY);
    TrayBoxes after = TrayBoxesAfterShowTrayIconClick(boxes);
    SetChecked(this, IDC_OTHER_MINIMIZE_TO_TRAY, after.bMinimizeToTray);
    SetChecked(this, IDC_OTHER_CLOSE_TO_TRAY, after.bCloseToTray);
    SetChecked(this, IDC_OTHER_CLOSE_ALL_TO_TRAY, after.bCloseAllWhenCloseToTray);
}

void COtherProp::OnUpdateHotKey()
{
    WORD wKey = 0, wFlags = 0;
    m_wndHotKey.GetHotKey(wKey, wFlags);
    ShowHideHotKey wanted{CHotKeyCtrl::HotKeyFlagsToModifiers(wFlags), wKey};
    CFrameShowHideRegistrar registrar;
    switch (m_hotKeyUpdate.Update(wanted, registrar)) {
    case HotKeyUpdateResult::Registered:
        LngMessageBox(IDS_HOTKEY_REGISTERED, MB_OK | MB_ICONINFORMATION);
        break;
    case HotKeyUpdateResult::Taken:
        LngMessageBox(IDS_HOTKEY_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        break;
    case HotKeyUpdateResult::AskClear: {
        bool bYes = LngMessageBox(IDS_HOTKEY_ASK_NONE, MB_YESNO | MB_ICONQUESTION) == IDYES;
        // After either answer the control shows the combination AnswerClear returns, so page and
        // m_hotKeyUpdate agree.
        ShowHideHotKey shown = m_hotKeyUpdate.AnswerClear(bYes, registrar);
        m_wndHotKey.SetHotKey((WORD)shown.nKey, CHotKeyCtrl::ModifiersToHotKeyFlags(shown.nModifiers));
        break;
    }
    }
}

void COtherProp::OnSetDefaultBrowser()
{
    if (g_pMainFrame)
        g_pMainFrame->SetDefaultBrowser();
}

void COtherProp::OnOK()
{
    ShowHideHotKey key;
    // m_hotKeyUpdate is loaded in OnInitDialog, so a page without a window has no key to store.
    if (m_hWnd && m_hotKeyUpdate.KeyToStore(key)) {
        WriteSetting(Settings::ShowHideModifiers, (int)(WORD)key.nModifiers);
        WriteSetting(Settings::ShowHideKey, (int)(WORD)key.nKey);
    }
    CSAPrefsSubDlg::OnOK();
}

void COtherProp::OnCancel()
{
    if (m_hWnd) {
        CFrameShowHideRegistrar registrar;
        m_hotKeyUpdate.Cancel(registrar);
    }
    CSAPrefsSubDlg::OnCancel();
}
