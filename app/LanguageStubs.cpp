// The translators until language files are read: the built-in texts only.
#include "app/Language.h"

BOOL LoadLngString(CString& text, UINT id)
{
    return text.LoadString(id);
}

void TranslateDialog(CWnd*, CString) {}
