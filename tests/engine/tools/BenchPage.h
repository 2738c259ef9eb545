// The generated page of about 1 MB the engine's benchmarks share: articles
// with headings, text, links, lists, tables, pictures and forms.
#pragma once

#include <string>

inline std::string GeneratedBenchPage(size_t bytes)
{
    std::string html;
    // At its size at once: growing it would free blocks of the page's size
    // that the first round's parse would then find in the heap.
    html.reserve(bytes + 4096);
    html += "<!DOCTYPE html><html><head><title>Benchmark page</title>"
            "<meta http-equiv=Content-Type content='text/html; charset=windows-1252'>"
            "<style>body { font-family: sans-serif }</style><script>var x = 1;</script></head>"
            "<body bgcolor=#FFFFFF>";
    int n = 0;
    while (html.size() < bytes) {
        std::string i = std::to_string(n++);
        html += "<div class=article id=a" + i + "><h2>Article " + i + " &mdash; caf\xE9 &amp; more</h2>"
                "<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit, <i>sed do eiusmod</i> tempor "
                "incididunt ut labore et dolore magna aliqua. <a href=\"/articles/" + i + ".html?ref=list&amp;p=2\">"
                "Read more</a> or <a href=#top>go back</a>.<br>Ut enim ad minim veniam, quis nostrud exercitation "
                "ullamco laboris nisi ut aliquip ex ea commodo consequat.</p>"
                "<ul><li>First point<li>Second point with <code>code</code><li>Third</ul>"
                "<table border=1 cellpadding=2><tr><th>Name<th>Value<tr><td>alpha<td>1<tr><td>beta<td>2</table>"
                "<p><img src=\"img/" + i + ".png\" alt=\"Picture " + i + "\" width=120 height=80> "
                "<font color=red size=2>Small red print</font></p>"
                "<form action=/search><input name=q value=\"search " + i + "\"><select name=s><option>one"
                "<option selected>two</select><input type=submit value=Go></form></div>\n";
    }
    return html + "</body></html>";
}
