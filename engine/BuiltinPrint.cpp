// Page setup and printing in the built-in engine: the system's common
// dialogs choose the printer, the paper and the margins, and the page is
// laid out anew for the paper and painted onto the printer sheet by sheet.

#include "engine/BuiltinEngineInternal.h"

#include <algorithm>
#include <new>

using namespace kvengine;
using namespace kvbuiltin;

CBuiltinEngine::PrintCalls CBuiltinEngine::s_print = {
    ::PageSetupDlgA, ::PrintDlgA, ::GetDeviceCaps, ::StartDocA, ::StartPage, ::EndPage, ::EndDoc, ::AbortDoc,
};

CBuiltinEngine::PrintSetup CBuiltinEngine::s_printSetup;

HRESULT CBuiltinEngine::PageCommand(DWORD nCmdID, DWORD nCmdexecopt)
{
    if (!m_hWnd)
        return E_FAIL;
    try {
        switch (nCmdID) {
        case IDM_PAGE_PAGESETUP:
            return PageSetup();
        case IDM_PAGE_PRINT:
            return PrintPage(nCmdexecopt == OLECMDEXECOPT_DONTPROMPTUSER);
        default:
            return OLECMDERR_E_NOTSUPPORTED;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CBuiltinEngine::PageSetup()
{
    PAGESETUPDLGA psd = {};
    psd.lStructSize = sizeof psd;
    psd.hwndOwner = ::GetAncestor(m_hWnd, GA_ROOT);
    psd.hDevMode = s_printSetup.hDevMode;
    psd.hDevNames = s_printSetup.hDevNames;
    psd.Flags = PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
    psd.rtMargin = s_printSetup.rcMargins;
    BOOL bOk = s_print.pfnPageSetupDlg(&psd);
    // The dialog may free the handles it was given and hand back others.
    s_printSetup.hDevMode = psd.hDevMode;
    s_printSetup.hDevNames = psd.hDevNames;
    if (!bOk)
        return DialogFailure();
    RECT rc = psd.rtMargin;
    if (psd.Flags & PSD_INHUNDREDTHSOFMILLIMETERS) {
        rc.left = ::MulDiv(rc.left, 1000, 2540);
        rc.top = ::MulDiv(rc.top, 1000, 2540);
        rc.right = ::MulDiv(rc.right, 1000, 2540);
        rc.bottom = ::MulDiv(rc.bottom, 1000, 2540);
    }
    s_printSetup.rcMargins = RECT{std::max<LONG>(0, rc.left), std::max<LONG>(0, rc.top), std::max<LONG>(0, rc.right),
                                  std::max<LONG>(0, rc.bottom)};
    return S_OK;
}

HRESULT CBuiltinEngine::PrintPage(bool bNoPrompt)
{
    if (!m_pPage)
        return OLECMDERR_E_DISABLED;
    PRINTDLGA pd = {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = ::GetAncestor(m_hWnd, GA_ROOT);
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
    pd.nCopies = 1;
    if (bNoPrompt) {
        // The default printer, asked for with no handles of ours.
        pd.Flags |= PD_RETURNDEFAULT;
    } else {
        pd.hDevMode = s_printSetup.hDevMode;
        pd.hDevNames = s_printSetup.hDevNames;
    }
    // The dialog's loop runs timers and page scripts: the page may close
    // meanwhile, and this engine with it.
    std::shared_ptr<CBuiltinEngine*> self = m_pSelf;
    BOOL bOk = s_print.pfnPrintDlg(&pd);
    if (!bNoPrompt || (!s_printSetup.hDevMode && !s_printSetup.hDevNames)) {
        // The printer printed on is the one the next page setup or print offers.
        s_printSetup.hDevMode = pd.hDevMode;
        s_printSetup.hDevNames = pd.hDevNames;
    } else {
        if (pd.hDevMode)
            ::GlobalFree(pd.hDevMode);
        if (pd.hDevNames)
            ::GlobalFree(pd.hDevNames);
    }
    if (!bOk || !*self || !m_hWnd || !m_pPage) {
        if (pd.hDC)
            ::DeleteDC(pd.hDC);
        return !bOk ? DialogFailure() : E_ABORT;
    }
    if (!pd.hDC)
        return E_FAIL;
    HRESULT hr = PrintOnto(pd.hDC);
    ::DeleteDC(pd.hDC);
    return hr;
}

// A dialog that returned FALSE: the user's Cancel, or an error such as no
// printer at all, which is not a cancel.
HRESULT CBuiltinEngine::DialogFailure()
{
    return ::CommDlgExtendedError() ? E_FAIL : OLECMDERR_E_CANCELED;
}

HRESULT CBuiltinEngine::PrintOnto(HDC hdc)
{
    auto caps = [&](int n) { return s_print.pfnGetDeviceCaps(hdc, n); };
    const int dpiX = caps(LOGPIXELSX), dpiY = caps(LOGPIXELSY);
    const int cxRes = caps(HORZRES), cyRes = caps(VERTRES);
    int cxPaper = caps(PHYSICALWIDTH), cyPaper = caps(PHYSICALHEIGHT);
    int xOffset = caps(PHYSICALOFFSETX), yOffset = caps(PHYSICALOFFSETY);
    if (cxPaper <= 0 || cyPaper <= 0) {
        // No paper size (not a printer): all of the surface is the sheet.
        cxPaper = cxRes;
        cyPaper = cyRes;
        xOffset = yOffset = 0;
    }
    if (dpiX <= 0 || dpiY <= 0)
        return E_FAIL;
    // The margins count from the paper's edges; the device's pixels start
    // at its printable area's corner, and nothing is drawn beyond that area.
    const RECT& m = s_printSetup.rcMargins;
    RECT rc;
    rc.left = std::max(0, ::MulDiv(m.left, dpiX, 1000) - xOffset);
    rc.top = std::max(0, ::MulDiv(m.top, dpiY, 1000) - yOffset);
    rc.right = std::min(cxRes, cxPaper - ::MulDiv(m.right, dpiX, 1000) - xOffset);
    rc.bottom = std::min(cyRes, cyPaper - ::MulDiv(m.bottom, dpiY, 1000) - yOffset);
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return E_INVALIDARG;  // margins that leave no room on the paper

    CString name = GetLocationName();
    DOCINFOA di = {};
    di.cbSize = sizeof di;
    di.lpszDocName = name.IsEmpty() ? "Page" : (LPCSTR)name;
    if (s_print.pfnStartDoc(hdc, &di) <= 0)
        return E_FAIL;
    if (m_view.Print(hdc, rc, dpiX, dpiY, m_nZoom, s_print.pfnStartPage, s_print.pfnEndPage) < 0) {
        s_print.pfnAbortDoc(hdc);
        return E_FAIL;
    }
    return s_print.pfnEndDoc(hdc) > 0 ? S_OK : E_FAIL;
}
