// Drives a modal box as a user would, from inside its own modal loop: a
// thread timer runs the next step as soon as its condition holds. Steps only
// post their clicks, so a step that opens another box (the file box, a
// question) returns at once and the next step runs inside that box's loop.
// A deadline closes every box of the thread so that no fault hangs a test.
#pragma once

#include <windows.h>

#include <dlgs.h>

#include <functional>
#include <string>
#include <vector>

class CModalScript {
public:
    // ready NULL: run at the next tick.
    void Then(std::function<bool()> ready, std::function<void()> act)
    {
        m_steps.push_back({std::move(ready), std::move(act)});
    }
    void Then(std::function<void()> act) { Then(nullptr, std::move(act)); }

    // Call just before DoModal.
    void Start(DWORD timeoutMs = 15000)
    {
        s_pRunning = this;
        m_nNext = 0;
        m_bTimedOut = false;
        m_dwDeadline = ::GetTickCount() + timeoutMs;
        m_nTimer = ::SetTimer(nullptr, 0, 20, OnTick);
    }
    ~CModalScript() { Stop(); }
    CModalScript() = default;
    CModalScript(const CModalScript&) = delete;
    CModalScript& operator=(const CModalScript&) = delete;

    // Ends the timer; Reset also forgets the steps, for the next box.
    void Stop()
    {
        if (m_nTimer)
            ::KillTimer(nullptr, m_nTimer);
        m_nTimer = 0;
        if (s_pRunning == this)
            s_pRunning = nullptr;
    }
    void Reset()
    {
        Stop();
        m_steps.clear();
        m_nNext = 0;
    }

    bool Finished() const { return m_nNext == m_steps.size(); }
    bool TimedOut() const { return m_bTimedOut; }
    // Steps run so far, for the message of a failed test.
    size_t StepsRun() const { return m_nNext; }

    // The file box's name field: an edit (edt1), or the edit inside the combo
    // box cmb13 (a ComboBoxEx around a combo box around the edit).
    static HWND FileNameField(HWND hWndFileBox)
    {
        if (HWND hEdit = ::GetDlgItem(hWndFileBox, edt1))
            return hEdit;
        HWND hEdit = nullptr;
        if (HWND hCombo = ::GetDlgItem(hWndFileBox, cmb13))
            ::EnumChildWindows(hCombo, FindEdit, (LPARAM)&hEdit);
        return hEdit;
    }

    // The thread's visible dialog boxes owned by hWndOwner.
    static HWND FindOwnedBox(HWND hWndOwner)
    {
        FindData data = {hWndOwner, nullptr};
        ::EnumThreadWindows(::GetCurrentThreadId(), FindOwned, (LPARAM)&data);
        return data.hWndFound;
    }
    static void Click(HWND hWndBox, int nID)
    {
        ::PostMessageA(hWndBox, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)::GetDlgItem(hWndBox, nID));
    }
    static std::string ItemText(HWND hWndBox, int nID)
    {
        char text[1024] = "";
        ::GetDlgItemTextA(hWndBox, nID, text, sizeof text);
        return text;
    }

private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    struct FindData {
        HWND hWndOwner;
        HWND hWndFound;
    };

    static BOOL CALLBACK FindEdit(HWND hWnd, LPARAM lParam)
    {
        char szClass[16] = "";
        ::GetClassNameA(hWnd, szClass, sizeof szClass);
        if (lstrcmpiA(szClass, "Edit") != 0)
            return TRUE;
        *(HWND*)lParam = hWnd;
        return FALSE;
    }
    static BOOL CALLBACK FindOwned(HWND hWnd, LPARAM lParam)
    {
        FindData* pData = (FindData*)lParam;
        char szClass[16] = "";
        ::GetClassNameA(hWnd, szClass, sizeof szClass);
        if (lstrcmpA(szClass, "#32770") == 0 && ::IsWindowVisible(hWnd) &&
            ::GetWindow(hWnd, GW_OWNER) == pData->hWndOwner) {
            pData->hWndFound = hWnd;
            return FALSE;
        }
        return TRUE;
    }
    static BOOL CALLBACK CancelBox(HWND hWnd, LPARAM)
    {
        char szClass[16] = "";
        ::GetClassNameA(hWnd, szClass, sizeof szClass);
        if (lstrcmpA(szClass, "#32770") == 0)
            ::PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }

    static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD)
    {
        CModalScript* p = s_pRunning;
        if (!p || p->m_bInStep)
            return;
        if ((LONG)(::GetTickCount() - p->m_dwDeadline) > 0) {
            p->m_bTimedOut = true;
            ::EnumThreadWindows(::GetCurrentThreadId(), CancelBox, 0);
            return;
        }
        if (p->Finished())
            return;
        Step& step = p->m_steps[p->m_nNext];
        if (step.ready && !step.ready())
            return;
        p->m_bInStep = true;
        p->m_nNext++;
        step.act();
        p->m_bInStep = false;
    }

    static inline CModalScript* s_pRunning = nullptr;
    std::vector<Step> m_steps;
    size_t m_nNext = 0;
    bool m_bTimedOut = false;
    bool m_bInStep = false;
    DWORD m_dwDeadline = 0;
    UINT_PTR m_nTimer = 0;
};
