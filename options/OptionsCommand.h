// The options command's side of the pages: the nineteen pages of one run,
// the page member each setting binding is carried by, and the frame,
// profile and registry as the portable apply sees them.
#pragma once

#include "options/FilterPages.h"
#include "options/GeneralPages.h"
#include "options/MousePages.h"
#include "options/OtherPage.h"
#include "options/SavePages.h"
#include "options/TabPages.h"
#include "options/WindowPages.h"
#include "options/core/OptionsApply.h"

// The pages of one run, in page-number order.
struct OptionsPageSet {
    CGeneralProp general;
    CConfirmProp confirm;
    CStartProp start;
    CDeleteProp del;
    CWindowProp window;
    CMenuProp menu;
    CToolbarProp toolbars;
    CStatusBarProp statusBar;
    CCollectorProp collector;
    CTabProp tab;
    CTabStyleProp tabStyle;
    CSaveProp save;
    CDownProp down;
    CFtpProp ftp;
    CGestureProp gesture;
    CMouseProp mouse;
    CPopupDlg popup;
    CUrlFilterProp urlFilter;
    COtherProp other;

    // By page number (OptionsPage).
    CSAPrefsSubDlg* Page(int nPage);
};

// The page member a binding is carried by: one of the pointers is set.
// DefaultProperty is carried by the Download page's six boxes (bComposite).
struct OptionMember {
    CSAPrefsSubDlg* pPage = nullptr;
    int* pInt = nullptr;
    DWORD* pDword = nullptr;
    CString* pString = nullptr;
    bool bComposite = false;
};
OptionMember FindOptionMember(OptionsPageSet& pages, const OptionBinding& binding);

// The values into the page members, and back out of them after the run
// (what a control cannot show is taken from filled).
void FillOptionPages(OptionsPageSet& pages, const OptionValues& filled);
OptionValues ReadOptionPages(OptionsPageSet& pages, const OptionValues& filled);

// The running program as the apply sees it.
class CFrameOptionsTarget : public IOptionsTarget {
public:
    OptionValue GetHolder(const SettingRow& row) override;
    void SetHolder(const SettingRow& row, const OptionValue& value) override;
    CString ReadStored(const StringSetting& row) override;
    bool WriteKey(const SettingRow& row, const OptionValue& value) override;
    CString DefaultFolder(const SettingRow& row) override;
    CString ProgramFolder() override;
    CString ModulePath() override;
    bool GetRegistryString(OptionExtra place, CString& strValue) override;
    bool SetRegistryString(OptionExtra place, const CString& strValue) override;
    bool GetRegistryDword(OptionExtra place, unsigned long& dwValue) override;
    bool SetRegistryDword(OptionExtra place, unsigned long dwValue) override;
    bool DeleteRegistryValue(OptionExtra place) override;
    bool IsFullScreen() override;
    bool IsAutoHide() override;
    void Run(OptionAction action, const SettingRow* pRow, int nValue) override;

    // The running program file; tests give another.
    static CString (*s_pfnModulePath)();
};
