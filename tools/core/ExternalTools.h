// The list of external tools: its entries, the "ExUtils" section of the
// profile, plug-in folders (plugin.ini), and the rules that turn an entry
// into what is started, run, shown as a tip or closed. Nothing here needs a
// window; the main frame and the external-tools dialog build on it.
#pragma once

#include "base/CString.h"
#include "base/CharModel.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#define ID_EXTTOOL_FIRST 3584
#define ID_EXTTOOL_LAST 3839
// Entries past this many keep their place in the list and the file but get
// no command id, so no menu item and no button.
#define EXTTOOL_COMMAND_COUNT (ID_EXTTOOL_LAST - ID_EXTTOOL_FIRST + 1)

enum {
    PLUGIN_MODULE_NONE = 0,
    PLUGIN_MODULE_SCRIPT = 1,
    PLUGIN_MODULE_EXE = 2,
};

class ExternalToolEntry {
public:
    virtual ~ExternalToolEntry() = default;

    CString m_strCommand;
    CString m_strName;
    CString m_strParameter;
    CString m_strPath;
    BOOL m_bAutoStart = FALSE;
    BOOL m_bAutoClose = FALSE;
    BOOL m_bAutoRun = FALSE;
    DWORD m_dwProcessId = 0;

    // A name beginning "--" makes the entry a separator.
    bool IsSeparator() const;
};

// Owns its entries.
class CExternalToolList {
public:
    CExternalToolList() = default;
    CExternalToolList(const CExternalToolList&) = delete;
    CExternalToolList& operator=(const CExternalToolList&) = delete;
    virtual ~CExternalToolList();

    int GetSize() const { return (int)m_entries.size(); }
    // NULL outside the list.
    ExternalToolEntry* GetAt(int nIndex) const;
    void Add(ExternalToolEntry* pEntry);
    // Deletes the entry at nIndex; nothing outside the list.
    void RemoveAt(int nIndex);
    // Swaps two entries; nothing when either is outside the list.
    void Swap(int nFirst, int nSecond);
    void RemoveAll();
    // RemoveAll, then a field-by-field copy of every entry of the source.
    void Copy(const CExternalToolList& source);

private:
    std::vector<ExternalToolEntry*> m_entries;
};

// ---- the "ExUtils" section

extern const char kExternalToolsSection[];

// Appends the entries of the section of the file, i from 1 while "name" + i
// is not empty. The command comes back enclosed in double quotes.
void ReadExternalTools(LPCTSTR lpszFile, CExternalToolList& list);
// The whole section as the profile's section writer takes it: "key=value"
// strings, each NUL-terminated, then an empty one.
std::string ExternalToolsSectionText(const CExternalToolList& list);

// Writes copies of the list one after another: a copy taken before a newer
// one has been asked for is dropped, so an older list never lands after a
// newer one. The section is replaced in one rewrite of the file; a failed
// write leaves it as it was.
class CExternalToolsWriter {
public:
    // The number of a new copy; the last one taken is the one that counts.
    unsigned NextCopy();
    // FALSE only when the file could not be written; TRUE also when the copy
    // was dropped for a newer one.
    BOOL Write(LPCTSTR lpszFile, unsigned nCopy, const std::string& sectionText);

private:
    std::mutex m_mutex;
    std::atomic<unsigned> m_nLatest{0};
};

// ---- plug-ins

CString GetPluginValue(const CString& strIniPath, LPCTSTR lpszKey);
int GetPluginModuleType(const CString& strPath);
CString GetPluginName(const CString& strIniPath);
CString GetPluginComments(const CString& strIniPath);
CString GetPluginFileName(const CString& strIniPath);
CString GetPluginIcon(const CString& strIniPath);
// The path up to and including its last backslash ("" without one).
CString PathFolderPart(const CString& strPath);

// ---- preparing and running

// Expands the environment references of a text (limited to 260 characters).
typedef std::function<CString(const CString&)> CEnvExpander;

// One pair of enclosing quotes off, environment references expanded when
// the text begins with '%', and ".\" replaced by the program folder (which
// ends in a backslash).
CString PrepareToolCommand(CString strCommand, const CString& strAppDir, const CEnvExpander& expand);

// What starting or running the prepared command launches: the program or
// document itself, the FileName of an EXE plug-in, "" for a SCRIPT plug-in
// (which is never launched as a process).
CString ToolLaunchTarget(const CString& strPrepared);

// The working folder: the entry's path when it has two characters or more,
// else the target's folder.
CString ToolWorkingFolder(const CString& strPath, const CString& strTarget);

// One argument for a program's command line, as the system's command-line
// parser reads it back (quotes, and backslashes before a quote doubled).
CString QuoteCommandLineArgument(const CString& strArgument);
// A "file:///" address as a file path: the prefix off, '/' as '\', "%20"
// as a blank; other addresses unchanged.
CString FileUrlToToolPath(const CString& strUrl);
// The parameters handed to the tool: exactly "$current_url" stands for the
// page address (as a file path when it is a file address) as one argument,
// "" without a page; any other text is passed as it stands.
CString ToolParameters(const CString& strParameter, const CString& strPageUrl, bool bHasPage);

// The command line of a started program: the program quoted, as the
// system's parser reads argument 0.
CString ToolStartCommandLine(const CString& strProgram);

// A click on a tool's item or button, by the keys held.
enum ToolClickAction {
    TOOL_CLICK_RUN,      // neither or both keys
    TOOL_CLICK_TOGGLE,   // Ctrl: select or deselect
    TOOL_CLICK_ONLY,     // Shift: the only selected tool
};
ToolClickAction GetToolClickAction(bool bCtrl, bool bShift);
// TOGGLE and ONLY change the selection and return true; RUN changes nothing.
bool ApplyToolClick(CExternalToolList& list, int nIndex, ToolClickAction action);

// The tooltip of a tool: the name, "*" before it for one that starts with
// the browser, then "\n" and the stored command for an ordinary tool, or "\n"
// and the comments (backslash-n as CR LF) for a plug-in with comments.
CString ExternalToolTip(const ExternalToolEntry& entry, bool bPlugin, const CString& strComments);

// ---- the external-tools dialog's rules

// Insert and Update need a command, or a separator's name.
bool ToolEditsValid(const CString& strName, const CString& strCommand);
// An empty name takes the command.
CString ToolNameForEdits(const CString& strName, const CString& strCommand);
// The name a chosen file suggests: a plug-in's Name, else the text between
// the last backslash and the last dot. False when the path suggests none
// (the name is then left as it is).
bool ToolNameFromPath(const CString& strPath, CString& strName);
// The plugin.ini files of the plug-in folders directly below the folder
// (which ends in a backslash), in the order the file system lists them:
// not "default" in any case, with a plugin.ini of a known module type; at
// most nMax.
std::vector<CString> FindPluginInis(const CString& strFolder, int nMax = 250);
