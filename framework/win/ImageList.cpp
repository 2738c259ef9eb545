#include "win/ImageList.h"

#include "win/Gdi.h"
#include "win/WinApp.h"
#include "win/Wnd.h"

#include <unordered_map>
#include <vector>

namespace {

// What a thread keeps of image list wrappers: the objects that own lists,
// and the temporary wrappers FromHandle made for lists nobody owns.
struct ImageListThreadState {
    std::unordered_map<HIMAGELIST, CImageList*> permanent;
    std::unordered_map<HIMAGELIST, CImageList*> temporary;
    // Temporaries whose list an owner attached since; a caller may still
    // hold them, so they go at idle too.
    std::vector<CImageList*> displaced;

    void FreeTemporaries()
    {
        std::unordered_map<HIMAGELIST, CImageList*> temps;
        temps.swap(temporary);
        std::vector<CImageList*> old;
        old.swap(displaced);
        for (auto& entry : temps)
            old.push_back(entry.second);
        for (CImageList* pTemp : old) {
            pTemp->m_hImageList = nullptr;   // a wrapper never destroys the list
            delete pTemp;
        }
    }
};

// On the heap behind a plain pointer, as the GDI maps: an image list of
// static storage is destroyed after the thread's thread_local objects and
// must then find no state rather than a destroyed one.
thread_local ImageListThreadState* t_pImageListState = nullptr;

struct ImageListThreadStateOwner {
    ~ImageListThreadStateOwner()
    {
        ImageListThreadState* pState = t_pImageListState;
        t_pImageListState = nullptr;
        if (pState) {
            pState->FreeTemporaries();
            delete pState;
        }
    }
};

ImageListThreadState& State()
{
    static thread_local ImageListThreadStateOwner owner;
    if (!t_pImageListState)
        t_pImageListState = new ImageListThreadState;
    return *t_pImageListState;
}

HBITMAP SafeBitmap(const CBitmap* pBitmap)
{
    return pBitmap ? (HBITMAP)pBitmap->GetSafeHandle() : nullptr;
}

} // namespace

IMPLEMENT_DYNAMIC(CImageList, CObject)

CImageList::~CImageList()
{
    DeleteImageList();
}

CImageList* CImageList::FromHandle(HIMAGELIST hImageList)
{
    if (!hImageList)
        return nullptr;
    ImageListThreadState& st = State();
    auto perm = st.permanent.find(hImageList);
    if (perm != st.permanent.end())
        return perm->second;
    auto temp = st.temporary.find(hImageList);
    if (temp != st.temporary.end())
        return temp->second;
    CImageList* pTemp = new CImageList;
    pTemp->m_hImageList = hImageList;
    st.temporary[hImageList] = pTemp;
    return pTemp;
}

CImageList* CImageList::FromHandlePermanent(HIMAGELIST hImageList)
{
    if (!hImageList || !t_pImageListState)
        return nullptr;
    auto it = t_pImageListState->permanent.find(hImageList);
    return it == t_pImageListState->permanent.end() ? nullptr : it->second;
}

void CImageList::DeleteTempMap()
{
    if (t_pImageListState)
        t_pImageListState->FreeTemporaries();
}

BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    if (!hImageList || m_hImageList)
        return FALSE;
    ImageListThreadState& st = State();
    // A temporary wrapper of the same list steps aside for the owner, empty,
    // and is freed at idle with the others.
    auto temp = st.temporary.find(hImageList);
    if (temp != st.temporary.end()) {
        temp->second->m_hImageList = nullptr;
        st.displaced.push_back(temp->second);
        st.temporary.erase(temp);
    }
    st.permanent[hImageList] = this;
    m_hImageList = hImageList;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST hImageList = m_hImageList;
    if (hImageList && t_pImageListState) {
        auto& perm = t_pImageListState->permanent;
        auto it = perm.find(hImageList);
        if (it != perm.end() && it->second == this)
            perm.erase(it);
    }
    m_hImageList = nullptr;
    return hImageList;
}

BOOL CImageList::DeleteImageList()
{
    HIMAGELIST hImageList = Detach();
    return hImageList ? ::ImageList_Destroy(hImageList) : FALSE;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    if (m_hImageList)
        return FALSE;
    return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    if (m_hImageList)
        return FALSE;
    return Attach(::ImageList_LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask,
                                         IMAGE_BITMAP, LR_CREATEDIBSECTION));
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ::ImageList_Add(m_hImageList, SafeBitmap(pbmImage), SafeBitmap(pbmMask));
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    return ::ImageList_AddMasked(m_hImageList, SafeBitmap(pbmImage), crMask);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ::ImageList_Replace(m_hImageList, nImage, SafeBitmap(pbmImage), SafeBitmap(pbmMask));
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    return ::ImageList_Draw(m_hImageList, nImage, pDC->GetSafeHdc(), pt.x, pt.y, nStyle);
}

BOOL CImageList::DragEnter(CWnd* pWndLock, CPoint point)
{
    return ::ImageList_DragEnter(AfxGetSafeHwnd(pWndLock), point.x, point.y);
}

BOOL CImageList::DragLeave(CWnd* pWndLock)
{
    return ::ImageList_DragLeave(AfxGetSafeHwnd(pWndLock));
}
