// The system's file and colour boxes behind the framework's classes. The
// structures (m_ofn, m_cc) are public: the program sets what the
// constructors do not (a title, an initial folder) before DoModal. The
// system runs these boxes' own modal loops; DoModal returns IDOK or IDCANCEL.
#pragma once

#include "win/Dialog.h"

#include <commdlg.h>

#include <string>
#include <vector>

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszFilter: pairs "text|pattern|" ending with "|", as in
    // "Text files (*.txt)|*.txt|All files (*.*)|*.*||". OFN_EXPLORER is added.
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);

    OPENFILENAMEA m_ofn;

    INT_PTR DoModal() override;

    // The chosen file: full path, the name with its extension, and the
    // extension without its dot ("" when the name has none).
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;

private:
    BOOL m_bOpenFileDialog;
    std::string m_strDefExt;
    std::string m_strFilter;      // '|' turned into NULs, doubly terminated
    std::vector<char> m_fileBuffer;
};

class CColorDialog : public CDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    // A colour other than 0 (black) is the box's initial choice (CC_RGBINIT).
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);

    // lpCustColors points at the sixteen custom colours, which the process
    // keeps from one box to the next.
    CHOOSECOLORA m_cc;

    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
};
