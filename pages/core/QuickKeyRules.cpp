/*
 * Decides what a function key does, and keeps the key bindings and URL aliases in a profile file.
 * A binding is classified first, then carried out through the sink as a script or as one or more
 * pages; an empty one falls through to the key's built-in command. Nothing is held between calls:
 * settings, sink and file path arrive as parameters. Both savers gather their writes in a batch
 * and flush it before the batch goes out of scope.
 */
#include "pages/core/QuickKeyRules.h"

#include "base/IniProfile.h"
#include "res/resource.h"

#include <string>

namespace {

const char kShortcuts[] = "Shortcuts";
const char kAlias[] = "Alias";

bool BeginsNoCase(const CString& text, const char* prefix)
{
    int n = (int)std::char_traits<char>::length(prefix);
    return text.GetLength() >= n && text.Left(n).CompareNoCase(prefix) == 0;
}

CString ReadValue(const char* section, const std::string& key, LPCTSTR lpszProfile)
{
    std::string value;
    IniReadString(section, key.c_str(), value, lpszProfile);
    return CString(value.c_str());
}

} // namespace

// The order of the tests matters. The bare scheme would also pass the prefix test, so it is sorted
// out first. Scripts are recognised before '|' is looked for, so "javascript:a||b" stays one
// script and is not split into addresses.
QuickBindingKind ClassifyQuickBinding(const CString& strBinding)
{
    if (strBinding.IsEmpty())
        return QuickBindingKind::None;
    if (strBinding.CompareNoCase("javascript:") == 0)
        return QuickBindingKind::Nothing;
    if (BeginsNoCase(strBinding, "javascript:") || BeginsNoCase(strBinding, "vbscript:"))
        return QuickBindingKind::Script;
    return strBinding.Find('|') < 0 ? QuickBindingKind::Address : QuickBindingKind::Addresses;
}

// Walks from bar to bar. "a.com | | b.com" is cut into "a.com ", " " and " b.com"; the blank piece
// is dropped after trimming and two remain. The text after the last bar is taken before the loop
// ends.
std::vector<CString> SplitQuickBinding(const CString& strBinding)
{
    std::vector<CString> pieces;
    int nStart = 0;
    for (;;) {
        int nBar = strBinding.Find('|', nStart);
        CString piece = nBar < 0 ? strBinding.Mid(nStart) : strBinding.Mid(nStart, nBar - nStart);
        piece.Trim();
        if (!piece.IsEmpty())
            pieces.push_back(piece);
        if (nBar < 0)
            break;
        nStart = nBar + 1;
    }
    return pieces;
}

CString AppendToQuickBinding(const CString& strBinding, const CString& strText)
{
    CString text = strText;
    text.Trim();
    if (text.IsEmpty())
        return strBinding;
    CString binding = strBinding;
    // Trims a copy, so the binding keeps its own spacing in the result.
    if (CString(binding).Trim().IsEmpty())
        return text;
    // Text that itself holds a '|' equals no piece, since pieces never contain one, so it is
    // appended even when its parts are already there.
    for (const CString& piece : SplitQuickBinding(binding)) {
        if (piece == text)
            return binding;
    }
    return binding + " | " + text;
}

CString QuickKeyName(int nIndex)
{
    CString name;
    name.Format("F%d", nIndex + 2);
    return name;
}

