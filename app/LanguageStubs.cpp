// The translators until language files are read: the built-in texts only.
#include "app/Language.h"

BOOL LoadLngString(CString& text, UINT id)
{
    return text.LoadString(id);
}

void TranslateDialog(CWnd*, CString) {}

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
