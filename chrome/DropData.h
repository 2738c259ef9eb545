// Reading what a drag carries: its text, the title of a dragged shortcut and
// the first file of a file drop. Every block is read within its own size.
#pragma once

#include "win/Ole.h"

// CF_TEXT; FALSE when the data has none.
BOOL GetDropText(COleDataObject* pDataObject, CString& strText);
// The first file named by "FileGroupDescriptor" without a trailing ".url";
// empty when there is no descriptor or it names no file.
CString GetDropShortcutTitle(COleDataObject* pDataObject);
// The first file of CF_HDROP (at most 1024 characters); FALSE when none.
BOOL GetDropFirstFile(COleDataObject* pDataObject, CString& strFile);
