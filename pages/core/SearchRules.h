// The rules of searching that need no window: SearchEngine.ini, filling an
// engine's address template with a keyword, the checks of the engine
// dialog's Insert and Update, the keyword history, and what the Search
// button and an engine's command do with the keys held.
#pragma once

#include "base/Collections.h"
#include "base/CString.h"
#include "pages/core/SearchEngineList.h"

#include <string>
#include <vector>

// Engine commands: 30208 + i in Tools/Search and on the search bar, 30720 + i
// in the text-drag menu, for the first kSearchEngineCommandCount engines.
inline constexpr UINT kSearchEngineCommandFirst = 30208;
inline constexpr UINT kSearchTextEngineCommandFirst = 30720;
// Keywords kept in section "SearchKey".
inline constexpr int kSearchKeywordsSaved = 20;

// ---- SearchEngine.ini, section "SearchEngine": N<i>, S<i>, C<i> (when
// checked), I<i> (when set); reading stops at the first empty name.
std::vector<SearchEngineEntry> ReadSearchEngineFile(LPCTSTR lpszFile);
// "key=value" lines, each NUL-terminated, ended by an empty one.
std::string SearchEngineSectionText(const std::vector<SearchEngineEntry>& engines);
// The section replaced in one rewrite of the file: a failed write leaves
// the previous file. False when the file could not be written.
bool WriteSearchEngineFile(LPCTSTR lpszFile, const std::vector<SearchEngineEntry>& engines);
// A copy of the list, for a writer on another thread.
std::vector<SearchEngineEntry> CopySearchEngines(const CSearchEngineList& list);

// ---- the addresses of one engine's template for a keyword: "%u" takes
// the keyword as UTF-8, otherwise "%s" in the system code page, both
// percent-encoded; '|' joins templates, each expanded alone, and parts of
// two characters or fewer are skipped.
std::vector<CString> ExpandSearchTemplate(const CString& strKeyword, const CString& strTemplate);

// ---- the engine dialog's Insert and Update
enum class SearchEditResult {
    Accept,        // name and template (trimmed) go into the row
    NeedsKeyword,  // the template has neither "%s" nor "%u": message 175
    NameExists,    // another row has the name: message 61220
    Ignore,        // nothing happens
};
// Insert: rowNames are the names of the dialog's rows. Trims name and template.
SearchEditResult CheckSearchInsert(CString& strName, CString& strUrl, const std::vector<CString>& rowNames);
// Update of row nRow (no row: nothing); another row's name is refused as
// Insert refuses it, so that a name typed into the address box finds one engine.
SearchEditResult CheckSearchUpdate(CString& strName, CString& strUrl, const std::vector<CString>& rowNames,
                                   int nRow);

// ---- the keyword history, most recent first
// True when strKeyword is to go at the head: not empty, not yet listed
// (exact comparison) and keywords are kept.
bool ShouldAddSearchKeyword(const CStringList& list, const CString& strKeyword, bool bNotSaveKeyword);
// The keywords written to "SearchKey": the first 20 in order, without
// carriage returns and line feeds, none empty (an empty value would end
// the reading of those after it).
std::vector<CString> SearchKeywordsToSave(const CStringList& list);

// ---- what the Search button does: m_nSearchMode, then the keys for mode 0
enum class SearchButtonAction { None, SearchChecked, Find, Highlight };
SearchButtonAction DecideSearchButton(int nSearchMode, bool bCtrl, bool bShift);

// An engine's command: the engine it names (-1: every checked engine, for
// 0 and ids outside both ranges' engines) and whether it came from the
// text-drag menu.
struct SearchEngineCommand {
    int engine = -1;
    bool fromTextMenu = false;
};
SearchEngineCommand DecodeSearchEngineCommand(UINT nID);
// One engine's command with Ctrl toggles its check mark, with Shift alone
// makes it the only checked engine; neither searches.
enum class EngineClickAction { Search, ToggleCheck, OnlyThis };
EngineClickAction DecideEngineClick(bool bCtrl, bool bShift);
