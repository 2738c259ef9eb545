/*
 * Composes collector entries, picks the text to open from a line, cuts pane text to a limit and
 * finds a name for a dropped file. Most of it works on the passed values alone; only
 * PlaceDroppedFile and its helpers look at the disk, and they only read, leaving the copying to
 * the caller.
 */
#include "tools/core/CollectorRules.h"

#include "base/CFile.h"
#include "base/CharModel.h"
#include "pages/core/DraggedItemRules.h"
#include "pages/core/PageRules.h"

#include <cstdio>
#include <vector>

CString CollectorStamp(int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    CString s;
    s.Format("[%02d/%02d-%02d:%02d:%02d] ", nMonth, nDay, nHour, nMinute, nSecond);
    return s;
}

CollectorEntry ComposeCollectorEntry(const CString& text, int nKind, const CString& strStamp,
                                     const CollectorGates& gates)
{
    CollectorEntry entry;
    if (nKind == 0) {
        // A stamp gets a line of its own above collected text, while the output kinds below put it
        // on the same line as their text. No gate applies to this kind and the status bar is not
        // used.
        entry.strText = strStamp.IsEmpty() ? text : strStamp + "\r\n" + text;
        entry.strText += "\r\n";
        entry.nPane = kPaneText;
        return entry;
    }
    BOOL bGate;
    switch (nKind) {
    case 11: bGate = gates.bFilter; break;
    case 12: bGate = gates.bPage; break;
    case 13: bGate = gates.bImage; break;
    case 14: bGate = gates.bText; break;
    case 15: bGate = gates.bUrlFilter; break;
    default: return entry;
    }
    entry.bStatus = TRUE;
    entry.strStatus = strStamp + text;
    if (bGate) {
        entry.strText = entry.strStatus + "\r\n";
        entry.nPane = kPaneOutput;
    }
    return entry;
}

BOOL IsCollectorUrl(const CString& text)
{
    return IsUrlLikeLink(text);
}

CString CursorLineText(const CString& line, int nCaret)
{
    CString s = line;
    if (!s.IsEmpty() && s[s.GetLength() - 1] == '\r')
        s = s.Left(s.GetLength() - 1);
    int nTo = s.Find(" => ");
    int nBack = s.Find(" <= ");
    CString result;
    // In "A => B <= C" the markers start at 1 and 6. A caret at 7 takes "C"; a caret at 3 takes
    // Mid(5, 1), which is "B".
    if (nTo >= 0 && nBack >= 0) {
        if (nCaret > nBack)
            result = s.Mid(nBack + 4);
        else if (nBack > nTo)
            result = s.Mid(nTo + 4, nBack - nTo - 4);
        else
            result = s.Mid(nTo + 4);
    } else if (nTo >= 0) {
        result = s.Mid(nTo + 4);
    } else {
        // A line with only " <= " in it is not split and is taken whole.
        result = s;
    }
    result.Trim();
    return result;
}

