// Drags out of the built-in engine's page: a link, an image or the
// selection, pressed and moved far enough, goes to an OLE drag.

#include "engine/BuiltinEngineInternal.h"

#include "win/OleDataSource.h"

#include <shlobj.h>

#include <cstring>

using namespace kvengine;
using namespace kvbuiltin;

CBuiltinEngine::DragCandidate CBuiltinEngine::DragCandidateAt(Document* pDoc, NodeId node, const DomPosition& pos) const
{
    DragCandidate drag;
    if (!pDoc || node == kNoNode)
        return drag;
    if (m_pPage->pSelectionDoc == pDoc && !m_pPage->selection.IsEmpty() && pos.node != kNoNode &&
        pDoc->ComparePositions(m_pPage->selection.start, pos) <= 0 &&
        pDoc->ComparePositions(pos, m_pPage->selection.end) < 0) {
        drag.kind = DragKind::Text;
        drag.strText = PageText(pDoc->RangeText(m_pPage->selection));
        return drag;
    }
    NodeId element = node;
    while (element != kNoNode && !pDoc->IsElement(element))
        element = pDoc->Parent(element);
    NodeId link = LinkAt(pDoc, element);
    if (element != kNoNode && pDoc->Is(element, Tag::Img)) {
        drag.kind = DragKind::Image;
        drag.imageUrl = pDoc->ResolvedUrlAttribute(element, "src");
        drag.strUrl = PageText(drag.imageUrl);
    } else if (link != kNoNode) {
        drag.kind = DragKind::Link;
        drag.strUrl = PageText(pDoc->ResolvedUrlAttribute(link, "href"));
        drag.strText = PageText(pDoc->InnerText(link));
    }
    return drag;
}

namespace {

// A movable block holding a copy of the bytes; NULL when there is no memory for one.
HGLOBAL GlobalWithBytes(const void* pData, size_t cb)
{
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, cb);
    void* p = h ? ::GlobalLock(h) : nullptr;
    if (!p) {
        if (h)
            ::GlobalFree(h);
        return nullptr;
    }
    std::memcpy(p, pData, cb);
    ::GlobalUnlock(h);
    return h;
}

DWORD RunDragDrop(COleDataSource* pSource, DWORD dwEffects)
{
    return pSource->DoDragDrop(dwEffects);
}

// The cache name of an image's copy: the last part of its address without
// query and fragment, made a file name, split at its last dot; "image"
// when the address ends in a slash.
void CacheNameParts(const std::string& url, std::string& stem, std::string& ext)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    size_t nSlash = path.find_last_of("/\\");
    std::string name = nSlash == std::string::npos ? path : path.substr(nSlash + 1);
    for (char& c : name) {
        if (std::strchr("\\/:*?\"<>|\r\n\t", c) || (unsigned char)c < 0x20)
            c = '_';
    }
    if (name.size() > 100)
        name.resize(100);
    size_t nDot = name.find_last_of('.');
    if (nDot != std::string::npos && nDot > 0) {
        stem = name.substr(0, nDot);
        ext = name.substr(nDot);
    } else {
        stem = name;
        ext.clear();
    }
    if (stem.empty())
        stem = "image";
}

bool FileHolds(const std::string& path, const std::string& bytes)
{
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::string there;
    LARGE_INTEGER size = {};
    bool bSame = false;
    if (::GetFileSizeEx(h, &size) && (ULONGLONG)size.QuadPart == bytes.size()) {
        there.resize(bytes.size());
        DWORD dwRead = 0;
        bSame = bytes.empty() || (::ReadFile(h, &there[0], (DWORD)there.size(), &dwRead, nullptr) &&
                                  dwRead == there.size() && there == bytes);
    }
    ::CloseHandle(h);
    return bSame;
}

// Writes the image's bytes into the drag cache as name[n].ext, or finds the
// copy a drag of the same image wrote before; empty when it cannot.
std::string WriteCacheCopy(const std::string& url, const std::string& bytes)
{
    std::string folder = CBuiltinEngine::DragCacheFolder();
    if (folder.empty())
        return std::string();
    std::string stem, ext;
    CacheNameParts(url, stem, ext);
    for (int n = 1; n < 1000; n++) {
        std::string path = folder + stem + "[" + std::to_string(n) + "]" + ext;
        if (FileHolds(path, bytes))
            return path;
        HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return std::string();
        }
        DWORD dwWritten = 0;
        bool bOk = bytes.empty() || (::WriteFile(h, bytes.data(), (DWORD)bytes.size(), &dwWritten, nullptr) &&
                                     dwWritten == bytes.size());
        ::CloseHandle(h);
        if (!bOk) {
            ::DeleteFileA(path.c_str());
            return std::string();
        }
        return path;
    }
    return std::string();
}

