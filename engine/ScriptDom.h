// The document model page scripts see, for the script host (engine/PageScripts.h).
#pragma once

#include "engine/PageScripts.h"

// The window of one document: the global namespace of its scripts.
class CScriptWindow : public CScriptObject {
public:
    CScriptWindow(CPageScripts* pScripts, kvengine::Document* pDoc);

    kvengine::Document* Doc() const { return m_pDoc; }
    // The event being handled (window.event); NULL outside handlers.
    void SetEvent(IDispatch* pEvent);
    IDispatch* Event() const { return m_pEvent; }
    // The document goes: the window answers nothing more.
    void Detach();
    IDispatch* DocumentObject();

protected:
    ~CScriptWindow() override;
    const Member* Members(size_t* pCount) const override;
    DISPID FindDynamic(const std::wstring& name, bool bCaseSensitive) override;
    HRESULT Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult) override;
    HRESULT CheckAccess() override;

private:
    CPageScripts* m_pScripts;
    kvengine::Document* m_pDoc;
    std::shared_ptr<bool> m_pAlive;
    IDispatch* m_pEvent = nullptr;
    IDispatch* m_pDocument = nullptr;
    IDispatch* m_pLocation = nullptr;
    IDispatch* m_pNavigator = nullptr;
    IDispatch* m_pScreen = nullptr;
    IDispatch* m_pHistory = nullptr;
    IDispatch* m_pFrames = nullptr;
    std::wstring m_status;
};

// An element's object (one per node; the scripts' object keeps it).
CScriptObject* MakeScriptElement(CPageScripts* pScripts, kvengine::Document* pDoc, kvengine::NodeId node);
// Forgets the document: the element object answers nothing more.
void DetachScriptElement(IDispatch* pElement);
// The holds on its node that an element object (and its style) account
// for while nothing but the model's own map refers to them; 0 when a
// script or another object still does.
int ScriptElementIdleHolds(IDispatch* pElement);
// window.event for one event.
IDispatch* MakeScriptEvent(CPageScripts* pScripts, kvengine::Document* pDoc, kvengine::NodeId target,
                           const CPageEventInfo& info);
// What the handlers set on it.
bool ScriptEventCancelled(IDispatch* pEvent);
bool ScriptEventBubbleCancelled(IDispatch* pEvent);
void ScriptEventSetCurrent(IDispatch* pEvent, IDispatch* pCurrent);

// Handlers an element or window keeps for one event type: the attribute's
// (compiled on first use), the property's and those attached.
struct CScriptHandlers;
