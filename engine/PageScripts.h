// Page scripts in the built-in engine, through the system's script engines
// (JScript and VBScript over Active Scripting).
//
// Every document of a page has its own script host: one engine per language
// its scripts use, with the document's window object as the global
// namespace, closed with the document (a frame's with the frame, all of them
// when the page goes). Scripts run on the window's thread.
//
// The document model scripts see (window, document, elements, collections,
// style, location, events) is made of IDispatchEx objects over the page's
// DOM; an element keeps one object while the page lives, so that scripts can
// compare them. A script of one site reads nothing of a document of another
// (access denied), as the system control's rule is.
#pragma once

#include "engine/BuiltinDocument.h"
#include "engine/ScriptObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvengine {
class HtmlScriptParse;
}

class CPageScriptHost;
class CScriptWindow;

enum class ScriptLanguage { None, JScript, VBScript };
// "javascript", "jscript", "text/javascript", "ecmascript", "vbscript",
// "text/vbscript", ... (no case); "" is JScript; None for other languages.
ScriptLanguage ScriptLanguageOf(std::string_view name);

// What a script error tells, as the system control hands it to its host.
struct CPageScriptError {
    CString message;
    CString url;
    long line = 0;
    long column = 0;
};

// An event as the handlers see it (window.event).
struct CPageEventInfo {
    std::string type;  // "click", "load", ...
    long clientX = 0, clientY = 0;
    long screenX = 0, screenY = 0;
    long keyCode = 0;
    long button = 0;
    bool altKey = false, ctrlKey = false, shiftKey = false;
    // mouseover / mouseout: the element the mouse comes from and goes to.
    kvengine::NodeId fromElement = kvengine::kNoNode;
    kvengine::NodeId toElement = kvengine::kNoNode;
    bool bBubbles = true;  // focus and blur stay at their element
};

class CPageScripts {
public:
    explicit CPageScripts(CBuiltinPage* pPage);
    ~CPageScripts();
    CPageScripts(const CPageScripts&) = delete;
    CPageScripts& operator=(const CPageScripts&) = delete;

    CBuiltinPage* Page() const { return m_pPage; }

    // Runs script text in a document; an expression's value in *pResult
    // when given. A failure when the language is unknown or the text does not run.
    HRESULT Run(kvengine::Document* pDoc, const std::wstring& code, ScriptLanguage language,
                VARIANT* pResult = nullptr);
    // A javascript: or vbscript: address: its code runs; a string result
    // (not undefined) becomes the document's new content, as in the system control.
    HRESULT RunAddress(kvengine::Document* pDoc, const std::string& url);

    // The document's parse while its scripts run (document.write goes into it).
    void SetParse(kvengine::Document* pDoc, kvengine::HtmlScriptParse* pParse);
    kvengine::HtmlScriptParse* ParseOf(const kvengine::Document* pDoc) const;

    // Fires an event at a node and bubbles it up to the document and the
    // window; FALSE when a handler cancelled the default action.
    bool FireEvent(kvengine::Document* pDoc, kvengine::NodeId target, const CPageEventInfo& info);
    // load / unload of a document's window (the body's handlers).
    void FireWindowEvent(kvengine::Document* pDoc, const char* type);

    // Timers (the engine's window delivers WM_TIMER here).
    UINT_PTR AddTimer(kvengine::Document* pDoc, const VARIANT& handler, long ms, bool bRepeat);
    void ClearTimer(UINT_PTR id);
    // FALSE for a timer these scripts do not know (the window kills it).
    bool OnTimer(UINT_PTR id);

    // Objects of the model.
    CScriptWindow* Window(kvengine::Document* pDoc);
    CScriptObject* ElementObject(kvengine::Document* pDoc, kvengine::NodeId node);

    // A document goes (its frame navigated, or the page is left): its
    // scripts end, its timers stop, its objects let go of it.
    void CloseDocument(kvengine::Document* pDoc);
    void CloseAll();
    bool IsClosed() const { return m_bClosed; }
    // TRUE while anything of these scripts still names the document (a
    // close put off until the running script ends included).
    bool Knows(const kvengine::Document* pDoc) const;
    // FALSE once the scripts are closed or gone: objects a script of
    // another page still holds check it before they touch anything.
    const std::shared_ptr<bool>& AliveToken() const { return m_pAlive; }

    // The document whose script runs now (NULL outside scripts).
    kvengine::Document* CallingDocument() const;
    // The same-site rule: a script of one site may touch a document of the same.
    bool MayAccess(const kvengine::Document* pTarget) const;
    // The zone rule (kvengine::MayLoadPart) for the page of the script running
    // on this thread, of any page: TRUE when no script runs.
    static bool CallerMayLoad(const std::string& url);

    // A script error: window.onerror first, then the host; TRUE when handled.
    void ReportError(kvengine::Document* pDoc, const CPageScriptError& error);

    // The scripts running on this thread, of every page (one page's script
    // may reach another page's window through window.open and opener).
    void PushCaller(kvengine::Document* pDoc);
    void PopCaller();
    // The site of a document ("" for one with no address of its own, which
    // takes its parent's).
    std::string SiteOf(const kvengine::Document* pDoc) const;

    // The time a script may run before it is interrupted, in milliseconds.
    static DWORD RunawayLimit();
    static void SetRunawayLimit(DWORD ms);

private:
    CPageScriptHost* HostFor(kvengine::Document* pDoc);
    // Lets go of the objects of nodes out of the tree that nothing else
    // refers to, so that those nodes can be freed.
    void DropIdleElements();

    struct Timer {
        kvengine::Document* pDoc = nullptr;
        VARIANT handler;  // a function object or code text
        bool bRepeat = false;
    };

    CBuiltinPage* m_pPage;
    bool m_bClosed = false;
    bool m_bCloseDone = false;
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
    // Scripts of this page running now; what closes while they do closes when they end.
    int m_nRunning = 0;
    bool m_bCloseAllDeferred = false;
    std::vector<kvengine::Document*> m_deferredClose;
    std::map<const kvengine::Document*, CPageScriptHost*> m_hosts;
    std::map<const kvengine::Document*, CScriptWindow*> m_windows;
    std::map<std::pair<const kvengine::Document*, kvengine::NodeId>, CScriptObject*> m_elements;
    size_t m_nDropAt = 256;  // m_elements' size at which DropIdleElements runs next
    size_t m_nMadeOutside = 0;  // objects made for nodes out of the tree since it last ran
    std::map<const kvengine::Document*, kvengine::HtmlScriptParse*> m_parses;
    std::map<UINT_PTR, Timer> m_timers;
};
