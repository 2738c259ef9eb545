// The content-filter protocol handler for http and https (registry script
// IDR_KORVALONSHANDLE). The main frame registers its class object in the
// URL monikers' session while the content or the dialog filter is on; URL
// monikers then make one object per request. Each request is decided at
// Start: a script dialog's page the user did not ask for ends with no data,
// a filtered address gets a blank picture, and everything else is served by
// the system's own http or https handler, which this object runs and
// forwards to.
#pragma once

#include "app/AppGuids.h"
#include "base/CString.h"
#include "res/resource.h"
#include "win/ComObject.h"

#include <urlmon.h>
#include <wininet.h>

#include <string>

// The handler's own interface: its identity, no methods of its own.
struct IKorvaloNSHandle : public IUnknown {};

class CKorvaloNSHandle : public CComObjectRootEx<CComSingleThreadModel>,
                         public CComCoClass<CKorvaloNSHandle, &CLSID_KorvaloNSHandle>,
                         public IKorvaloNSHandle,
                         public IInternetProtocol {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_KORVALONSHANDLE)
    DECLARE_AGGREGATABLE(CKorvaloNSHandle)
    // The COM map (IKorvaloNSHandle, IInternetProtocol, IInternetProtocolRoot);
    // while the system's handler serves a request passed through, what it
    // tells about the HTTP exchange (IWinInetInfo, IWinInetHttpInfo) is
    // asked of it, so that callers see the answer's status and headers.
    typedef CKorvaloNSHandle _ComMapClass;
    HRESULT _InternalQueryInterface(REFIID riid, void** ppv);
    static const _ATL_INTMAP_ENTRY* _GetEntries();
    STDMETHOD_(ULONG, AddRef)() = 0;
    STDMETHOD_(ULONG, Release)() = 0;
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) = 0;

    void FinalRelease();

    // IInternetProtocolRoot
    STDMETHOD(Start)(LPCWSTR szUrl, IInternetProtocolSink* pOIProtSink, IInternetBindInfo* pOIBindInfo,
                     DWORD grfPI, HANDLE_PTR dwReserved) override;
    STDMETHOD(Continue)(PROTOCOLDATA* pProtocolData) override;
    STDMETHOD(Abort)(HRESULT hrReason, DWORD dwOptions) override;
    STDMETHOD(Terminate)(DWORD dwOptions) override;
    STDMETHOD(Suspend)() override;
    STDMETHOD(Resume)() override;
    // IInternetProtocol
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) override;
    STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    STDMETHOD(LockRequest)(DWORD dwOptions) override;
    STDMETHOD(UnlockRequest)() override;

    // A dialog request waits for the user's answer, which the main frame
    // asks from its own loop (never inside Start, where pages may close
    // under a modal loop).
    bool IsWaitingForAnswer() const { return m_bWaiting; }
    const CString& GetUrl() const { return m_strUrl; }
    // The answer: bRefuse ends the request with no data; otherwise the
    // content filter decides it as at Start. On the request's own thread.
    void Answer(BOOL bRefuse);

    // The file that holds the blank picture for callers that read the
    // result from a file; empty when it cannot be written.
    static CString BlankPictureFile();

    IInternetProtocolSink* m_pSink = nullptr;

private:
    enum class Decision { Refuse, Ask, Blank, Pass };
    Decision DecideDialog(const CString& strUrl, IInternetBindInfo* pBindInfo);
    Decision DecideContent(const CString& strUrl);
    HRESULT Carry(Decision decision, LPCWSTR szUrl, IInternetProtocolSink* pSink, IInternetBindInfo* pBindInfo,
                  DWORD grfPI, HANDLE_PTR dwReserved);
    void Refuse(IInternetProtocolSink* pSink);
    void SendBlank(IInternetProtocolSink* pSink);
    HRESULT PassToSystem(LPCWSTR szUrl, IInternetProtocolSink* pSink, IInternetBindInfo* pBindInfo, DWORD grfPI,
                         HANDLE_PTR dwReserved);
    void ReleaseWaiting();

    CString m_strUrl;
    // The system's handler serving a request passed through.
    IInternetProtocol* m_pSystem = nullptr;
    // Handing out the blank picture, and how far Read has come.
    bool m_bBlank = false;
    size_t m_nRead = 0;
    // A dialog request waiting for its answer holds what Start was given.
    bool m_bWaiting = false;
    std::wstring m_strUrlW;
    IInternetBindInfo* m_pBindInfo = nullptr;
    DWORD m_grfPI = 0;
    HANDLE_PTR m_dwReserved = 0;
    DWORD m_dwThread = 0;
    BOOL m_bAnswerRefuse = FALSE;
};
