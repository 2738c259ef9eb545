// Save Whole Content without windows: the page's address rules, the tag
// scanner over the saved page's text, and the passes of the worker that
// gather the page's resources from the URL cache into the folder beside the
// page and point the page's references at them.
#pragma once

#include "base/Collections.h"
#include "base/CString.h"
#include "tools/core/SaveNames.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// strRef made absolute against the base (an address ending in its folder's
// '/') as an address resolves a reference: scheme-relative, absolute path,
// relative path, query or fragment alone; dot segments removed, the
// reference's query and fragment kept, the base's own dropped. strRoot
// (scheme and host) serves absolute paths. A reference with a scheme of its
// own, or a UNC path, stays as it is.
void ResolveRelativeUrl(const CString& strBase, const CString& strRoot, CString& strRef);

// The page's address up to and including the last '/' of its path (never
// one inside the query or fragment).
CString WholeContentBaseUrl(const CString& strPageUrl);
// The base up to, not including, its third '/': scheme and host.
CString WholeContentSiteRoot(const CString& strBaseUrl);
// The file name an address proposes: its last part, ':' as '_', cut at a
// '?' after the first character. Not yet a safe name.
CString WholeContentBaseName(const CString& strUrl);

// Walks the tags of an HTML text, optionally building the text anew with
// changed attributes. Comments are passed over whole and copied unchanged.
class CHtmlTagScanner {
public:
    virtual ~CHtmlTagScanner() = default;

    // Starts over on text; with bWriteBack the scan builds Result().
    void Open(const std::string& text, BOOL bWriteBack);
    void Close();
    // The next tag whose lower-case name is one of names; FALSE at the end
    // of the text, when the written result is complete.
    BOOL FindNextTag(std::initializer_list<const char*> names);
    // The name of the current tag, lower case.
    CString GetTagName() const { return m_strTagName; }
    // The value of the current tag's attribute (the whole name, in any
    // case), trimmed; empty when absent.
    void GetAttribute(CString& strValue, LPCTSTR pszName) const;
    // Gives the attribute the value, in double quotes; TRUE when found.
    BOOL SetAttribute(LPCTSTR pszName, const CString& strValue);
    void InsertAtStart(const std::string& text);
    // What the write-back scan wrote.
    const std::string& Result() const { return m_strOut; }

private:
    // Where the attribute's value lies in the current tag: [nValue, nValue +
    // nLength) without quotes, [nSpan, nSpanEnd) with them. FALSE when absent.
    BOOL FindAttribute(LPCTSTR pszName, size_t& nValue, size_t& nLength, size_t& nSpan, size_t& nSpanEnd) const;
    void FlushTag();

    std::string m_strTag;
    std::string m_strText;
    size_t m_nPos = 0;
    // Where the search for a comment's end last found none.
    size_t m_nNoCommentEndFrom = std::string::npos;
    BOOL m_bWriteBack = FALSE;
    BOOL m_bTagPending = FALSE;
    CString m_strTagName;
    std::string m_strOut;
};

// What the main thread hands the worker; the worker owns and frees it.
struct SaveContentJob {
    CString m_strBaseUrl;
    CString m_strSavedFile;
    // Absolute resource address -> local file name ("" until copied).
    CMapStringToString m_resources{10};
    // The saved file's path without its extension, + "_files\".
    CString m_strResourceFolder;
    // The addresses in the order they were found.
    std::vector<CString> m_order;

    // TRUE when the address was new (empty addresses are not taken).
    BOOL AddResource(const CString& strUrl);
};

// The files the worker touches, so that tests hand in their own.
class IWholeContentFiles {
public:
    virtual ~IWholeContentFiles() = default;
    virtual BOOL ReadFile(const CString& strPath, std::string& bytes) = 0;
    // TRUE when the folder exists afterwards.
    virtual BOOL CreateFolder(const CString& strPath) = 0;
    virtual BOOL FindCacheFile(const CString& strUrl, CString& strLocalFile) = 0;
    // Whole or not at all, over an existing file.
    virtual BOOL CopyFile(const CString& strSource, const CString& strTarget) = 0;
    virtual BOOL WriteFile(const CString& strPath, const std::string& bytes) = 0;
};

// What a folder named after a page file needs beside the file's own path:
// "_files\" and a short resource name.
const int kWholePageFolderReserve = 7 + 24;
// The folder a whole page saved as strFile keeps its resources in: the
// path without its extension + "_files\".
CString WholePageResourceFolder(const CString& strFile);
// A whole page cannot take a name whose file or resource folder exists: a
// second page would write its resources over the first one's.
bool WholePageNameTaken(const CString& strFile, const std::function<bool(const CString&)>& exists);

// The first line of a saved page.
std::string WholeContentHeader(const CString& strBaseUrl);
// Adds the references of the page's text that its image list does not
// hold: scripts, input images, table backgrounds, style sheets.
void CollectReferences(const std::string& text, SaveContentJob& job);
// The safe local name of a resource: the last part of its path; empty when
// none would name a file inside the folder.
CString LocalResourceName(const CString& strUrl);
// A local name as a reference in the page: '%', '#' and blanks escaped.
CString EscapeReference(const CString& strName);
// Copies each resource the cache holds into the folder, giving distinct
// resources distinct names (name[1].ext, ...). FALSE, with the first file
// that failed in strFailed, when a copy failed.
BOOL CopyResources(SaveContentJob& job, IWholeContentFiles& files, CString& strFailed);
// The header, then every reference to a copied resource pointed into the
// folder (its name + "/" + the local name).
std::string RewriteReferences(const std::string& text, const SaveContentJob& job);
// The whole worker: collect, copy, rewrite, write the page once. FALSE with
// the file that failed in strFailed.
BOOL RunSaveContentJob(SaveContentJob& job, IWholeContentFiles& files, CString& strFailed);
