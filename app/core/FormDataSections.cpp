#include "app/core/FormDataSections.h"

#include "app/core/UrlUtil.h"
#include "base/IniProfile.h"

#include <cstring>
#include <vector>

std::vector<CString> ReadFormDataSectionNames(LPCTSTR formDataFile)
{
    std::vector<CString> names;
    // The names come as a NUL-separated list; a list that filled the buffer
    // was cut, so the buffer grows until it does not.
    std::vector<char> buffer(4096);
    for (;;) {
        DWORD n = IniGetPrivateProfileString(NULL, NULL, "", buffer.data(), (DWORD)buffer.size(), formDataFile);
        if (n + 2 < buffer.size())
            break;
        if (buffer.size() >= 0x10000000)
            return names;
        buffer.assign(buffer.size() * 2, '\0');
    }
    for (const char* p = buffer.data(); *p; p += strlen(p) + 1)
        names.push_back(CString(p));
    return names;
}

CString FindFormDataSectionIn(LPCTSTR formDataFile, CString siteRoot)
{
    for (const CString& name : ReadFormDataSectionNames(formDataFile)) {
        if (GetSiteRootUrl(name).CompareNoCase(siteRoot) == 0)
            return name;
    }
    return CString();
}
