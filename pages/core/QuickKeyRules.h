// Quick keys and URL aliases without windows: what a function key does, the
// bindings of section "Shortcuts", the Append rule of the quick-key dialog,
// and section "Alias" of the profile.
#pragma once

#include "base/Collections.h"
#include "base/CString.h"

#include <vector>

// F2 to F12; the bindings array has one slot more, never used.
#define QUICK_KEY_COUNT 11
#define QUICK_KEY_SLOTS 12

// What a binding asks for.
enum class QuickBindingKind {
    None,      // empty: the key's built-in action
    Nothing,   // the bare scheme "javascript:"
    Script,    // "javascript:..." or "vbscript:...", run in the current page
    Address,   // one address
    Addresses  // several addresses joined by "|"
};
// The scheme test takes any letter case: "JavaScript:" is a script too and
// must never reach the page opener as an address.
QuickBindingKind ClassifyQuickBinding(const CString& strBinding);

// The pieces of a binding between its "|" separators, trimmed at both ends;
// empty pieces are left out.
std::vector<CString> SplitQuickBinding(const CString& strBinding);

// The binding after "Append" of the edit's text: the text alone for an empty
// binding, unchanged when the text is empty or already one of the binding's
// pieces, else the binding + " | " + the text. Pieces are compared whole,
// so "a.com" still joins "www.a.com/x".
CString AppendToQuickBinding(const CString& strBinding, const CString& strText);

// "F2" to "F12" for key index 0 to 10.
CString QuickKeyName(int nIndex);

// What a quick key acts on; the main frame answers for the program and the
// tests put a recording fake here.
class IQuickKeySink {
public:
    virtual ~IQuickKeySink() = default;
    virtual bool HasActivePage() = 0;
    // Loads the address into the active page (scripts run there).
    virtual void NavigateActivePage(const CString& strUrl) = 0;
    // A new page, not activated.
    virtual void OpenPage(const CString& strUrl) = 0;
    virtual int GetNewSequence() = 0;
    virtual void SetNewSequence(int nSequence) = 0;
    // WM_COMMAND to the main frame, sent or posted.
    virtual void SendCommand(unsigned nID) = 0;
    virtual void PostCommand(unsigned nID) = 0;
    // Find in the active page, backwards or forwards.
    virtual void FindInPage(bool bPrevious) = 0;
    virtual void FocusAddressBox() = 0;
    virtual void FocusSearchBox() = 0;
};

struct QuickKeySettings {
    bool bUseSC = false;
    bool bUseIeKey = false;
    const CString* pBindings = nullptr;  // QUICK_KEY_SLOTS of them
};

// Runs key index nIndex (0 for F2 ... 10 for F12): its binding when quick
// keys are on and it has one, else its built-in action.
void RunQuickKey(int nIndex, const QuickKeySettings& settings, IQuickKeySink& sink);

// Section "Shortcuts", keys "F2" to "F12" ("" when missing), read whole
// however long a value is.
void LoadQuickKeyBindings(LPCTSTR lpszProfile, CString* pBindings);
// Writes the eleven keys in one rewrite; false when the file was not written.
bool SaveQuickKeyBindings(LPCTSTR lpszProfile, const CString* pBindings);

// Section "Alias": "A" + i the alias, "U" + i its address, from 0 up to the
// first empty alias or address. Aliases are trimmed at both ends; one that
// is only blanks ends the list like an empty one.
void LoadAliasSection(LPCTSTR lpszProfile, CMapStringToString& map);
// Writes the map's pairs from index 0 in its order, then an empty pair. The
// section is not erased first: pairs beyond the empty one stay, unread.
// False when the file was not written.
bool SaveAliasSection(LPCTSTR lpszProfile, const CMapStringToString& map);
