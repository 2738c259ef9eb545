/*
 * Plays an animation in the main window's icon. LoadFrames fills the image list, and NextFrame and
 * Reset pick a frame and hand it to ShowFrame, which owns the icon on display until the next one
 * replaces it or Clear runs.
 */
#include "chrome/AnimatedIcon.h"

#include "win/WinApp.h"
#include "win/Wnd.h"

CAnimatedIcon::~CAnimatedIcon()
{
    Clear();
}

void CAnimatedIcon::Clear()
{
    if (m_hIcon)
        ::DestroyIcon(m_hIcon);
    m_hIcon = nullptr;
    DeleteImageList();
    m_nFrame = -1;
    m_nFrames = -99;
}

BOOL CAnimatedIcon::LoadFrames(HBITMAP hbm, int nFrames, COLORREF crMask)
{
    // The bitmap is deleted on this path too, so the caller gives it up whatever the result.
    if (nFrames < 1) {
        if (hbm)
            ::DeleteObject(hbm);
        return FALSE;
    }
    m_nFrames = nFrames;
    DeleteImageList();
    BOOL bCreated = Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1);
    if (bCreated && hbm)
        ::ImageList_AddMasked(m_hImageList, hbm, crMask);
    if (hbm)
        ::DeleteObject(hbm);
    return bCreated;
}

BOOL CAnimatedIcon::ShowFrame(int nFrame)
{
    m_nFrame = nFrame;
    HICON hIcon = ::ImageList_GetIcon(m_hImageList, nFrame, ILD_NORMAL);
    CWnd* pMain = AfxGetMainWnd();
    // The window gets the new icon before the old one is destroyed; the other order would leave it
    // holding a dead handle.
    if (pMain && pMain->m_hWnd)
        pMain->SendMessage(WM_SETICON, ICON_BIG, (LPARAM)hIcon);
    // The frame shown before is no window's icon any more.
    if (m_hIcon)
        ::DestroyIcon(m_hIcon);
    m_hIcon = hIcon;
    return TRUE;
}

BOOL CAnimatedIcon::NextFrame()
{
    if (!m_hImageList)
        return FALSE;
    // The frame number starts at -1, so the first step shows frame 0.
    int nFrame = m_nFrame + 1;
    if (nFrame >= m_nFrames)
        nFrame = 0;
    return ShowFrame(nFrame);
}

BOOL CAnimatedIcon::Reset()
{
    if (!m_hImageList)
        return FALSE;
    return ShowFrame(0);
}
