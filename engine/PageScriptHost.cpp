/*
 * Runs the JScript and VBScript of a page's documents through the system's Active Scripting
 * engines, and carries events, timers and script errors between the page and that code.
 * CPageScripts makes a host, a window object and element objects for a document when first asked
 * and gives them up in CloseDocument. Source text goes through the loop guard before an engine
 * parses it, and a time limit set when the outermost script starts covers all that runs inside it.
 * Entries into page code are bracketed by PushCaller and PopCaller, which keep the calling
 * document, its site and the running count. Closing while a script runs is put off until the last
 * PopCaller, because an engine must not be closed under its own code.
 */
#include "engine/PageScripts.h"

#include "engine/ScriptDom.h"
#include "engine/core/Charset.h"
#include "engine/core/HtmlParser.h"
#include "engine/core/LoopGuard.h"
#include "engine/core/Url.h"

#include <activscp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace kvengine;

namespace {

// The interface ids, here because the import libraries lack some of them.
const IID kIID_IActiveScript = {0xbb1a2ae1, 0xa4f9, 0x11cf, {0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64}};
#ifdef _WIN64
// The parse interface has a different id in 64-bit processes, because its context cookie is
// pointer-sized; with the wrong id the QueryInterface in EngineFor fails and no engine starts.
const IID kIID_IActiveScriptParse = {0xc7ef7658, 0xe1ee, 0x480e, {0x97, 0xea, 0xd5, 0x2c, 0xb4, 0xd7, 0x6d, 0x17}};
#else
const IID kIID_IActiveScriptParse = {0xbb1a2ae2, 0xa4f9, 0x11cf, {0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64}};
#endif
const IID kIID_IActiveScriptSite = {0xdb01a1e3, 0xa42b, 0x11cf, {0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64}};
const IID kIID_IActiveScriptSiteWindow = {0xd10f6761, 0x83e9, 0x11cf, {0x8f, 0x20, 0x00, 0x80, 0x5f, 0x2c, 0xd0, 0x64}};
const IID kIID_IActiveScriptSiteInterruptPoll = {
    0x539698a0, 0xcdca, 0x11cf, {0xa5, 0xeb, 0x00, 0xaa, 0x00, 0x47, 0xa0, 0x63}};
const IID kIID_IActiveScriptProperty = {0x4954e0d0, 0xfbc7, 0x11d1, {0x84, 0x10, 0x00, 0x60, 0x08, 0xc3, 0xfb, 0xfc}};
const CLSID kCLSID_JScript = {0xf414c260, 0x6ac0, 0x11cf, {0xb6, 0xd1, 0x00, 0xaa, 0x00, 0xbb, 0xbb, 0x58}};
const CLSID kCLSID_VBScript = {0xb54f3741, 0x5b07, 0x11cf, {0xa4, 0xb0, 0x00, 0xaa, 0x00, 0x4a, 0x55, 0xe8}};
const DWORD kInvokeVersioning = 0x4000;  // SCRIPTPROP_INVOKEVERSIONING

// Milliseconds a script may run. Atomic because the watchdog thread in Run reads it through
// RunawayLimit while the script thread may set it.
std::atomic<DWORD> g_nRunawayLimit{5000};

// The cast to unsigned char matters: tolower is undefined for negative values, which a plain char
// holds for bytes above 127.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

// Cuts white space at both ends; text of nothing but blanks leaves b equal to e and gives an empty
// string.
std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace((unsigned char)s[b]))
        ++b;
    while (e > b && std::isspace((unsigned char)s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

// Takes a language attribute, a MIME type or the scheme of a script address. "Text/JavaScript;
// charset=utf-8" is lowered, cut at the semicolon to "text/javascript", loses "text/" and matches
// as "javascript". An empty name means JScript; a name not listed here gives None, and
// CPageScripts::Run refuses that.
ScriptLanguage ScriptLanguageOf(std::string_view name)
{
    std::string n = Lower(Trim(name));
    size_t semi = n.find(';');
    if (semi != std::string::npos)
        n = Trim(n.substr(0, semi));
    if (n.compare(0, 5, "text/") == 0)
        n.erase(0, 5);
    else if (n.compare(0, 12, "application/") == 0)
        n.erase(0, 12);
    // "javascript" is compared as a prefix, so names with a version behind them, such as
    // "javascript1.5", count too; the other names must match whole.
    if (n.empty() || n.compare(0, 10, "javascript") == 0 || n == "jscript" || n == "ecmascript" ||
        n == "livescript" || n == "x-javascript" || n == "x-ecmascript")
        return ScriptLanguage::JScript;
    if (n == "vbscript" || n == "vbs" || n == "x-vbscript")
        return ScriptLanguage::VBScript;
    return ScriptLanguage::None;
}

// ---- the guard's host side ----------------------------------------------------------

namespace {

// The JScript prelude: it sets the guard (engine/core/LoopGuard.h), and
// puts the host's entries in front of what compiles text at run time
// (eval, Function, a function's constructor) and of a function's text. The
// host keeps the engine's own functions; the page reaches none of them.
// The global object is out of page script's reach here ("this" at the top
// is the window), so the guard's globals are reached only by their names,
// which the page's own text never holds. Each guard point takes the turn
// count down inline and calls the guard only when it is out: once the host
// refuses, the count stays out, so the guard asks again each time and fails
// again, until the host's run ends. A with statement's object gets the
// count as a property that reads the global and only ever lowers it.
const wchar_t kGuardPrelude[] =
    L"(function (h, e) {"
    L" var O = Object, F = Function, P = F.prototype, s = P.toString, v = eval;"
    L" var guard = function () { __korvaloCount = h.g(); return true; };"
    L" var count = function () { return __korvaloCount; };"
    L" var lower = function (x) { if (x < __korvaloCount) __korvaloCount = x; };"
    L" var W = function Function() { return h.F(arguments); };"
    L" var t = function toString() { return h.t(this); };"
    L" h.k(F, s, v, W, t);"
    L" W.prototype = P;"
    L" var fix = O.defineProperty ? function (o, k, x, w) {"
    L" O.defineProperty(o, k, {value: x, writable: w, configurable: w, enumerable: false}); }"
    L" : function (o, k, x) { o[k] = x; };"
    L" fix(guard, 'w', function (o) {"
    L" if (o == null) return o; o = O(o); try { O.defineProperty(o, '__korvaloGuard', {value: guard, writable: false, configurable: false,"
    L" enumerable: false}); } catch (x) { if ('__korvaloGuard' in o && o.__korvaloGuard !== guard) throw x; }"
    L" try { O.defineProperty(o, '__korvaloCount', {get: count, set: lower, configurable: false, enumerable: false}); }"
    L" catch (x) { if ('__korvaloCount' in o && O.getOwnPropertyDescriptor(o, '__korvaloCount').set !== lower) throw x; }"
    L" return o; }, false);"
    L" fix(P, 'toString', t, true);"
    L" fix(P, 'constructor', W, true);"
    L" __korvaloCount = 0;"
    L" __korvaloGuard = guard;"
    L" Function = W;"
    L" eval = e;"
    L"})";

// COM promises a stable pointer only for IUnknown, so two interface pointers to one object may
// differ until both are asked for it. A null on either side is not equal to anything, so an empty
// slot of the guard matches no function.
bool SameObject(IDispatch* a, IDispatch* b)
{
    if (!a || !b)
        return false;
    IUnknown* pa = nullptr;
    IUnknown* pb = nullptr;
    a->QueryInterface(IID_IUnknown, (void**)&pa);
    b->QueryInterface(IID_IUnknown, (void**)&pb);
    bool same = pa && pa == pb;
    if (pa)
        pa->Release();
    if (pb)
        pb->Release();
    return same;
}

}  // namespace

// What the guard's closures and VBScript's named item call.
class CScriptGuard : public CScriptObject {
public:
    CScriptGuard() = default;

    // The engine's functions the prelude handed over go (they hold the engine).
    void Drop()
    {
        for (IDispatch** pp : {&m_pFunction, &m_pToString, &m_pEval, &m_pWrapper, &m_pText}) {
            if (*pp) {
                // The slot is emptied before Release, so code that runs as a result of the release
                // finds no stale pointer. A second Drop, from the destructor after the host's
                // Close, finds the slots empty and does nothing.
                IDispatch* p = *pp;
                *pp = nullptr;
                p->Release();
            }
        }
    }

    // eval(text): the text guarded, then the engine's eval (in the caller's scope).
    HRESULT Eval(const CScriptArgs& args, VARIANT* pResult)
    {
        // There is no kept eval before the prelude has run or after Drop, so a call from a script
        // that outlived its host ends here.
        if (!m_pEval)
            return E_UNEXPECTED;
        // The engine's eval gets one argument in any case: a missing one goes as an empty variant,
        // and a value that is not a string is passed on as it is, since only text can hold loops
        // to guard.
        std::vector<VARIANT> rg(1);
        VariantInit(&rg[0]);
        if (VARIANT* pv = args.At(0)) {
            if (pv->vt == VT_BSTR) {
                std::wstring code = GuardLoops(ScriptToString(pv));
                rg[0].vt = VT_BSTR;
                rg[0].bstrVal = SysAllocStringLen(code.data(), (UINT)code.size());
            } else {
                VariantCopy(&rg[0], pv);
            }
        }
        HRESULT hr = CallScriptFunction(m_pEval, nullptr, rg, pResult);
        VariantClear(&rg[0]);
        return hr;
    }

    // kOverdue is answered here, ahead of the base class, and therefore has no case in Call; the
    // other members go the usual way.
    STDMETHOD(InvokeEx)(DISPID id, LCID lcid, WORD wFlags, DISPPARAMS* pdp, VARIANT* pvarRes, EXCEPINFO* pei,
                        IServiceProvider* pspCaller) override
    {
        // Whether the time is up is the one thing still answered past it.
        if (id == kOverdue) {
            if (pvarRes)
                VariantInit(pvarRes);
            return ScriptReturnBool(pvarRes, ScriptOverdue());
        }
        return CScriptObject::InvokeEx(id, lcid, wFlags, pdp, pvarRes, pei, pspCaller);
    }

protected:
    ~CScriptGuard() override { Drop(); }

    // The ids start at 1 to stay clear of DISPID_VALUE, which is 0.
    enum { kTurn = 1, kOverdue, kText, kFunctionText, kVBScriptText, kKeep };

    const Member* Members(size_t* pCount) const override
    {
        // The prelude calls g, t, F and k by these names on its h, so a name changed here must
        // change there too. The table is static because the caller gets a pointer to it.
        static const Member kMembers[] = {
            {L"g", kTurn}, {L"o", kOverdue}, {L"t", kText}, {L"F", kFunctionText}, {L"v", kVBScriptText},
            {L"k", kKeep},
        };
        *pCount = sizeof(kMembers) / sizeof(kMembers[0]);
        return kMembers;
    }

    HRESULT Call(DISPID id, WORD, const CScriptArgs& args, VARIANT* pResult) override
    {
        switch (id) {
        // The prelude stores this number in __korvaloCount, so that many turns pass before the
        // guard asks again. When the call fails instead, the assignment does not happen and the
        // count stays run out.
        case kTurn:
            // Reached only while the script is in its time (InvokeEx refuses an overdue one).
            return ScriptReturnInt(pResult, kLoopGuardStride);
        case kKeep: {
            if (m_pFunction)
                return E_ACCESSDENIED;  // once, by the prelude
            // The slots stand in the order of the prelude's h.k(F, s, v, W, t); changing one order
            // without the other would mix up the functions.
            IDispatch** slots[] = {&m_pFunction, &m_pToString, &m_pEval, &m_pWrapper, &m_pText};
            for (size_t i = 0; i < 5; ++i) {
                // The arguments are borrowed for the length of the call, so each pointer kept gets
                // a reference of its own, which Drop gives back.
                IDispatch* p = args.Disp(i);
                if (p)
                    p->AddRef();
                *slots[i] = p;
            }
            return S_OK;
        }
        case kText: {
            // A function's text as the page wrote it.
            IDispatch* pFn = args.Disp(0);
            // The two functions of the prelude are script themselves, and the engine would print
            // their bodies. They answer in the form of built-in functions instead, before the
            // engine's toString is asked.
            if (SameObject(pFn, m_pWrapper))
                return ScriptReturn(pResult, std::wstring(L"\nfunction Function() {\n    [native code]\n}\n"));
            if (SameObject(pFn, m_pText))
                return ScriptReturn(pResult, std::wstring(L"\nfunction toString() {\n    [native code]\n}\n"));
            if (!m_pToString)
                return E_UNEXPECTED;
            VARIANT text;
            HRESULT hr = CallScriptFunction(m_pToString, pFn, {}, &text);
            if (FAILED(hr))
                return hr;
            // The engine prints the text it was given, guards included; UnguardLoops takes them
            // out again, so a page that reads or compares a function's source sees its own code.
            std::wstring s = UnguardLoops(ScriptToString(&text));
            VariantClear(&text);
            return ScriptReturn(pResult, s);
        }
        case kFunctionText:
            return NewFunction(args.Disp(0), pResult);
        case kVBScriptText:
            return ScriptReturn(pResult, GuardVBScriptLoops(args.Str(0)));
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // new Function(p1, ..., body): the whole text guarded (parameters may
    // close the function early), compiled by the engine's own Function.
    HRESULT NewFunction(IDispatch* pArguments, VARIANT* pResult)
    {
        if (!m_pFunction || !pArguments)
            return E_UNEXPECTED;
        // The arguments object of the prelude's Function comes in as a plain dispatch object, so
        // its length and items are read by name: "length", then "0", "1" and so on.
        std::vector<std::wstring> parts;
        VARIANT v;
        VariantInit(&v);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        LPOLESTR length[] = {(LPOLESTR)L"length"};
        DISPID id = DISPID_UNKNOWN;
        if (FAILED(pArguments->GetIDsOfNames(IID_NULL, length, 1, 0, &id)) ||
            FAILED(pArguments->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr)))
            return E_UNEXPECTED;
        long n = 0;
        VARIANT count;
        VariantInit(&count);
        // Engines may give the length as an integer or a double, so it is converted; if that fails
        // n stays 0 and the function is made with no parameters and an empty body.
        if (SUCCEEDED(VariantChangeType(&count, &v, 0, VT_I4)))
            n = count.lVal;
        VariantClear(&v);
        for (long i = 0; i < n; ++i) {
            std::wstring index = std::to_wstring(i);
            LPOLESTR names[] = {(LPOLESTR)index.c_str()};
            VARIANT item;
            VariantInit(&item);
            if (FAILED(pArguments->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) ||
                FAILED(pArguments->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &item, nullptr, nullptr)))
                return E_UNEXPECTED;
            parts.push_back(ScriptToString(&item));
            VariantClear(&item);
        }
        // The last part is the body and those before it are parameters: "a", "b", "return a+b"
        // give params "a,b" and body "return a+b". With one part the loop does not run, as i + 1
        // is already 1, and there are no parameters.
        std::wstring params;
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            params += (i ? L"," : L"") + parts[i];
        std::wstring body = parts.empty() ? std::wstring() : parts.back();
        // The line break after the body keeps a // comment at its end from swallowing the closing
        // brace. Guarding the assembled text rather than the body alone also covers loops in the
        // parameter strings.
        std::wstring code = L"return " + GuardLoops(L"function anonymous(" + params + L") {\n" + body + L"\n}");
        std::vector<VARIANT> rg(1);
        rg[0].vt = VT_BSTR;
        rg[0].bstrVal = SysAllocStringLen(code.data(), (UINT)code.size());
        VARIANT outer;
        // The engine's Function wraps the text in an outer function whose body is "return function
        // anonymous(...) {...}". Calling that outer function then hands back the function the page
        // asked for.
        HRESULT hr = CallScriptFunction(m_pFunction, nullptr, rg, &outer);
        VariantClear(&rg[0]);
        if (FAILED(hr))
            return hr;
        if (outer.vt != VT_DISPATCH || !outer.pdispVal) {
            VariantClear(&outer);
            return E_UNEXPECTED;
        }
        hr = CallScriptFunction(outer.pdispVal, nullptr, {}, pResult);
        VariantClear(&outer);
        return hr;
    }

    // Owned references, null until the prelude's k call and again after Drop. They hold the engine
    // while the engine holds the host, so Close has to break the circle through Drop.
    IDispatch* m_pFunction = nullptr;  // the engine's Function
    IDispatch* m_pToString = nullptr;  // Function.prototype.toString
    IDispatch* m_pEval = nullptr;
    IDispatch* m_pWrapper = nullptr;   // the prelude's Function
    IDispatch* m_pText = nullptr;      // the prelude's toString
};

namespace {

// The page's eval: the guard's entry.
class CScriptEvalEntry : public CScriptObject {
public:
    // Holds its own reference to the guard, so an eval the page kept after its document closed
    // still reaches a live object, whose Eval then returns an error.
    explicit CScriptEvalEntry(CScriptGuard* pGuard) : m_pGuard(pGuard) { m_pGuard->AddRef(); }

protected:
    ~CScriptEvalEntry() override { m_pGuard->Release(); }
    const Member* Members(size_t* pCount) const override
    {
        *pCount = 0;
        return nullptr;
    }
    HRESULT Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult) override
    {
        // Only a plain call evaluates. Other access to the default value, such as turning eval
        // into text, gets the look of a built-in function.
        if (id == DISPID_VALUE && flags == DISPATCH_METHOD)
            return m_pGuard->Eval(args, pResult);
        if (id == DISPID_VALUE)
            return ScriptReturn(pResult, std::wstring(L"\nfunction eval() {\n    [native code]\n}\n"));
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    CScriptGuard* m_pGuard;
};

}  // namespace

// ---- one document's host ----------------------------------------------------------------

class CPageScriptHost : public IActiveScriptSite,
                        public IActiveScriptSiteWindow,
                        public IActiveScriptSiteInterruptPoll {
public:
    // The host starts with one reference, which CPageScripts keeps in m_hosts and releases in
    // CloseDocument. The page's scripts and the document are plain pointers and must outlive its
    // use of them; the guard is owned.
    CPageScriptHost(CPageScripts* pScripts, Document* pDoc)
        : m_pScripts(pScripts), m_pDoc(pDoc), m_pGuard(new CScriptGuard)
    {
    }

    HRESULT Run(const std::wstring& code, ScriptLanguage language, VARIANT* pResult);
    void Close();

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // Each of the three bases brings its own IUnknown, so one fixed base has to answer for it;
        // otherwise identity checks on the host would give different pointers.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIID_IActiveScriptSite))
            *ppv = static_cast<IActiveScriptSite*>(this);
        else if (IsEqualIID(riid, kIID_IActiveScriptSiteWindow))
            *ppv = static_cast<IActiveScriptSiteWindow*>(this);
        else if (IsEqualIID(riid, kIID_IActiveScriptSiteInterruptPoll))
            *ppv = static_cast<IActiveScriptSiteInterruptPoll*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++m_nRef; }
    STDMETHOD_(ULONG, Release)() override
    {
        // The count is kept in a local because the object, and m_nRef with it, may be gone after
        // the delete.
        LONG n = --m_nRef;
        if (n == 0)
            delete this;
        return (ULONG)n;
    }

    // IActiveScriptSite
    STDMETHOD(GetLCID)(LCID* plcid) override
    {
        if (plcid)
            *plcid = GetUserDefaultLCID();
        return S_OK;
    }
    STDMETHOD(GetItemInfo)(LPCOLESTR pstrName, DWORD dwReturnMask, IUnknown** ppiunkItem, ITypeInfo** ppti) override
    {
        if (ppti)
            *ppti = nullptr;
        if (ppiunkItem)
            *ppiunkItem = nullptr;
        // Engines ask here by the names EngineFor gave to AddNamedItem. What is handed out carries
        // a reference for the engine, and an object is given only when the mask asks for it.
        if (pstrName && ScriptWide(kVBScriptLoopGuardName) == pstrName) {
            if ((dwReturnMask & SCRIPTINFO_IUNKNOWN) && ppiunkItem) {
                m_pGuard->AddRef();
                *ppiunkItem = static_cast<IDispatchEx*>(m_pGuard);
            }
            return S_OK;
        }
        if (!pstrName || wcscmp(pstrName, L"window") != 0)
            return TYPE_E_ELEMENTNOTFOUND;
        if ((dwReturnMask & SCRIPTINFO_IUNKNOWN) && ppiunkItem) {
            CScriptWindow* pWindow = m_pScripts->Window(m_pDoc);
            if (!pWindow)
                return E_FAIL;
            pWindow->AddRef();
            *ppiunkItem = static_cast<IDispatchEx*>(pWindow);
        }
        return S_OK;
    }
    STDMETHOD(GetDocVersionString)(BSTR* pbstrVersion) override
    {
        if (pbstrVersion)
            *pbstrVersion = nullptr;
        return E_NOTIMPL;
    }
    STDMETHOD(OnScriptTerminate)(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    STDMETHOD(OnStateChange)(SCRIPTSTATE) override { return S_OK; }
    STDMETHOD(OnScriptError)(IActiveScriptError* pError) override
    {
        if (!pError)
            return E_POINTER;
        // Exceptions must not leave a COM method, since the caller is the engine and not C++ code
        // of this program.
        try {
            EXCEPINFO ei = {};
            pError->GetExceptionInfo(&ei);
            // An engine may leave the texts unfilled until they are wanted; this call makes it
            // fill them in.
            if (ei.pfnDeferredFillIn)
                ei.pfnDeferredFillIn(&ei);
            DWORD context = 0;
            ULONG line = 0;
            LONG column = 0;
            pError->GetSourcePosition(&context, &line, &column);
            CPageScriptError error;
            std::wstring text = ei.bstrDescription ? ei.bstrDescription : L"";
            // An interrupted script ends with whatever error the engine or guard raised; the
            // reader gets the real cause in its place.
            if (m_bInterrupted || ScriptOverdue())
                text = L"A script on this page was stopped: it ran too long.";
            if (text.empty())
                text = L"Script error";
            error.message = PageText(ScriptUtf8(text));
            error.url = PageText(m_pDoc->Url());
            // The engine counts lines and columns from 0 and people from 1, so an error on the
            // first line comes as 0 and is shown as 1.
            error.line = (long)line + 1;
            error.column = (long)column + 1;
            // The strings of an EXCEPINFO belong to whoever asked for it; SysFreeString accepts
            // null, so unset ones need no test.
            SysFreeString(ei.bstrSource);
            SysFreeString(ei.bstrDescription);
            SysFreeString(ei.bstrHelpFile);
            m_pScripts->ReportError(m_pDoc, error);
        } catch (...) {
        }
        return S_OK;
    }
    STDMETHOD(OnEnterScript)() override { return S_OK; }
    STDMETHOD(OnLeaveScript)() override { return S_OK; }

    // IActiveScriptSiteWindow
    STDMETHOD(GetWindow)(HWND* phwnd) override
    {
        if (!phwnd)
            return E_POINTER;
        // Without a view there is no window to own an engine's message box, and the failure says
        // so.
        IBuiltinView* pView = m_pScripts->Page()->pView;
        *phwnd = pView ? pView->ScriptDialogOwner() : nullptr;
        return *phwnd ? S_OK : E_FAIL;
    }
    STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }

    // IActiveScriptSiteInterruptPoll: a script past its time is stopped.
    STDMETHOD(QueryContinue)() override
    {
        // The unsigned difference stays right when the tick count wraps: started at 0xFFFFFF00 and
        // asked at 0x00000100, it gives 0x200, or 512 ms. A zero m_nStarted means no script is
        // being timed.
        if (m_nStarted && GetTickCount() - m_nStarted > CPageScripts::RunawayLimit()) {
            m_bInterrupted = true;
            return S_FALSE;
        }
        return S_OK;
    }

private:
    // A plain record copied into m_engines; it releases nothing by itself. Close gives back the
    // two references.
    struct Engine {
        ScriptLanguage language = ScriptLanguage::None;
        IActiveScript* pScript = nullptr;
        IActiveScriptParse* pParse = nullptr;
    };
    virtual ~CPageScriptHost()
    {
        // Close may have run already; then m_engines is empty and this changes nothing.
        Close();
        m_pGuard->Release();
    }
    Engine* EngineFor(ScriptLanguage language);

    LONG m_nRef = 1;
    CPageScripts* m_pScripts;
    Document* m_pDoc;
    CScriptGuard* m_pGuard;
    std::vector<Engine> m_engines;
    // Tick count at the start of this host's outermost Run, 0 while none runs; Run uses it to tell
    // an outer call from a nested one.
    DWORD m_nStarted = 0;
    bool m_bInterrupted = false;
    bool m_bClosed = false;
};

// Gives the document's engine for a language, making and preparing it on first use, so scripts of
// one language share their globals. The pointer leads into m_engines and is good only until
// another engine is added or the host closes. Null when the engine cannot be had or the host is
// closed.
CPageScriptHost::Engine* CPageScriptHost::EngineFor(ScriptLanguage language)
{
    for (Engine& e : m_engines)
        if (e.language == language)
            return &e;
    if (m_bClosed)
        return nullptr;
    Engine e;
    e.language = language;
    const CLSID& clsid = language == ScriptLanguage::VBScript ? kCLSID_VBScript : kCLSID_JScript;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kIID_IActiveScript, (void**)&e.pScript)) ||
        !e.pScript)
        return nullptr;
    if (language == ScriptLanguage::JScript) {
        // Today's pages want JSON and the ES5 methods: the newest level the
        // engine takes, set before the site; else its default.
        IActiveScriptProperty* pProperty = nullptr;
        if (SUCCEEDED(e.pScript->QueryInterface(kIID_IActiveScriptProperty, (void**)&pProperty)) && pProperty) {
            for (long level : {0x503L, 0x502L}) {
                VARIANT v;
                v.vt = VT_I4;
                v.lVal = level;
                if (SUCCEEDED(pProperty->SetProperty(kInvokeVersioning, nullptr, &v)))
                    break;
            }
            pProperty->Release();
        }
    }
    // From here a step runs only if those before it succeeded, and their order counts. The site
    // has to be set before the engine can ask GetItemInfo for the named items, and the prelude has
    // to run before any page text, or the page could pick up the engine's own eval and Function.
    HRESULT hr = e.pScript->QueryInterface(kIID_IActiveScriptParse, (void**)&e.pParse);
    if (SUCCEEDED(hr))
        hr = e.pScript->SetScriptSite(static_cast<IActiveScriptSite*>(this));
    if (SUCCEEDED(hr))
        hr = e.pParse->InitNew();
    // SCRIPTITEM_GLOBALMEMBERS lets scripts use the window's members without a prefix, so
    // "document" means "window.document".
    if (SUCCEEDED(hr))
        hr = e.pScript->AddNamedItem(L"window", SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS);
    // VBScript reaches the guard as a named item of its own: a page's
    // names of the same spelling are renamed (engine/core/LoopGuard.h).
    if (SUCCEEDED(hr) && language == ScriptLanguage::VBScript)
        hr = e.pScript->AddNamedItem(ScriptWide(kVBScriptLoopGuardName).c_str(), SCRIPTITEM_ISVISIBLE);
    if (SUCCEEDED(hr))
        hr = e.pScript->SetScriptState(SCRIPTSTATE_CONNECTED);
    if (SUCCEEDED(hr) && language == ScriptLanguage::JScript) {
        VARIANT fn;
        VariantInit(&fn);
        EXCEPINFO ei = {};
        // Parsed as an expression, the prelude yields its function as a value in fn without
        // running it; the call below runs it with the guard as h and the eval entry as e.
        hr = e.pParse->ParseScriptText(kGuardPrelude, nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISEXPRESSION, &fn,
                                       &ei);
        SysFreeString(ei.bstrSource);
        SysFreeString(ei.bstrDescription);
        SysFreeString(ei.bstrHelpFile);
        if (SUCCEEDED(hr) && (fn.vt != VT_DISPATCH || !fn.pdispVal))
            hr = E_UNEXPECTED;
        if (SUCCEEDED(hr)) {
            CScriptEvalEntry* pEval = new CScriptEvalEntry(m_pGuard);
            // The pointers in args are borrowed and not cleared afterwards: the host keeps its
            // guard reference, and pEval is released by hand once the prelude has stored it as the
            // page's eval.
            std::vector<VARIANT> args(2);
            args[0].vt = VT_DISPATCH;
            args[0].pdispVal = static_cast<IDispatchEx*>(m_pGuard);
            args[1].vt = VT_DISPATCH;
            args[1].pdispVal = static_cast<IDispatchEx*>(pEval);
            VARIANT result;
            hr = CallScriptFunction(fn.pdispVal, nullptr, args, &result);
            VariantClear(&result);
            pEval->Release();
        }
        VariantClear(&fn);
    }
    // A half-made engine is undone here. Close comes before Release because it makes the engine
    // let go of the site and the named items, which would otherwise keep each other alive.
    if (FAILED(hr)) {
        if (e.pParse)
            e.pParse->Release();
        e.pScript->Close();
        e.pScript->Release();
        return nullptr;
    }
    m_engines.push_back(e);
    return &m_engines.back();
}

