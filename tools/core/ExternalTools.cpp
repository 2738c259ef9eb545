/*
 * Keeps the list of external tools and works out what each entry launches. Entries are read from
 * numbered profile keys into an owning list, and written back as one block of section text through
 * a writer that drops outdated copies. To launch a tool, its stored command is first prepared,
 * then turned into a target, and the working folder follows from that target. A command may also
 * name a plugin.ini, whose values then decide the target, name and icon.
 */
#include "tools/core/ExternalTools.h"

#include "app/core/FileUtil.h"
#include "base/CFileFind.h"
#include "base/IniProfile.h"

#include <string>

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to its own source file.
const char kExternalToolsSection[] = "ExUtils";

bool ExternalToolEntry::IsSeparator() const
{
    return m_strName.Left(2) == "--";
}

// ---- the list

CExternalToolList::~CExternalToolList()
{
    RemoveAll();
}

ExternalToolEntry* CExternalToolList::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetSize())
        return nullptr;
    return m_entries[(size_t)nIndex];
}

// The list takes ownership: the entry must come from new and be added only once, because RemoveAt,
// RemoveAll and the destructor delete it.
void CExternalToolList::Add(ExternalToolEntry* pEntry)
{
    m_entries.push_back(pEntry);
}

// Pointers to this entry obtained from GetAt dangle afterwards, and the entries behind it move
// down by one index.
void CExternalToolList::RemoveAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetSize())
        return;
    delete m_entries[(size_t)nIndex];
    m_entries.erase(m_entries.begin() + nIndex);
}

void CExternalToolList::Swap(int nFirst, int nSecond)
{
    if (nFirst < 0 || nSecond < 0 || nFirst >= GetSize() || nSecond >= GetSize())
        return;
    // Only the pointers change places, so pointers to either entry stay valid.
    std::swap(m_entries[(size_t)nFirst], m_entries[(size_t)nSecond]);
}

void CExternalToolList::RemoveAll()
{
    for (ExternalToolEntry* pEntry : m_entries)
        delete pEntry;
    m_entries.clear();
}

void CExternalToolList::Copy(const CExternalToolList& source)
{
    // Without this test RemoveAll would delete the source's entries before they are copied.
    if (&source == this)
        return;
    RemoveAll();
    for (const ExternalToolEntry* pFrom : source.m_entries) {
        // Null entries are skipped, so the copy can be shorter than the source and its indexes can
        // differ.
        if (!pFrom)
            continue;
        auto* pEntry = new ExternalToolEntry;
        pEntry->m_strCommand = pFrom->m_strCommand;
        pEntry->m_strName = pFrom->m_strName;
        pEntry->m_strParameter = pFrom->m_strParameter;
        pEntry->m_strPath = pFrom->m_strPath;
        pEntry->m_bAutoStart = pFrom->m_bAutoStart;
        pEntry->m_bAutoClose = pFrom->m_bAutoClose;
        pEntry->m_bAutoRun = pFrom->m_bAutoRun;
        // The copy carries the process id too, so both entries refer to the same started process.
        pEntry->m_dwProcessId = pFrom->m_dwProcessId;
        m_entries.push_back(pEntry);
    }
}

// ---- the "ExUtils" section

namespace {

// The program spells paths with '\\'; the native build's files take '/'.
CString IniPath(LPCTSTR lpszFile)
{
    CString strPath = lpszFile;
#ifndef _WIN32
    strPath.Replace('\\', '/');
#endif
    return strPath;
}

CString KeyOf(const char* stem, int i)
{
    CString key;
    key.Format("%s%d", stem, i);
    return key;
}

CString ReadValue(LPCTSTR lpszFile, const CString& key)
{
    std::string value;
    if (!IniReadString(kExternalToolsSection, key, value, lpszFile))
        return CString();
    return CString(value.c_str());
}

// The closing '\0' becomes part of the string; std::string holds embedded NULs, and the section
// format needs one after each pair.
void AddKey(std::string& text, const char* stem, int i, const CString& value)
{
    text += (LPCTSTR)KeyOf(stem, i);
    text += '=';
    text += (LPCTSTR)value;
    text += '\0';
}

void AddFlag(std::string& text, const char* stem, int i, BOOL bValue)
{
    if (!bValue)
        return;
    CString value;
    value.Format("%d", (int)bValue);
    AddKey(text, stem, i, value);
}

} // namespace

