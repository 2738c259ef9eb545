// Making this program, or Internet Explorer again, the handler of web pages
// and web addresses: the extension values and the shell verbs of the file
// classes, on a registry the caller hands in (the system's classes, or a
// table in tests).
//
// What Yes replaces is kept beside it, in a value of the same key named
// kKeptValuePrefix + the value's name ("KorvaloPrevious" for the default
// value), and No puts it back while the value is still what Yes wrote.
#pragma once

#include "base/CString.h"

// Key paths are relative to the classes root and use backslashes; a value
// name "" is the key's default value. Every call says whether it worked.
class ClassesRegistry {
public:
    virtual ~ClassesRegistry() = default;
    virtual bool KeyExists(const CString& strKey) = 0;
    // False when the value is missing or no string; *pbExpand (when given)
    // tells a REG_EXPAND_SZ from a REG_SZ.
    virtual bool GetValue(const CString& strKey, const CString& strName, CString& strValue, bool* pbExpand) = 0;
    // Creates the key when missing; a REG_SZ, or a REG_EXPAND_SZ when
    // bExpand, with its terminating NUL.
    virtual bool SetValue(const CString& strKey, const CString& strName, const CString& strValue, bool bExpand) = 0;
    bool GetString(const CString& strKey, const CString& strName, CString& strValue)
    {
        return GetValue(strKey, strName, strValue, nullptr);
    }
    bool SetString(const CString& strKey, const CString& strName, const CString& strValue)
    {
        return SetValue(strKey, strName, strValue, false);
    }
    // True also when the value or the key is missing.
    virtual bool DeleteValue(const CString& strKey, const CString& strName) = 0;
    // A key without subkeys; true also when it is missing.
    virtual bool DeleteKey(const CString& strKey) = 0;
};

namespace DefaultBrowser {

inline constexpr char kVerb[] = "Pellbrook";
inline constexpr char kKeptValuePrefix[] = "KorvaloPrevious";

// The command this program writes: "<path>" "%1".
CString ProgramCommand(const CString& strProgramPath);
// Internet Explorer's file from the program files folder ("" when unknown).
CString InternetExplorerPath(const CString& strProgramFilesDir);

struct Paths {
    CString strProgram;          // this program's file; "" when it cannot be found
    CString strInternetExplorer; // "" when unknown
};

// The verb of classShellKey ("htmlfile\shell"): 0 when the key does not
// exist, else 1. *pbFailed is set when a write or delete failed.
int RegisterShellVerb(ClassesRegistry& reg, const CString& strClassShellKey, bool bSet, const Paths& paths,
                      bool* pbFailed);

// Every extension and class of a web page or address, in order; false when
// a write or delete failed.
bool Apply(ClassesRegistry& reg, bool bSet, const Paths& paths);

} // namespace DefaultBrowser