HRESULT CPageScriptHost::Run(const std::wstring& code, ScriptLanguage language, VARIANT* pResult)
{
    Engine* pEngine = EngineFor(language);
    if (!pEngine)
        return E_FAIL;
    AddRef();  // the script may close the document (and this host) while it runs
    // Nested when the script's own work, such as an event it causes, leads back to this host; the
    // inner call then leaves clock and watchdog to the outer one.
    bool bOuter = m_nStarted == 0;
    // Only the outermost script of the thread keeps the time (an event handler
    // run from inside another script counts with it).
    if (bOuter) {
        // Zero marks "nothing running", so a tick count that happens to be 0 is stored as 1.
        m_nStarted = GetTickCount();
        if (!m_nStarted)
            m_nStarted = 1;
        m_bInterrupted = false;
    }
    // A watchdog for engines that never poll: it interrupts the script thread past the limit.
    struct Watch {
        std::mutex mutex;
        std::condition_variable done;
        bool bDone = false;
    };
    std::shared_ptr<Watch> pWatch;
    std::thread watchdog;
    IActiveScript* pScript = pEngine->pScript;
    if (bOuter) {
        pWatch = std::make_shared<Watch>();
        // The watchdog uses the engine from another thread, so it is held until that thread has
        // been joined, even if the script closes its document meanwhile.
        pScript->AddRef();
        bool* pInterrupted = &m_bInterrupted;
        watchdog = std::thread([pWatch, pScript, pInterrupted] {
            std::unique_lock<std::mutex> lock(pWatch->mutex);
            // Waits for bDone or the limit, whichever comes first. With the predicate a stray
            // wake-up does not end the wait, and a script that finished before this thread began
            // to wait is noticed at once.
            if (!pWatch->done.wait_for(lock, std::chrono::milliseconds(CPageScripts::RunawayLimit()),
                                       [&] { return pWatch->bDone; })) {
                *pInterrupted = true;
                EXCEPINFO ei = {};
                ei.scode = E_ABORT;
                // InterruptScriptThread is one of the few engine methods that may be called from a
                // thread other than the engine's own.
                pScript->InterruptScriptThread(SCRIPTTHREADID_BASE, &ei, 0);
            }
        });
    }
    m_pScripts->PushCaller(m_pDoc);
    EXCEPINFO ei = {};
    // A caller that passes pResult wants the value of the text, as FireEvent does to turn handler
    // text into a function object; without it the text runs as statements.
    DWORD flags = SCRIPTTEXT_ISVISIBLE | (pResult ? SCRIPTTEXT_ISEXPRESSION : 0);
    // Wine's script engines never poll their host: the guard in each loop does instead.
    std::wstring text = language == ScriptLanguage::JScript ? GuardLoops(code) : GuardVBScriptLoops(code);
    HRESULT hr = pEngine->pParse->ParseScriptText(text.c_str(), nullptr, nullptr, nullptr, 0, 0, flags, pResult, &ei);
    // Asked before PopCaller, which clears the deadline when the outermost script ends; after it
    // the overrun could no longer be seen.
    if (ScriptOverdue())
        m_bInterrupted = true;
    m_pScripts->PopCaller();
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrHelpFile);
    if (bOuter) {
        {
            // Set under the mutex, so the change cannot fall between the watchdog's test of bDone
            // and its sleep and be missed.
            std::lock_guard<std::mutex> lock(pWatch->mutex);
            pWatch->bDone = true;
        }
        pWatch->done.notify_all();
        // The thread writes to m_bInterrupted through a plain pointer and calls the engine, so it
        // must have ended before either reference is given up.
        watchdog.join();
        pScript->Release();
        m_nStarted = 0;
    }
    // This may delete the host, so only locals are used after it.
    Release();
    return hr;
}