void ReadExternalTools(LPCTSTR lpszFileName, CExternalToolList& list)
{
    CString strFile = IniPath(lpszFileName);
    LPCTSTR lpszFile = strFile;
    // The first missing or empty name ends the list, so entries numbered after a gap are not read.
    for (int i = 1;; i++) {
        CString strName = ReadValue(lpszFile, KeyOf("name", i));
        if (strName.IsEmpty())
            break;
        auto* pEntry = new ExternalToolEntry;
        pEntry->m_strName = strName;
        // The quotes are added even when the key is missing, so a command read here is never an
        // empty string. PrepareToolCommand takes them off again.
        pEntry->m_strCommand = "\"" + ReadValue(lpszFile, KeyOf("cmds", i)) + "\"";
        pEntry->m_strParameter = ReadValue(lpszFile, KeyOf("para", i));
        pEntry->m_strPath = ReadValue(lpszFile, KeyOf("path", i));
        pEntry->m_bAutoStart = (BOOL)IniGetPrivateProfileInt(kExternalToolsSection, KeyOf("sta", i), 0, lpszFile);
        pEntry->m_bAutoClose =
            (BOOL)IniGetPrivateProfileInt(kExternalToolsSection, KeyOf("cls", i), pEntry->m_bAutoStart, lpszFile);
        pEntry->m_bAutoRun = (BOOL)IniGetPrivateProfileInt(kExternalToolsSection, KeyOf("run", i), 0, lpszFile);
        list.Add(pEntry);
    }
}

std::string ExternalToolsSectionText(const CExternalToolList& list)
{
    std::string text;
    // Numbers only the entries written, apart from the list index n. With a null at index 1 of
    // three entries, the keys are name1 and name2, leaving no gap for ReadExternalTools to stop
    // at.
    int i = 1;
    for (int n = 0; n < list.GetSize(); n++) {
        const ExternalToolEntry* pEntry = list.GetAt(n);
        if (!pEntry)
            continue;
        AddKey(text, "name", i, pEntry->m_strName);
        AddKey(text, "cmds", i, pEntry->m_strCommand);
        if (!pEntry->m_strParameter.IsEmpty())
            AddKey(text, "para", i, pEntry->m_strParameter);
        if (!pEntry->m_strPath.IsEmpty())
            AddKey(text, "path", i, pEntry->m_strPath);
        AddFlag(text, "sta", i, pEntry->m_bAutoStart);
        AddFlag(text, "cls", i, pEntry->m_bAutoClose);
        AddFlag(text, "run", i, pEntry->m_bAutoRun);
        i++;
    }
    // The section writer gets only a pointer, so this second NUL in a row is what tells it where
    // the text ends.
    text += '\0';
    return text;
}

// Take the number together with the copy of the list, before calling Write; taking it makes all
// earlier copies outdated.
unsigned CExternalToolsWriter::NextCopy()
{
    return ++m_nLatest;
}

BOOL CExternalToolsWriter::Write(LPCTSTR lpszFile, unsigned nCopy, const std::string& sectionText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked under the lock, so a copy that waited for another write is judged by the newest
    // number. If copies 4 and 5 are taken and 5 is written first, 4 finds 5 here and is dropped.
    // If 5 is taken while 4 is being written, its write waits and lands afterwards.
    if (nCopy != m_nLatest.load())
        return TRUE;
    // Without a profile the system would take win.ini.
    if (!lpszFile || !*lpszFile)
        return FALSE;
    CString strFile = IniPath(lpszFile);
    lpszFile = strFile;
    CIniWriteBatch batch;
    BOOL bWritten = IniWritePrivateProfileSection(kExternalToolsSection, sectionText.c_str(), lpszFile);
    // IniFlush stands first so that it runs even when the section write reported failure; success
    // needs both.
    return IniFlush(lpszFile) && bWritten;
}

// ---- plug-ins

CString GetPluginValue(const CString& strIniPath, LPCTSTR lpszKey)
{
    // Room for 2047 characters and the terminating NUL. A missing key gives the empty default.
    char buffer[2048];
    IniGetPrivateProfileString("General", lpszKey, "", buffer, sizeof buffer, IniPath(strIniPath));
    return CString(buffer);
}

