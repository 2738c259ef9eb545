// The translators until language files are read: the built-in texts only.
#include "app/Language.h"

#include "app/MainFrm.h"

BOOL LoadLngString(CString& text, UINT id)
{
    return text.LoadString(id);
}

void TranslateDialog(CWnd*, CString) {}

int LngMessageBox(UINT idPrompt, UINT nType, UINT idHelp)
{
    CString text;
    LoadLngString(text, idPrompt);
    return AfxMessageBox(text, nType, idHelp);
}

// No language file is read yet: every key is missing and the default comes back.
DWORD GetLngProfileString(LPCTSTR, LPCTSTR, LPCTSTR lpszDefault, LPTSTR lpszBuffer, DWORD nSize, LPCTSTR)
{
    if (!lpszBuffer || nSize == 0)
        return 0;
    DWORD n = 0;
    for (; lpszDefault && lpszDefault[n] && n + 1 < nSize; n++)
        lpszBuffer[n] = lpszDefault[n];
    lpszBuffer[n] = '\0';
    return n;
}

namespace {

BOOL FindMenuText(HMENU hMenu, UINT id, CString& text)
{
    int nCount = hMenu ? ::GetMenuItemCount(hMenu) : 0;
    for (int i = 0; i < nCount; i++) {
        if (HMENU hSub = ::GetSubMenu(hMenu, i)) {
            if (FindMenuText(hSub, id, text))
                return TRUE;
        } else if (::GetMenuItemID(hMenu, i) == id) {
            char szText[256] = "";
            ::GetMenuStringA(hMenu, (UINT)i, szText, sizeof(szText), MF_BYPOSITION);
            text = szText;
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

// Until the owner-drawn menus keep the translated texts, the names come
// from the main frame's own menu, in the built-in language.
void GetCommandName(CString& name, UINT id)
{
    name.Empty();
    if (id == 0) {
        if (!LoadLngString(name, 61348))
            name = "None";
        return;
    }
    if (!g_pMainFrame || !FindMenuText(g_pMainFrame->m_hMenuDefault, id, name))
        return;
    name.Remove('&');
    int nTab = name.Find('\t');
    if (nTab >= 0)
        name = name.Left(nTab);
}

void TranslateMenu(CMenu*, LPCTSTR) {}