void CPageScriptHost::Close()
{
    m_bClosed = true;
    // Dropping the engine's functions first breaks the circle in which the engine holds the guard
    // and the guard holds the engine.
    m_pGuard->Drop();
    // The list is moved out first: closing an engine can release script objects and lead back
    // here, and such a call then finds no engine and, with m_bClosed set, makes none.
    std::vector<Engine> engines;
    engines.swap(m_engines);
    for (Engine& e : engines) {
        // Disconnecting cuts the engine's event links, and Close makes it release the host and
        // window; the last Release then lets it go.
        e.pScript->SetScriptState(SCRIPTSTATE_DISCONNECTED);
        e.pScript->Close();
        if (e.pParse)
            e.pParse->Release();
        e.pScript->Release();
    }
}

// ---- the page's scripts -------------------------------------------------------------

DWORD CPageScripts::RunawayLimit()
{
    return g_nRunawayLimit.load();
}

void CPageScripts::SetRunawayLimit(DWORD ms)
{
    // A limit of 0 is raised to 1 ms, so the limit in use is at least that.
    g_nRunawayLimit = ms ? ms : 1;
}

CPageScripts::CPageScripts(CBuiltinPage* pPage) : m_pPage(pPage) {}

CPageScripts::~CPageScripts()
{
    CloseAll();
}