// A CF_HDROP block naming one file.
HGLOBAL FileDropOf(const std::string& path)
{
    size_t cb = sizeof(DROPFILES) + path.size() + 2;
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb);
    auto* pDrop = h ? static_cast<DROPFILES*>(::GlobalLock(h)) : nullptr;
    if (!pDrop) {
        if (h)
            ::GlobalFree(h);
        return nullptr;
    }
    pDrop->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(pDrop) + sizeof(DROPFILES), path.c_str(), path.size());
    ::GlobalUnlock(h);
    return h;
}

}  // namespace

DWORD (*CBuiltinEngine::s_pfnDoDragDrop)(COleDataSource*, DWORD) = RunDragDrop;

std::string CBuiltinEngine::DragCacheFolder()
{
    char szTemp[MAX_PATH] = "";
    DWORD n = ::GetTempPathA(MAX_PATH, szTemp);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    std::string folder = std::string(szTemp) + "KorvaloDragCache\\";
    if (!::CreateDirectoryA(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return std::string();
    return folder;
}

void CBuiltinEngine::StartDrag()
{
    DragCandidate drag = m_drag;
    m_drag = DragCandidate();
    // A drag neither selects nor clicks; the system's drag loop takes the mouse.
    m_bSelecting = false;
    if (m_hWnd && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();

    // The formats and effects tell a drop target what was dragged, as the
    // system control's drags do: a link carries its address as text and as
    // a shortcut named after its text, and offers only a link; selected
    // text is copied or moved; an image carries no text, but its address
    // and a file of its bytes, so that a drop can store the picture.
    COleDataSource source;
    DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_LINK;
    switch (drag.kind) {
    case DragKind::Link: {
        source.CacheText(drag.strUrl);
        size_t cbUrl = (size_t)drag.strUrl.GetLength() + 1;
        if (HGLOBAL hUrl = GlobalWithBytes((LPCTSTR)drag.strUrl, cbUrl))
            source.CacheGlobalData(AfxGetClipFormatUrl(), hUrl);
        HGLOBAL hGroup = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(FILEGROUPDESCRIPTORA));
        auto* pGroup = hGroup ? (FILEGROUPDESCRIPTORA*)::GlobalLock(hGroup) : nullptr;
        if (!pGroup && hGroup)
            ::GlobalFree(hGroup);  // the link goes without a shortcut file
        if (pGroup) {
            pGroup->cItems = 1;
            pGroup->fgd[0].dwFlags = 0;
            CString strName = drag.strText.IsEmpty() ? drag.strUrl : drag.strText;
            // File names hold none of these.
            for (const char* p = "\\/:*?\"<>|\r\n\t"; *p; p++)
                strName.Replace(*p, '_');
            strName = strName.Left(MAX_PATH - 5) + ".url";
            lstrcpynA(pGroup->fgd[0].cFileName, strName, MAX_PATH);
            ::GlobalUnlock(hGroup);
            source.CacheGlobalData(AfxGetClipFormatFileGroupDescriptor(), hGroup);
        }
        dwEffects = DROPEFFECT_LINK;
        break;
    }
    case DragKind::Text:
        source.CacheText(drag.strText);
        dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        break;
    case DragKind::Image: {
        size_t cbUrl = (size_t)drag.strUrl.GetLength() + 1;
        if (HGLOBAL hUrl = GlobalWithBytes((LPCTSTR)drag.strUrl, cbUrl))
            source.CacheGlobalData(AfxGetClipFormatUrl(), hUrl);
        std::string bytes;
        if (m_view.GetImageBytes(drag.imageUrl, bytes)) {
            std::string path = WriteCacheCopy(drag.imageUrl, bytes);
            if (HGLOBAL hDrop = path.empty() ? nullptr : FileDropOf(path))
                source.CacheGlobalData(CF_HDROP, hDrop);
        }
        break;
    }
    case DragKind::None:
        return;
    }
    s_pfnDoDragDrop(&source, dwEffects);
}
