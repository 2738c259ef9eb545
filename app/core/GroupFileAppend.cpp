#include "app/core/GroupFileAppend.h"

#include "base/IniProfile.h"

#include <string>

namespace {

const char kGroup[] = "Group";

CString Key(LPCTSTR base, int n)
{
    CString key;
    key.Format("%s%d", base, n);
    return key;
}

} // namespace

BOOL AddToGroupFile(LPCTSTR name, CString url, BOOL state, int download, LPCTSTR groupFile)
{
    CString strName(name);
    int n = 0;
    for (;; ++n) {
        // Read whole: a member whose address differs only past a buffer's
        // length is another page.
        std::string memberName, memberUrl;
        IniReadString(kGroup, Key("name", n), memberName, groupFile);
        IniReadString(kGroup, Key("url", n), memberUrl, groupFile);
        if (memberName.empty() || memberUrl.empty())
            break;
        if (strName == memberName.c_str() && url == memberUrl.c_str() &&
            (int)IniGetPrivateProfileInt(kGroup, Key("download", n), -1, groupFile) == download)
            return FALSE;
    }

    // One batch, so the member appears in the file whole or not at all.
    CIniWriteBatch batch;
    BOOL bOk = IniWritePrivateProfileString(kGroup, Key("name", n), strName, groupFile);
    bOk = bOk && IniWritePrivateProfileString(kGroup, Key("url", n), url, groupFile);
    // The defaults are stored as no key: one left at this index by an
    // earlier member goes, or the page would take its state or download value.
    if (bOk)
        bOk = IniWritePrivateProfileString(kGroup, Key("state", n), state ? nullptr : "0", groupFile);
    if (bOk) {
        CString value;
        value.Format("%u", (unsigned)download);
        bOk = IniWritePrivateProfileString(kGroup, Key("download", n), download != -1 ? (LPCTSTR)value : nullptr,
                                           groupFile);
    }
    return IniFlush(groupFile) && bOk;
}
