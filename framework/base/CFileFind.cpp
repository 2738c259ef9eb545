/*
 * Lists the names in one folder that match a wildcard pattern, always working one entry ahead.
 * FindFile opens the search and loads the first match into m_next; StepToNextMatch moves it to
 * m_current and loads another, so its result tells whether more will follow. The last match is
 * therefore current when it returns FALSE, and a caller must still handle that entry. IsDots and
 * GetFilePath describe m_current and need a step first. Windows does the matching itself;
 * elsewhere LoadNext reads the folder and uses MatchName.
 */
#include "base/CFileFind.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include "base/CFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';

// '*' any run of characters, '?' one character, the rest compared without
// case; two-byte characters of the ANSI code page count as one.
bool MatchName(const char* pat, const char* name)
{
    // Only the latest '*' needs remembering. For "*.txt" and "a.b.txt" the first dot fails at 'b',
    // so the star grows until it holds "a.b" and the rest fits.
    const char* starPat = nullptr;
    const char* starName = nullptr;
    const CCodePageHooks& hooks = GetCodePageHooks();
    while (*name) {
        int nameLen = CharByteLength(name);
        if (*pat == '*') {
            starPat = ++pat;
            starName = name;
            continue;
        }
        if (*pat == '?') {
            pat++;
            name += nameLen;
            continue;
        }
        // A used-up pattern gets length 0, which cannot equal the length of a character still left
        // in the name.
        int patLen = *pat ? CharByteLength(pat) : 0;
        bool same = patLen == nameLen &&
                    (nameLen == 1 ? hooks.ToLower((unsigned char)*pat) == hooks.ToLower((unsigned char)*name)
                                  : pat[0] == name[0] && pat[1] == name[1]);
        if (same) {
            pat += patLen;
            name += nameLen;
            continue;
        }
        if (!starPat)
            return false;
        // Let the last '*' take one more character and try again.
        pat = starPat;
        starName += CharByteLength(starName);
        name = starName;
    }
    // Stars left over match nothing, so "abc**" accepts "abc".
    while (*pat == '*')
        pat++;
    return *pat == '\0';
}
#endif

} // namespace

CFileFind::CFileFind() : m_hSearch(nullptr), m_bHaveNext(false)
{
}

CFileFind::~CFileFind()
{
    Close();
}

// Puts the object back to its initial state. FindFile starts with it, so one object can run
// several searches in turn.
void CFileFind::Close()
{
    if (m_hSearch) {
#ifdef _WIN32
        ::FindClose((HANDLE)m_hSearch);
#else
        closedir((DIR*)m_hSearch);
#endif
        m_hSearch = nullptr;
    }
    m_strRoot.Empty();
    m_strPattern.Empty();
    m_current = Entry();
    m_next = Entry();
    m_bHaveNext = false;
}

#ifdef _WIN32

