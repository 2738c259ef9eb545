// Command targets and message maps.
//
// A message map is a static table of entries, one per ON_ macro. Each entry
// holds a small function (a capture-less lambda written by the macro inside a
// member function of the class, so it may call protected handlers) that
// unpacks WPARAM/LPARAM and calls the handler with its own typed signature:
// a handler with the wrong signature does not compile. Tables chain to the
// base class's table; the most derived entry wins.
//
// Commands (WM_COMMAND, update-UI, WM_NOTIFY) go through OnCmdMsg, which
// frames override to route: active child frame, its view, the frame, then
// the application.
//
// A command target may also be a COM object: its interfaces are nested
// parts listed in an interface map (at the end of this file).
#pragma once

#include "base/Object.h"
#include "win/WinTypes.h"

#include <type_traits>

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;

struct AFX_INTERFACEMAP;
struct AFX_EVENTSINKMAP;

// Codes of OnCmdMsg besides control notification codes.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// Framework messages.
#define WM_IDLEUPDATECMDUI 0x0363     // wParam: disable items that have no handler
#define WM_SETMESSAGESTRING 0x0362    // wParam: string id, or lParam: text
#define WM_POPMESSAGESTRING 0x0375
#define WM_RECALCPARENT 0x0368
#define WM_SIZEPARENT 0x0361
#define WM_INITIALUPDATE 0x0364
#define WM_REFLECT_BASE 0xBC00        // notifications reflected to the control: base + message

// What a handler receives and returns; filled by the dispatcher.
struct AFX_MSGCALL {
    UINT nMsg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT lResult;
    UINT nID;       // command or control id (commands, notifications)
    int nCode;      // notification code
    void* pExtra;   // CCmdUI* for update-UI, NMHDR* for notifications
};

// Returns TRUE when the entry handled the call (the _EX forms may decline).
typedef BOOL (*AFX_PMSG)(CCmdTarget* pTarget, AFX_MSGCALL& call);

enum AfxEntryKind : UINT {
    AfxEntryMessage = 1,    // nMessage is the message
    AfxEntryRegistered,     // nMessage is 0; pRegistered points at the message number
    AfxEntryCommand,        // WM_COMMAND with nCode (CN_COMMAND or a control code) on nID..nLastID
    AfxEntryUpdateUI,       // update-UI on nID..nLastID
    AfxEntryNotify,         // WM_NOTIFY with nCode on nID..nLastID
    AfxEntryReflect,        // WM_NOTIFY / WM_COMMAND / WM_DRAWITEM... reflected back to the control
};

struct AFX_MSGMAP_ENTRY {
    UINT nKind;
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    const UINT* pRegistered;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Passed to OnCmdMsg by a caller that only asks whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
};

// pExtra of OnCmdMsg for WM_NOTIFY (nCode is MAKELONG(code, WM_NOTIFY)).
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Looks for a handler of command nID with code nCode in this target's
    // map. With pHandlerInfo it only answers whether one exists.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }
    static const AFX_MSGMAP* GetThisMessageMap();

    // Finds the entry for a window message, most derived first.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMsg) const;
    // Finds the entry for a command, update-UI or notification.
    const AFX_MSGMAP_ENTRY* FindCommandEntry(UINT nKind, UINT nCode, UINT nID) const;

    // ---- COM objects: the interface map (macros at the end of this file)
    //
    // One reference count for the object and all its interface parts. It
    // starts at 1, the reference of whoever made the object: COM clients
    // come and go above it, and the maker ends its own share with
    // ExternalRelease (or deletes the object when no client holds it).
    // Objects are used on the thread that made them (single-threaded
    // apartment), so the count is a plain number.
    DWORD m_dwRef = 1;

    // The part answering iid (an IID*), without AddRef; NULL when there is
    // none. IUnknown is the first part of the most basic map that has one.
    LPUNKNOWN GetInterface(const void* iid);
    HRESULT InternalQueryInterface(const void* iid, LPVOID* ppvObj);
    // What the parts' IUnknown methods forward to. There is no aggregation,
    // so these are the object's own lookup and count.
    HRESULT ExternalQueryInterface(const void* iid, LPVOID* ppvObj);
    DWORD ExternalAddRef();
    DWORD ExternalRelease();
    // Runs when the count reaches 0; deletes the object. An object owned
    // elsewhere (a member, one the program deletes itself) overrides it.
    virtual void OnFinalRelease();

    virtual const AFX_INTERFACEMAP* GetInterfaceMap() const { return GetThisInterfaceMap(); }
    static const AFX_INTERFACEMAP* GetThisInterfaceMap();

    // ---- events of hosted controls: the event sink map (win/EventSink.h)
    //
    // Runs the handler of event dispid from control nCtlID, most derived map
    // first; FALSE when there is none. *phr is what the entry answered: S_OK,
    // or a DISP_E_ code when the arguments did not fit the handler.
    BOOL OnEvent(UINT nCtlID, DISPID dispid, DISPPARAMS* pDispParams, UINT* puArgErr, HRESULT* phr);
    virtual const AFX_EVENTSINKMAP* GetEventSinkMap() const { return GetThisEventSinkMap(); }
    static const AFX_EVENTSINKMAP* GetThisEventSinkMap();
};

