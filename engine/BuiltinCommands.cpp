// The built-in engine's commands: save, zoom, and the clipboard's cut, copy
// and paste with select all, in the page or in its focused form box.

#include "engine/BuiltinEngineInternal.h"

#include "engine/core/Charset.h"

#include <commdlg.h>

#include <cstring>
#include <new>

using namespace kvengine;
using namespace kvbuiltin;

// Dispatches a command and turns exceptions into HRESULTs, so that none leaves through this
// interface. Without a window each command fails, which also gives the clipboard and dialog code
// below a valid owner window.
HRESULT CBuiltinEngine::ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut)
{
    if (!m_hWnd)
        return E_FAIL;
    try {
        switch (cmdID) {
        case OLECMDID_SAVEAS:
            return SaveAs(pvaIn, cmdexecopt);
        case OLECMDID_CUT:
            return CopySelection(true);
        case OLECMDID_COPY:
            return CopySelection(false);
        case OLECMDID_PASTE:
            return Paste();
        case OLECMDID_SELECTALL:
            return SelectAll();
        case OLECMDID_ZOOM: {
            if (!pvaIn && !pvaOut)
                return E_INVALIDARG;
            // An empty or null input counts as no new level, so such a call only reads the zoom.
            // Setting comes before reading: when both arguments are given, pvaOut receives the new
            // level.
            if (pvaIn && pvaIn->vt != VT_EMPTY && pvaIn->vt != VT_NULL) {
                VARIANT v;
                ::VariantInit(&v);
                // Converting into a copy leaves the caller's variant alone and accepts other
                // types, such as the string "3". The VT_I4 result owns no memory and needs no
                // clearing.
                if (FAILED(::VariantChangeType(&v, pvaIn, 0, VT_I4)))
                    return E_INVALIDARG;
                if (v.lVal < 0 || v.lVal > 4)
                    return E_INVALIDARG;
                // The same level again does not trigger PageChanged.
                if (m_nZoom != (int)v.lVal) {
                    m_nZoom = (int)v.lVal;
                    PageChanged(true);
                }
            }
            if (pvaOut) {
                ::VariantClear(pvaOut);
                pvaOut->vt = VT_I4;
                pvaOut->lVal = m_nZoom;
            }
            return S_OK;
        }
        default:
            return OLECMDERR_E_NOTSUPPORTED;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CBuiltinEngine::SaveAs(VARIANT* pvaIn, OLECMDEXECOPT /*cmdexecopt*/)
{
    PagePtr<IPageDocument> pDoc = GetDocument();
    if (!pDoc)
        return OLECMDERR_E_DISABLED;
    CString file;
    if (pvaIn && pvaIn->vt == VT_BSTR && pvaIn->bstrVal && *pvaIn->bstrVal)
        file = pvaIn->bstrVal;
    if (file.IsEmpty()) {
        // As the system control: without a file name the user picks one.
        char name[MAX_PATH] = "";
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = ::GetAncestor(m_hWnd, GA_ROOT);
        // The filter is a list of NUL-ended pairs closed by an extra NUL, which the literal's own
        // terminator supplies.
        ofn.lpstrFilter = "Web Page, HTML only (*.htm;*.html)\0*.htm;*.html\0All Files (*.*)\0*.*\0";
        ofn.lpstrFile = name;
        ofn.nMaxFile = sizeof name;
        ofn.lpstrDefExt = "htm";
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
        if (!::GetSaveFileNameA(&ofn))
            return OLECMDERR_E_CANCELED;
        file = name;
    }
    return pDoc->Save(file);
}

// Succeeds only when the focus is on a text control in a document the page still contains.
// Contains is asked before the document is dereferenced. Either output may be null, and both are
// left untouched on failure.
bool CBuiltinEngine::FocusedTextControl(Document** ppDoc, NodeId* pNode) const
{
    if (!m_pPage || !m_pPage->pFocusDoc || m_pPage->focus == kNoNode || !m_pPage->Contains(m_pPage->pFocusDoc))
        return false;
    if (!IsTextControl(*m_pPage->pFocusDoc, m_pPage->focus))
        return false;
    if (ppDoc)
        *ppDoc = m_pPage->pFocusDoc;
    if (pNode)
        *pNode = m_pPage->focus;
    return true;
}

// Puts the text on the clipboard in a movable global block, as SetClipboardData requires. The
// block belongs to this function until that call succeeds and to the system afterwards, so only
// the failure paths free it.
static bool PutClipboardText(HWND hWnd, const std::string& text)
{
    // CF_TEXT wants CR LF line ends.
    std::string crlf;
    crlf.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // A line feed that already follows a carriage return is left alone: "a\nb\r\nc" becomes
        // "a\r\nb\r\nc".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            crlf += '\r';
        crlf += text[i];
    }
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE, crlf.size() + 1);
    if (!hMem)
        return false;
    char* p = (char*)::GlobalLock(hMem);
    if (!p) {
        ::GlobalFree(hMem);
        return false;
    }
    // The extra byte copies the closing NUL that marks the end of CF_TEXT data.
    memcpy(p, crlf.c_str(), crlf.size() + 1);
    ::GlobalUnlock(hMem);
    if (!::OpenClipboard(hWnd)) {
        ::GlobalFree(hMem);
        return false;
    }
    ::EmptyClipboard();
    bool ok = ::SetClipboardData(CF_TEXT, hMem) != nullptr;
    ::CloseClipboard();
    if (!ok)
        ::GlobalFree(hMem);
    return ok;
}

// A focused form box takes precedence over the page's selection. Cutting works only in such a box;
// for the page itself it is reported as disabled.
HRESULT CBuiltinEngine::CopySelection(bool bCut)
{
    Document* pDoc = nullptr;
    NodeId control = kNoNode;
    if (FocusedTextControl(&pDoc, &control)) {
        // A form box holds one value; cut and copy take all of it.
        std::string value = pDoc->ControlValue(control);
        if (!PutClipboardText(m_hWnd, Utf8ToSystem(value)))
            return E_FAIL;
        // The box is emptied only after the clipboard has taken the text, so a failed cut loses
        // nothing.
        if (bCut) {
            pDoc->SetControlValue(control, "");
            PageChanged(true);
        }
        return S_OK;
    }
    if (bCut)
        return OLECMDERR_E_DISABLED;
    if (!m_pPage || !m_pPage->pSelectionDoc || m_pPage->selection.IsEmpty() ||
        !m_pPage->Contains(m_pPage->pSelectionDoc))
        return OLECMDERR_E_DISABLED;
    std::string text = m_pPage->pSelectionDoc->RangeText(m_pPage->selection);
    return PutClipboardText(m_hWnd, Utf8ToSystem(text)) ? S_OK : E_FAIL;
}

// Appends the clipboard's text to the end of the focused box's value. When the clipboard holds no
// CF_TEXT, the value stays as it was and the call still returns S_OK.
HRESULT CBuiltinEngine::Paste()
{
    Document* pDoc = nullptr;
    NodeId control = kNoNode;
    if (!FocusedTextControl(&pDoc, &control))
        return OLECMDERR_E_DISABLED;
    if (!::OpenClipboard(m_hWnd))
        return E_FAIL;
    std::string text;
    if (HANDLE h = ::GetClipboardData(CF_TEXT)) {
        if (const char* p = (const char*)::GlobalLock(h)) {
            // The block may be larger than its text or lack a NUL, so the length is bounded by
            // both. The text is copied before the clipboard closes, as the handle stays the
            // clipboard's.
            text.assign(p, strnlen(p, ::GlobalSize(h)));
            ::GlobalUnlock(h);
        }
    }
    ::CloseClipboard();
    bool bMultiLine = pDoc->Is(control, Tag::Textarea);
    std::string clean;
    for (char c : text) {
        // Dropping carriage returns leaves bare line feeds, and a single-line box loses those too:
        // "a\r\nb" becomes "a\nb" in a textarea and "ab" elsewhere.
        if (c == '\r')
            continue;
        if (c == '\n' && !bMultiLine)
            continue;
        clean += c;
    }
    pDoc->SetControlValue(control, pDoc->ControlValue(control) + SystemToUtf8(clean));
    PageChanged(true);
    return S_OK;
}

HRESULT CBuiltinEngine::SelectAll()
{
    if (!m_pPage)
        return OLECMDERR_E_DISABLED;
    Document* pDoc = m_pPage->pDocument.get();
    NodeId body = pDoc->Body();
    // A document without a body is selected from its root instead.
    if (body == kNoNode)
        body = pDoc->Root();
    // The document and the range are set together, because CopySelection reads the range against
    // pSelectionDoc.
    m_pPage->pSelectionDoc = pDoc;
    m_pPage->selection = ElementContentRange(*pDoc, body);
    PageChanged(false);
    return S_OK;
}