// Finds or makes the document's host. The map holds the reference, so the returned pointer is
// borrowed; null once the page's scripts are closed.
CPageScriptHost* CPageScripts::HostFor(Document* pDoc)
{
    if (m_bClosed || !pDoc)
        return nullptr;
    auto it = m_hosts.find(pDoc);
    if (it != m_hosts.end())
        return it->second;
    CPageScriptHost* pHost = new CPageScriptHost(this, pDoc);
    m_hosts[pDoc] = pHost;
    return pHost;
}

// One window object per document, so what scripts store on it is still there at the next call. The
// map owns it; callers who keep it across script code must add a reference.
CScriptWindow* CPageScripts::Window(Document* pDoc)
{
    if (m_bClosed || !pDoc)
        return nullptr;
    auto it = m_windows.find(pDoc);
    if (it != m_windows.end())
        return it->second;
    CScriptWindow* pWindow = new CScriptWindow(this, pDoc);
    m_windows[pDoc] = pWindow;
    return pWindow;
}

// One object per node, so script that reaches an element twice gets the same object with its
// handlers and expandos. Only elements and text nodes that are still valid have one; anything else
// gives null. The map owns the reference.
CScriptObject* CPageScripts::ElementObject(Document* pDoc, NodeId node)
{
    if (m_bClosed || !pDoc || node == kNoNode || !pDoc->IsValid(node) || (!pDoc->IsElement(node) && !pDoc->IsText(node)))
        return nullptr;
    auto key = std::make_pair((const Document*)pDoc, node);
    auto it = m_elements.find(key);
    if (it != m_elements.end())
        return it->second;
    // Objects of nodes made out of the tree (createElement, cloneNode) are
    // often dropped at once; others when a part of the page is replaced.
    // Looking for idle ones costs a walk of the map: as often as the map grows.
    if (pDoc->TopOf(node) != pDoc->Root())
        ++m_nMadeOutside;
    // Two triggers start a sweep: the map reaching m_nDropAt, or enough objects made for detached
    // nodes. With 400 entries left after a sweep, the next comes at 800 entries or after 64
    // detached ones (400 / 8 = 50, raised to 64); with 2000 entries it takes 250 detached ones.
    if (m_elements.size() >= m_nDropAt || m_nMadeOutside >= std::max<size_t>(64, m_elements.size() / 8)) {
        // The sweep comes before the new object is made, so it cannot drop the very object about
        // to be returned.
        DropIdleElements();
        m_nDropAt = std::max<size_t>(256, m_elements.size() * 2);
        m_nMadeOutside = 0;
    }
    CScriptObject* p = MakeScriptElement(this, pDoc, node);
    m_elements[key] = p;
    return p;
}

