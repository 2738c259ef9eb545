// CCustomControlSite: the site of every control the program hosts. Besides
// the framework site's interfaces it answers the page control's host
// questions (IDocHostUIHandler): its host flags, the page's external object
// and the page drop target; and, through IOleCommandTarget, it keeps the
// script-error and ActiveX message boxes away while pages run silently.
#pragma once

#include "win/OleControlSite.h"

#include <docobj.h>
#include <mshtmhst.h>

class CCustomControlSite : public COleControlSite {
    DECLARE_DYNAMIC(CCustomControlSite)
public:
    explicit CCustomControlSite(COleControlContainer* pCtrlCont) : COleControlSite(pCtrlCont) {}

    // A page's script error while the program runs pages silently: the
    // status bar tells of it and TRUE keeps the error box away. FALSE
    // (not silent, or no main frame) leaves the error to the page control.
    static BOOL SilenceScriptError();

protected:
    DECLARE_INTERFACE_MAP()
    BEGIN_INTERFACE_PART(OleCommandTarget, IOleCommandTarget)
        STDMETHOD(QueryStatus)(const GUID* pguidCmdGroup, ULONG cCmds, OLECMD prgCmds[], OLECMDTEXT* pCmdText);
        STDMETHOD(Exec)(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD nCmdexecopt, VARIANT* pvaIn,
                        VARIANT* pvaOut);
    END_INTERFACE_PART(OleCommandTarget)

    BEGIN_INTERFACE_PART(DocHostUIHandler, IDocHostUIHandler)
        STDMETHOD(ShowContextMenu)(DWORD dwID, POINT* ppt, IUnknown* pcmdtReserved, IDispatch* pdispReserved);
        STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* pInfo);
        STDMETHOD(ShowUI)(DWORD dwID, IOleInPlaceActiveObject* pActiveObject, IOleCommandTarget* pCommandTarget,
                          IOleInPlaceFrame* pFrame, IOleInPlaceUIWindow* pDoc);
        STDMETHOD(HideUI)();
        STDMETHOD(UpdateUI)();
        STDMETHOD(EnableModeless)(BOOL fEnable);
        STDMETHOD(OnDocWindowActivate)(BOOL fActivate);
        STDMETHOD(OnFrameWindowActivate)(BOOL fActivate);
        STDMETHOD(ResizeBorder)(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fRameWindow);
        STDMETHOD(TranslateAccelerator)(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID);
        STDMETHOD(GetOptionKeyPath)(LPOLESTR* pchKey, DWORD dw);
        STDMETHOD(GetDropTarget)(IDropTarget* pDropTarget, IDropTarget** ppDropTarget);
        STDMETHOD(GetExternal)(IDispatch** ppDispatch);
        STDMETHOD(TranslateUrl)(DWORD dwTranslate, LPWSTR pchURLIn, LPWSTR* ppchURLOut);
        STDMETHOD(FilterDataObject)(IDataObject* pDO, IDataObject** ppDORet);
    END_INTERFACE_PART(DocHostUIHandler)
};

// The host flags the site gives the page control: themed controls and the
// browser's own form completion.
inline constexpr DWORD kPageHostFlags = DOCHOSTUIFLAG_THEME | DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE;
