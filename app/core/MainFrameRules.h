// The main frame's decisions that need no window: the ticks of its timers,
// the open queue, what a system command, the show/hide hot key and an
// application-command key do, and where a list's selection goes after a
// Delete. The frame's window code carries them out.
#pragma once

#include "base/CString.h"
#include "base/Collections.h"

#include <functional>

// ---- TIMER_UI_UPDATE

struct UiTick {
    bool bRefreshBars;  // the toolbar and the status bar's buttons, besides the status bar
    bool bSavePages;    // Visiting.ini
};
// One 750 ms tick: the bars every other tick while the window is active, the
// open pages on the 41st when they changed. nUiTicks runs 0 to 40.
UiTick UiTimerTick(int& nUiTicks, bool bFrameActive, bool bOpenPagesChanged);

// ---- TIMER_ANIMATE_ICON

struct AnimTick {
    bool bReset;      // back to the first frame: the loading has ended
    bool bNextFrame;
};
// One 250 ms tick: the pages are asked on every seventh tick only.
AnimTick AnimateIconTick(int& nBusyCheckTicks, BOOL& bPagesBusy, const std::function<bool()>& isAnyPageLoading);

// ---- TIMER_OPEN_QUEUE

// Pages a tick opens: six, or one when an interval is set.
int OpenQueueBatch(int nInterval);
// The period: the interval in seconds, or 20 ms without one.
unsigned OpenQueuePeriod(int nInterval);

// What the queue asks of the world; the frame's is real, tests give fakes.
class COpenQueueHost {
public:
    virtual ~COpenQueueHost() = default;
    // The timer's id, 0 when none could be set.
    virtual UINT_PTR StartQueueTimer(unsigned nPeriodMs) = 0;
    virtual void StopQueueTimer() = 0;
    // FALSE: the address could not be opened (it is dropped all the same).
    virtual BOOL OpenQueuedPage(const CString& strUrl) = 0;
    virtual BOOL RunQueuedProgram(const CString& strUrl) = 0;
    // The question before a program that is not on this computer's drives.
    virtual BOOL ConfirmRemoteProgram(const CString& strUrl) = 0;
    // Whether a drive letter is a network share mapped to it.
    virtual BOOL IsRemoteDrive(char chDrive) = 0;
};

// The frame's members the queue works on.
struct OpenQueueState {
    CStringList& listOpenQueue;
    UINT_PTR& nOpenQueueTimer;
    int& nNewSequence;
    int& nSavedNewSequence;
    int nInterval;
};

// Before the pages of an open-all: new tabs go to the end. The user's
// policy is put aside only when no queue runs, or a second fill would put
// aside the 0 of the first.
void BeginOpenAll(OpenQueueState& state);
// After it, nTaken addresses opened or queued: more than one starts the
// timer; otherwise the policy comes back, unless a queue still runs.
void EndOpenAll(OpenQueueState& state, COpenQueueHost& host, int nTaken);
// One tick: a batch from the head of the queue; an empty queue stops the
// timer and brings the policy back.
void OpenQueueTick(OpenQueueState& state, COpenQueueHost& host);
// The policy the settings file keeps: the one put aside while a queue runs.
int NewSequenceToSave(const OpenQueueState& state);

// ---- WM_SYSCOMMAND

enum class SysCommandAction {
    Default,           // the system's handling
    HideToTray,        // post ID_FILE_HIDE_SHOW instead
    CloseAllAndHide,   // close all pages, then post ID_FILE_HIDE_SHOW
    AskPassword,       // the restore waits for the protected page's password
};
struct SysCommandContext {
    bool bWayBack;            // the hot key is registered or the tray icon is there
    bool bMinimizeToTray;
    bool bCloseToTray;
    bool bCloseAllWhenCloseToTray;
    bool bIconic;
    bool bActivePageProtected;
};
// nCommand is the system command (the low four bits are ignored).
SysCommandAction ChooseSysCommandAction(UINT nCommand, const SysCommandContext& context);

// ---- the show/hide hot key

enum class HotKeyAction {
    Nothing,       // there would be no way back
    Restore,       // show and restore
    AskPassword,   // show, then the protected page's password decides
    Hide,
};
struct HotKeyContext {
    bool bShown;               // visible and not minimized
    bool bActivePageProtected;
    bool bNoPassword;          // wParam nonzero: a later copy's hand-off
    bool bWayBack;             // the hot key is registered or the tray icon is there
    bool bMonitorVisible;
};
HotKeyAction ChooseHotKeyAction(const HotKeyContext& context);
// Hiding needs a way back, or a monitor window that stays on screen.
bool CanHideMainWindow(bool bWayBack, bool bMonitorVisible);

// A held hot key repeats WM_HOTKEY where the system ignores MOD_NOREPEAT:
// one press acts once, until the key is seen released. A key already up
// when its message is handled was let go in between: a new press.
class CHotKeyRepeatFilter {
public:
    // TRUE when this WM_HOTKEY is a new press; bKeyDown is the key's state now.
    bool Press(bool bKeyDown);
    // The key's state, looked at while held.
    void Poll(bool bKeyDown);
    bool IsHeld() const { return m_bHeld; }

private:
    bool m_bHeld = false;
};

// ---- WM_APPCOMMAND

enum class AppCommandKind { None, Back, Forward, Refresh, Post };
struct AppCommandAction {
    AppCommandKind kind;
    UINT nCommand;  // the command posted, for Post
};
AppCommandAction MapAppCommand(int nAppCommand);

// ---- Delete in a dropped-down list

// The item selected after item nDeleted went and nCountAfter are left: the
// same index, or the new last one; -1 for an empty list.
int SelectionAfterDelete(int nDeleted, int nCountAfter);