// No byte is lost or repeated: the shown part followed by the held part gives the content again,
// or the held part followed by the shown one with bKeepEnd. Writing them back in the wrong order
// would scramble the file.
void SplitPaneFile(const CString& content, int nLimit, BOOL bKeepEnd, CString& strShown, CString& strHeld)
{
    int nLength = content.GetLength();
    strHeld.Empty();
    if (nLength <= nLimit) {
        strShown = content;
        return;
    }
    LPCTSTR p = content;
    int nCut;
    if (!bKeepEnd) {
        // The last line break within reach ends the shown part.
        nCut = -1;
        // With a limit of 10, "abcd\nefghijk" has its break at 4, so "abcd\n" is shown and the
        // seven characters after it are held.
        for (int i = nLimit - 1; i >= 0; i--) {
            if (p[i] == '\n') {
                nCut = i + 1;
                break;
            }
        }
        if (nCut < 0)
            nCut = CutToBytes(content, nLimit).GetLength();
        strShown = content.Left(nCut);
        strHeld = content.Mid(nCut);
        return;
    }
    // The shown end begins after the first line break that leaves no more
    // than nLimit behind it; without one, at the first whole character.
    int nFirst = nLength - nLimit;
    nCut = -1;
    // The search starts one before nFirst because a break there leaves exactly nLimit bytes behind
    // it. For 12 bytes and a limit of 10, nFirst is 2 and a break at 1 shows the last 10.
    for (int i = nFirst - 1; i < nLength; i++) {
        if (i >= 0 && p[i] == '\n') {
            nCut = i + 1;
            break;
        }
    }
    if (nCut < 0) {
        // Whether a byte begins a character can only be told by walking from the start of the
        // text. The walk stops at the first boundary at or after nFirst, so the shown part never
        // exceeds the limit.
        int i = 0;
        while (i < nFirst)
            i += CharByteLength(p + i);
        nCut = i;
    }
    strHeld = content.Left(nCut);
    strShown = content.Mid(nCut);
}

void SplitDropFileName(const CString& name, CString& stem, CString& ext)
{
    int nOpen = name.ReverseFind('[');
    int nClose = name.ReverseFind(']');
    if (nOpen >= 0 && nClose > nOpen) {
        stem = name.Left(nOpen);
        ext = name.Mid(nClose + 1);
        return;
    }
    int nDot = name.ReverseFind('.');
    // A name whose only dot comes first, such as ".profile", is all stem.
    if (nDot > 0) {
        stem = name.Left(nDot);
        ext = name.Mid(nDot);
    } else {
        stem = name;
        ext.Empty();
    }
}

namespace {

// The file's bytes; FALSE when it cannot be read.
BOOL ReadBytes(const CString& path, std::vector<char>& bytes)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    try {
        ULONGLONG nLength = file.GetLength();
        bytes.resize((size_t)nLength);
        size_t nDone = 0;
        // A read may deliver less than asked for, so it is repeated until the buffer is full or
        // nothing more comes. The buffer is then cut to what was really read.
        while (nDone < bytes.size()) {
            UINT nRead = file.Read(bytes.data() + nDone, (UINT)(bytes.size() - nDone));
            if (nRead == 0)
                break;
            nDone += nRead;
        }
        bytes.resize(nDone);
    } catch (CFileException&) {
        // The vector may hold partial data at this point, so callers must not use it after FALSE.
        return FALSE;
    }
    return TRUE;
}

BOOL FileExists(const CString& path)
{
    CFileStatus status;
    return CFile::GetStatus(path, status);
}

} // namespace

DropPlace PlaceDroppedFile(const CString& source, const CString& folder, const CString& stem,
                           const CString& ext, CString& strPath)
{
    std::vector<char> dropped;
    if (!ReadBytes(source, dropped) || dropped.empty())
        return DropPlace::Unreadable;
    for (int n = 0; n < 100000; n++) {
        CString candidate = folder + stem;
        if (n > 0) {
            CString number;
            number.Format("[%d]", n);
            candidate += number;
        }
        candidate += ext;
        if (!FileExists(candidate)) {
            strPath = candidate;
            return DropPlace::Free;
        }
        std::vector<char> there;
        // A candidate that exists but cannot be read counts as taken, and the next number is
        // tried. If "photo.jpg" holds other bytes and "photo[1].jpg" does not exist, the latter is
        // returned as Free.
        if (ReadBytes(candidate, there) && there == dropped) {
            strPath = candidate;
            return DropPlace::Existed;
        }
    }
    // Running out of numbers is reported like an unreadable source, and strPath is left unset in
    // both cases.
    return DropPlace::Unreadable;
}

int CollectorWindowCoordinate(int nSaved)
{
    // Only large values are replaced: 10000 and negative positions pass through unchanged.
    return nSaved > 10000 ? 100 : nSaved;
}
