// Control containment: the site of one hosted control and the container of
// the controls of one window.
//
// A window that hosts controls gets one COleControlContainer (made by the
// control-site manager, win/OccManager.h, at its first CWnd::CreateControl);
// each control gets a COleControlSite. The site is the control's client
// site, in-place site and control site, answers its ambient properties
// (through the host window's CWnd::OnAmbientProperty, then the defaults
// below) and receives its events (the host window's event sink map,
// win/EventSink.h). The container is the control's in-place frame.
//
// Every interface of a site is a part of its interface map and is found by
// QueryInterface through that map, most derived first: a site class derived
// from COleControlSite adds interfaces (IDocHostUIHandler, ...) to its own
// map, and the control finds them by querying its client site. The event
// sink is the one exception: it answers the control's event interface, whose
// IID is only known at run time, and has an identity of its own.
//
// The sites and the container are COM objects with one count each (see
// CCmdTarget). The container holds the first reference of each site and
// releases it when the control is destroyed; the site goes when the control
// lets go of it too. The host window's WM_DESTROY closes every control it
// hosts, while the controls' windows still stand.
#pragma once

#include "win/EventSink.h"
#include "win/Geometry.h"
#include "win/Wnd.h"

#include <ole2.h>
#include <ocidl.h>

#include <vector>

class COleControlContainer;

class COleControlSite : public CCmdTarget {
    DECLARE_DYNAMIC(COleControlSite)
public:
    explicit COleControlSite(COleControlContainer* pCtrlCont);
    ~COleControlSite() override;
    COleControlSite(const COleControlSite&) = delete;
    COleControlSite& operator=(const COleControlSite&) = delete;

    // Creates the control of clsid, connects its events and activates it in
    // place at rect (host client coordinates); pWndCtrl then wraps the
    // control's window, which gets the id nID. Without WS_VISIBLE the
    // window is hidden after activation. A failure leaves no control, no
    // window and pWndCtrl as it was.
    virtual HRESULT CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCTSTR lpszWindowName, DWORD dwStyle,
                                  const RECT& rect, UINT nID);
    // Closes the control (its window goes with it) and lets go of it; the
    // container's reference to this site is released, which may delete it.
    virtual BOOL DestroyControl();

    // Moves or sizes the control through IOleInPlaceObject::SetObjectRects;
    // the other flags (z order, show, hide) go to the window.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // UI-activates the control and gives it the focus; the window that had it.
    CWnd* SetFocus();
    // A key message for the control: offers it to the control's
    // IOleInPlaceActiveObject::TranslateAccelerator; TRUE when it took it.
    BOOL TranslateAccelerator(MSG* pMsg);

    COleControlContainer* m_pCtrlCont;
    // The control's window while it stands; NULL before it is made and
    // after it is gone, also when the control destroyed it itself.
    HWND GetControlWindow() const { return m_pWndCtrl ? m_pWndCtrl->m_hWnd : nullptr; }

    CWnd* m_pWndCtrl = nullptr;   // wraps the control's window
    UINT m_nID = 0;
    CRect m_rect;                 // in the host's client coordinates
    CString m_strWindowName;      // the ambient display name
    DWORD m_dwMiscStatus = 0;
    LPOLEOBJECT m_pObject = nullptr;
    LPOLEINPLACEOBJECT m_pInPlaceObject = nullptr;
    LPOLEINPLACEACTIVEOBJECT m_pActiveObject = nullptr;
    IID m_iidEvents = IID_NULL;   // the control's default source interface
    DWORD m_dwEventSink = 0;      // the connection's cookie, 0 when not connected
    BOOL m_bInPlaceActive = FALSE;
    BOOL m_bUIActive = FALSE;

protected:
    // Ambient properties the host window did not answer. TRUE with *pvar
    // filled: user mode, not UI-dead, no grab handles or hatching, no message
    // reflection, auto clip, the user's locale, the system window colours,
    // the display name.
    virtual BOOL GetAmbientDefault(DISPID dispid, VARIANT* pvar);
    // The control's default source interface, as IProvideClassInfo2 names it.
    HRESULT FindEventInterface(IID* piid);

