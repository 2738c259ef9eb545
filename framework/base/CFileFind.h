// CFileFind: the files and folders of one folder that match a pattern.
//
// FindFile starts the search and says whether anything matched; each
// FindNextFile then steps onto the next match and returns FALSE when that
// match is the last one, which is still valid. So the loops read:
//
//     BOOL b = ff.FindFile(pattern);
//     while (b) {
//         b = ff.FindNextFile();
//         ... ff.GetFileName() ...
//     }
//
// The pattern's last component may hold '*' and '?' ("*.*" matches every
// name, with or without a dot); names match without regard to case. Windows
// matches through the system; elsewhere the folder is read and matched
// here, and '\\' and '/' both separate folders.
//
// <windows.h> renames FindNextFile and GetFileTitle to their A forms. Both
// are inline so that either spelling works when the Win32 headers come
// first (win/WinTypes.h); include the Win32 headers before this one.
#pragma once

#include "base/CString.h"
#include "base/CharModel.h"

class CFileFind {
public:
    CFileFind();
    ~CFileFind();

    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // NULL searches the current folder for "*.*". A search under way is
    // closed first.
    BOOL FindFile(LPCTSTR pstrName = NULL);
    BOOL FindNextFile() { return StepToNextMatch(); }

    // Valid after FindNextFile, about the match it stepped onto.
    BOOL IsDirectory() const { return m_current.bDirectory; }
    BOOL IsDots() const;
    CString GetFileName() const { return m_current.strName; }
    // The folder's full path and the name.
    CString GetFilePath() const;
    // The name without its extension.
    CString GetFileTitle() const { return TitleOf(m_current.strName); }
    ULONGLONG GetLength() const { return m_current.nLength; }
    // The match's attributes (FILE_ATTRIBUTE_*): the system's on Windows;
    // elsewhere directory, read-only, and hidden for a name that starts
    // with a dot.
    DWORD GetAttributes() const { return m_current.dwAttributes; }
    BOOL MatchesMask(DWORD dwMask) const { return (m_current.dwAttributes & dwMask) != 0; }
    BOOL IsHidden() const { return MatchesMask(0x2); }
    BOOL IsSystem() const { return MatchesMask(0x4); }
    BOOL IsReadOnly() const { return MatchesMask(0x1); }
    BOOL IsArchived() const { return MatchesMask(0x20); }

    void Close();

private:
    struct Entry {
        CString strName;
        BOOL bDirectory = FALSE;
        ULONGLONG nLength = 0;
        DWORD dwAttributes = 0;
    };

    BOOL StepToNextMatch();
    // Loads the match after the current one into m_next.
    bool LoadNext();
    static CString TitleOf(const CString& strName);

    void* m_hSearch;        // the system's search handle, or the open folder
    CString m_strRoot;      // full path of the folder searched
    CString m_strPattern;   // the name part of the pattern (matched here, not by Windows)
    Entry m_current;
    Entry m_next;
    bool m_bHaveNext;
};
