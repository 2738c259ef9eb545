/*
 * Indexes language text by section and key, copies and decodes its values, and lists menu commands
 * from a menu tree. Load stores offsets into the caller's buffer instead of copies, so that buffer
 * must stay alive and unchanged while Find is in use. LookupLngValue joins Find with CopyLngValue
 * and falls back to a default. ListMenuCommands walks the tree with CommandLister, which passes
 * popup names through DecodeLngEscapes and CommandNameFromMenuText.
 */
#include "app/core/LanguageText.h"

#include "chrome/core/MenuTextRules.h"

#include <cstring>

namespace {

bool IsLead(LngLeadByteTest pfnIsLeadByte, char c)
{
    // Without a test function each byte counts as a character of its own.
    return pfnIsLeadByte && pfnIsLeadByte((unsigned char)c);
}

// The bytes of the character at p[i], 2 for a lead byte with a byte after it.
size_t CharSize(const char* p, size_t i, size_t nLength, LngLeadByteTest pfnIsLeadByte)
{
    return (IsLead(pfnIsLeadByte, p[i]) && i + 1 < nLength) ? 2 : 1;
}

// "[" name "]" as a whole line; the "]" must be a character of its own.
bool IsHeaderLine(const char* p, size_t nLength, LngLeadByteTest pfnIsLeadByte, size_t* pnNameLength)
{
    if (nLength < 2 || p[0] != '[')
        return false;
    // Ends up as the start of the last character. In "[", a lead byte and 0x5D it is 1, not 2, so
    // that trail byte does not close the header.
    size_t nLast = 0;
    for (size_t i = 0; i < nLength;) {
        nLast = i;
        i += CharSize(p, i, nLength, pfnIsLeadByte);
    }
    if (nLast != nLength - 1 || p[nLast] != ']')
        return false;
    *pnNameLength = nLength - 2;
    return true;
}

// Whole characters of p[0, nLength) that fit nMax bytes; a lead byte that
// ends the text has lost its partner and is left out.
size_t WholeCharsWithin(const char* p, size_t nLength, size_t nMax, LngLeadByteTest pfnIsLeadByte)
{
    size_t i = 0;
    while (i < nLength) {
        size_t nStep = IsLead(pfnIsLeadByte, p[i]) ? 2 : 1;
        if (i + nStep > nLength || i + nStep > nMax)
            break;
        i += nStep;
    }
    return i;
}

} // namespace

void CLanguageText::Load(const char* pszText, size_t nSize, LngLeadByteTest pfnIsLeadByte)
{
    Clear();
    if (!pszText)
        return;
    m_pszText = pszText;
    const char* pNul = static_cast<const char*>(std::memchr(pszText, '\0', nSize));
    size_t nEnd = pNul ? (size_t)(pNul - pszText) : nSize;
    KeyMap* pSection = nullptr;
    size_t nPos = 0;
    while (nPos < nEnd) {
        const char* pLine = pszText + nPos;
        size_t nRest = nEnd - nPos;
        // A line ends at the first CR, but the next one begins after a CR LF, so text between a
        // lone CR and that pair is skipped.
        const char* pCR = static_cast<const char*>(std::memchr(pLine, '\r', nRest));
        size_t nLine = pCR ? (size_t)(pCR - pLine) : nRest;
        size_t nNameLength = 0;
        if (IsHeaderLine(pLine, nLine, pfnIsLeadByte, &nNameLength)) {
            // Only a section's first header counts; a later one of the same
            // name still ends the section before it.
            auto inserted = m_sections.emplace(std::string(pLine + 1, nNameLength), KeyMap());
            pSection = inserted.second ? &inserted.first->second : nullptr;
        } else if (pSection && pCR) {
            // A key line needs a CR at its end, so a last line without one is ignored, though a
            // header there is accepted.
            const char* pEquals = static_cast<const char*>(std::memchr(pLine, '=', nLine));
            if (pEquals) {
                size_t nKey = (size_t)(pEquals - pLine);
                // A line at offset 10 reading "Key=Hello" gives nKey 3 and nValue 4, so the span
                // is offset 14, length 5. Spaces around "=" stay part of the key and value.
                size_t nValue = nKey + 1;
                pSection->emplace(std::string(pLine, nKey), Span{nPos + nValue, nLine - nValue});
            }
        }
        // The next line begins after the next CR LF.
        size_t nNext = nEnd;
        for (size_t j = nPos + nLine; j + 1 < nEnd; j++) {
            if (pszText[j] == '\r' && pszText[j + 1] == '\n') {
                nNext = j + 2;
                break;
            }
        }
        nPos = nNext;
    }
}