private:
    void ConnectEvents();
    void DisconnectEvents();
    // Lets go of the control's interfaces and window; the site stays.
    void ReleaseControl();
    HWND HostWindow() const;

    DECLARE_INTERFACE_MAP()
    // The first part is the site's identity.
    BEGIN_INTERFACE_PART(OleClientSite, IOleClientSite)
        STDMETHOD(SaveObject)();
        STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, LPMONIKER* ppmk);
        STDMETHOD(GetContainer)(LPOLECONTAINER* ppContainer);
        STDMETHOD(ShowObject)();
        STDMETHOD(OnShowWindow)(BOOL fShow);
        STDMETHOD(RequestNewObjectLayout)();
    END_INTERFACE_PART(OleClientSite)

    BEGIN_INTERFACE_PART(OleIPSite, IOleInPlaceSite)
        STDMETHOD(GetWindow)(HWND* phwnd);
        STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode);
        STDMETHOD(CanInPlaceActivate)();
        STDMETHOD(OnInPlaceActivate)();
        STDMETHOD(OnUIActivate)();
        STDMETHOD(GetWindowContext)(LPOLEINPLACEFRAME* ppFrame, LPOLEINPLACEUIWINDOW* ppDoc, LPRECT lprcPosRect,
                                    LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo);
        STDMETHOD(Scroll)(SIZE scrollExtent);
        STDMETHOD(OnUIDeactivate)(BOOL fUndoable);
        STDMETHOD(OnInPlaceDeactivate)();
        STDMETHOD(DiscardUndoState)();
        STDMETHOD(DeactivateAndUndo)();
        STDMETHOD(OnPosRectChange)(LPCRECT lprcPosRect);
    END_INTERFACE_PART(OleIPSite)

    BEGIN_INTERFACE_PART(OleControlSite, IOleControlSite)
        STDMETHOD(OnControlInfoChanged)();
        STDMETHOD(LockInPlaceActive)(BOOL fLock);
        STDMETHOD(GetExtendedControl)(LPDISPATCH* ppDisp);
        STDMETHOD(TransformCoords)(POINTL* pPtlHimetric, POINTF* pPtfContainer, DWORD dwFlags);
        STDMETHOD(TranslateAccelerator)(LPMSG lpMsg, DWORD grfModifiers);
        STDMETHOD(OnFocus)(BOOL fGotFocus);
        STDMETHOD(ShowPropertyFrame)();
    END_INTERFACE_PART(OleControlSite)

    // The ambient properties.
    BEGIN_INTERFACE_PART(AmbientProps, IDispatch)
        STDMETHOD(GetTypeInfoCount)(UINT* pctinfo);
        STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo);
        STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId);
        STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                          VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr);
    END_INTERFACE_PART(AmbientProps)

    // Not in the map: the control's connection point holds it.
    BEGIN_INTERFACE_PART(EventSink, IDispatch)
        STDMETHOD(GetTypeInfoCount)(UINT* pctinfo);
        STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo);
        STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId);
        STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                          VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr);
    END_INTERFACE_PART(EventSink)
};

class COleControlContainer : public CCmdTarget {
    DECLARE_DYNAMIC(COleControlContainer)
public:
    explicit COleControlContainer(CWnd* pWnd);
    ~COleControlContainer() override;
    COleControlContainer(const COleControlContainer&) = delete;
    COleControlContainer& operator=(const COleControlContainer&) = delete;

    // The site whose control window is hWnd or holds it; NULL when none.
    COleControlSite* FindSite(HWND hWnd) const;
    // A key message meant for a control of this window goes to that
    // control's accelerator hand-off; TRUE when the control took it.
    BOOL PreTranslateMessage(MSG* pMsg);
    // The host window is going: every control is closed and released, and
    // the container leaves the window.
    void OnHostDestroy();

    // The site list: CreateControl adds, DestroyControl takes out.
    void AddSite(COleControlSite* pSite);
    void RemoveSite(COleControlSite* pSite);
    // A control became UI-active: the one that was is deactivated.
    void OnUIActivate(COleControlSite* pSite);
    void OnUIDeactivate(COleControlSite* pSite);

    CWnd* m_pWnd;   // the host window, NULL once it is gone
    std::vector<COleControlSite*> m_sites;
    COleControlSite* m_pSiteUIActive = nullptr;
    // What the UI-active control handed IOleInPlaceFrame::SetActiveObject;
    // the key hand-off of a control that offers no IOleInPlaceActiveObject itself.
    LPOLEINPLACEACTIVEOBJECT m_pActiveObject = nullptr;

private:
    DECLARE_INTERFACE_MAP()
    BEGIN_INTERFACE_PART(OleIPFrame, IOleInPlaceFrame)
        STDMETHOD(GetWindow)(HWND* phwnd);
        STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode);
        STDMETHOD(GetBorder)(LPRECT lprectBorder);
        STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS pborderwidths);
        STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS pborderwidths);
        STDMETHOD(SetActiveObject)(LPOLEINPLACEACTIVEOBJECT pActiveObject, LPCOLESTR pszObjName);
        STDMETHOD(InsertMenus)(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths);
        STDMETHOD(SetMenu)(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject);
        STDMETHOD(RemoveMenus)(HMENU hmenuShared);
        STDMETHOD(SetStatusText)(LPCOLESTR pszStatusText);
        STDMETHOD(EnableModeless)(BOOL fEnable);
        STDMETHOD(TranslateAccelerator)(LPMSG lpmsg, WORD wID);
    END_INTERFACE_PART(OleIPFrame)
};
