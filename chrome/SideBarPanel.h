// A page of the side bar. The main frame owns the page shown
// (m_pSideBarPanel) and deletes it through the virtual destructor; the
// page's window is a child of the bar and goes with the page.
#pragma once

#include "win/Wnd.h"

class CSideBarPanel {
public:
    // Brings the page up to date; bAll: the whole of it, not only what may
    // have changed since it was shown.
    virtual BOOL Refresh(BOOL bAll) = 0;
    // Empties the page before it is deleted.
    virtual void Clear() = 0;
    virtual BOOL Fill() = 0;
    // Makes the page's window as a child of pParent (the bar).
    virtual BOOL Create(CWnd* pParent) = 0;
    virtual CWnd* GetWindow() = 0;
    // The page's title in the current language: the bar's caption.
    virtual CString GetTitle() = 0;
    virtual ~CSideBarPanel() = default;
};