void CPageScripts::DropIdleElements()
{
    // An object keeps its node's handlers and expandos: it goes only with
    // the whole detached subtree, once nothing but this map names any of it.
    struct Top {
        // The map entries of one detached subtree, and the holds on its nodes that these objects
        // account for.
        std::vector<decltype(m_elements)::iterator> entries;
        size_t nHolds = 0;
        bool bNamed = false;
    };
    std::map<std::pair<Document*, NodeId>, Top> tops;
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        Document* pDoc = const_cast<Document*>(it->first.first);
        NodeId top = pDoc->TopOf(it->first.second);
        // A node whose top is the document's root is still in the page, and its object stays
        // whether or not a script names it.
        if (top == pDoc->Root())
            continue;
        Top& t = tops[{pDoc, top}];
        t.entries.push_back(it);
        // Zero marks an object something besides the map still refers to, and one such object
        // keeps the whole subtree.
        int nHolds = ScriptElementIdleHolds(it->second);
        if (nHolds == 0)
            t.bNamed = true;
        t.nHolds += (size_t)nHolds;
    }
    std::vector<CScriptObject*> drop;
    for (auto& t : tops) {
        // The holds the idle objects explain must equal those the document counts in the subtree.
        // If they explain 3 and the document counts 4, somebody else still uses a node there, and
        // the group stays.
        if (t.second.bNamed || t.second.nHolds != t.first.first->HoldsIn(t.first.second))
            continue;
        for (auto it : t.second.entries) {
            drop.push_back(it->second);
            m_elements.erase(it);
        }
    }
    // Released only after the walk: a release can run code that touches m_elements, which must not
    // happen while iterators into it are in use.
    for (CScriptObject* p : drop)
        p->Release();
}

HRESULT CPageScripts::Run(Document* pDoc, const std::wstring& code, ScriptLanguage language, VARIANT* pResult)
{
    if (language == ScriptLanguage::None)
        return E_INVALIDARG;
    CPageScriptHost* pHost = HostFor(pDoc);
    if (!pHost)
        return E_FAIL;
    return pHost->Run(code, language, pResult);
}