// Update-UI: the one object that tells a menu item, a toolbar button or a
// status pane whether it is enabled, checked, or what it says. Bars derive
// their own with the same members.
class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);   // 0 off, 1 on, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);

    // Asks pTarget's route for an update handler; when there is none and
    // bDisableIfNoHndler is set, disables the item unless a command handler exists.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;      // the popup being walked, or NULL
    CMenu* m_pSubMenu = nullptr;   // the item's own popup, when it has one
    CWnd* m_pOther = nullptr;      // the bar or control, when not a menu
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

// ---- message map macros --------------------------------------------------

#define DECLARE_MESSAGE_MAP()                                   \
protected:                                                      \
    static const AFX_MSGMAP* GetThisMessageMap();               \
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); } \
                                                                \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                       \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                  \
    {                                                                \
        typedef theClass ThisClass;                                  \
        typedef baseClass TheBaseClass;                              \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                             \
    {0, 0, 0, 0, 0, nullptr, nullptr}};                                               \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap;                                                           \
    }

#define AFX_THIS(t) static_cast<ThisClass*>(t)

// A window message with a handler LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                            \
    {AfxEntryMessage, (UINT)(message), 0, 0, 0, nullptr,                                          \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         c.lResult = AFX_THIS(t)->memberFxn(c.wParam, c.lParam);                                 \
         return TRUE;                                                                             \
     }},

#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                        \
    {AfxEntryRegistered, 0, 0, 0, 0, &(nMessageVariable),                                         \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         c.lResult = AFX_THIS(t)->memberFxn(c.wParam, c.lParam);                                 \
         return TRUE;                                                                             \
     }},

// Commands: void fn(); the range form gets the id: void fn(UINT nID).
#define ON_COMMAND(id, memberFxn)                                                                 \
    {AfxEntryCommand, WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), nullptr,                    \
     [](CCmdTarget* t, AFX_MSGCALL&) -> BOOL {                                                    \
         AFX_THIS(t)->memberFxn();                                                                \
         return TRUE;                                                                             \
     }},

#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                   \
    {AfxEntryCommand, WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), nullptr,                \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         AFX_THIS(t)->memberFxn(c.nID);                                                           \
         return TRUE;                                                                             \
     }},

#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                       \
    {AfxEntryUpdateUI, WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), nullptr,         \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         AFX_THIS(t)->memberFxn(static_cast<CCmdUI*>(c.pExtra));                                  \
         return TRUE;                                                                             \
     }},

#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                         \
    {AfxEntryUpdateUI, WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), nullptr,     \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         AFX_THIS(t)->memberFxn(static_cast<CCmdUI*>(c.pExtra));                                  \
         return TRUE;                                                                             \
     }},

// Control notifications through WM_COMMAND: void fn().
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                    \
    {AfxEntryCommand, WM_COMMAND, (UINT)(WORD)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr,     \
     [](CCmdTarget* t, AFX_MSGCALL&) -> BOOL {                                                    \
         AFX_THIS(t)->memberFxn();                                                                \
         return TRUE;                                                                             \
     }},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)

// WM_NOTIFY: void fn(NMHDR*, LRESULT*); the range form: void fn(UINT nID, NMHDR*, LRESULT*);
// the _EX forms return BOOL (FALSE: not handled, go on): BOOL fn(UINT nID, NMHDR*, LRESULT*).
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                     \
    {AfxEntryNotify, WM_NOTIFY, (UINT)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr,             \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);                                      \
         AFX_THIS(t)->memberFxn(n->pNMHDR, n->pResult);                                           \
         return TRUE;                                                                             \
     }},

