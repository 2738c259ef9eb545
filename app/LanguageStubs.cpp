// The translators until language files are read: the built-in texts only.
#include "app/Language.h"

#include "app/MainFrm.h"
#include "res/resource.h"

namespace {

// The name of a command as its menu item shows it, without "&" and the key
// after the TAB; "" when the main menu has no such item.
CString MenuCommandName(HMENU hMenu, UINT nID)
{
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; i++) {
        if (HMENU hSub = ::GetSubMenu(hMenu, i)) {
            CString str = MenuCommandName(hSub, nID);
            if (!str.IsEmpty())
                return str;
        } else if (::GetMenuItemID(hMenu, i) == nID) {
            char szText[512] = "";
            ::GetMenuStringA(hMenu, (UINT)i, szText, sizeof(szText), MF_BYPOSITION);
            CString str = szText;
            int nTab = str.Find('\t');
            if (nTab >= 0)
                str = str.Left(nTab);
            str.Remove('&');
            return str;
        }
    }
    return CString();
}

} // namespace

BOOL LoadLngString(CString& text, UINT id)
{
    return text.LoadString(id);
}

void TranslateDialog(CWnd*, CString) {}

// Without owner-drawn menus the main menu's own item texts.
void GetCommandName(CString& strName, UINT nID)
{
    strName.Empty();
    if (nID == 0) {
        LoadLngString(strName, IDS_NONE);
        return;
    }
    CMenu* pMenu = g_pMainFrame ? g_pMainFrame->GetMainMenu() : nullptr;
    if (pMenu)
        strName = MenuCommandName(pMenu->GetSafeHmenu(), nID);
}

void TranslateMenu(CMenu*, LPCTSTR) {}