void CLanguageText::Clear()
{
    m_sections.clear();
    m_pszText = nullptr;
}

// The value points into the loaded text and has no NUL of its own, so callers need the length; on
// FALSE the outputs are left unchanged.
BOOL CLanguageText::Find(LPCTSTR lpszSection, LPCTSTR lpszKey, const char** ppValue, size_t* pnLength) const
{
    if (!lpszSection || !lpszKey || !m_pszText)
        return FALSE;
    auto section = m_sections.find(lpszSection);
    if (section == m_sections.end())
        return FALSE;
    auto key = section->second.find(lpszKey);
    if (key == section->second.end())
        return FALSE;
    *ppValue = m_pszText + key->second.nOffset;
    *pnLength = key->second.nLength;
    return TRUE;
}

DWORD CopyLngValue(const char* pValue, size_t nLength, LPTSTR lpszBuffer, DWORD nSize, LngLeadByteTest pfnIsLeadByte)
{
    if (!lpszBuffer || nSize == 0)
        return 0;
    // One byte is reserved for the NUL: "Hello" into 4 bytes gives "Hel" and returns 3. The count
    // can be lower still when a two-byte character would not fit.
    size_t nCopy = pValue ? WholeCharsWithin(pValue, nLength, (size_t)nSize - 1, pfnIsLeadByte) : 0;
    if (nCopy)
        std::memcpy(lpszBuffer, pValue, nCopy);
    lpszBuffer[nCopy] = '\0';
    return (DWORD)nCopy;
}

DWORD LookupLngValue(const CLanguageText& text, LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszDefault,
                     LPTSTR lpszBuffer, DWORD nSize, LngLeadByteTest pfnIsLeadByte)
{
    const char* pValue = nullptr;
    size_t nLength = 0;
    // A key that exists with an empty value counts as found and does not get the default.
    if (!text.Find(lpszSection, lpszKey, &pValue, &nLength)) {
        pValue = lpszDefault;
        nLength = lpszDefault ? std::strlen(lpszDefault) : 0;
    }
    return CopyLngValue(pValue, nLength, lpszBuffer, nSize, pfnIsLeadByte);
}

CString DecodeLngEscapes(const CString& strValue, int nEscapes, LngLeadByteTest pfnIsLeadByte)
{
    const char* p = strValue;
    size_t nLength = (size_t)strValue.GetLength();
    std::string out;
    out.reserve(nLength);
    for (size_t i = 0; i < nLength;) {
        size_t nStep = CharSize(p, i, nLength, pfnIsLeadByte);
        // A step of 1 rules out a two-byte character. A backslash that begins no enabled escape is
        // copied as it stands, and a doubled one is no escape: "\\n" with line breaks enabled
        // gives a backslash and a line feed.
        if (nStep == 1 && p[i] == '\\' && i + 1 < nLength) {
            char c = p[i + 1];
            char decoded = 0;
            if ((nEscapes & LNG_ESCAPE_LINE_BREAKS) && c == 'r')
                decoded = '\r';
            else if ((nEscapes & LNG_ESCAPE_LINE_BREAKS) && c == 'n')
                decoded = '\n';
            else if ((nEscapes & LNG_ESCAPE_TAB) && c == 't')
                decoded = '\t';
            if (decoded) {
                out += decoded;
                i += 2;
                continue;
            }
        }
        out.append(p + i, nStep);
        i += nStep;
    }
    return CString(out.c_str(), (int)out.size());
}