#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                       \
    {AfxEntryNotify, WM_NOTIFY, (UINT)(wNotifyCode), (UINT)(id), (UINT)(idLast), nullptr,         \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);                                      \
         AFX_THIS(t)->memberFxn(c.nID, n->pNMHDR, n->pResult);                                    \
         return TRUE;                                                                             \
     }},

#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                  \
    {AfxEntryNotify, WM_NOTIFY, (UINT)(wNotifyCode), (UINT)(id), (UINT)(id), nullptr,             \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);                                      \
         return AFX_THIS(t)->memberFxn(c.nID, n->pNMHDR, n->pResult);                             \
     }},

#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                                    \
    {AfxEntryNotify, WM_NOTIFY, (UINT)(wNotifyCode), (UINT)(id), (UINT)(idLast), nullptr,         \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);                                      \
         return AFX_THIS(t)->memberFxn(c.nID, n->pNMHDR, n->pResult);                             \
     }},

// Notifications the parent reflects back to the control that sent them:
// void fn(NMHDR*, LRESULT*), or BOOL fn(NMHDR*, LRESULT*) for _EX (FALSE lets
// the parent handle it too).
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                 \
    {AfxEntryReflect, WM_NOTIFY, (UINT)(wNotifyCode), 0, 0, nullptr,                              \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);                                      \
         AFX_THIS(t)->memberFxn(n->pNMHDR, n->pResult);                                           \
         return TRUE;                                                                             \
     }},

#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                              \
    {AfxEntryReflect, WM_NOTIFY, (UINT)(wNotifyCode), 0, 0, nullptr,                              \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);                                      \
         return AFX_THIS(t)->memberFxn(n->pNMHDR, n->pResult);                                    \
     }},

// A window message whose handler has a cracked signature; the body runs
// with t (the target) and c (the call) in scope.
#define AFX_ON_WM(message, body)                                                                  \
    {AfxEntryMessage, (UINT)(message), 0, 0, 0, nullptr,                                          \
     [](CCmdTarget* t, AFX_MSGCALL& c) -> BOOL {                                                  \
         (void)c;                                                                                 \
         body;                                                                                    \
         return TRUE;                                                                             \
     }},

#define AFX_PT(lp) CPoint((short)LOWORD(lp), (short)HIWORD(lp))