// Works on bytes, so a UTF-8 character written as several escapes comes together before it is
// widened. "a%20b%" becomes "a b%": the escape gives 0x20 and skips two characters, while the last
// percent sign has no two digits behind it and is copied. A percent sign before anything but two
// hex digits stays as it is.
static std::string PercentDecodeUtf8(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit((unsigned char)s[i + 1]) &&
            std::isxdigit((unsigned char)s[i + 2])) {
            out += (char)std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

HRESULT CPageScripts::RunAddress(Document* pDoc, const std::string& url)
{
    size_t colon = url.find(':');
    if (colon == std::string::npos)
        return E_INVALIDARG;
    ScriptLanguage language = ScriptLanguageOf(url.substr(0, colon));
    if (language == ScriptLanguage::None)
        return E_INVALIDARG;
    // A script address is the page's script: with scripts off it does nothing.
    if (m_pPage->bScriptsOff)
        return S_OK;
    // A script that sets another window's address to code would run it there:
    // only where it may read that window's document anyway.
    if (!MayAccess(pDoc))
        return E_ACCESSDENIED;
    // The address is in the page's bytes; its escapes are UTF-8 as today's pages write them.
    std::wstring code = ScriptWide(PercentDecodeUtf8(std::string_view(url).substr(colon + 1)));
    VARIANT result;
    VariantInit(&result);
    // JScript text is run for its value, which may become the page; VBScript text runs as
    // statements, as asking for a value would make the engine read it as an expression.
    HRESULT hr = Run(pDoc, code, language, language == ScriptLanguage::JScript ? &result : nullptr);
    // Only a string replaces the page; the undefined that void(0) yields leaves it alone. The
    // script may have closed everything, so m_bClosed is asked again.
    if (SUCCEEDED(hr) && result.vt == VT_BSTR && !m_bClosed) {
        // javascript:'<b>x</b>' shows the string as the page.
        CScriptWindow* pWindow = Window(pDoc);
        IDispatch* pDocument = pWindow ? pWindow->DocumentObject() : nullptr;
        if (pDocument) {
            // A bitwise copy that shares the string with result; only result is cleared, so the
            // string is freed once.
            VARIANT arg = result;
            DISPID id = DISPID_UNKNOWN;
            LPOLESTR names[] = {(LPOLESTR)L"write"};
            if (SUCCEEDED(pDocument->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) {
                DISPPARAMS dp = {&arg, nullptr, 1, 0};
                pDocument->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
                LPOLESTR close[] = {(LPOLESTR)L"close"};
                DISPPARAMS none = {nullptr, nullptr, 0, 0};
                if (SUCCEEDED(pDocument->GetIDsOfNames(IID_NULL, close, 1, 0, &id)))
                    pDocument->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
            }
        }
    }
    VariantClear(&result);
    return hr;
}

// Notes the parse in progress for a document, or forgets it when pParse is null. The pointer is
// not owned, so whoever sets it must take it back before the parse ends.
void CPageScripts::SetParse(Document* pDoc, HtmlScriptParse* pParse)
{
    if (pParse)
        m_parses[pDoc] = pParse;
    else
        m_parses.erase(pDoc);
}

HtmlScriptParse* CPageScripts::ParseOf(const Document* pDoc) const
{
    auto it = m_parses.find(pDoc);
    return it == m_parses.end() ? nullptr : it->second;
}

namespace {

// The running scripts of the thread: each with the site it runs for.
struct CallerEntry {
    Document* pDoc;
    // Taken when the script starts, so later checks compare with the site it began under even if
    // the document's address changes while it runs.
    std::string site;
};
// A stack with the innermost script last. It belongs to the thread and not to one CPageScripts, so
// scripts of different pages that call into each other share it.
thread_local std::vector<CallerEntry> t_callers;

// Gives the text by which two addresses count as one site: scheme, host and port, with the path
// left out. Two pages on one host but different ports are thus different sites. An empty result
// means the address has no site of its own, and SiteOf then looks at the parent.
std::string UrlSite(const std::string& url)
{
    std::string scheme = UrlScheme(url);
    if (scheme == "about" || scheme.empty())
        return std::string();  // takes the site of whoever made it
    if (scheme == "file") {
        // Each local file is a site of its own: a page on the disk reads no other file
        // through a frame. Paths compare without case and either slash.
        std::string path(StripFragment(url));
        // The query is no part of a file's name; with no question mark find gives npos and the
        // path stays whole. A file named \Docs\A.htm?x ends as /docs/a.htm.
        path = path.substr(0, path.find('?'));
        for (char& c : path)
            c = c == '\\' ? '/' : (char)std::tolower((unsigned char)c);
        return path;
    }
    return scheme + "://" + UrlHost(url) + ":" + UrlPort(url);
}

}  // namespace

void CPageScripts::PushCaller(Document* pDoc)
{
    // Only the outermost script of the thread keeps the time (a handler run
    // from inside another script counts with it); every way into a script
    // (text, handler, timer, onerror) comes through here.
    if (t_callers.empty())
        SetScriptDeadline(GetTickCount() + RunawayLimit());
    t_callers.push_back(CallerEntry{pDoc, SiteOf(pDoc)});
    // Counts the scripts of this page only, unlike t_callers, which covers the thread; it decides
    // when this page's engines may be closed.
    ++m_nRunning;
}

// Must match each PushCaller, on failed calls too; otherwise the deadline stays set and the
// closings put off are not carried out.
void CPageScripts::PopCaller()
{
    if (!t_callers.empty())
        t_callers.pop_back();
    if (t_callers.empty())
        SetScriptDeadline(0);
    if (--m_nRunning > 0)
        return;
    m_nRunning = 0;
    // An engine is closed only once no script of it is on the stack.
    std::vector<Document*> deferred;
    // Moved to a local list first, so that CloseDocument is free to add to the member while this
    // loop runs. With the count now 0 it does the full closing.
    deferred.swap(m_deferredClose);
    for (Document* d : deferred)
        CloseDocument(d);
    if (m_bCloseAllDeferred) {
        m_bCloseAllDeferred = false;
        CloseAll();
    }
}

Document* CPageScripts::CallingDocument() const
{
    return t_callers.empty() ? nullptr : t_callers.back().pDoc;
}

// Walks from the document up through the pages that hold it and takes the first site found; empty
// when none of them has one.
std::string CPageScripts::SiteOf(const Document* pDoc) const
{
    // about:blank frames belong to the page that holds them.
    for (const Document* d = pDoc; d; d = m_pPage->ParentOf(d)) {
        std::string s = UrlSite(d->Url());
        if (!s.empty())
            return s;
    }
    return std::string();
}

// With no script on the stack the request comes from the program itself and passes, and a script
// may always reach its own document. Otherwise the site noted in PushCaller has to equal the
// target's present one.
bool CPageScripts::MayAccess(const Document* pTarget) const
{
    if (t_callers.empty() || !pTarget || t_callers.back().pDoc == pTarget)
        return true;
    return t_callers.back().site == SiteOf(pTarget);
}

bool CPageScripts::CallerMayLoad(const std::string& url)
{
    if (t_callers.empty())
        return true;
    // A site is the address of the page's nearest document that has one; none at all is about:.
    const std::string& site = t_callers.back().site;
    return MayLoadPart(site.empty() ? std::string("about:blank") : site, url);
}

void CPageScripts::ReportError(Document* pDoc, const CPageScriptError& error)
{
    // window.onerror(message, url, line) first; true from it ends the matter.
    if (CScriptWindow* pWindow = m_bClosed ? nullptr : Window(pDoc)) {
        const VARIANT* pHandler = pWindow->Expando(L"onerror");
        if (pHandler && pHandler->vt == VT_DISPATCH && pHandler->pdispVal) {
            std::vector<VARIANT> args(3);
            std::wstring message = ScriptWide(SystemToUtf8((LPCTSTR)error.message));
            std::wstring url = ScriptWide(SystemToUtf8((LPCTSTR)error.url));
            args[0].vt = VT_BSTR;
            args[0].bstrVal = SysAllocString(message.c_str());
            args[1].vt = VT_BSTR;
            args[1].bstrVal = SysAllocString(url.c_str());
            args[2].vt = VT_I4;
            args[2].lVal = error.line;
            VARIANT result;
            VariantInit(&result);
            IDispatch* pHandlerDisp = pHandler->pdispVal;
            // The handler may set window.onerror to something else while it runs, which would free
            // the function under the call; this reference keeps it.
            pHandlerDisp->AddRef();
            // Being counted as running also keeps pWindow alive, since CloseDocument then only
            // notes the document for later.
            PushCaller(pDoc);
            HRESULT hr = CallScriptFunction(pHandlerDisp, static_cast<IDispatchEx*>(pWindow), args, &result);
            PopCaller();
            pHandlerDisp->Release();
            for (VARIANT& v : args)
                VariantClear(&v);
            // Only a real boolean true counts as handled. A handler that fails or returns nothing
            // leaves the error to the view.
            bool bHandled = SUCCEEDED(hr) && result.vt == VT_BOOL && result.boolVal != VARIANT_FALSE;
            VariantClear(&result);
            if (bHandled)
                return;
        }
    }
    if (m_pPage->pView)
        m_pPage->pView->ScriptError(error.message, error.url, error.line, error.column);
}

namespace {

// The language of an element's handler attributes: its own language
// attribute, else that of the page's first script, else JScript.
ScriptLanguage HandlerLanguage(const Document* pDoc, NodeId element)
{
    if (element != kNoNode && pDoc->HasAttribute(element, "language")) {
        ScriptLanguage l = ScriptLanguageOf(pDoc->GetAttribute(element, "language"));
        if (l != ScriptLanguage::None)
            return l;
    }
    // Only a first script in VBScript changes the outcome; any other language, or no script at
    // all, ends in JScript.
    NodeId script = pDoc->FirstElement(Tag::Script);
    if (script != kNoNode) {
        std::string_view name = pDoc->HasAttribute(script, "language") ? pDoc->GetAttribute(script, "language")
                                                                        : pDoc->GetAttribute(script, "type");
        if (ScriptLanguageOf(name) == ScriptLanguage::VBScript)
            return ScriptLanguage::VBScript;
    }
    return ScriptLanguage::JScript;
}

}  // namespace

// Returns false when a handler cancelled the event, and true when the caller may go on with its
// default action, which includes a closed page or scripts turned off. One event object goes along
// the whole chain, and on each object the handler from its property or attribute runs before those
// attached.
bool CPageScripts::FireEvent(Document* pDoc, NodeId target, const CPageEventInfo& info)
{
    if (m_bClosed || !pDoc || m_pPage->bScriptsOff)
        return true;
    CScriptWindow* pWindow = Window(pDoc);
    if (!pWindow)
        return true;
    pWindow->AddRef();
    IDispatch* pEvent = MakeScriptEvent(this, pDoc, target, info);
    // Handlers can cause further events; the outer event is saved and put back at the end, so
    // window.event is right again for the handler that was interrupted.
    IDispatch* pOldEvent = pWindow->Event();
    if (pOldEvent)
        pOldEvent->AddRef();
    pWindow->SetEvent(pEvent);
    std::wstring type = ScriptWide(info.type);
    std::wstring on = L"on" + type;
    bool bCancelled = false;
    // The target, then each element above it, the document's root last; then the window.
    std::vector<NodeId> chain;
    for (NodeId n = target; n != kNoNode; n = pDoc->Parent(n))
        if (pDoc->IsElement(n))
            chain.push_back(n);
    // A handler may take the rest of the chain out of the tree: it stays until the event is done.
    for (NodeId n : chain)
        pDoc->Hold(n);
    // Tells at the end whether the document still exists: a handler may have caused its deletion,
    // and releasing the holds would then touch freed memory.
    std::weak_ptr<void> docLife = pDoc->LifeToken();
    // The extra step is the window. A target inside body and html gives three nodes and four
    // steps; with no target the chain is empty and the single step is the window, which is how
    // FireWindowEvent uses it.
    size_t steps = chain.size() + 1;
    for (size_t i = 0; i < steps && !m_bClosed; ++i) {
        CScriptObject* pObject = i < chain.size() ? ElementObject(pDoc, chain[i]) : pWindow;
        if (!pObject)
            continue;
        // A handler can get the object dropped from the map, so it is held for the length of its
        // step.
        pObject->AddRef();
        ScriptEventSetCurrent(pEvent, pObject);
        std::vector<IDispatch*> handlers;
        // VBScript has no function values: its handler text runs as it is,
        // and cancels through window.event.returnValue.
        std::wstring vbHandler;
        // The property's handler (or the attribute's, compiled now), then those attached.
        const VARIANT* pProp = pObject->Expando(on);
        // The body's attributes are the handlers of events at the window (load, unload).
        NodeId attrNode = i < chain.size() ? chain[i] : target == kNoNode ? pDoc->Body() : kNoNode;
        if (pProp && pProp->vt == VT_DISPATCH && pProp->pdispVal) {
            pProp->pdispVal->AddRef();
            handlers.push_back(pProp->pdispVal);
        } else if (attrNode != kNoNode && pDoc->HasAttribute(attrNode, ScriptUtf8(on)) &&
                   HandlerLanguage(pDoc, attrNode) == ScriptLanguage::VBScript) {
            vbHandler = ScriptWide(pDoc->GetAttribute(attrNode, ScriptUtf8(on)));
        } else if (i < chain.size()) {
            std::string_view code = pDoc->GetAttribute(chain[i], ScriptUtf8(on));
            if (!code.empty() || pDoc->HasAttribute(chain[i], ScriptUtf8(on))) {
                VARIANT fn;
                VariantInit(&fn);
                // The text becomes a function expression: go() turns into (function(event){go()
                // and a line break before the closing brackets, which a // comment at the end of
                // the attribute would otherwise hide. The function is not stored on the element,
                // so a changed attribute takes effect at the next event.
                std::wstring text = L"(function(event){" + ScriptWide(code) + L"\n})";
                if (SUCCEEDED(Run(pDoc, text, ScriptLanguage::JScript, &fn)) && fn.vt == VT_DISPATCH && fn.pdispVal) {
                    fn.pdispVal->AddRef();
                    handlers.push_back(fn.pdispVal);
                }
                VariantClear(&fn);
            }
        }
        // A copy of the list as it stands now, so handlers attached or removed during this step do
        // not disturb the loop. Its references are released with the others below, so Listeners
        // must hand over owned ones.
        std::vector<IDispatch*> attached = pObject->Listeners(type);
        handlers.insert(handlers.end(), attached.begin(), attached.end());
        if (!vbHandler.empty() && !m_bClosed)
            Run(pDoc, vbHandler, ScriptLanguage::VBScript);
        for (IDispatch* pHandler : handlers) {
            if (m_bClosed)
                break;
            VARIANT arg;
            // The event is lent to the call: arg is not cleared, and the reference stays with
            // pEvent.
            arg.vt = VT_DISPATCH;
            arg.pdispVal = pEvent;
            VARIANT result;
            VariantInit(&result);
            PushCaller(pDoc);
            HRESULT hr = CallScriptFunction(pHandler, static_cast<IDispatchEx*>(pObject), {arg}, &result);
            PopCaller();
            // Only an explicit false cancels; undefined, 0 or an empty string do not.
            if (SUCCEEDED(hr) && result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE)
                bCancelled = true;
            VariantClear(&result);
        }
        for (IDispatch* pHandler : handlers)
            pHandler->Release();
        pObject->Release();
        if (ScriptEventCancelled(pEvent))
            bCancelled = true;
        // Stopping the bubbling ends the walk up the chain, but the remaining handlers of the
        // current object have run by then. An event that does not bubble ends after its first
        // object.
        if (ScriptEventBubbleCancelled(pEvent) || !info.bBubbles)
            break;
    }
    pWindow->SetEvent(pOldEvent);
    if (pOldEvent)
        pOldEvent->Release();
    pEvent->Release();
    pWindow->Release();
    if (!docLife.expired())
        for (NodeId n : chain)
            pDoc->Release(n);
    return !bCancelled;
}

void CPageScripts::FireWindowEvent(Document* pDoc, const char* type)
{
    if (m_bClosed || !pDoc || m_pPage->bScriptsOff)
        return;
    // The body's handler attribute is the window's.
    CScriptWindow* pWindow = Window(pDoc);
    if (!pWindow)
        return;
    CPageEventInfo info;
    info.type = type;
    std::wstring on = L"on" + ScriptWide(type);
    const VARIANT* pProp = pWindow->Expando(on);
    NodeId body = pDoc->Body();
    // The body's handler text is compiled once and stored as the window's property, where
    // FireEvent finds it and later events reuse it. A property set by script wins over the
    // attribute. VBScript text cannot become a function and is left to FireEvent, which runs it
    // directly.
    if ((!pProp || pProp->vt != VT_DISPATCH) && body != kNoNode && pDoc->HasAttribute(body, ScriptUtf8(on)) &&
        HandlerLanguage(pDoc, body) == ScriptLanguage::JScript) {
        VARIANT fn;
        VariantInit(&fn);
        std::wstring text = L"(function(event){" + ScriptWide(pDoc->GetAttribute(body, ScriptUtf8(on))) + L"\n})";
        if (SUCCEEDED(Run(pDoc, text, ScriptLanguage::JScript, &fn)) && fn.vt == VT_DISPATCH && !m_bClosed)
            pWindow->SetExpando(on, fn);
        VariantClear(&fn);
    }
    FireEvent(pDoc, kNoNode, info);
}

// Returns the timer's id, or 0 when the page is closed, has no timer window or the system refuses.
// The handler may be a function or a string of code; OnTimer tells them apart.
UINT_PTR CPageScripts::AddTimer(Document* pDoc, const VARIANT& handler, long ms, bool bRepeat)
{
    IBuiltinView* pView = m_pPage->pView;
    HWND hWnd = pView ? pView->ScriptTimerWindow() : nullptr;
    if (m_bClosed || !hWnd)
        return 0;
    // Numbered across pages, so that a late tick of a page gone finds no timer of the next.
    static UINT_PTR s_nNextTimer = 0x4B00;
    // The first id is 0x4B01. Should the counter wrap round to 0, it starts there again, so ids
    // stay above 0x4B00 and 0 remains free to mean failure.
    if (++s_nNextTimer < 0x4B00)
        s_nNextTimer = 0x4B01;
    UINT_PTR id = s_nNextTimer;
    Timer t;
    t.pDoc = pDoc;
    VariantInit(&t.handler);
    VariantCopy(&t.handler, const_cast<VARIANT*>(&handler));
    t.bRepeat = bRepeat;
    // Zero and negative delays become 1 ms.
    if (!SetTimer(hWnd, id, (UINT)std::max(ms, 1L), nullptr)) {
        VariantClear(&t.handler);
        return 0;
    }
    // The map entry takes over the copied handler; ClearTimer is where it is freed.
    m_timers[id] = t;
    return id;
}

void CPageScripts::ClearTimer(UINT_PTR id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    IBuiltinView* pView = m_pPage->pView;
    if (HWND hWnd = pView ? pView->ScriptTimerWindow() : nullptr)
        KillTimer(hWnd, id);
    VariantClear(&it->second.handler);
    m_timers.erase(it);
}

bool CPageScripts::OnTimer(UINT_PTR id)
{
    // KillTimer does not take back a tick already in the message queue, so one can arrive for a
    // timer that is gone. It finds no entry, and false tells the caller that it was not handled
    // here.
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    Document* pDoc = it->second.pDoc;
    VARIANT handler;
    VariantInit(&handler);
    // The handler is copied because the script may clear its own timer, which frees the entry
    // while the function still runs.
    VariantCopy(&handler, &it->second.handler);
    // A single timer goes before its handler runs, so it cannot fire again if the handler opens a
    // dialog that pumps messages.
    if (!it->second.bRepeat)
        ClearTimer(id);
    if (handler.vt == VT_DISPATCH && handler.pdispVal) {
        PushCaller(pDoc);
        VARIANT result;
        VariantInit(&result);
        CScriptWindow* pWindow = Window(pDoc);
        CallScriptFunction(handler.pdispVal, pWindow ? static_cast<IDispatchEx*>(pWindow) : nullptr, {}, &result);
        VariantClear(&result);
        PopCaller();
    } else {
        // A handler that is not a function is run as JScript text; Run brackets the call itself,
        // so no PushCaller is needed on this path.
        Run(pDoc, ScriptToString(&handler), ScriptLanguage::JScript);
    }
    VariantClear(&handler);
    return true;
}

void CPageScripts::CloseDocument(Document* pDoc)
{
    if (m_nRunning > 0) {
        // Its timers stop now; its engine ends when the running script returns.
        for (auto it = m_timers.begin(); it != m_timers.end();) {
            // ClearTimer erases the entry, so the following one is looked up first; erasing from a
            // map leaves other iterators valid.
            auto next = std::next(it);
            if (it->second.pDoc == pDoc)
                ClearTimer(it->first);
            it = next;
        }
        m_parses.erase(pDoc);
        // PopCaller calls back for each document listed here. One listed twice does no harm, as
        // the second call finds nothing left.
        m_deferredClose.push_back(pDoc);
        return;
    }
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        auto next = std::next(it);
        if (it->second.pDoc == pDoc)
            ClearTimer(it->first);
        it = next;
    }
    auto h = m_hosts.find(pDoc);
    if (h != m_hosts.end()) {
        CPageScriptHost* pHost = h->second;
        // Taken out of the map before it is closed, so code run by the closing does not get hold
        // of a host on its way out.
        m_hosts.erase(h);
        pHost->Close();
        pHost->Release();
    }
    for (auto it = m_elements.begin(); it != m_elements.end();) {
        if (it->first.first == pDoc) {
            CScriptObject* p = it->second;
            it = m_elements.erase(it);
            // A script elsewhere may still hold the object, so it is cut off from the document
            // before the map's reference goes; the window gets the same treatment below.
            DetachScriptElement(p);
            p->Release();
        } else {
            ++it;
        }
    }
    auto w = m_windows.find(pDoc);
    if (w != m_windows.end()) {
        CScriptWindow* pWindow = w->second;
        m_windows.erase(w);
        pWindow->Detach();
        pWindow->Release();
    }
    m_parses.erase(pDoc);
}

bool CPageScripts::Knows(const Document* pDoc) const
{
    if (m_hosts.count(pDoc) || m_windows.count(pDoc) || m_parses.count(pDoc))
        return true;
    // Keys sort by document and then node, so the first entry at or after node 0 belongs to this
    // document if it has any at all. That avoids a walk through the whole map.
    auto e = m_elements.lower_bound(std::make_pair(pDoc, (NodeId)0));
    if (e != m_elements.end() && e->first.first == pDoc)
        return true;
    for (const auto& t : m_timers)
        if (t.second.pDoc == pDoc)
            return true;
    // A document waiting for its delayed closing still counts as known, although its timers and
    // parse are already gone.
    return std::find(m_deferredClose.begin(), m_deferredClose.end(), pDoc) != m_deferredClose.end();
}

void CPageScripts::CloseAll()
{
    // Tests m_bCloseDone and not m_bClosed: after a delayed closing m_bClosed is already set, yet
    // the call from PopCaller has to get through and do the work.
    if (m_bCloseDone)
        return;
    *m_pAlive = false;
    if (m_nRunning > 0) {
        // Refuses new scripts, events and timers from now on, while the running script is left to
        // unwind; the rest happens at the last PopCaller.
        m_bClosed = true;
        m_bCloseAllDeferred = true;
        for (auto it = m_timers.begin(); it != m_timers.end();) {
            auto next = std::next(it);
            ClearTimer(it->first);
            it = next;
        }
        return;
    }
    // The documents are collected first because CloseDocument erases from these maps. One document
    // can be listed several times, and the later calls find nothing to do.
    std::vector<const Document*> docs;
    for (auto& h : m_hosts)
        docs.push_back(h.first);
    for (auto& w : m_windows)
        docs.push_back(w.first);
    for (auto& e : m_elements)
        docs.push_back(e.first.first);
    for (auto& t : m_timers)
        docs.push_back(t.second.pDoc);
    for (const Document* d : docs)
        CloseDocument(const_cast<Document*>(d));
    m_bClosed = true;
    m_bCloseDone = true;
}
