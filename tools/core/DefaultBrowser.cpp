/*
 * Registers the program as handler of web file classes and protocols, or withdraws it again. Apply
 * walks a fixed list of extensions and shell keys. Setting a value goes through WriteKeeping,
 * which stores the replaced value beside it under a prefixed name; withdrawing goes through
 * RestoreKept, which puts that copy back and removes it. A failed step does not stop the later
 * ones but shows in the final result.
 */
#include "tools/core/DefaultBrowser.h"

namespace DefaultBrowser {

namespace {

// The default value has an empty name and is kept under the bare prefix. Named values add a blank
// and their name, so copies of both can lie in one key, as they do for ".shtml" with its "Content
// Type".
CString KeptName(const CString& strName)
{
    return strName.IsEmpty() ? CString(kKeptValuePrefix) : CString(kKeptValuePrefix) + " " + strName;
}

bool Same(const CString& a, const CString& b)
{
    return a.CompareNoCase(b) == 0;
}

// Writes strValue, keeping what it replaces, of the same registry type. A
// value that is ours already is left with its copy: whatever stands there
// otherwise is someone else's (set again after an earlier Yes) and is kept.
bool WriteKeeping(ClassesRegistry& reg, const CString& strKey, const CString& strName, const CString& strValue)
{
    CString strOld;
    bool bExpand = false;
    bool bHadValue = reg.GetValue(strKey, strName, strOld, &bExpand);
    if (bHadValue && Same(strOld, strValue))
        return true;
    // Where no value stood before, no copy is made. A later RestoreKept then answers Nothing and
    // leaves the choice to its caller.
    bool bOk = true;
    if (bHadValue)
        bOk = reg.SetValue(strKey, KeptName(strName), strOld, bExpand);
    // Without a copy of the old value it is not replaced.
    return bOk && reg.SetString(strKey, strName, strValue);
}

enum class Restore { Nothing, Restored, Failed };

// Puts back what Yes kept while the value is still strOurs; the kept copy
// goes either way: it names this program's change only.
Restore RestoreKept(ClassesRegistry& reg, const CString& strKey, const CString& strName, const CString& strOurs)
{
    CString strKept;
    bool bExpand = false;
    if (!reg.GetValue(strKey, KeptName(strName), strKept, &bExpand))
        return Restore::Nothing;
    CString strNow;
    bool bOurs = reg.GetString(strKey, strName, strNow) && Same(strNow, strOurs);
    // The old value is written before its copy is deleted, so a failed write leaves the copy for
    // another attempt.
    if (bOurs && !reg.SetValue(strKey, strName, strKept, bExpand))
        return Restore::Failed;
    if (!reg.DeleteValue(strKey, KeptName(strName)))
        return Restore::Failed;
    // Nothing also covers a value that was changed in the meantime: its copy is gone, the value
    // stands, and the caller's fallback applies.
    return bOurs ? Restore::Restored : Restore::Nothing;
}

// The extension's file class: kept and replaced by Yes, put back by No or
// else given Internet Explorer's class when bToClassOnNo.
bool SetExtension(ClassesRegistry& reg, const char* pszExtension, const char* pszClass, bool bSet, bool bToClassOnNo)
{
    // An extension without a key counts as done, so registering does not create one.
    if (!reg.KeyExists(pszExtension))
        return true;
    if (bSet)
        return WriteKeeping(reg, pszExtension, "", pszClass);
    Restore restore = RestoreKept(reg, pszExtension, "", pszClass);
    if (restore != Restore::Nothing || !bToClassOnNo)
        return restore != Restore::Failed;
    CString strNow;
    if (reg.GetString(pszExtension, "", strNow) && Same(strNow, pszClass))
        return true;
    return reg.SetString(pszExtension, "", pszClass);
}

} // namespace

CString ProgramCommand(const CString& strProgramPath)
{
    // Both parts are quoted so that blanks in the program path or in the opened file's name do not
    // split the command into more arguments.
    return "\"" + strProgramPath + "\" \"%1\"";
}

CString InternetExplorerPath(const CString& strProgramFilesDir)
{
    if (strProgramFilesDir.IsEmpty())
        return CString();
    CString strPath = strProgramFilesDir;
    if (strPath.Right(1).Compare("\\") != 0)
        strPath += '\\';
    return strPath + "Internet Explorer\\iexplore.exe";
}

// The return value is 1 when the class exists and 0 when it does not, even if a write failed.
// Failure shows only in *pbFailed, which is set but never cleared here, so several calls can share
// one flag.
int RegisterShellVerb(ClassesRegistry& reg, const CString& strClassShellKey, bool bSet, const Paths& paths,
                      bool* pbFailed)
{
    if (!reg.KeyExists(strClassShellKey))
        return 0;
    bool bOk = true;
    const CString strOpenCommand = strClassShellKey + "\\open\\command";
    const CString strOurVerb = strClassShellKey + "\\" + kVerb;
    if (bSet) {
        // Without a program path nothing is written, yet the class still counts and no failure is
        // reported.
        if (!paths.strProgram.IsEmpty()) {
            const CString strCommand = ProgramCommand(paths.strProgram);
            // The call stands to the left of && bOk so that it runs even after an earlier step has
            // failed.
            bOk = WriteKeeping(reg, strClassShellKey, "", kVerb) && bOk;
            bOk = WriteKeeping(reg, strOpenCommand, "", strCommand) && bOk;
            // This key belongs to the program's own verb and is deleted on withdrawal, so no copy
            // of an earlier value is kept.
            bOk = reg.SetString(strOurVerb + "\\command", "", strCommand) && bOk;
        }
    } else {
        // The subkey goes first, because the Windows function RegDeleteKey refuses a key that
        // still has subkeys.
        bOk = reg.DeleteKey(strOurVerb + "\\command") && bOk;
        bOk = reg.DeleteKey(strOurVerb) && bOk;

        int nSlash = strClassShellKey.Find('\\');
        // "htmlfile\shell" leads to "htmlfile\DefaultIcon". The icon is changed only if its value
        // contains the program's path; both are lower-cased first, so the case of the path does
        // not matter.
        CString strIcon = (nSlash < 0 ? strClassShellKey : strClassShellKey.Left(nSlash)) + "\\DefaultIcon";
        CString strValue;
        CString strProgram = paths.strProgram;
        strProgram.MakeLower();
        if (!strProgram.IsEmpty() && !paths.strInternetExplorer.IsEmpty() && reg.GetString(strIcon, "", strValue)) {
            strValue.MakeLower();
            if (strValue.Find(strProgram) >= 0)
                bOk = reg.SetString(strIcon, "", paths.strInternetExplorer + ",1") && bOk;
        }

        Restore verb = RestoreKept(reg, strClassShellKey, "", kVerb);
        bOk = verb != Restore::Failed && bOk;
        if (verb == Restore::Nothing) {
            if (reg.KeyExists(strClassShellKey + "\\opennew"))
                bOk = reg.SetString(strClassShellKey, "", "opennew") && bOk;
            // This comes after the "opennew" test, so "open" wins when the class has both verbs.
            if (reg.KeyExists(strClassShellKey + "\\open"))
                bOk = reg.SetString(strClassShellKey, "", "open") && bOk;
            // A default verb naming the verb just deleted would leave the class without one.
            if (reg.GetString(strClassShellKey, "", strValue) && Same(strValue, kVerb))
                bOk = reg.DeleteValue(strClassShellKey, "") && bOk;
        }

        if (!paths.strProgram.IsEmpty()) {
            const CString strCommand = ProgramCommand(paths.strProgram);
            Restore command = RestoreKept(reg, strOpenCommand, "", strCommand);
            bOk = command != Restore::Failed && bOk;
            // Without a kept copy, the command passes to Internet Explorer only while it is still
            // this program's; a command another program has set since then stays.
            if (command == Restore::Nothing && !paths.strInternetExplorer.IsEmpty() &&
                reg.GetString(strOpenCommand, "", strValue) && Same(strValue, strCommand))
                bOk = reg.SetString(strOpenCommand, "", "\"" + paths.strInternetExplorer + "\" %1") && bOk;
        }
    }
    if (!bOk && pbFailed)
        *pbFailed = true;
    return 1;
}

bool Apply(ClassesRegistry& reg, bool bSet, const Paths& paths)
{
    bool bFailed = false;
    auto Extension = [&](const char* pszExtension, const char* pszClass, bool bToClassOnNo) {
        if (!SetExtension(reg, pszExtension, pszClass, bSet, bToClassOnNo))
            bFailed = true;
    };
    Extension(".htm", "htmlfile", true);
    Extension(".html", "htmlfile", true);
    RegisterShellVerb(reg, "htmlfile\\shell", bSet, paths, &bFailed);
    Extension(".url", "InternetShortcut", true);
    RegisterShellVerb(reg, "InternetShortcut\\shell", bSet, paths, &bFailed);
    Extension(".mht", "mhtmlfile", true);
    Extension(".mhtml", "mhtmlfile", true);
    for (const char* pszShell : {"mhtmlfile\\shell", "http\\shell", "https\\shell", "file\\shell", "ftp\\shell"})
        RegisterShellVerb(reg, pszShell, bSet, paths, &bFailed);
    // Only Yes takes the server-side pages; No puts back what Yes replaced there.
    for (const char* pszExtension : {".shtm", ".shtml"}) {
        Extension(pszExtension, "htmlfile", false);
        // The test is repeated because the call above treats a missing key as success and does not
        // say so. Without it, WriteKeeping would be asked to write into a key that does not exist.
        if (!reg.KeyExists(pszExtension))
            continue;
        if (bSet) {
            if (!WriteKeeping(reg, pszExtension, "Content Type", "text/html"))
                bFailed = true;
        } else if (RestoreKept(reg, pszExtension, "Content Type", "text/html") == Restore::Failed) {
            bFailed = true;
        }
    }
    return !bFailed;
}

} // namespace DefaultBrowser