int GetPluginModuleType(const CString& strPath)
{
    // Without a backslash ReverseFind gives -1, so Mid starts at 0 and takes the whole text.
    CString strFile = strPath.Mid(strPath.ReverseFind('\\') + 1);
    strFile.MakeLower();
    if (strFile.Left(10) != "plugin.ini")
        return PLUGIN_MODULE_NONE;
    CString strType = GetPluginValue(strPath, "Type");
    // The file name is compared in lower case, but these values must match in exact case.
    if (strType != "BUTTON" && strType != "T5Plugin_BUTTON")
        return PLUGIN_MODULE_NONE;
    CString strModule = GetPluginValue(strPath, "ModuleType");
    if (strModule == "SCRIPT")
        return PLUGIN_MODULE_SCRIPT;
    if (strModule == "EXE")
        return PLUGIN_MODULE_EXE;
    return PLUGIN_MODULE_NONE;
}

CString GetPluginName(const CString& strIniPath)
{
    return GetPluginValue(strIniPath, "Name");
}

CString GetPluginComments(const CString& strIniPath)
{
    return GetPluginValue(strIniPath, "Comments");
}

CString GetPluginFileName(const CString& strIniPath)
{
    return GetPluginValue(strIniPath, "FileName");
}

CString PathFolderPart(const CString& strPath)
{
    return strPath.Left(strPath.ReverseFind('\\') + 1);
}

CString GetPluginIcon(const CString& strIniPath)
{
    // HotIcon wins over Icon; either is taken as relative to the folder of the plugin.ini.
    CString strIcon = GetPluginValue(strIniPath, "HotIcon");
    if (strIcon.IsEmpty())
        strIcon = GetPluginValue(strIniPath, "Icon");
    if (strIcon.IsEmpty())
        return CString();
    return PathFolderPart(strIniPath) + strIcon;
}

// ---- preparing and running

CString PrepareToolCommand(CString strCommand, const CString& strAppDir, const CEnvExpander& expand)
{
    if (strCommand.Left(1) == "\"")
        strCommand = strCommand.Mid(1);
    if (strCommand.Right(1) == "\"")
        strCommand = strCommand.Left(strCommand.GetLength() - 1);
    // An empty std::function would throw when called, so without an expander the text stays as it
    // is.
    if (strCommand.Left(1) == "%" && expand)
        strCommand = expand(strCommand);
    if (strCommand.Left(2) == ".\\")
        strCommand = strAppDir + strCommand.Mid(2);
    return strCommand;
}

CString ToolLaunchTarget(const CString& strPrepared)
{
    // Expects the output of PrepareToolCommand: a leading quote or an unexpanded variable would
    // keep a plugin.ini from being found.
    switch (GetPluginModuleType(strPrepared)) {
    case PLUGIN_MODULE_SCRIPT:
        return CString();
    case PLUGIN_MODULE_EXE:
        return PathFolderPart(strPrepared) + GetPluginFileName(strPrepared);
    default:
        return strPrepared;
    }
}

CString ToolWorkingFolder(const CString& strPath, const CString& strTarget)
{
    // A path of a single character counts as none.
    if (strPath.GetLength() >= 2)
        return strPath;
    return PathFolderPart(strTarget);
}

