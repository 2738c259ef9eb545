// CChildFrame: the MDI child window of one page, owner of its view.
//
// It holds only what the HTML view base needs of its page frame so far; the
// page's tab state, its closing rules and its activation are not in the
// program yet.
#pragma once

#include "win/Frame.h"

class CFixedHtmlView;

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
public:
    CChildFrame();

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    // OPENFLAG_* bits given by the page that opened this one.
    int m_nOpenFlags = 0;
    // The page's view, made from the creation context; NULL once it is gone.
    CFixedHtmlView* m_pView = nullptr;
};
