/*
 * Reads and writes the search engine file, turns a keyword and a template into addresses, and
 * holds the decisions behind the engine editor, the keyword history and the search buttons.
 * Engines are stored as numbered keys that the reader follows until a name is missing, so the
 * writer must number them without gaps. The decision functions only return a result and leave
 * acting on it to the caller, though the two editor checks also trim the strings they are given.
 */
#include "pages/core/SearchRules.h"

#include "app/core/UrlUtil.h"
#include "base/IniProfile.h"
#include "pages/core/FilterLists.h"

namespace {

const char kSection[] = "SearchEngine";

CString ReadValue(LPCTSTR lpszKey, LPCTSTR lpszFile)
{
    // The stored format's own limit: 1023 characters a value.
    char szValue[1024] = "";
    IniGetPrivateProfileString(kSection, lpszKey, "", szValue, sizeof szValue, lpszFile);
    return CString(szValue);
}

CString Key(char chStem, size_t i)
{
    CString key;
    key.Format("%c%u", chStem, (unsigned)i);
    return key;
}

// A line break in a value would start a line of its own in the file.
void AddLine(std::string& text, const CString& key, CString value)
{
    value.Remove('\r');
    value.Remove('\n');
    text += (LPCTSTR)key;
    text += '=';
    text += (LPCTSTR)value;
    // Each "key=value" ends in its own null, as a profile section write expects.
    text += '\0';
}

bool HasKeywordMark(const CString& strUrl)
{
    return strUrl.Find("%s") >= 0 || strUrl.Find("%u") >= 0;
}

// The keyword is encoded before it is put in, so its own special characters cannot alter the
// address around it. "%u" takes the keyword as UTF-8 and "%s" takes its bytes as they are; when a
// template has "%u", only that mark is filled in.
CString ExpandOne(const CString& strKeyword, const CString& strTemplate)
{
    CString strEncoded;
    CString strUrl = strTemplate;
    if (strTemplate.Find("%u") >= 0) {
        std::string utf8 = AnsiToUtf8(strKeyword);
        strEncoded = CString(utf8.c_str(), (int)utf8.size());
        UrlEncode(strEncoded);
        strUrl.Replace("%u", strEncoded);
    } else {
        strEncoded = strKeyword;
        UrlEncode(strEncoded);
        strUrl.Replace("%s", strEncoded);
    }
    return strUrl;
}

} // namespace

// Engine 0 is read from N0, S0, C0 and I0, engine 1 from N1 and so on. The first empty name ends
// the list; a missing C key reads as unchecked.
std::vector<SearchEngineEntry> ReadSearchEngineFile(LPCTSTR lpszFile)
{
    std::vector<SearchEngineEntry> engines;
    for (size_t i = 0;; i++) {
        SearchEngineEntry e;
        e.strName = ReadValue(Key('N', i), lpszFile);
        if (e.strName.IsEmpty())
            break;
        e.strUrl = ReadValue(Key('S', i), lpszFile);
        e.bChecked = (int)IniGetPrivateProfileInt(kSection, Key('C', i), 0, lpszFile);
        e.strIcon = ReadValue(Key('I', i), lpszFile);
        engines.push_back(e);
    }
    return engines;
}

std::string SearchEngineSectionText(const std::vector<SearchEngineEntry>& engines)
{
    std::string text;
    size_t i = 0;
    for (const SearchEngineEntry& e : engines) {
        // A name that reads back empty would end the reading there and lose
        // every engine after it.
        CString strName = e.strName;
        strName.Remove('\r');
        strName.Remove('\n');
        // Tested without line breaks because AddLine strips them too, so this is the name as it
        // will be stored.
        if (!FilterEntryReadsBack(strName))
            continue;
        AddLine(text, Key('N', i), e.strName);
        AddLine(text, Key('S', i), e.strUrl);
        if (e.bChecked) {
            CString check;
            check.Format("%d", e.bChecked);
            AddLine(text, Key('C', i), check);
        }
        if (!e.strIcon.IsEmpty())
            AddLine(text, Key('I', i), e.strIcon);
        // Counts only engines written. If the second of three is skipped, the third is stored as
        // N1, and the reader meets no gap.
        i++;
    }
    // The extra null after the last line ends the whole list; the text therefore holds nulls
    // inside, and its length can't be found with strlen.
    text += '\0';
    return text;
}

bool WriteSearchEngineFile(LPCTSTR lpszFile, const std::vector<SearchEngineEntry>& engines)
{
    std::string text = SearchEngineSectionText(engines);
    bool ok;
    {
        CIniWriteBatch batch;
        ok = IniWritePrivateProfileSection(kSection, text.c_str(), lpszFile) != FALSE;
        // Flushed while the batch is still open, so that the result covers the write to the file.
        // The flush runs even if the section write failed.
        ok = IniFlush(lpszFile) && ok;
    }
    return ok;
}

// Copies the entries themselves, so the result stays valid when the list deletes its own.
std::vector<SearchEngineEntry> CopySearchEngines(const CSearchEngineList& list)
{
    std::vector<SearchEngineEntry> copy;
    copy.reserve((size_t)list.GetCount());
    for (INT_PTR i = 0; i < list.GetCount(); i++)
        copy.push_back(*list.GetAt(i));
    return copy;
}

