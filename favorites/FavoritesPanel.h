// The side bar's Favorites page.
#pragma once

#include "chrome/SideBarPanel.h"

class CFavoritesPanel : public CSideBarPanel {
public:
    CFavoritesPanel();
    ~CFavoritesPanel() override;
    BOOL Refresh(BOOL bAll) override;
    void Clear() override;
    BOOL Fill() override;
    BOOL Create(CWnd* pParent) override;
    CWnd* GetWindow() override;
    CString GetTitle() override;

private:
    CString m_strTitle;
};