namespace {

void SetEntry(const WIN32_FIND_DATAA& data, CString& strName, BOOL& bDirectory, ULONGLONG& nLength,
              DWORD& dwAttributes)
{
    strName = data.cFileName;
    dwAttributes = data.dwFileAttributes;
    bDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    nLength = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

} // namespace

BOOL CFileFind::FindFile(LPCTSTR pstrName)
{
    Close();
    CString pattern = (pstrName && *pstrName) ? pstrName : "*.*";
    WIN32_FIND_DATAA data;
    HANDLE h = ::FindFirstFileA(pattern, &data);
    // INVALID_HANDLE_VALUE is not null, so it must stay out of m_hSearch, where null alone means
    // no search.
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hSearch = h;
    SetEntry(data, m_next.strName, m_next.bDirectory, m_next.nLength, m_next.dwAttributes);
    m_bHaveNext = true;
    // The folder part of the full path is the root; _fullpath also turns
    // '/' into '\\'.
    char* full = _fullpath(nullptr, pattern, 0);
    CString fullPattern = full ? CString(full) : pattern;
    free(full);
    // "C:\logs\*.txt" gives the root "C:\logs". The separator is left off because GetFilePath adds
    // it.
    int sep = fullPattern.ReverseFind('\\');
    m_strRoot = sep >= 0 ? fullPattern.Left(sep) : CString();
    return TRUE;
}

bool CFileFind::LoadNext()
{
    WIN32_FIND_DATAA data;
    if (!m_hSearch || !::FindNextFileA((HANDLE)m_hSearch, &data))
        return false;
    SetEntry(data, m_next.strName, m_next.bDirectory, m_next.nLength, m_next.dwAttributes);
    return true;
}

#else

BOOL CFileFind::FindFile(LPCTSTR pstrName)
{
    Close();
    std::string pattern = (pstrName && *pstrName) ? pstrName : "*.*";
    for (char& c : pattern) {
        if (c == '\\')
            c = '/';
    }
    size_t sep = pattern.find_last_of('/');
    std::string folder = sep == std::string::npos ? "." : sep == 0 ? "/" : pattern.substr(0, sep);
    std::string name = sep == std::string::npos ? pattern : pattern.substr(sep + 1);
    // A pattern that ends in a separator names no entry.
    if (name.empty())
        return FALSE;
    CFileStatus status;
    // Checks the folder and also supplies its absolute path for m_strRoot.
    if (!CFile::GetStatus(folder.c_str(), status) || !(status.m_attribute & CFile::directory))
        return FALSE;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return FALSE;
    m_hSearch = dir;
    m_strRoot = status.m_szFullName;
    // GetFilePath and LoadNext add a slash, so keeping "/" would give "//name".
    if (m_strRoot == "/")
        m_strRoot.Empty();
    // On Windows "*.*" also finds names without a dot, while MatchName would insist on one and
    // miss "Makefile".
    m_strPattern = name == "*.*" ? "*" : name.c_str();
    m_bHaveNext = LoadNext();
    // An open folder does not prove a match, so the first entry decides the result, as
    // FindFirstFileA does.
    if (!m_bHaveNext) {
        Close();
        return FALSE;
    }
    return TRUE;
}

bool CFileFind::LoadNext()
{
    if (!m_hSearch)
        return false;
    while (struct dirent* entry = readdir((DIR*)m_hSearch)) {
        if (!MatchName(m_strPattern, entry->d_name))
            continue;
        m_next.strName = entry->d_name;
        std::string path = std::string(m_strRoot.GetString()) + "/" + entry->d_name;
        struct stat st;
        // A dangling link is still a name in the folder: a file of no length.
        if (stat(path.c_str(), &st) != 0)
            st = {};
        m_next.bDirectory = S_ISDIR(st.st_mode);
        m_next.nLength = m_next.bDirectory ? 0 : (ULONGLONG)st.st_size;
        // FILE_ATTRIBUTE_DIRECTORY, _READONLY, _HIDDEN, or _NORMAL alone.
        DWORD dw = m_next.bDirectory ? 0x10 : 0;
        // Only a refused permission marks the entry read-only; a dangling link fails with ENOENT
        // and is not marked.
        if (access(path.c_str(), W_OK) != 0 && errno == EACCES)
            dw |= 0x1;
        // Names with a leading dot count as hidden, except the two dot entries. A folder ".git"
        // that can be written gets 0x12.
        if (entry->d_name[0] == '.' && std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            dw |= 0x2;
        m_next.dwAttributes = dw ? dw : 0x80;
        return true;
    }
    return false;
}

#endif

// Three matches give TRUE, TRUE, FALSE, each call making one of them current. A further call
// returns FALSE and leaves m_current alone.
BOOL CFileFind::StepToNextMatch()
{
    if (!m_bHaveNext)
        return FALSE;
    m_current = m_next;
    m_bHaveNext = LoadNext();
    return m_bHaveNext;
}

BOOL CFileFind::IsDots() const
{
    return m_current.bDirectory && (m_current.strName == "." || m_current.strName == "..");
}

CString CFileFind::GetFilePath() const
{
    // Before the first step there is no current entry, and the bare root would pass for a result.
    if (m_current.strName.IsEmpty())
        return CString();
    return m_strRoot + kSeparator + m_current.strName;
}

CString CFileFind::TitleOf(const CString& strName)
{
    // Cuts at the last dot: "a.tar.gz" gives "a.tar", ".profile" an empty title, and a name
    // without a dot stays whole.
    int dot = strName.ReverseFind('.');
    return dot >= 0 ? strName.Left(dot) : strName;
}
