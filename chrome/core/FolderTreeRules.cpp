/*
 * Matches file names against a ";"-separated pattern list and walks a folder tree down to the item
 * of a path. The path is split once into a drive and names, and the walk keeps its place between
 * calls of Step. Step hands back an item whose children are needed but not yet in the tree; the
 * caller fills it and calls again until nullptr comes back.
 */
#include "chrome/core/FolderTreeRules.h"

namespace {

const char kBlanks[] = " \t";

// The part after the last backslash or slash.
CString NamePart(const CString& strPath)
{
    // ReverseFind gives -1 for a missing separator, so the larger index is the last separator of
    // either kind: "a\b/c" yields "c".
    int nSlash = strPath.ReverseFind('\\');
    int nForward = strPath.ReverseFind('/');
    if (nForward > nSlash)
        nSlash = nForward;
    return nSlash < 0 ? strPath : strPath.Mid(nSlash + 1);
}

CString Upper(CString str)
{
    str.MakeUpper();
    return str;
}

} // namespace

CString NormalizeFileTypes(const CString& strFileTypes)
{
    // The empty test must come first, or the index would be -1.
    if (strFileTypes.IsEmpty() || strFileTypes[strFileTypes.GetLength() - 1] == ';')
        return strFileTypes;
    return strFileTypes + ";";
}

bool MatchesFileTypes(const CString& strFileTypes, const CString& strName)
{
    if (strFileTypes.IsEmpty())
        return true;
    CString strEntry;
    std::vector<CString> entries;
    // Without a further ";" nEnd becomes the length, so nStart lands one past it and the loop
    // ends. The empty entry after a closing ";" is dropped below.
    for (int nStart = 0; nStart <= strFileTypes.GetLength();) {
        int nEnd = strFileTypes.Find(';', nStart);
        if (nEnd < 0)
            nEnd = strFileTypes.GetLength();
        strEntry = strFileTypes.Mid(nStart, nEnd - nStart);
        strEntry.Trim(kBlanks);
        strEntry.MakeLower();
        if (strEntry == "*.*")
            return true;
        if (!strEntry.IsEmpty())
            entries.push_back(strEntry);
        nStart = nEnd + 1;
    }
    // The folders are cut off first so that a dot in one of them is not taken for the extension:
    // "C:\a.b\readme" has none.
    CString strFile = NamePart(strName);
    strFile.MakeLower();
    int nDot = strFile.ReverseFind('.');
    if (nDot < 0)
        return false;
    // Only the last dot counts: "x.tar.gz" is looked up as "*.gz".
    CString strWanted = "*" + strFile.Mid(nDot);
    for (const CString& entry : entries) {
        if (entry == strWanted)
            return true;
    }
    return false;
}

FolderPathParts SplitFolderPath(const CString& strPath)
{
    FolderPathParts parts;
    if (strPath.GetLength() < 2 || strPath[1] != ':')
        return parts;
    char c = strPath[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return parts;
    parts.strDrive = Upper(strPath.Left(2));
    CString strRest = strPath.Mid(2);
    strRest.Replace('/', '\\');
    // "c:/a/./b/../d" gives the drive "C:" and the names "a" and "d". Empty names from doubled or
    // closing separators are skipped.
    for (int nStart = 0; nStart < strRest.GetLength();) {
        int nEnd = strRest.Find('\\', nStart);
        if (nEnd < 0)
            nEnd = strRest.GetLength();
        CString strName = strRest.Mid(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (strName.IsEmpty() || strName == ".")
            continue;
        if (strName == "..") {
            // A ".." with no name left to drop is ignored, so the path cannot climb above the
            // drive.
            if (!parts.names.empty())
                parts.names.pop_back();
            continue;
        }
        parts.names.push_back(strName);
    }
    return parts;
}

bool IsDriveRoot(const CString& strItemPath, const CString& strDrive)
{
    // Otherwise an item without a file-system path would equal an empty drive.
    if (strDrive.IsEmpty())
        return false;
    CString strPath = Upper(strItemPath);
    CString strRoot = Upper(strDrive);
    return strPath == strRoot || strPath == strRoot + "\\";
}

// m_stage is computed from m_parts, so m_parts must stay declared before it. A path without a
// drive letter starts out over.
FolderPathWalk::FolderPathWalk(const CString& strPath)
    : m_parts(SplitFolderPath(strPath)), m_stage(m_parts.strDrive.IsEmpty() ? Stage::Over : Stage::Drive)
{
}

FolderNode FolderPathWalk::Step(FolderWalkTree& tree)
{
    while (m_stage != Stage::Over) {
        if (m_pPending) {
            // A match, selected already: expanded once its children are in.
            if (!tree.IsFilled(m_pPending))
                return m_pPending;
            // The stage moves on only after the expansion, because the next search reads the
            // children of m_pReached.
            tree.Expand(m_pPending);
            m_pReached = m_pPending;
            m_pPending = nullptr;
            if (m_stage == Stage::Drive)
                m_stage = Stage::Names;
            else
                m_nName++;
            continue;
        }
        if (m_stage == Stage::Drive) {
            FolderNode top = tree.TopItem(m_nTop);
            if (!top) {
                m_stage = Stage::Over;
                break;
            }
            // m_nTop is unchanged here, so the next call takes up the same top item.
            if (!tree.IsFilled(top))
                return top;
            // The first top item is expanded by the rebuild already.
            if (m_nTop > 0 && !m_bTopExpanded) {
                tree.Expand(top);
                m_bTopExpanded = true;
            }
            for (FolderNode child = tree.FirstChild(top); child; child = tree.NextSibling(child)) {
                if (IsDriveRoot(tree.FileSystemPath(child), m_parts.strDrive)) {
                    m_pPending = child;
                    break;
                }
            }
            if (m_pPending) {
                tree.Select(m_pPending);
                continue;
            }
            if (m_nTop == 0)
                m_nTop = 1;
            else
                m_stage = Stage::Over;
            continue;
        }
        // Names
        if (m_nName >= m_parts.names.size()) {
            m_stage = Stage::Over;
            break;
        }
        CString strWanted = Upper(m_parts.names[m_nName]);
        for (FolderNode child = tree.FirstChild(m_pReached); child; child = tree.NextSibling(child)) {
            if (tree.IsFileSystemFolder(child) && Upper(tree.Label(child)) == strWanted) {
                m_pPending = child;
                break;
            }
        }
        if (!m_pPending) {
            m_stage = Stage::Over;
            break;
        }
        // The item is selected before its children are known, so it stays selected when a later
        // name is missing.
        tree.Select(m_pPending);
    }
    return nullptr;
}