#define ON_WM_CREATE() AFX_ON_WM(WM_CREATE, c.lResult = AFX_THIS(t)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)))
#define ON_WM_NCCREATE() AFX_ON_WM(WM_NCCREATE, c.lResult = AFX_THIS(t)->OnNcCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)))
#define ON_WM_DESTROY() AFX_ON_WM(WM_DESTROY, AFX_THIS(t)->OnDestroy())
#define ON_WM_CLOSE() AFX_ON_WM(WM_CLOSE, AFX_THIS(t)->OnClose())
#define ON_WM_PAINT() AFX_ON_WM(WM_PAINT, AFX_THIS(t)->OnPaint())
#define ON_WM_NCPAINT() AFX_ON_WM(WM_NCPAINT, AFX_THIS(t)->OnNcPaint())
#define ON_WM_SIZE() AFX_ON_WM(WM_SIZE, AFX_THIS(t)->OnSize((UINT)c.wParam, (short)LOWORD(c.lParam), (short)HIWORD(c.lParam)))
#define ON_WM_TIMER() AFX_ON_WM(WM_TIMER, AFX_THIS(t)->OnTimer((UINT_PTR)c.wParam))
#define ON_WM_MOUSEMOVE() AFX_ON_WM(WM_MOUSEMOVE, AFX_THIS(t)->OnMouseMove((UINT)c.wParam, AFX_PT(c.lParam)))
#define ON_WM_LBUTTONDOWN() AFX_ON_WM(WM_LBUTTONDOWN, AFX_THIS(t)->OnLButtonDown((UINT)c.wParam, AFX_PT(c.lParam)))
#define ON_WM_LBUTTONUP() AFX_ON_WM(WM_LBUTTONUP, AFX_THIS(t)->OnLButtonUp((UINT)c.wParam, AFX_PT(c.lParam)))
#define ON_WM_LBUTTONDBLCLK() AFX_ON_WM(WM_LBUTTONDBLCLK, AFX_THIS(t)->OnLButtonDblClk((UINT)c.wParam, AFX_PT(c.lParam)))
#define ON_WM_RBUTTONDOWN() AFX_ON_WM(WM_RBUTTONDOWN, AFX_THIS(t)->OnRButtonDown((UINT)c.wParam, AFX_PT(c.lParam)))
#define ON_WM_RBUTTONUP() AFX_ON_WM(WM_RBUTTONUP, AFX_THIS(t)->OnRButtonUp((UINT)c.wParam, AFX_PT(c.lParam)))
#define ON_WM_MBUTTONDOWN() AFX_ON_WM(WM_MBUTTONDOWN, AFX_THIS(t)->OnMButtonDown((UINT)c.wParam, AFX_PT(c.lParam)))
#define ON_WM_MOUSEWHEEL() AFX_ON_WM(WM_MOUSEWHEEL, c.lResult = AFX_THIS(t)->OnMouseWheel((UINT)LOWORD(c.wParam), (short)HIWORD(c.wParam), AFX_PT(c.lParam)))
#define ON_WM_ERASEBKGND() AFX_ON_WM(WM_ERASEBKGND, c.lResult = AFX_THIS(t)->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam))))
#define ON_WM_SYSCOMMAND() AFX_ON_WM(WM_SYSCOMMAND, AFX_THIS(t)->OnSysCommand((UINT)c.wParam, c.lParam))
#define ON_WM_DROPFILES() AFX_ON_WM(WM_DROPFILES, AFX_THIS(t)->OnDropFiles(reinterpret_cast<HDROP>(c.wParam)))
#define ON_WM_INITMENUPOPUP() AFX_ON_WM(WM_INITMENUPOPUP, AFX_THIS(t)->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), (UINT)LOWORD(c.lParam), (BOOL)HIWORD(c.lParam)))
#define ON_WM_NCACTIVATE() AFX_ON_WM(WM_NCACTIVATE, c.lResult = AFX_THIS(t)->OnNcActivate((BOOL)c.wParam))
#define ON_WM_NCHITTEST() AFX_ON_WM(WM_NCHITTEST, c.lResult = AFX_THIS(t)->OnNcHitTest(AFX_PT(c.lParam)))
#define ON_WM_NCCALCSIZE() AFX_ON_WM(WM_NCCALCSIZE, AFX_THIS(t)->OnNcCalcSize((BOOL)c.wParam, reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam)))
#define ON_WM_MDIACTIVATE() AFX_ON_WM(WM_MDIACTIVATE, AFX_THIS(t)->OnMDIActivate(reinterpret_cast<HWND>(c.lParam) == AFX_THIS(t)->m_hWnd, CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))))
#define ON_WM_PARENTNOTIFY() AFX_ON_WM(WM_PARENTNOTIFY, AFX_THIS(t)->OnParentNotify((UINT)LOWORD(c.wParam), c.lParam))
#define ON_WM_ACTIVATE() AFX_ON_WM(WM_ACTIVATE, AFX_THIS(t)->OnActivate((UINT)LOWORD(c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), (BOOL)HIWORD(c.wParam)))
#define ON_WM_ENDSESSION() AFX_ON_WM(WM_ENDSESSION, AFX_THIS(t)->OnEndSession((BOOL)c.wParam))
#define ON_WM_SETTINGCHANGE() AFX_ON_WM(WM_SETTINGCHANGE, AFX_THIS(t)->OnSettingChange((UINT)c.wParam, reinterpret_cast<LPCTSTR>(c.lParam)))
#define ON_WM_MEASUREITEM() AFX_ON_WM(WM_MEASUREITEM, AFX_THIS(t)->OnMeasureItem((int)c.wParam, reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); c.lResult = TRUE)
#define ON_WM_DRAWITEM() AFX_ON_WM(WM_DRAWITEM, AFX_THIS(t)->OnDrawItem((int)c.wParam, reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); c.lResult = TRUE)
#define ON_WM_MENUSELECT() AFX_ON_WM(WM_MENUSELECT, AFX_THIS(t)->OnMenuSelect((UINT)LOWORD(c.wParam), (UINT)HIWORD(c.wParam), reinterpret_cast<HMENU>(c.lParam)))
#define ON_WM_SETTEXT() AFX_ON_WM(WM_SETTEXT, c.lResult = AFX_THIS(t)->OnSetText(c.wParam, c.lParam))
#define ON_WM_GETTEXT() AFX_ON_WM(WM_GETTEXT, c.lResult = AFX_THIS(t)->OnGetText(c.wParam, c.lParam))