CString QuoteCommandLineArgument(const CString& strArgument)
{
    CString out = "\"";
    int nBackslashes = 0;
    for (int i = 0; i < strArgument.GetLength(); i++) {
        char c = strArgument[i];
        if (c == '\\') {
            nBackslashes++;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped;
        // elsewhere they stand for themselves.
        if (c == '"')
            out += CString('\\', nBackslashes * 2 + 1);
        else if (nBackslashes)
            out += CString('\\', nBackslashes);
        nBackslashes = 0;
        out += c;
    }
    // Before the closing quote they are doubled too.
    if (nBackslashes)
        out += CString('\\', nBackslashes * 2);
    out += '"';
    return out;
}

CString FileUrlToToolPath(const CString& strUrl)
{
    if (strUrl.Left(8) != "file:///")
        return strUrl;
    CString strPath = strUrl.Mid(8);
    strPath.Replace('/', '\\');
    strPath.Replace("%20", " ");
    return strPath;
}

CString ToolParameters(const CString& strParameter, const CString& strPageUrl, bool bHasPage)
{
    if (strParameter != "$current_url")
        return strParameter;
    if (!bHasPage)
        return CString();
    return QuoteCommandLineArgument(FileUrlToToolPath(strPageUrl));
}

CString ToolStartCommandLine(const CString& strProgram)
{
    return QuoteCommandLineArgument(strProgram);
}

ToolClickAction GetToolClickAction(bool bCtrl, bool bShift)
{
    if (bCtrl && !bShift)
        return TOOL_CLICK_TOGGLE;
    if (bShift && !bCtrl)
        return TOOL_CLICK_ONLY;
    return TOOL_CLICK_RUN;
}

// False means the selection is unchanged, which includes an index outside the list.
bool ApplyToolClick(CExternalToolList& list, int nIndex, ToolClickAction action)
{
    ExternalToolEntry* pEntry = list.GetAt(nIndex);
    if (!pEntry || action == TOOL_CLICK_RUN)
        return false;
    if (action == TOOL_CLICK_TOGGLE) {
        pEntry->m_bAutoRun = !pEntry->m_bAutoRun;
        return true;
    }
    for (int i = 0; i < list.GetSize(); i++) {
        if (ExternalToolEntry* pOther = list.GetAt(i))
            pOther->m_bAutoRun = FALSE;
    }
    // Set after the loop, which clears the clicked entry as well.
    pEntry->m_bAutoRun = TRUE;
    return true;
}

CString ExternalToolTip(const ExternalToolEntry& entry, bool bPlugin, const CString& strComments)
{
    CString strTip = entry.m_bAutoStart ? "*" + entry.m_strName : entry.m_strName;
    if (!bPlugin) {
        strTip += "\n" + entry.m_strCommand;
    } else if (!strComments.IsEmpty()) {
        CString strLines = strComments;
        // The comments hold a backslash and the letter n as two characters, since a profile value
        // cannot span lines.
        strLines.Replace("\\n", "\r\n");
        strTip += "\n" + strLines;
    }
    return strTip;
}

// ---- the external-tools dialog's rules

bool ToolEditsValid(const CString& strName, const CString& strCommand)
{
    // A separator launches nothing, so it passes without a command; the name test is the one
    // IsSeparator makes.
    return !strCommand.IsEmpty() || strName.Left(2) == "--";
}

CString ToolNameForEdits(const CString& strName, const CString& strCommand)
{
    return strName.IsEmpty() ? strCommand : strName;
}

bool ToolNameFromPath(const CString& strPath, CString& strName)
{
    if (GetPluginModuleType(strPath) != PLUGIN_MODULE_NONE) {
        strName = GetPluginName(strPath);
        return true;
    }
    int nStart = strPath.ReverseFind('\\') + 1;
    int nDot = strPath.ReverseFind('.');
    // Covers a path with no dot, a dot only in a folder name, and a file name that begins with its
    // only dot. "C:\a.b\tool" has nStart 7 and nDot 4, so it suggests nothing; "C:\t\calc.exe" has
    // 5 and 9 and gives "calc".
    if (nDot <= nStart)
        return false;
    strName = strPath.Mid(nStart, nDot - nStart);
    return true;
}

std::vector<CString> FindPluginInis(const CString& strFolder, int nMax)
{
    std::vector<CString> inis;
    CFileFind finder;
    BOOL bMore = finder.FindFile(strFolder + "*.*");
    while (bMore && (int)inis.size() < nMax) {
        // CFileFind needs this call before the first entry can be queried. It returns FALSE on the
        // last entry, which is still valid, so the result is tested only after the entry has been
        // handled.
        bMore = finder.FindNextFile();
        if (!finder.IsDirectory() || finder.IsDots())
            continue;
        CString strName = finder.GetFileName();
        if (strName.CompareNoCase("default") == 0)
            continue;
        CString strIni = strFolder + strName + "\\plugin.ini";
        if (PathExists(strIni) && GetPluginModuleType(strIni) != PLUGIN_MODULE_NONE)
            inis.push_back(strIni);
    }
    return inis;
}