// With bUseSC off the binding counts as empty and the built-in action runs. Every kind but None
// returns inside the first switch, even if it did nothing, as a script does without an active
// page.
void RunQuickKey(int nIndex, const QuickKeySettings& settings, IQuickKeySink& sink)
{
    if (nIndex < 0 || nIndex >= QUICK_KEY_COUNT)
        return;
    const CString binding = settings.pBindings ? settings.pBindings[nIndex] : CString();
    QuickBindingKind kind = settings.bUseSC ? ClassifyQuickBinding(binding) : QuickBindingKind::None;
    switch (kind) {
    case QuickBindingKind::Nothing:
        return;
    case QuickBindingKind::Script:
        if (sink.HasActivePage())
            sink.NavigateActivePage(binding);
        return;
    case QuickBindingKind::Address:
        sink.OpenPage(binding);
        return;
    case QuickBindingKind::Addresses: {
        // Together at the end of the tab bar, in their order, whatever the
        // user's choice of where new tabs go, which comes back afterwards.
        int nSequence = sink.GetNewSequence();
        sink.SetNewSequence(0);
        for (const CString& piece : SplitQuickBinding(binding))
            sink.OpenPage(piece);
        sink.SetNewSequence(nSequence);
        return;
    }
    case QuickBindingKind::None:
        break;
    }

    // Relies on the ID_QUICKKEY_ ids being consecutive from F2: index 4 must give ID_QUICKKEY_F6.
    switch (nIndex + ID_QUICKKEY_F2) {
    case ID_QUICKKEY_F2:
        sink.SendCommand(ID_VIEW_GO_PREVIOUS_WINDOW);
        break;
    case ID_QUICKKEY_F3:
        sink.SendCommand(ID_VIEW_GO_NEXT_WINDOW);
        break;
    case ID_QUICKKEY_F4:
        if (settings.bUseIeKey)
            sink.SendCommand(ID_ADDRESS_DROPDOWN);
        else
            sink.PostCommand(ID_FILE_CLOSE_WINDOW);
        break;
    case ID_QUICKKEY_F5:
        sink.SendCommand(ID_VIEW_REFRESH);
        break;
    case ID_QUICKKEY_F6:
    case ID_QUICKKEY_F7:
        // F6 passes true and searches backwards, F7 passes false.
        if (sink.HasActivePage())
            sink.FindInPage(nIndex + ID_QUICKKEY_F2 == ID_QUICKKEY_F6);
        break;
    case ID_QUICKKEY_F8:
        sink.FocusAddressBox();
        break;
    case ID_QUICKKEY_F9:
        sink.SendCommand(ID_ADDRESS_DROPDOWN);
        break;
    case ID_QUICKKEY_F10:
        sink.FocusSearchBox();
        break;
    case ID_QUICKKEY_F11:
        sink.SendCommand(ID_VIEW_FULL_SCREEN);
        break;
    case ID_QUICKKEY_F12:
        sink.SendCommand(ID_VIEW_AUTO_HIDE);
        break;
    default:
        break;
    }
}

void LoadQuickKeyBindings(LPCTSTR lpszProfile, CString* pBindings)
{
    for (int i = 0; i < QUICK_KEY_COUNT; i++)
        pBindings[i] = ReadValue(kShortcuts, std::string(QuickKeyName(i).GetString()), lpszProfile);
}

bool SaveQuickKeyBindings(LPCTSTR lpszProfile, const CString* pBindings)
{
    CIniWriteBatch batch;
    bool bOk = true;
    for (int i = 0; bOk && i < QUICK_KEY_COUNT; i++)
        bOk = IniWritePrivateProfileString(kShortcuts, QuickKeyName(i), pBindings[i], lpszProfile) != FALSE;
    // The flush stands first so that it runs even after a failed write.
    return IniFlush(lpszProfile) && bOk;
}

void LoadAliasSection(LPCTSTR lpszProfile, CMapStringToString& map)
{
    map.RemoveAll();
    for (int i = 0;; i++) {
        std::string index = std::to_string(i);
        CString alias = ReadValue(kAlias, "A" + index, lpszProfile);
        alias.Trim();
        if (alias.IsEmpty())
            break;
        CString url = ReadValue(kAlias, "U" + index, lpszProfile);
        if (url.IsEmpty())
            break;
        // If an alias occurs twice, the later address replaces the earlier one.
        map.SetAt(alias, url);
    }
}

bool SaveAliasSection(LPCTSTR lpszProfile, const CMapStringToString& map)
{
    CIniWriteBatch batch;
    bool bOk = true;
    int i = 0;
    CString alias, url;
    for (POSITION pos = map.GetStartPosition(); bOk && pos; i++) {
        map.GetNextAssoc(pos, alias, url);
        std::string index = std::to_string(i);
        bOk = IniWritePrivateProfileString(kAlias, ("A" + index).c_str(), alias, lpszProfile) &&
              IniWritePrivateProfileString(kAlias, ("U" + index).c_str(), url, lpszProfile);
    }
    // After a full run i is the number of pairs written. With two pairs, A2 and U2 are emptied, so
    // LoadAliasSection stops there and does not read on into pairs left by a longer map.
    std::string end = std::to_string(i);
    bOk = bOk && IniWritePrivateProfileString(kAlias, ("A" + end).c_str(), "", lpszProfile) &&
          IniWritePrivateProfileString(kAlias, ("U" + end).c_str(), "", lpszProfile);
    return IniFlush(lpszProfile) && bOk;
}