std::vector<CString> ExpandSearchTemplate(const CString& strKeyword, const CString& strTemplate)
{
    std::vector<CString> urls;
    CString strAll = strTemplate;
    strAll.Trim();
    if (strAll.Find('|') < 0) {
        urls.push_back(ExpandOne(strKeyword, strAll));
        return urls;
    }
    int nStart = 0;
    for (;;) {
        int nBar = strAll.Find('|', nStart);
        CString strPart = nBar < 0 ? strAll.Mid(nStart) : strAll.Mid(nStart, nBar - nStart);
        strPart.Trim();
        // Drops empty parts and leftovers of one or two characters, so a trailing '|' adds no
        // address.
        if (strPart.GetLength() > 2)
            urls.push_back(ExpandOne(strKeyword, strPart));
        if (nBar < 0)
            break;
        nStart = nBar + 1;
    }
    return urls;
}

// The mark is tested before the trimming, so on NeedsKeyword both strings come back unchanged. A
// "--" separator skips the name and address tests and may occur many times.
SearchEditResult CheckSearchInsert(CString& strName, CString& strUrl, const std::vector<CString>& rowNames)
{
    if (!HasKeywordMark(strUrl) && strName != "--")
        return SearchEditResult::NeedsKeyword;
    strName.Trim();
    strUrl.TrimLeft();
    if (strName != "--") {
        for (const CString& row : rowNames)
            if (row == strName)
                return SearchEditResult::NameExists;
        if (strName.IsEmpty() || strUrl.IsEmpty())
            return SearchEditResult::Ignore;
    }
    return SearchEditResult::Accept;
}

// Unlike an insert, this trims before it looks for the mark, and an empty name or too short an
// address is ignored first, for a separator too.
SearchEditResult CheckSearchUpdate(CString& strName, CString& strUrl, const std::vector<CString>& rowNames,
                                   int nRow)
{
    if (nRow < 0 || nRow >= (int)rowNames.size())
        return SearchEditResult::Ignore;
    strName.Trim();
    strUrl.TrimLeft();
    if (strName.IsEmpty() || strUrl.GetLength() < 2)
        return SearchEditResult::Ignore;
    if (strName == "--")
        return SearchEditResult::Accept;
    if (!HasKeywordMark(strUrl))
        return SearchEditResult::NeedsKeyword;
    // The edited row is left out, or keeping its name would count as a duplicate.
    for (int i = 0; i < (int)rowNames.size(); i++)
        if (i != nRow && rowNames[(size_t)i] == strName)
            return SearchEditResult::NameExists;
    return SearchEditResult::Accept;
}

bool ShouldAddSearchKeyword(const CStringList& list, const CString& strKeyword, bool bNotSaveKeyword)
{
    if (strKeyword.IsEmpty() || bNotSaveKeyword)
        return false;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (list.GetNext(pos) == strKeyword)
            return false;
    return true;
}

std::vector<CString> SearchKeywordsToSave(const CStringList& list)
{
    std::vector<CString> keywords;
    // The limit counts keywords kept, not entries visited, so ones that are empty without their
    // line breaks use up no place.
    for (POSITION pos = list.GetHeadPosition(); pos && (int)keywords.size() < kSearchKeywordsSaved;) {
        CString strKeyword = list.GetNext(pos);
        strKeyword.Remove('\r');
        strKeyword.Remove('\n');
        if (!strKeyword.IsEmpty())
            keywords.push_back(strKeyword);
    }
    return keywords;
}

// Ctrl and Shift matter only in mode 0; the other modes fix the action whatever keys are held.
SearchButtonAction DecideSearchButton(int nSearchMode, bool bCtrl, bool bShift)
{
    switch (nSearchMode) {
    case 0:
        if (bCtrl && bShift)
            return SearchButtonAction::Highlight;
        if (bCtrl || bShift)
            return SearchButtonAction::Find;
        return SearchButtonAction::SearchChecked;
    case 1:
        return SearchButtonAction::SearchChecked;
    case 2:
        return SearchButtonAction::Find;
    case 4:
        return SearchButtonAction::Highlight;
    default:
        return SearchButtonAction::None;
    }
}

SearchEngineCommand DecodeSearchEngineCommand(UINT nID)
{
    SearchEngineCommand c;
    // The text menu's range is tested first because it lies above the other one; its ids would
    // pass the second test as well. An id below both ranges leaves the defaults, and the index is
    // not checked against a list here.
    if (nID >= kSearchTextEngineCommandFirst) {
        c.fromTextMenu = true;
        c.engine = (int)(nID - kSearchTextEngineCommandFirst);
    } else if (nID >= kSearchEngineCommandFirst) {
        c.engine = (int)(nID - kSearchEngineCommandFirst);
    }
    return c;
}

// Ctrl wins when both keys are held.
EngineClickAction DecideEngineClick(bool bCtrl, bool bShift)
{
    if (bCtrl)
        return EngineClickAction::ToggleCheck;
    if (bShift)
        return EngineClickAction::OnlyThis;
    return EngineClickAction::Search;
}
