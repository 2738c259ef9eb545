/*
 * Gathers the cached resources of a saved web page into a folder beside it and turns the page's
 * references into relative ones. RunSaveContentJob drives the passes over one SaveContentJob: the
 * scanner finds references in the page text, ResolveRelativeUrl makes them absolute, CopyResources
 * records a local name for each copied address, and RewriteReferences looks the addresses up again
 * to build the new text. The absolute address is the key that links the passes, so collecting and
 * rewriting must resolve a reference in the same way. Local names must be recorded before the
 * rewrite, which leaves a reference without one as it stands.
 */
#include "tools/core/WholeContent.h"

#include "tools/core/SaveNames.h"

#include <algorithm>
#include <set>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Changes A to Z only and ignores the locale, so bytes of multi-byte characters pass through
// unchanged.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The length of the reference's scheme up to its ':'; 0 when it has none.
int SchemeLength(const CString& s)
{
    // A scheme starts with a letter. "C:\x" therefore yields 1, and a path with a drive letter
    // counts as an address with its own scheme.
    if (s.IsEmpty() || !IsAlpha(s[0]))
        return 0;
    for (int i = 1; i < s.GetLength(); i++) {
        char c = s[i];
        if (c == ':')
            return i;
        // Any other character before the ':' rules a scheme out: in "a/b:c" the '/' ends the
        // search with 0.
        if (!(IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return 0;
    }
    return 0;
}

// The parts keep their delimiters where noted, so JoinUrl can put query and fragment back by plain
// concatenation, and an empty part adds nothing.
struct UrlParts {
    CString scheme;  // without ':'
    bool hasAuthority = false;
    CString authority;
    CString path;
    CString query;     // with its '?'
    CString fragment;  // with its '#'
};

// Splits an address that may lack a scheme and authority.
UrlParts SplitUrl(const CString& url, bool withScheme)
{
    UrlParts parts;
    CString rest = url;
    // The caller must know that a scheme is there. With n = 0 the Mid below would drop the first
    // character of the address.
    if (withScheme) {
        int n = SchemeLength(rest);
        parts.scheme = rest.Left(n);
        rest = rest.Mid(n + 1);
    }
    // The fragment goes first, since a '?' after the '#' belongs to it: "a?x#b?c" splits into path
    // "a", query "?x" and fragment "#b?c".
    int nHash = rest.Find('#');
    if (nHash >= 0) {
        parts.fragment = rest.Mid(nHash);
        rest = rest.Left(nHash);
    }
    int nQuery = rest.Find('?');
    if (nQuery >= 0) {
        parts.query = rest.Mid(nQuery);
        rest = rest.Left(nQuery);
    }
    if (rest.Left(2) == "//") {
        parts.hasAuthority = true;
        // The search starts behind the "//". Without a further '/' the whole rest is the authority
        // and the path stays empty.
        int nSlash = rest.Find('/', 2);
        parts.authority = nSlash < 0 ? rest.Mid(2) : rest.Mid(2, nSlash - 2);
        rest = nSlash < 0 ? CString() : rest.Mid(nSlash);
    }
    parts.path = rest;
    return parts;
}

// "." and ".." segments taken out of a path, as an address resolves them.
CString RemoveDotSegments(const CString& path)
{
    // Segments move from the front of in to the end of out, and ".." takes the last one off again.
    // "/a/b/../c.gif" first gives out "/a/b"; then "/../c.gif" shrinks to "/c.gif" and out to
    // "/a", so the result is "/a/c.gif".
    std::string in = (LPCTSTR)path;
    std::string out;
    while (!in.empty()) {
        if (in.compare(0, 3, "../") == 0) {
            in.erase(0, 3);
        } else if (in.compare(0, 2, "./") == 0) {
            // Only the "/." goes; the second '/' stays in front as the start of the next segment.
            in.erase(0, 2);
        } else if (in.compare(0, 3, "/./") == 0) {
            in.erase(0, 2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
            in = in == "/.." ? std::string("/") : in.substr(3);
            // At the top there is nothing to take off: out stays empty, and "/../a" becomes "/a".
            size_t n = out.rfind('/');
            out.erase(n == std::string::npos ? 0 : n);
        } else if (in == "." || in == "..") {
            in.clear();
        } else {
            // A leading '/' belongs to the segment, so the search for the next one starts behind
            // it. Starting at 0 would find that same '/', move nothing and never end the loop.
            size_t n = in.find('/', in[0] == '/' ? 1 : 0);
            if (n == std::string::npos)
                n = in.size();
            out += in.substr(0, n);
            in.erase(0, n);
        }
    }
    return CString(out.c_str(), (int)out.size());
}

CString JoinUrl(const UrlParts& p)
{
    CString s = p.scheme + ":";
    if (p.hasAuthority)
        s += "//" + p.authority;
    return s + p.path + p.query + p.fragment;
}

bool EndsWithNoCase(const CString& s, LPCTSTR suffix)
{
    CString tail = s.Right((int)strlen(suffix));
    return tail.GetLength() == (int)strlen(suffix) && tail.CompareNoCase(suffix) == 0;
}

// CollectReferences and RewriteReferences both resolve through here, which makes the key stored by
// one the key looked up by the other. The value is taken as a copy because ResolveRelativeUrl
// changes its argument in place.
CString MakeAbsolute(const SaveContentJob& job, const CString& root, CString value)
{
    ResolveRelativeUrl(job.m_strBaseUrl, root, value);
    return value;
}

// The folder's own name: its path without the trailing '\', after the last '\'.
CString FolderOwnName(CString folder)
{
    // Without this the last '\' would be the closing one and the name empty. "C:\p\a_files\" gives
    // "a_files".
    folder.TrimRight('\\');
    return folder.Mid(folder.ReverseFind('\\') + 1);
}

} // namespace

void ResolveRelativeUrl(const CString& strBase, const CString& strRoot, CString& strRef)
{
    if (SchemeLength(strRef) > 0 || strRef.Left(2) == "\\\\")
        return;
    // Without a scheme the base cannot be split into parts, so it is simply put in front of the
    // reference.
    if (SchemeLength(strBase) == 0) {
        strRef = strBase + strRef;
        return;
    }
    UrlParts base = SplitUrl(strBase, true);
    base.query.Empty();
    base.fragment.Empty();
    UrlParts ref = SplitUrl(strRef, false);

    UrlParts target;
    target.scheme = base.scheme;
    // A reference such as "//host/x.js" brings its own host, path and query and borrows only the
    // scheme.
    if (ref.hasAuthority) {
        target = ref;
        target.scheme = base.scheme;
        target.path = RemoveDotSegments(ref.path);
        strRef = JoinUrl(target);
        return;
    }
    target.hasAuthority = base.hasAuthority;
    target.authority = base.authority;
    target.query = ref.query;
    target.fragment = ref.fragment;
    if (ref.path.IsEmpty()) {
        target.path = base.path;
        if (ref.query.IsEmpty())
            target.query = base.query;
    } else if (ref.path[0] == '/') {
        target.path = RemoveDotSegments(ref.path);
        if (!strRoot.IsEmpty()) {
            strRef = strRoot + target.path + target.query + target.fragment;
            return;
        }
    } else {
        CString dir;
        if (base.hasAuthority && base.path.IsEmpty())
            dir = "/";
        else
            dir = base.path.Left(base.path.ReverseFind('/') + 1);
        // With base path "/a/b/" the reference "../c.gif" is joined to "/a/b/../c.gif" and
        // resolves to "/a/c.gif".
        target.path = RemoveDotSegments(dir + ref.path);
    }
    strRef = JoinUrl(target);
}

CString WholeContentBaseUrl(const CString& strPageUrl)
{
    CString url = strPageUrl;
    int nCut = url.FindOneOf("?#");
    if (nCut >= 0)
        url = url.Left(nCut);
    int nScheme = SchemeLength(url);
    int nPathStart = 0;
    if (nScheme > 0 && url.Mid(nScheme + 1, 2) == "//") {
        nPathStart = url.Find('/', nScheme + 3);
        if (nPathStart < 0)
            return url + "/";
    }
    int nSlash = url.ReverseFind('/');
    if (nSlash < nPathStart)
        return url + "/";
    return url.Left(nSlash + 1);
}

CString WholeContentSiteRoot(const CString& strBaseUrl)
{
    int n = -1;
    for (int i = 0; i < 3; i++) {
        n = strBaseUrl.Find('/', n + 1);
        if (n < 0)
            return strBaseUrl;
    }
    return strBaseUrl.Left(n);
}

CString WholeContentBaseName(const CString& strUrl)
{
    CString name = strUrl;
    name.Replace('/', '\\');
    if (name.Right(1) == "\\")
        name = name.Left(name.GetLength() - 1);
    name = name.Mid(name.ReverseFind('\\') + 1);
    name.Replace(':', '_');
    // The search starts at position 1, so a name that begins with '?' is not cut down to nothing.
    int nQuery = name.Find('?', 1);
    if (nQuery > 0)
        name = name.Left(nQuery);
    return name;
}

// ---- CHtmlTagScanner

void CHtmlTagScanner::Open(const std::string& text, BOOL bWriteBack)
{
    // This is an offset into the text, so it must not outlive the previous text; npos means that
    // no search has failed yet.
    m_nNoCommentEndFrom = std::string::npos;
    m_strText = text;
    m_bWriteBack = bWriteBack;
    m_nPos = 0;
    m_strTag.clear();
    m_strTagName.Empty();
    m_bTagPending = FALSE;
    m_strOut.clear();
}

void CHtmlTagScanner::Close()
{
    m_strText.clear();
    m_strTag.clear();
    m_strTagName.Empty();
    m_bTagPending = FALSE;
}

// Belongs between Open and the first FindNextTag: m_nPos is not moved along with the text, so a
// later insertion would shift what is still to be scanned.
void CHtmlTagScanner::InsertAtStart(const std::string& text)
{
    // A UTF-8 page's byte-order mark must stay its first bytes.
    size_t nAt = m_strText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    m_strText.insert(nAt, text);
    // The insertion moves the text and may itself bring a "-->", so an earlier failed search no
    // longer holds.
    m_nNoCommentEndFrom = std::string::npos;
}

// Writes the current tag with any changes SetAttribute made. This is put off until the next tag is
// sought, so the caller can still edit the tag; a scan must run until FindNextTag returns FALSE
// for the result to be complete.
void CHtmlTagScanner::FlushTag()
{
    if (m_bWriteBack && m_bTagPending)
        m_strOut += m_strTag;
    m_bTagPending = FALSE;
}

BOOL CHtmlTagScanner::FindNextTag(std::initializer_list<const char*> names)
{
    for (;;) {
        FlushTag();
        m_strTag.clear();
        m_strTagName.Empty();
        size_t nLt = m_strText.find('<', m_nPos);
        if (nLt == std::string::npos) {
            if (m_bWriteBack)
                m_strOut.append(m_strText, m_nPos, std::string::npos);
            m_nPos = m_strText.size();
            return FALSE;
        }
        // In write-back mode each stretch is copied as m_nPos passes it: the text before a tag
        // here, comments below, and the tag itself in FlushTag. Unchanged parts therefore come out
        // byte for byte.
        if (m_bWriteBack)
            m_strOut.append(m_strText, m_nPos, nLt - m_nPos);
        if (m_strText.compare(nLt + 1, 2, "!-") == 0) {
            // Once no "-->" follows, none follows a later "<!-" either: no
            // search again (a page of many "<!-" would cost their square).
            size_t nEnd = nLt + 3 >= m_nNoCommentEndFrom ? std::string::npos : m_strText.find("-->", nLt + 3);
            if (nEnd == std::string::npos)
                m_nNoCommentEndFrom = std::min(m_nNoCommentEndFrom, nLt + 3);
            // Without an end only the three characters "<!-" are passed, and scanning goes on in
            // the text behind them.
            size_t nNext = nEnd == std::string::npos ? nLt + 3 : nEnd + 3;
            if (m_bWriteBack)
                m_strOut.append(m_strText, nLt, nNext - nLt);
            m_nPos = nNext;
            continue;
        }
        size_t nGt = m_strText.find('>', nLt);
        // A '<' that no '>' follows cannot form a tag. The rest is copied as it is and the scan
        // ends.
        if (nGt == std::string::npos) {
            if (m_bWriteBack)
                m_strOut.append(m_strText, nLt, std::string::npos);
            m_nPos = m_strText.size();
            return FALSE;
        }
        m_strTag = m_strText.substr(nLt, nGt + 1 - nLt);
        m_bTagPending = TRUE;
        m_nPos = nGt + 1;
        // The name runs from behind the '<' to a blank or '>'. A closing tag keeps its '/', so
        // "/table" does not match "table".
        size_t nNameEnd = 1;
        while (nNameEnd < m_strTag.size() && !IsBlank(m_strTag[nNameEnd]) && m_strTag[nNameEnd] != '>')
            nNameEnd++;
        std::string name = m_strTag.substr(1, nNameEnd - 1);
        for (char& c : name)
            c = LowerAscii(c);
        m_strTagName = CString(name.c_str(), (int)name.size());
        // A tag that is not wanted stays pending, and the next round of the loop writes it out
        // unchanged.
        for (const char* wanted : names) {
            if (name == wanted)
                return TRUE;
        }
    }
}

BOOL CHtmlTagScanner::FindAttribute(LPCTSTR pszName, size_t& nValue, size_t& nLength, size_t& nSpan,
                                    size_t& nSpanEnd) const
{
    // All four results are offsets into m_strTag. For <img src='a b'> the value starts at 10 with
    // length 3, and the span with its quotes is [9, 14). They hold only until the tag changes.
    const std::string& t = m_strTag;
    size_t nEnd = t.size();
    if (nEnd > 0 && t[nEnd - 1] == '>')
        nEnd--;
    size_t i = 1;
    while (i < nEnd && !IsBlank(t[i]))
        i++;
    const size_t nWanted = strlen(pszName);
    // Attribute by attribute, so that a name inside another ("lowsrc") or
    // inside a quoted value never counts.
    while (i < nEnd) {
        while (i < nEnd && (IsBlank(t[i]) || t[i] == '/'))
            i++;
        size_t nNameStart = i;
        while (i < nEnd && !IsBlank(t[i]) && t[i] != '=' && t[i] != '/')
            i++;
        size_t nNameLen = i - nNameStart;
        if (nNameLen == 0) {
            i++;  // a stray '=' or quote
            continue;
        }
        size_t j = i;
        while (j < nEnd && IsBlank(t[j]))
            j++;
        // i already stands behind the name, so the loop goes on with the next attribute, and no
        // text is taken for its value.
        if (j >= nEnd || t[j] != '=')
            continue;  // an attribute without a value
        j++;
        while (j < nEnd && IsBlank(t[j]))
            j++;
        size_t nStart = j, nStop, nAfter;
        if (j < nEnd && (t[j] == '"' || t[j] == '\'')) {
            char q = t[j];
            nStart = j + 1;
            size_t nClose = t.find(q, nStart);
            // Without a closing quote the value runs to the end of the tag, short of the '>'.
            if (nClose == std::string::npos || nClose > nEnd) {
                nStop = nAfter = nEnd;
            } else {
                nStop = nClose;
                nAfter = nClose + 1;
            }
        } else {
            nStop = nStart;
            // An unquoted value ends only at a blank, so the slashes in src=a/b.gif belong to it.
            // Its span equals the value, as there are no quotes to include.
            while (nStop < nEnd && !IsBlank(t[nStop]))
                nStop++;
            nAfter = nStop;
        }
        bool bMatch = nNameLen == nWanted;
        for (size_t k = 0; bMatch && k < nWanted; k++)
            bMatch = LowerAscii(t[nNameStart + k]) == LowerAscii(pszName[k]);
        if (bMatch) {
            nValue = nStart;
            nLength = nStop - nStart;
            nSpan = j;
            nSpanEnd = nAfter;
            return TRUE;
        }
        // Continues behind the whole value, which is what keeps text inside quotes from being read
        // as attribute names.
        i = nAfter;
    }
    return FALSE;
}

void CHtmlTagScanner::GetAttribute(CString& strValue, LPCTSTR pszName) const
{
    size_t nValue, nLength, nSpan, nSpanEnd;
    // An absent attribute and one with an empty value look the same to the caller, and both passes
    // skip either.
    if (!FindAttribute(pszName, nValue, nLength, nSpan, nSpanEnd)) {
        strValue.Empty();
        return;
    }
    strValue = CString(m_strTag.data() + nValue, (int)nLength);
    strValue.Trim();
}

BOOL CHtmlTagScanner::SetAttribute(LPCTSTR pszName, const CString& strValue)
{
    size_t nValue, nLength, nSpan, nSpanEnd;
    if (!FindAttribute(pszName, nValue, nLength, nSpan, nSpanEnd))
        return FALSE;
    std::string quoted = "\"" + std::string((LPCTSTR)strValue) + "\"";
    // Replaces the span, old quotes included, so an unquoted value gains quotes and a quoted one
    // does not get them twice. Only m_strTag changes; FlushTag carries it into the result.
    m_strTag.replace(nSpan, nSpanEnd - nSpan, quoted);
    return TRUE;
}

// ---- the job

BOOL SaveContentJob::AddResource(const CString& strUrl)
{
    if (strUrl.IsEmpty())
        return FALSE;
    CString strValue;
    if (m_resources.Lookup(strUrl, strValue))
        return FALSE;
    // The empty value marks an address as known but not copied. Map and order list grow together,
    // so each address is copied once, in the order found.
    m_resources.SetAt(strUrl, "");
    m_order.push_back(strUrl);
    return TRUE;
}

CString WholePageResourceFolder(const CString& strFile)
{
    int nSlash = strFile.ReverseFind('\\');
    CString strStem, strExt;
    SplitFileExtension(strFile.Mid(nSlash + 1), strStem, strExt);
    return strFile.Left(nSlash + 1) + strStem + "_files\\";
}

bool WholePageNameTaken(const CString& strFile, const std::function<bool(const CString&)>& exists)
{
    CString strFolder = WholePageResourceFolder(strFile);
    // The folder is asked for without its closing '\', as a plain path like the file's.
    return exists(strFile) || exists(strFolder.Left(strFolder.GetLength() - 1));
}

std::string WholeContentHeader(const CString& strBaseUrl)
{
    // "--" in the address would end the comment and let the rest of it
    // stand in the saved page as markup.
    CString strUrl = strBaseUrl;
    // The blank in front of "-->" keeps a single '-' at the end of the address apart from the
    // comment's end.
    strUrl.Replace("--", "%2D%2D");
    return "<!--Download from " + std::string((LPCTSTR)strUrl) + " -->\r\n";
}

void CollectReferences(const std::string& text, SaveContentJob& job)
{
    const CString root = WholeContentSiteRoot(job.m_strBaseUrl);
    CHtmlTagScanner scanner;
    scanner.Open(text, FALSE);
    // Tags such as "img" and "body" are missing here but present in RewriteReferences: their
    // addresses are expected in the job already.
    while (scanner.FindNextTag({"input", "script", "table", "tr", "td", "link"})) {
        CString name = scanner.GetTagName();
        CString value;
        if (name == "input" || name == "script") {
            scanner.GetAttribute(value, "src");
        } else if (name == "link") {
            scanner.GetAttribute(value, "href");
            // The test is on the value as written, so "a.css" is taken, while a link to an icon or
            // "a.css?v=1" is not.
            if (!EndsWithNoCase(value, ".css"))
                value.Empty();
        } else {
            scanner.GetAttribute(value, "background");
        }
        if (!value.IsEmpty())
            job.AddResource(MakeAbsolute(job, root, value));
    }
    scanner.Close();
}

CString LocalResourceName(const CString& strUrl)
{
    CString path = strUrl;
    int nCut = path.FindOneOf("?#");
    if (nCut >= 0)
        path = path.Left(nCut);
    CString name = path.Mid(path.ReverseFind('/') + 1);
    return SafeFileName(ReplaceFileNameChars(name));
}

CString EscapeReference(const CString& strName)
{
    CString out;
    for (int i = 0; i < strName.GetLength(); i++) {
        char c = strName[i];
        // File names are literal, while a browser decodes references, so a '%' in the name must be
        // escaped too. One pass keeps the added '%' signs from being escaped again: "50% a#1.gif"
        // becomes "50%25%20a%231.gif".
        if (c == '%')
            out += "%25";
        else if (c == '#')
            out += "%23";
        else if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

BOOL CopyResources(SaveContentJob& job, IWholeContentFiles& files, CString& strFailed)
{
    BOOL bAll = TRUE;
    std::set<std::string> used;  // upper-cased paths: the file system ignores case
    auto key = [](CString s) { return std::string((LPCTSTR)s.MakeUpper()); };
    for (const CString& url : job.m_order) {
        CString strCache;
        // A resource the cache does not hold is no failure. Its local name stays empty, and the
        // page keeps the reference as written.
        if (!files.FindCacheFile(url, strCache))
            continue;
        CString name = LocalResourceName(url);
        if (name.IsEmpty())
            continue;
        CString stem, ext;
        SplitFileExtension(name, stem, ext);
        // Only names handed out in this run count as taken, not files already on the disk.
        CString path = FreeNumberedPath(job.m_strResourceFolder, stem, ext, 0,
                                        [&](const CString& p) { return used.count(key(p)) != 0; });
        if (path.IsEmpty())
            continue;
        // Reserved before the copy, so a name whose copy fails is not given to a later resource.
        used.insert(key(path));
        if (!files.CopyFile(strCache, path)) {
            // Only the first failure is reported, but the remaining resources are still copied.
            if (bAll)
                strFailed = path;
            bAll = FALSE;
            continue;
        }
        // Set only after a successful copy, and without the folder, since RewriteReferences puts
        // its own relative prefix in front.
        job.m_resources.SetAt(url, path.Mid(job.m_strResourceFolder.GetLength()));
    }
    return bAll;
}

std::string RewriteReferences(const std::string& text, const SaveContentJob& job)
{
    const CString root = WholeContentSiteRoot(job.m_strBaseUrl);
    // Relative to the page, so page and folder can be moved together. "C:\s\my page_files\" and
    // "a.gif" end up as "my%20page_files/a.gif".
    const CString prefix = FolderOwnName(job.m_strResourceFolder) + "/";
    CHtmlTagScanner scanner;
    scanner.Open(text, TRUE);
    // The header is itself a comment, so the scan passes over it and copies it to the front of the
    // result.
    scanner.InsertAtStart(WholeContentHeader(job.m_strBaseUrl));
    while (scanner.FindNextTag({"img", "input", "script", "image", "body", "table", "tr", "td", "link"})) {
        CString name = scanner.GetTagName();
        LPCTSTR pszAttr = "background";
        if (name == "img" || name == "input" || name == "script" || name == "image")
            pszAttr = "src";
        else if (name == "link")
            pszAttr = "href";
        CString value;
        scanner.GetAttribute(value, pszAttr);
        if (value.IsEmpty())
            continue;
        CString local;
        // An empty local name means the resource was not copied; pointing the page at it would
        // replace a working address with a missing file.
        if (job.m_resources.Lookup(MakeAbsolute(job, root, value), local) && !local.IsEmpty())
            scanner.SetAttribute(pszAttr, EscapeReference(prefix + local));
    }
    std::string result = scanner.Result();
    scanner.Close();
    return result;
}

BOOL RunSaveContentJob(SaveContentJob& job, IWholeContentFiles& files, CString& strFailed)
{
    // A page without pictures is left as the document wrote it.
    if (job.m_order.empty())
        return TRUE;
    std::string text;
    if (!files.ReadFile(job.m_strSavedFile, text)) {
        strFailed = job.m_strSavedFile;
        return FALSE;
    }
    // Must come before CopyResources, which walks the list that this extends.
    CollectReferences(text, job);
    if (!files.CreateFolder(job.m_strResourceFolder)) {
        strFailed = job.m_strResourceFolder;
        return FALSE;
    }
    BOOL bCopied = CopyResources(job, files, strFailed);
    // The page is written even when some copies failed, with those references unchanged. A failed
    // write replaces the file name a failed copy left in strFailed.
    if (!files.WriteFile(job.m_strSavedFile, RewriteReferences(text, job))) {
        strFailed = job.m_strSavedFile;
        return FALSE;
    }
    return bCopied;
}
