// What the option pages' window tests share: reading and clicking a page's
// controls, the check-box exchange table, and a message-box answerer.
#pragma once

#include "support/CStringText.h"
#include "win/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagetest {

// The static that holds a message box's text.
inline constexpr int kMessageBoxText = 0xFFFF;

inline std::string WindowText(HWND hWnd)
{
    int nLength = ::GetWindowTextLengthA(hWnd);
    std::vector<char> sz((size_t)nLength + 1, '\0');
    ::GetWindowTextA(hWnd, sz.data(), nLength + 1);
    return sz.data();
}

inline std::vector<std::string> ComboItems(HWND hCombo)
{
    std::vector<std::string> items;
    int n = (int)::SendMessageA(hCombo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        std::vector<char> sz((size_t)::SendMessageA(hCombo, CB_GETLBTEXTLEN, (WPARAM)i, 0) + 1, '\0');
        ::SendMessageA(hCombo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)sz.data());
        items.push_back(sz.data());
    }
    return items;
}

inline std::vector<std::string> ComboItems(CWnd& page, int nID)
{
    return ComboItems(::GetDlgItem(page.m_hWnd, nID));
}

inline void Click(CWnd& page, int nID)
{
    HWND hButton = ::GetDlgItem(page.m_hWnd, nID);
    ASSERT_NE(hButton, nullptr) << nID;
    page.SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)hButton);
}

inline bool Enabled(CWnd& page, int nID)
{
    return ::IsWindowEnabled(::GetDlgItem(page.m_hWnd, nID)) != FALSE;
}

inline std::string ItemText(CWnd& page, int nID)
{
    return WindowText(::GetDlgItem(page.m_hWnd, nID));
}

template <class Page>
struct CheckField {
    int nIDC;
    BOOL Page::*pMember;
};

// One member at a time set: only its box shows checked; one box at a time
// checked: only its member is saved set. A swapped or missing id fails.
template <class Page>
void ExpectChecksExchange(Page& page, const std::vector<CheckField<Page>>& fields)
{
    for (const auto& hot : fields) {
        for (const auto& f : fields)
            page.*(f.pMember) = &f == &hot;
        ASSERT_TRUE(page.UpdateData(FALSE));
        for (const auto& f : fields)
            EXPECT_EQ(page.IsDlgButtonChecked(f.nIDC), &f == &hot ? 1u : 0u) << "load " << hot.nIDC << ": " << f.nIDC;
    }
    for (const auto& hot : fields) {
        for (const auto& f : fields)
            page.CheckDlgButton(f.nIDC, &f == &hot ? BST_CHECKED : BST_UNCHECKED);
        ASSERT_TRUE(page.UpdateData(TRUE));
        for (const auto& f : fields)
            EXPECT_EQ(page.*(f.pMember), &f == &hot ? TRUE : FALSE) << "save " << hot.nIDC << ": " << f.nIDC;
    }
}

// Answers every message box of the thread with OK while it lives and keeps
// their texts: the prompts of refused fields come from inside UpdateData.
class CBoxAnswerer {
public:
    CBoxAnswerer()
    {
        s_pActive = this;
        m_nTimer = ::SetTimer(nullptr, 0, 20, OnTick);
    }
    ~CBoxAnswerer()
    {
        ::KillTimer(nullptr, m_nTimer);
        s_pActive = nullptr;
    }
    CBoxAnswerer(const CBoxAnswerer&) = delete;
    CBoxAnswerer& operator=(const CBoxAnswerer&) = delete;
    std::vector<std::string> texts;

private:
    static BOOL CALLBACK Answer(HWND hWnd, LPARAM)
    {
        char szClass[16] = "";
        ::GetClassNameA(hWnd, szClass, sizeof szClass);
        HWND hText = ::GetDlgItem(hWnd, kMessageBoxText);
        if (lstrcmpA(szClass, "#32770") != 0 || !hText || !::IsWindowVisible(hWnd))
            return TRUE;
        if (hWnd == s_pActive->m_hLast && ::IsWindow(hWnd))
            return TRUE;
        s_pActive->m_hLast = hWnd;
        s_pActive->texts.push_back(WindowText(hText));
        ::PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)::GetDlgItem(hWnd, IDOK));
        return TRUE;
    }
    static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_pActive)
            ::EnumThreadWindows(::GetCurrentThreadId(), Answer, 0);
    }
    static inline CBoxAnswerer* s_pActive = nullptr;
    UINT_PTR m_nTimer = 0;
    HWND m_hLast = nullptr;
};

} // namespace pagetest
