/*
 * Presents the system browser control's HTML document, through its MSHTML COM interfaces, as the
 * program's own page interfaces. MakeSystemDocument and MakeSystemElement are the ways in; from
 * there a wrapper hands out further wrappers, each holding a COM reference to its object. Text
 * goes in as a CWideArg or a BSTR variant and comes out through TextOf or SystemVariantText.
 * Objects come out through Fetch and Wrap, so a failed getter, an absent object and a lack of
 * memory all reach the caller as NULL. Calls that need the COM object behind another wrapper find
 * it by dynamic_cast and turn down foreign objects.
 */
#include "engine/SystemDocument.h"

#include "engine/core/Dom.h"
#include "win/OleVariant.h"

#include <type_traits>
#include <utility>

namespace {

// A BSTR argument of the program's text; freed at the end of the call.
class CWideArg {
public:
    // A NULL from the program reaches COM as an empty string.
    explicit CWideArg(LPCTSTR psz) : m_bstr(AfxAllocSysString(psz ? psz : "")) {}
    ~CWideArg() { ::SysFreeString(m_bstr); }
    // Two copies would free the same BSTR.
    CWideArg(const CWideArg&) = delete;
    CWideArg& operator=(const CWideArg&) = delete;
    operator BSTR() const { return m_bstr; }

private:
    BSTR m_bstr;
};

// The text a BSTR getter gives; "" when it fails.
template <class F>
CString TextOf(F&& get)
{
    BSTR bstr = nullptr;
    HRESULT hr = get(&bstr);
    CString text;
    // The caller of a getter owns the BSTR, so it is freed below whatever the outcome;
    // SysFreeString ignores NULL. A getter that succeeds with NULL also gives "".
    if (SUCCEEDED(hr) && bstr)
        text = AfxStringFromBstr(bstr);
    ::SysFreeString(bstr);
    return text;
}

// The interface an interface getter gives; empty when it fails.
template <class I, class F>
CComRef<I> Fetch(F&& get)
{
    CComRef<I> ref;
    // A getter can also succeed with NULL, as get_parentElement does at the root. That leaves ref
    // empty too, so callers see one outcome for failure and absence.
    if (FAILED(get(ref.Receive())))
        ref.Release();
    return ref;
}

// The input types that take typed text, as the built-in engine counts them;
// an input whose type cannot be read is a text field, the type's default.
bool IsTextInputType(CString type)
{
    // The parameter is a copy because it is lowered in place. The engine's function is called with
    // its namespace because this one has the same name.
    type.MakeLower();
    return type.IsEmpty() || kvengine::IsTextInputType(std::string_view(type, type.GetLength()));
}

VARIANT_BOOL VariantBool(BOOL b)
{
    // VARIANT_TRUE is -1 while TRUE is 1, so a BOOL cannot simply be cast.
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

// A wrapper object, or NULL for no COM object or no memory.
template <class W, class I>
PagePtr<W> Wrap(CComRef<I> ref)
{
    if (!ref)
        return nullptr;
    // Callers test for NULL and do not expect an exception. If make_shared throws, the COM
    // reference is still released as the holders go out of scope.
    try {
        return std::make_shared<W>(std::move(ref));
    } catch (...) {
        return nullptr;
    }
}

class CSysElement;

// ---- text ranges and the selection ----------------------------------------------------

class CSysTextRange : public IPageTextRange {
public:
    explicit CSysTextRange(CComRef<IHTMLTxtRange> ref) : m_p(std::move(ref)) {}
    // Borrowed: no reference is added, so the pointer is good only while the wrapper lives.
    IHTMLTxtRange* Com() const { return m_p.Get(); }

    CString GetText() override
    {
        return TextOf([&](BSTR* p) { return m_p->get_text(p); });
    }
    BOOL FindText(LPCTSTR text, long count, long flags) override
    {
        VARIANT_BOOL found = VARIANT_FALSE;
        CWideArg what(text);
        // A search without a hit still returns a success code, so the out flag has to be tested as
        // well.
        return SUCCEEDED(m_p->findText(what, count, flags, &found)) && found != VARIANT_FALSE;
    }
    HRESULT Select() override { return m_p->select(); }
    HRESULT ScrollIntoView(BOOL alignToTop) override { return m_p->scrollIntoView(VariantBool(alignToTop)); }
    HRESULT Collapse(BOOL toStart) override { return m_p->collapse(VariantBool(toStart)); }
    HRESULT MoveToElementText(IPageElement* pElement) override;
    BOOL InRange(IPageTextRange* pOther) override
    {
        // The cast gives NULL for a NULL pOther and for a range of another implementation, which
        // has no COM range to compare; the answer is then FALSE.
        auto* pRange = dynamic_cast<CSysTextRange*>(pOther);
        VARIANT_BOOL inside = VARIANT_FALSE;
        return pRange && SUCCEEDED(m_p->inRange(pRange->Com(), &inside)) && inside != VARIANT_FALSE;
    }
    PagePtr<IPageTextRange> Duplicate() override
    {
        return Wrap<CSysTextRange>(Fetch<IHTMLTxtRange>([&](IHTMLTxtRange** pp) { return m_p->duplicate(pp); }));
    }
    BOOL ExecCommand(LPCTSTR command, BOOL showUI, LPCTSTR value) override
    {
        CWideArg cmd(command);
        // The BSTR put into var stays ours: execCommand only reads it, and VariantClear frees it
        // whether or not the command worked.
        VARIANT var;
        var.vt = VT_BSTR;
        var.bstrVal = AfxAllocSysString(value ? value : "");
        VARIANT_BOOL done = VARIANT_FALSE;
        HRESULT hr = m_p->execCommand(cmd, VariantBool(showUI), var, &done);
        ::VariantClear(&var);
        return SUCCEEDED(hr) && done != VARIANT_FALSE;
    }

private:
    CComRef<IHTMLTxtRange> m_p;
};

class CSysSelection : public IPageSelection {
public:
    explicit CSysSelection(CComRef<IHTMLSelectionObject> ref) : m_p(std::move(ref)) {}

    CString GetType() override
    {
        return TextOf([&](BSTR* p) { return m_p->get_type(p); });
    }
    // A control selection has no text range: NULL.
    PagePtr<IPageTextRange> CreateRange() override
    {
        // createRange returns a bare IDispatch because the kind of range depends on the selection.
        // The query for IHTMLTxtRange tells them apart.
        CComRef<IDispatch> pRange = Fetch<IDispatch>([&](IDispatch** pp) { return m_p->createRange(pp); });
        return Wrap<CSysTextRange>(pRange.Query<IHTMLTxtRange>());
    }
    HRESULT Empty() override { return m_p->empty(); }

private:
    CComRef<IHTMLSelectionObject> m_p;
};

// ---- forms -------------------------------------------------------------------------------

class CSysForm : public IPageForm {
public:
    explicit CSysForm(CComRef<IHTMLFormElement> ref) : m_p(std::move(ref)) {}
    HRESULT Submit() override { return m_p->submit(); }

private:
    CComRef<IHTMLFormElement> m_p;
};

// One of the three form control interfaces; they share name, type, value and form.
template <class I>
class CSysFormElement : public IPageFormElement {
public:
    // GetFormElement chooses the kind. For an input it matters beyond GetKind, since the checked
    // state is offered for OptionButton alone.
    CSysFormElement(CComRef<I> ref, Kind kind) : m_p(std::move(ref)), m_kind(kind) {}

    Kind GetKind() override { return m_kind; }
    CString GetName() override
    {
        return TextOf([&](BSTR* p) { return m_p->get_name(p); });
    }
    CString GetType() override
    {
        // Lowered so that callers can compare with plain literals: "Radio" comes out as "radio".
        CString type = TextOf([&](BSTR* p) { return m_p->get_type(p); });
        type.MakeLower();
        return type;
    }
    CString GetValue() override
    {
        return TextOf([&](BSTR* p) { return m_p->get_value(p); });
    }
    HRESULT SetValue(LPCTSTR value) override
    {
        CWideArg text(value);
        return m_p->put_value(text);
    }
    BOOL GetChecked() override
    {
        // The three interfaces share no base that has these methods, and only the input has
        // get_checked. For the other two, if constexpr drops this branch, which would not compile
        // there.
        if constexpr (std::is_same<I, IHTMLInputElement>::value) {
            VARIANT_BOOL checked = VARIANT_FALSE;
            // Text fields have a checked property on this interface too, so the kind is tested
            // first.
            return m_kind == OptionButton && SUCCEEDED(m_p->get_checked(&checked)) && checked != VARIANT_FALSE;
        }
        return FALSE;
    }
    HRESULT SetChecked(BOOL checked) override
    {
        if constexpr (std::is_same<I, IHTMLInputElement>::value) {
            if (m_kind == OptionButton)
                return m_p->put_checked(VariantBool(checked));
        }
        (void)checked;
        return E_NOTIMPL;
    }
    long GetSelectedIndex() override
    {
        if constexpr (std::is_same<I, IHTMLSelectElement>::value) {
            long index = -1;
            // -1 is also the index when no option is selected, so a failure looks the same as no
            // selection.
            return SUCCEEDED(m_p->get_selectedIndex(&index)) ? index : -1;
        }
        return -1;
    }
    HRESULT SetSelectedIndex(long index) override
    {
        if constexpr (std::is_same<I, IHTMLSelectElement>::value)
            return m_p->put_selectedIndex(index);
        (void)index;
        return E_NOTIMPL;
    }
    PagePtr<IPageForm> GetForm() override
    {
        return Wrap<CSysForm>(Fetch<IHTMLFormElement>([&](IHTMLFormElement** pp) { return m_p->get_form(pp); }));
    }

private:
    CComRef<I> m_p;
    Kind m_kind;
};

// ---- elements ------------------------------------------------------------------------------

class CSysElement : public IPageElement {
public:
    explicit CSysElement(CComRef<IHTMLElement> ref) : m_p(std::move(ref)) {}
    IHTMLElement* Com() const { return m_p.Get(); }

    CString GetTagName() override
    {
        return TextOf([&](BSTR* p) { return m_p->get_tagName(p); });
    }
    CString GetInnerText() override
    {
        return TextOf([&](BSTR* p) { return m_p->get_innerText(p); });
    }
    PagePtr<IPageElement> GetParentElement() override
    {
        return Wrap<CSysElement>(Fetch<IHTMLElement>([&](IHTMLElement** pp) { return m_p->get_parentElement(pp); }));
    }
    CString GetAttribute(LPCTSTR name) override
    {
        // 2: the value as a string, as the page wrote it.
        CWideArg attribute(name);
        VARIANT var;
        ::VariantInit(&var);
        CString value;
        // The value can come back as a string, a number or null, hence the conversion by type. An
        // absent attribute and an empty one both give "".
        if (SUCCEEDED(m_p->getAttribute(attribute, 2, &var)))
            value = SystemVariantText(&var);
        ::VariantClear(&var);
        return value;
    }
    HRESULT SetAttribute(LPCTSTR name, LPCTSTR value) override
    {
        CWideArg attribute(name);
        VARIANT var;
        var.vt = VT_BSTR;
        var.bstrVal = AfxAllocSysString(value ? value : "");
        HRESULT hr = m_p->setAttribute(attribute, var, 0);
        ::VariantClear(&var);
        return hr;
    }
    BOOL IsSameElement(IPageElement* pOther) override
    {
        auto* pElement = dynamic_cast<CSysElement*>(pOther);
        if (!pElement)
            return FALSE;
        // COM promises a stable pointer only for IUnknown, so two IHTMLElement pointers to one
        // element may differ. Testing a first keeps two failed queries, both NULL, from passing as
        // the same element.
        CComRef<IUnknown> a = ComIdentity(m_p.Get());
        CComRef<IUnknown> b = ComIdentity(pElement->Com());
        return a && a.Get() == b.Get();
    }
    HRESULT ScrollIntoView(BOOL alignToTop) override
    {
        VARIANT var;
        var.vt = VT_BOOL;
        var.boolVal = VariantBool(alignToTop);
        return m_p->scrollIntoView(var);
    }

    CString GetHref() override
    {
        // An element that is no anchor fails the query and gives "", so callers need not check the
        // tag first.
        CComRef<IHTMLAnchorElement> pAnchor = m_p.Query<IHTMLAnchorElement>();
        return pAnchor ? TextOf([&](BSTR* p) { return pAnchor->get_href(p); }) : CString();
    }
    CString GetSrc() override
    {
        CComRef<IHTMLImgElement> pImage = m_p.Query<IHTMLImgElement>();
        return pImage ? TextOf([&](BSTR* p) { return pImage->get_src(p); }) : CString();
    }

    CString GetBackground() override
    {
        CComRef<IHTMLBodyElement> pBody = m_p.Query<IHTMLBodyElement>();
        return pBody ? TextOf([&](BSTR* p) { return pBody->get_background(p); }) : CString();
    }
    HRESULT SetBackground(LPCTSTR url) override
    {
        // The body's properties live on IHTMLBodyElement. On another element the setters return
        // E_NOINTERFACE, while the getters give "".
        CComRef<IHTMLBodyElement> pBody = m_p.Query<IHTMLBodyElement>();
        if (!pBody)
            return E_NOINTERFACE;
        CWideArg text(url);
        return pBody->put_background(text);
    }
    CString GetBgColor() override
    {
        CComRef<IHTMLBodyElement> pBody = m_p.Query<IHTMLBodyElement>();
        if (!pBody)
            return CString();
        VARIANT var;
        ::VariantInit(&var);
        CString color;
        // bgColor is a VARIANT and not a BSTR, so TextOf cannot fetch it and SystemVariantText
        // makes the text.
        if (SUCCEEDED(pBody->get_bgColor(&var)))
            color = SystemVariantText(&var);
        ::VariantClear(&var);
        return color;
    }
    HRESULT SetBgColor(LPCTSTR color) override
    {
        CComRef<IHTMLBodyElement> pBody = m_p.Query<IHTMLBodyElement>();
        if (!pBody)
            return E_NOINTERFACE;
        VARIANT var;
        var.vt = VT_BSTR;
        var.bstrVal = AfxAllocSysString(color ? color : "");
        HRESULT hr = pBody->put_bgColor(var);
        ::VariantClear(&var);
        return hr;
    }
    HRESULT SetScroll(LPCTSTR scroll) override
    {
        CComRef<IHTMLBodyElement> pBody = m_p.Query<IHTMLBodyElement>();
        if (!pBody)
            return E_NOINTERFACE;
        CWideArg text(scroll);
        return pBody->put_scroll(text);
    }
    PagePtr<IPageTextRange> CreateTextRange() override
    {
        CComRef<IHTMLBodyElement> pBody = m_p.Query<IHTMLBodyElement>();
        if (!pBody)
            return nullptr;
        return Wrap<CSysTextRange>(
            Fetch<IHTMLTxtRange>([&](IHTMLTxtRange** pp) { return pBody->createTextRange(pp); }));
    }

    PagePtr<IPageFormElement> GetFormElement() override
    {
        // Covers the allocations of wrappers and strings: running out of memory ends in NULL, the
        // same answer as for an element that is no form control.
        try {
            if (CComRef<IHTMLInputElement> pInput = m_p.Query<IHTMLInputElement>()) {
                // Read before pInput is moved into the wrapper, which leaves pInput empty. "Radio"
                // makes an OptionButton, and a type that cannot be read gives "" and so a
                // TextInput.
                CString type = TextOf([&](BSTR* p) { return pInput->get_type(p); });
                IPageFormElement::Kind kind;
                if (type.CompareNoCase("checkbox") == 0 || type.CompareNoCase("radio") == 0)
                    kind = IPageFormElement::OptionButton;
                else if (IsTextInputType(type))
                    kind = IPageFormElement::TextInput;
                else
                    return nullptr;  // buttons, images, files, hidden fields: nothing a user types into
                return std::make_shared<CSysFormElement<IHTMLInputElement>>(std::move(pInput), kind);
            }
            if (CComRef<IHTMLTextAreaElement> pArea = m_p.Query<IHTMLTextAreaElement>())
                return std::make_shared<CSysFormElement<IHTMLTextAreaElement>>(std::move(pArea),
                                                                                IPageFormElement::TextArea);
            if (CComRef<IHTMLSelectElement> pSelect = m_p.Query<IHTMLSelectElement>())
                return std::make_shared<CSysFormElement<IHTMLSelectElement>>(std::move(pSelect),
                                                                              IPageFormElement::Select);
        } catch (...) {
        }
        return nullptr;
    }

private:
    CComRef<IHTMLElement> m_p;
};

HRESULT CSysTextRange::MoveToElementText(IPageElement* pElement)
{
    // Defined down here because the cast and Com() need the complete CSysElement. NULL or another
    // implementation's element gives E_INVALIDARG.
    auto* pSysElement = dynamic_cast<CSysElement*>(pElement);
    if (!pSysElement)
        return E_INVALIDARG;
    return m_p->moveToElementText(pSysElement->Com());
}

class CSysCollection : public IPageElementCollection {
public:
    explicit CSysCollection(CComRef<IHTMLElementCollection> ref) : m_p(std::move(ref)) {}

    long GetLength() override
    {
        long n = 0;
        // A failure counts as an empty collection, so a loop over it does nothing.
        return SUCCEEDED(m_p->get_length(&n)) ? n : 0;
    }
    PagePtr<IPageElement> Item(long index) override
    {
        // A number in name makes item() pick by position, counted from 0. sub matters only when
        // name is a string, so 0 just fills the place. With no element at index the result is
        // NULL.
        VARIANT name, sub;
        name.vt = VT_I4;
        name.lVal = index;
        sub.vt = VT_I4;
        sub.lVal = 0;
        CComRef<IDispatch> pItem = Fetch<IDispatch>([&](IDispatch** pp) { return m_p->item(name, sub, pp); });
        return Wrap<CSysElement>(pItem.Query<IHTMLElement>());
    }

private:
    CComRef<IHTMLElementCollection> m_p;
};

// ---- the window --------------------------------------------------------------------------

class CSysWindow : public IPageWindow {
public:
    explicit CSysWindow(CComRef<IHTMLWindow2> ref) : m_p(std::move(ref)) {}

    HRESULT ExecScript(LPCTSTR code, LPCTSTR language) override
    {
        CWideArg script(code);
        CWideArg lang(language && *language ? language : "JScript");
        // execScript needs somewhere to put a result. It is dropped here, and the caller learns
        // only from the HRESULT whether the script ran.
        VARIANT result;
        ::VariantInit(&result);
        HRESULT hr = m_p->execScript(script, lang, &result);
        ::VariantClear(&result);
        return hr;
    }
    HRESULT ScrollBy(long x, long y) override { return m_p->scrollBy(x, y); }
    long GetHistoryLength() override
    {
        CComRef<IOmHistory> pHistory = Fetch<IOmHistory>([&](IOmHistory** pp) { return m_p->get_history(pp); });
        short n = 0;
        // -1 marks a failure, since 0 is a possible length.
        return pHistory && SUCCEEDED(pHistory->get_length(&n)) ? n : -1;
    }

private:
    CComRef<IHTMLWindow2> m_p;
};

// ---- the document ------------------------------------------------------------------------

class CSysDocument : public IPageDocument {
public:
    explicit CSysDocument(CComRef<IHTMLDocument2> ref) : m_p(std::move(ref)) {}

    CString GetTitle() override
    {
        return TextOf([&](BSTR* p) { return m_p->get_title(p); });
    }
    CString GetURL() override
    {
        return TextOf([&](BSTR* p) { return m_p->get_URL(p); });
    }
    CString GetCharset() override
    {
        return TextOf([&](BSTR* p) { return m_p->get_charset(p); });
    }
    HRESULT SetCharset(LPCTSTR charset) override
    {
        CWideArg text(charset);
        return m_p->put_charset(text);
    }
    CString GetProtocol() override
    {
        return TextOf([&](BSTR* p) { return m_p->get_protocol(p); });
    }
    PagePtr<IPageElement> GetBody() override
    {
        return Wrap<CSysElement>(Fetch<IHTMLElement>([&](IHTMLElement** pp) { return m_p->get_body(pp); }));
    }
    PagePtr<IPageElement> GetActiveElement() override
    {
        return Wrap<CSysElement>(Fetch<IHTMLElement>([&](IHTMLElement** pp) { return m_p->get_activeElement(pp); }));
    }
    PagePtr<IPageElement> ElementFromPoint(long x, long y) override
    {
        return Wrap<CSysElement>(
            Fetch<IHTMLElement>([&](IHTMLElement** pp) { return m_p->elementFromPoint(x, y, pp); }));
    }
    PagePtr<IPageElementCollection> GetLinks() override
    {
        return Wrap<CSysCollection>(
            Fetch<IHTMLElementCollection>([&](IHTMLElementCollection** pp) { return m_p->get_links(pp); }));
    }
    PagePtr<IPageElementCollection> GetImages() override
    {
        return Wrap<CSysCollection>(
            Fetch<IHTMLElementCollection>([&](IHTMLElementCollection** pp) { return m_p->get_images(pp); }));
    }
    PagePtr<IPageElementCollection> GetAll() override
    {
        return Wrap<CSysCollection>(
            Fetch<IHTMLElementCollection>([&](IHTMLElementCollection** pp) { return m_p->get_all(pp); }));
    }
    PagePtr<IPageSelection> GetSelection() override
    {
        return Wrap<CSysSelection>(
            Fetch<IHTMLSelectionObject>([&](IHTMLSelectionObject** pp) { return m_p->get_selection(pp); }));
    }
    PagePtr<IPageWindow> GetParentWindow() override
    {
        return Wrap<CSysWindow>(Fetch<IHTMLWindow2>([&](IHTMLWindow2** pp) { return m_p->get_parentWindow(pp); }));
    }
    HRESULT Save(LPCTSTR fileName) override
    {
        // The document's other roles, here saving and below commands and control notices, sit on
        // separate interfaces that have to be queried for. E_NOINTERFACE means the object lacks
        // the one needed.
        CComRef<IPersistFile> pFile = m_p.Query<IPersistFile>();
        if (!pFile)
            return E_NOINTERFACE;
        CWideArg name(fileName);
        // FALSE asks for a copy: the document does not take fileName as its current file.
        return pFile->Save(name, FALSE);
    }
    HRESULT Exec(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD nCmdexecopt, VARIANT* pvaIn,
                 VARIANT* pvaOut) override
    {
        CComRef<IOleCommandTarget> pTarget = m_p.Query<IOleCommandTarget>();
        if (!pTarget)
            return E_NOINTERFACE;
        // Arguments and HRESULT pass through unchanged, so clearing what lands in pvaOut is up to
        // the caller.
        return pTarget->Exec(pguidCmdGroup, nCmdID, nCmdexecopt, pvaIn, pvaOut);
    }
    HRESULT OnAmbientPropertyChange(long dispID) override
    {
        CComRef<IOleControl> pControl = m_p.Query<IOleControl>();
        if (!pControl)
            return E_NOINTERFACE;
        // The document reacts by asking its host for the property again, so the host must have the
        // new value in place before this call.
        return pControl->OnAmbientPropertyChange(dispID);
    }

private:
    CComRef<IHTMLDocument2> m_p;
};

}  // namespace

CString SystemVariantText(const VARIANT* pvar)
{
    // Unwraps references to any depth. A null pvarVal ends the loop with pvar NULL, which the next
    // test turns into "".
    while (pvar && pvar->vt == (VT_BYREF | VT_VARIANT))
        pvar = pvar->pvarVal;
    if (!pvar)
        return CString();
    if (pvar->vt == VT_BSTR)
        return AfxStringFromBstr(pvar->bstrVal);
    if (pvar->vt == (VT_BYREF | VT_BSTR))
        return pvar->pbstrVal ? AfxStringFromBstr(*pvar->pbstrVal) : CString();
    if (pvar->vt == VT_EMPTY || pvar->vt == VT_NULL)
        return CString();
    VARIANT text;
    ::VariantInit(&text);
    CString result;
    // The result goes into a variant of its own, so the caller's is unchanged in spite of the
    // const_cast. A VT_I4 of 255 gives "255", and a value that does not convert gives "".
    if (SUCCEEDED(::VariantChangeType(&text, const_cast<VARIANT*>(pvar), 0, VT_BSTR)))
        result = AfxStringFromBstr(text.bstrVal);
    ::VariantClear(&text);
    return result;
}

CComRef<IUnknown> ComIdentity(IUnknown* p)
{
    CComRef<IUnknown> identity;
    // Queried rather than cast, because only the pointer that QueryInterface returns for
    // IID_IUnknown is the same from whichever interface one starts. A NULL p gives an empty
    // reference.
    if (p && FAILED(p->QueryInterface(IID_IUnknown, (void**)identity.Receive())))
        identity.Release();
    return identity;
}

PagePtr<IPageDocument> MakeSystemDocument(IDispatch* pDocument)
{
    // The control can also show documents that are not HTML. Those fail the query for
    // IHTMLDocument2, and the result is NULL.
    return Wrap<CSysDocument>(CComRef<IDispatch>(pDocument).Query<IHTMLDocument2>());
}

PagePtr<IPageElement> MakeSystemElement(IHTMLElement* pElement)
{
    return Wrap<CSysElement>(CComRef<IHTMLElement>(pElement));
}
