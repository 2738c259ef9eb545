/*
 * Wraps the Windows file and colour pickers as modal dialogs. Each constructor fills the structure
 * the system call takes, DoModal adds the owner window and runs the dialog, and the getters read
 * the result from that same structure. The file dialog's structure points into the object's own
 * strings and buffer, so those must stay unchanged while it is in use.
 */
#include "win/CommonDialogs.h"

#include <algorithm>
#include <cstring>

// ---- CFileDialog -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog)
{
    m_pParentWnd = pParentWnd;
    std::memset(&m_ofn, 0, sizeof(m_ofn));
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.Flags = dwFlags | OFN_EXPLORER;

    if (lpszDefExt) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt.c_str();
    }

    if (lpszFilter && *lpszFilter) {
        // A whole character at a time: a trail byte of the code page may be '|'.
        for (LPCTSTR p = lpszFilter; *p;) {
            // Bars become NULs, since the system expects NUL-separated pairs: "Text|*.txt" turns
            // into "Text", NUL, "*.txt".
            int n = CharByteLength(p);
            if (n == 1 && *p == '|')
                m_strFilter += '\0';
            else
                m_strFilter.append(p, (size_t)n);
            p += n;
        }
        // The list must end in two NULs. "Text|*.txt" gets both here, "Text|*.txt|" only one more.
        while (m_strFilter.size() < 2 || m_strFilter[m_strFilter.size() - 1] != '\0' ||
               m_strFilter[m_strFilter.size() - 2] != '\0')
            m_strFilter += '\0';
        m_ofn.lpstrFilter = m_strFilter.c_str();
    }

    size_t cchInitial = lpszFileName ? std::strlen(lpszFileName) : 0;
    // The same buffer carries the initial name in and the chosen path out. A 300-character name
    // gets 301 bytes, a short one MAX_PATH.
    m_fileBuffer.assign(std::max<size_t>(MAX_PATH, cchInitial + 1), '\0');
    if (cchInitial)
        std::memcpy(m_fileBuffer.data(), lpszFileName, cchInitial);
    m_ofn.lpstrFile = m_fileBuffer.data();
    m_ofn.nMaxFile = (DWORD)m_fileBuffer.size();
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = GetSafeOwnerWindow(m_pParentWnd);
    BOOL bChosen = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    // A failed call also returns IDCANCEL, just as a cancelled one does.
    return bChosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const
{
    CString strPath = GetPathName();
    // The later separator wins. With none both are -1, and Mid(0) returns the whole path.
    int nSlash = std::max(strPath.ReverseFind('\\'), strPath.ReverseFind('/'));
    return strPath.Mid(nSlash + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString strName = GetFileName();
    // Only the part after the last dot counts: "a.tar.gz" gives "gz".
    int nDot = strName.ReverseFind('.');
    return nDot < 0 ? CString() : strName.Mid(nDot + 1);
}

// ---- CColorDialog ----------------------------------------------------------------

namespace {

COLORREF* ProcessCustomColors()
{
    struct CustomColors {
        COLORREF clr[16];
        CustomColors()
        {
            for (COLORREF& c : clr)
                c = RGB(255, 255, 255);
        }
    };
    // Shared by all colour dialogs of the process, so custom colours set in one appear in the
    // next.
    static CustomColors s_colors;
    return s_colors.clr;
}

} // namespace

IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
    std::memset(&m_cc, 0, sizeof(m_cc));
    m_cc.lStructSize = sizeof(m_cc);
    m_cc.lpCustColors = ProcessCustomColors();
    m_cc.Flags = dwFlags;
    m_cc.rgbResult = clrInit;
    // Black is 0 and needs no flag: without CC_RGBINIT the dialog starts on black.
    if (clrInit != 0)
        m_cc.Flags |= CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal()
{
    m_cc.hwndOwner = GetSafeOwnerWindow(m_pParentWnd);
    return ::ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}
