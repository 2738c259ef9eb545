#include "pages/core/PageScriptRules.h"

const char kBuiltinScriptLanguage[] = "javascript";

namespace {

const char* const kLanguages[] = {"javascript", "jscript", "vbscript"};
const char kScriptEnd[] = "</script>";

// ASCII only: the tag and the end tag are ASCII, and a locale's folding
// must neither change their length nor match other bytes.
CString LowerAscii(const CString& text)
{
    CString lower = text;
    for (int i = 0; i < lower.GetLength(); i++) {
        char c = lower[i];
        if (c >= 'A' && c <= 'Z')
            lower.SetAt(i, (char)(c - 'A' + 'a'));
    }
    return lower;
}

// The resolver and the walk take the document and the external object as
// parameters, so that a test can hand them stand-ins.
const char kAdContentFunction[] =
    "function (doc, ext, blank) {\n"
    "    var scheme = /^[A-Za-z][A-Za-z0-9+.\\-]*:/;\n"
    "    function dots(p) {\n"
    "        var k = p.search(/[?#]/), tail = \"\";\n"
    "        if (k >= 0) { tail = p.substring(k); p = p.substring(0, k); }\n"
    "        if (p.indexOf(\".\") < 0) return p + tail;\n"
    "        var s = p.split(\"/\"), out = [];\n"
    "        for (var i = 0; i < s.length; i++) {\n"
    "            var seg = s[i], last = i == s.length - 1;\n"
    "            if (seg == \"..\") { if (out.length > 1) out.pop(); if (last) out.push(\"\"); }\n"
    "            else if (seg == \".\") { if (last) out.push(\"\"); }\n"
    "            else out.push(seg);\n"
    "        }\n"
    "        return out.join(\"/\") + tail;\n"
    "    }\n"
    // An address the page wrote relative, resolved against the page's own
    // address as the page resolves it.
    "    function resolve(u) {\n"
    "        if (scheme.test(u)) return u;\n"
    "        var base = String(doc.URL), h = base.indexOf(\"#\");\n"
    "        var noFrag = h >= 0 ? base.substring(0, h) : base;\n"
    "        var q = noFrag.indexOf(\"?\");\n"
    "        var noQuery = q >= 0 ? noFrag.substring(0, q) : noFrag;\n"
    "        var m = /^([A-Za-z][A-Za-z0-9+.\\-]*:)(\\/\\/[^\\/]*)?(.*)$/.exec(noQuery);\n"
    "        if (!m) return u;\n"
    "        var prot = m[1], auth = m[2] || \"\", path = m[3];\n"
    "        if (u.substring(0, 2) == \"//\") return prot + u;\n"
    "        if (u.charAt(0) == \"/\") return prot + auth + dots(u);\n"
    "        if (u.charAt(0) == \"?\") return noQuery + u;\n"
    "        if (u.charAt(0) == \"#\") return noFrag + u;\n"
    "        var dir = path.substring(0, path.lastIndexOf(\"/\") + 1);\n"
    "        if (dir == \"\" && auth) dir = \"/\";\n"
    "        return prot + auth + dots(dir + u);\n"
    "    }\n"
    "    var tags = [\"iframe\", \"img\", \"embed\", \"object\"];\n"
    "    for (var t = 0; t < tags.length; t++) {\n"
    "        try {\n"
    // Replaced after the walk: the list is live, and a page changed under
    // it would be walked again for every item that follows.
    "            var list = doc.getElementsByTagName(tags[t]), n = list.length, ads = [];\n"
    "            for (var i = 0; i < n; i++) {\n"
    "                try {\n"
    "                    var e = list[i], u = t == 3 ? e.movie : e.src;\n"
    "                    if (u != null && u !== \"\" && ext.pbIsAdContent(resolve(String(u)))) ads.push(e);\n"
    "                } catch (x) {}\n"
    "            }\n"
    "            for (var j = 0; j < ads.length; j++) {\n"
    "                try { ads[j].outerHTML = blank; } catch (x) {}\n"
    "            }\n"
    "        } catch (x) {}\n"
    "    }\n"
    "}";

const char kReloadImagesScript[] =
    "(function (doc) {\n"
    "    try {\n"
    "        var im = doc.images;\n"
    "        for (var i = 0; i < im.length; i++) {\n"
    "            try {\n"
    "                var m = im[i];\n"
    // An image without an address reads as the page's own: never ask for that.
    "                var a = m.getAttribute(\"src\", 2);\n"
    "                if (a == null || a === \"\") continue;\n"
    "                if (!m.complete || m.fileSize < 0) { var s = m.src; m.src = \"\"; m.src = s; }\n"
    "            } catch (x) {}\n"
    "        }\n"
    "    } catch (x) {}\n"
    "})(document);\n";

} // namespace

ScriptBlockResult ParseScriptBlockText(CString& strScript, CString& strLanguage)
{
    int nOpen = strScript.Find('<');
    int nClose = strScript.Find('>');
    if (nOpen < 0 || nClose < 0 || nClose < nOpen)
        return ScriptBlockResult::NoTag;
    CString strTag = LowerAscii(strScript.Mid(nOpen, nClose - nOpen + 1));
    const char* pszLanguage = nullptr;
    for (const char* pszName : kLanguages) {
        if (strTag.Find(pszName) >= 0) {
            pszLanguage = pszName;
            break;
        }
    }
    if (!pszLanguage)
        return ScriptBlockResult::NoLanguage;
    strLanguage = pszLanguage;
    strScript = strScript.Mid(nClose + 1);
    int nEnd = LowerAscii(strScript).Find(kScriptEnd);
    if (nEnd <= 0)
        return ScriptBlockResult::NoBody;
    strScript = strScript.Left(nEnd);
    return ScriptBlockResult::Parsed;
}

CString JavaScriptStringLiteral(const CString& strText)
{
    static const char kHex[] = "0123456789abcdef";
    CString out = "\"";
    for (int i = 0; i < strText.GetLength(); i++) {
        unsigned char c = (unsigned char)strText[i];
        // A two-byte character passes whole: its trail byte may be a backslash,
        // which converted is part of the character and escapes nothing.
        // Trail bytes are 0x40 and up, so a quote or control character after
        // a lead byte is still escaped.
        if (IsLeadByteChar(c) && i + 1 < strText.GetLength() && (unsigned char)strText[i + 1] >= 0x40) {
            out += (char)c;
            out += strText[++i];
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += (char)c;
            }
        }
    }
    out += "\"";
    return out;
}

CString AdContentScriptText(const CString& strBlankContent)
{
    CString script = "(";
    script += kAdContentFunction;
    script += ")(document, window.external, ";
    script += JavaScriptStringLiteral(strBlankContent);
    script += ");\n";
    return script;
}

CString ReloadImagesScriptText()
{
    return kReloadImagesScript;
}

CString AdContentScriptFunctionText()
{
    return kAdContentFunction;
}