BOOL SplitLngComboItems(const CString& strValue, std::vector<CString>& items, LngLeadByteTest pfnIsLeadByte)
{
    items.clear();
    const char* p = strValue;
    size_t nLength = (size_t)strValue.GetLength();
    // A leading "\n" marks the value as a list; without it items stays empty.
    if (nLength < 2 || p[0] != '\\' || p[1] != 'n')
        return FALSE;
    size_t nStart = 2;
    for (size_t i = 2; i < nLength;) {
        size_t nStep = CharSize(p, i, nLength, pfnIsLeadByte);
        // "\nOne\nTwo" ends its first item at 5 and starts the second at 7, giving "One" and
        // "Two". A trailing "\n" adds an empty item.
        if (nStep == 1 && p[i] == '\\' && i + 1 < nLength && p[i + 1] == 'n') {
            items.emplace_back(p + nStart, (int)(i - nStart));
            i += 2;
            nStart = i;
            continue;
        }
        i += nStep;
    }
    items.emplace_back(p + nStart, (int)(nLength - nStart));
    return TRUE;
}

CString CommandNameFromMenuText(const CString& strText)
{
    CString strName = strText;
    strName.Remove('&');
    int nTab = strName.Find('\t');
    if (nTab >= 0)
        strName = strName.Left(nTab);
    return strName;
}

BOOL IsGeneratedMenuCommand(UINT nID)
{
    // The bounds are inclusive and the first two ranges touch: 24832 to 25112 count without a gap,
    // 25113 to 25343 do not.
    return (nID >= 24832 && nID <= 25087) || (nID >= 25088 && nID <= 25112) || (nID >= 25344 && nID <= 25599) ||
           (nID >= 30208 && nID <= 30719);
}

namespace {

struct CommandLister {
    const LngLookup& lookup;
    const std::function<CString(UINT)>& commandName;
    LngLeadByteTest pfnIsLeadByte;
    // path holds the child indexes from the root to the current popup, separators counted; names
    // holds the matching titles. Both grow and shrink together around the recursion.
    std::vector<int> path;
    std::vector<CString> names;
    std::vector<CommandComboEntry> entries;

    void List(const LngMenuNode& menu)
    {
        for (size_t i = 0; i < menu.children.size(); i++) {
            const LngMenuNode& item = menu.children[i];
            if (item.bPopup) {
                path.push_back((int)i);
                CString strName;
                if (!lookup || !lookup("MenuMain", MenuPopupKey(path), strName) || strName.IsEmpty())
                    strName = item.strText;
                // The escape is decoded first, because the name is cut at a real tab.
                names.push_back(CommandNameFromMenuText(DecodeLngEscapes(strName, LNG_ESCAPE_TAB, pfnIsLeadByte)));
                List(item);
                names.pop_back();
                path.pop_back();
            } else if (!item.bSeparator) {
                // Ends the listing of this menu: later items in it are left out, popups included,
                // while the caller still pops its level and goes on with the parent.
                if (IsGeneratedMenuCommand(item.nID))
                    return;
                CString strText;
                for (const CString& strLevel : names) {
                    if (!strLevel.IsEmpty())
                        strText += strLevel + " \\ ";
                }
                strText += commandName(item.nID);
                if (!strText.IsEmpty())
                    entries.push_back({strText, item.nID});
            }
        }
    }
};

} // namespace

std::vector<CommandComboEntry> ListMenuCommands(const LngMenuNode& menu, BOOL bMainMenu, const CString& strNone,
                                                const LngLookup& lookup,
                                                const std::function<CString(UINT)>& commandName,
                                                LngLeadByteTest pfnIsLeadByte)
{
    CommandLister lister{lookup, commandName, pfnIsLeadByte, {}, {}, {}};
    if (bMainMenu)
        lister.entries.push_back({strNone, 0});
    lister.List(menu);
    return lister.entries;
}
