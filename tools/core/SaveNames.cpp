#include "tools/core/SaveNames.h"

#include "pages/core/PageRules.h"

namespace {

bool IsFileNameChar(unsigned char c)
{
    return !(c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
             c == '|' || c == '\r' || c == '\n');
}

bool IsDeviceName(CString base)
{
    base.TrimRight(' ');
    base.MakeUpper();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : kDevices) {
        if (base == device)
            return true;
    }
    return base.GetLength() == 4 && (base.Left(3) == "COM" || base.Left(3) == "LPT") && base[3] >= '1' &&
           base[3] <= '9';
}

} // namespace

CString ReplaceFileNameChars(const CString& name)
{
    CString result;
    for (LPCTSTR p = name; *p;) {
        int n = CharByteLength(p);
        // A lead byte that ends the text would take whatever follows the
        // name (a dot, a separator) as its second byte.
        if (n == 1 && (!IsFileNameChar((unsigned char)*p) || IsLeadByteChar((unsigned char)*p)))
            result += '_';
        else
            result += CString(p, n);
        p += n;
    }
    return result;
}

CString SafeFileName(const CString& name)
{
    CString result = name;
    // The file system drops trailing dots and blanks, so the name would be
    // another's ("a." is "a", ".." the parent): they become '_'. A trail
    // byte is never '.' or ' ' in a two-byte code page.
    for (int i = result.GetLength() - 1; i >= 0 && (result[i] == '.' || result[i] == ' '); i--)
        result.SetAt(i, '_');
    int nDot = result.Find('.');
    if (IsDeviceName(nDot < 0 ? result : result.Left(nDot)))
        result = "_" + result;
    return result;
}

CString CutToBytes(const CString& text, int nMaxBytes)
{
    if (text.GetLength() <= nMaxBytes)
        return text;
    if (nMaxBytes <= 0)
        return CString();
    LPCTSTR begin = text;
    LPCTSTR p = begin;
    while (*p && (p - begin) + CharByteLength(p) <= nMaxBytes)
        p += CharByteLength(p);
    return text.Left((int)(p - begin));
}

CString FreeNumberedPath(const CString& folder, const CString& name, const CString& ext, int nReserve,
                         const std::function<bool(const CString&)>& exists)
{
    const int kLastNumber = 100000;
    for (int n = 0; n <= kLastNumber; n++) {
        CString suffix = ext;
        if (n > 0)
            suffix.Format("[%d]%s", n, (LPCTSTR)ext);
        int nRoom = MAX_PATH - 1 - folder.GetLength() - suffix.GetLength() - nReserve;
        if (nRoom < (name.IsEmpty() ? 0 : 1))
            return CString();
        CString cut = name;
        if (cut.GetLength() > nRoom) {
            // A cut may leave a device name or dots at the end: make it safe again.
            cut = SafeFileName(CutToBytes(name, nRoom));
            if (cut.GetLength() > nRoom)
                cut = SafeFileName(CutToBytes(name, nRoom - 1));
        }
        CString path = folder + cut + suffix;
        if (!exists(path))
            return path;
    }
    return CString();
}

void SplitFileExtension(const CString& strName, CString& strStem, CString& strExt)
{
    int nDot = strName.ReverseFind('.');
    if (nDot > 0) {
        strStem = strName.Left(nDot);
        strExt = strName.Mid(nDot);
    } else {
        strStem = strName;
        strExt.Empty();
    }
}