// ---- interface map macros ------------------------------------------------
//
// A framework object implements COM interfaces as nested "parts", one per
// interface, each a member object deriving from the interface:
//
//     class CSite : public CCmdTarget {
//         DECLARE_INTERFACE_MAP()
//         BEGIN_INTERFACE_PART(OleCommandTarget, IOleCommandTarget)
//             STDMETHOD(QueryStatus)(...);
//             STDMETHOD(Exec)(...);
//         END_INTERFACE_PART(OleCommandTarget)    // member m_xOleCommandTarget
//     };
//     BEGIN_INTERFACE_MAP(CSite, CCmdTarget)
//         INTERFACE_PART(CSite, IID_IOleCommandTarget, OleCommandTarget)
//     END_INTERFACE_MAP()
//
// The part's own QueryInterface, AddRef and Release (declared by the macro)
// forward to pThis->ExternalQueryInterface, ExternalAddRef and
// ExternalRelease, with pThis from METHOD_PROLOGUE(CSite, OleCommandTarget).
//
// No offset arithmetic: offsetof is undefined for classes with virtual
// functions, so each part keeps a pointer to its owner, set by a default
// member initializer, and METHOD_PROLOGUE casts it down to the class that
// declared the part. The map reaches a part through a small function written
// inside that class. Parts cannot be copied, so neither can their owner.

struct AFX_INTERFACEMAP_ENTRY {
    const IID* piid;                          // NULL ends the table
    LPUNKNOWN (*pfnGetPart)(CCmdTarget* pThis);
};

struct AFX_INTERFACEMAP {
    const AFX_INTERFACEMAP* (*pfnGetBaseMap)();  // NULL for CCmdTarget's
    const AFX_INTERFACEMAP_ENTRY* pEntries;
};

#define DECLARE_INTERFACE_MAP()                                                                   \
protected:                                                                                        \
    static const AFX_INTERFACEMAP* GetThisInterfaceMap();                                         \
    const AFX_INTERFACEMAP* GetInterfaceMap() const override { return GetThisInterfaceMap(); }    \
                                                                                                  \
private:

#define BEGIN_INTERFACE_MAP(theClass, baseClass)                                                  \
    const AFX_INTERFACEMAP* theClass::GetThisInterfaceMap()                                       \
    {                                                                                             \
        typedef baseClass TheBaseClass;                                                           \
        static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {

#define INTERFACE_PART(theClass, iid, localClass)                                                 \
    {&(iid), [](CCmdTarget* p) -> LPUNKNOWN { return &static_cast<theClass*>(p)->m_x##localClass; }},

#define END_INTERFACE_MAP()                                                                       \
    {nullptr, nullptr}};                                                                          \
        static const AFX_INTERFACEMAP interfaceMap = {&TheBaseClass::GetThisInterfaceMap,        \
                                                      &_interfaceEntries[0]};                     \
        return &interfaceMap;                                                                     \
    }

#define BEGIN_INTERFACE_PART(localClass, baseInterface)                                           \
    class X##localClass : public baseInterface {                                                  \
    public:                                                                                       \
        explicit X##localClass(CCmdTarget* pOwner) : m_pOwner(pOwner) {}                          \
        X##localClass(const X##localClass&) = delete;                                             \
        X##localClass& operator=(const X##localClass&) = delete;                                  \
        STDMETHOD_(ULONG, AddRef)();                                                              \
        STDMETHOD_(ULONG, Release)();                                                             \
        STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj);                                    \
        CCmdTarget* const m_pOwner;

#define END_INTERFACE_PART(localClass)                                                            \
    } m_x##localClass{this};

// Inside a method of part X##localClass: pThis, the theClass that owns it.
#define METHOD_PROLOGUE(theClass, localClass)                                                     \
    static_assert(std::is_same<std::remove_cv_t<std::remove_pointer_t<decltype(this)>>,           \
                               theClass::X##localClass>::value,                                   \
                  "METHOD_PROLOGUE names the part it is used in");                                \
    theClass* pThis = static_cast<theClass*>(m_pOwner);                                           \
    (void)pThis;
