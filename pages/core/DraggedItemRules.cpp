#include "pages/core/DraggedItemRules.h"

#include "pages/core/InputText.h"
#include "pages/core/PageRules.h"
#include "tools/core/SaveNames.h"

#include <cstring>

namespace {

// Position of the first single-byte ch at or after nStart, a trail byte of
// a two-byte character never counting; -1 when there is none.
int FindSingleByte(const CString& text, char ch, int nStart = 0)
{
    LPCTSTR begin = text;
    for (LPCTSTR p = begin; *p; p += CharByteLength(p)) {
        int nPos = (int)(p - begin);
        if (nPos >= nStart && *p == ch && CharByteLength(p) == 1)
            return nPos;
    }
    return -1;
}

int ReverseFindSingleByte(const CString& text, char ch)
{
    int nFound = -1;
    LPCTSTR begin = text;
    for (LPCTSTR p = begin; *p; p += CharByteLength(p)) {
        if (*p == ch && CharByteLength(p) == 1)
            nFound = (int)(p - begin);
    }
    return nFound;
}

} // namespace

bool IsSearchText(const CString& text)
{
    int nDot = FindSingleByte(text, '.');
    int nSlash = FindSingleByte(text, '/');
    if (nDot <= 0 && nSlash <= 0 && FindSingleByte(text, '\\') < 0 && !IsDrivePath(text))
        return true;
    // IsInputAddress: an address prefix, "about:blank" or a drive path.
    return FindSingleByte(text, '@', 1) > 0 && !IsInputAddress(text);
}

DraggedLinkAction ChooseDraggedLinkAction(const CString& url, bool bSimuDragLink)
{
    if (IsScriptOrMailAddress(url))
        return DraggedLinkAction::ClickScript;
    if (IsSearchText(url))
        return DraggedLinkAction::Search;
    bool bEndsWithHash = !url.IsEmpty() && url[url.GetLength() - 1] == '#';
    if (!bSimuDragLink && !bEndsWithHash)
        return DraggedLinkAction::Open;
    return DraggedLinkAction::Click;
}

CString JumpTarget(const CString& url)
{
    if (url.Find("://", 6) < 0)
        return url;
    int nFirst = -1;
    for (const char* scheme : {"http://", "https://", "ftp://", "file://"}) {
        int nPos = url.Find(scheme, 6);
        if (nPos >= 0 && (nFirst < 0 || nPos < nFirst))
            nFirst = nPos;
    }
    return nFirst < 0 ? url : url.Mid(nFirst);
}

CString ProposedSaveTextName(const CString& text)
{
    // Room for ".txt" and for the '_' a device name gets.
    const int nMax = MAX_PATH - 1 - 4 - 1;
    // Only the front of a long text can become the name.
    CString front = text.GetLength() > nMax * 2 ? CutToBytes(text, nMax * 2) : text;
    return SafeFileName(CutToBytes(ProposeTextFileName(front), nMax));
}

CString AutoSaveTextName(const CString& title)
{
    CString name = title;
    if (IsInputAddress(title)) {
        int nSep = ReverseFindSingleByte(title, '/');
        if (nSep <= 0)
            nSep = ReverseFindSingleByte(title, '\\');
        if (nSep >= 0 && nSep < title.GetLength() - 1)
            name = title.Mid(nSep + 1);
    }
    return SafeFileName(ReplaceFileNameChars(name));
}

CString FreeTextFilePath(const CString& folder, const CString& name, const std::function<bool(const CString&)>& exists)
{
    return FreeNumberedPath(folder, name, ".txt", 0, exists);
}
