// The decisions of the new-page and Up commands that need no window: what
// the New Window button runs for its setting, whether an Up address goes to
// the shell or is loaded, what address a file dropped on the main window
// stands for, and which files are pictures.
#pragma once

#include "base/CString.h"

#include <functional>

// The command the New Window button runs for a "NewWindow" value; 0 for a
// value that names none (1, 4, 7 and anything out of range).
UINT NewWindowCommand(int nNewWindow);

enum class UpOpen {
    Load,    // a page shows it
    Shell,   // the shell opens it (a local folder, drive, network path or shell folder)
};

// Where an Up address goes. With bOpenFolderOut, an address whose last part
// is a file or host name is loaded and a folder the shell can open goes to
// the shell; without it, every address is loaded.
UpOpen UpOpenKind(const CString& strUp, bool bOpenFolderOut);

// The next "NewSequence" of the New to Next button: 2 after 1, otherwise 1.
int NextNewSequence(int nNewSequence);

// A shell link's target: TRUE and the path when the link resolves to a file
// or folder that exists.
using ShortcutResolver = std::function<bool(const CString& strLink, CString& strTarget)>;

// The address a dropped file stands for: a shell link (".lnk", any case) its
// target when it resolves, else itself; an Internet Shortcut (".url", any
// case) its "URL" of [InternetShortcut], read whole ("" when it has none);
// any other file its own path.
CString DroppedFileAddress(const CString& strPath, const ShortcutResolver& resolve);

// The text after the last '.' is, without regard to case, one of the
// picture extensions the program saves and drags as images.
bool IsImageFileName(const CString& strPath);
