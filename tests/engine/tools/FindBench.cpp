// Find and highlight on a 1 MB page with one word about 10,000 times, walked
// through the page's text ranges as the program walks it: count them all;
// step to the last one (a walk from the first); colour all and take the
// colours off; paint the first screen coloured. Peers in the same run: one
// search for a word the page lacks on a fresh copy (for the first three) and
// the same paint without colours (for the last). Goal: each within 3x its
// peer, the paint within 2x. Run by hand under wine64, not by ctest.
#include "engine/BuiltinDocument.h"
#include "engine/BuiltinEngine.h"
#include "engine/BuiltinView.h"
#include "engine/core/HtmlParser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string GeneratedPage()
{
    std::string html = "<html><head><title>Find benchmark</title></head><body>";
    int n = 0;
    while (html.size() < 1000000) {
        html += "<p>Lorem ipsum dolor sit amet, <b>consectetur</b> needle adipiscing elit, sed do "
                "eiusmod " + std::to_string(n++) + ".</p>\n";
    }
    return html + "</body></html>";
}

CBuiltinPagePtr FreshPage(const std::string& html)
{
    auto pPage = std::make_shared<CBuiltinPage>();
    pPage->pDocument = kvengine::ParseHtml(html, "http://bench.test/", "windows-1252").document;
    return pPage;
}

PagePtr<IPageTextRange> BodyRange(const CBuiltinPagePtr& pPage)
{
    return MakeBuiltinDocument(pPage, pPage->pDocument.get())->GetBody()->CreateTextRange();
}

// The walk of the find and highlight commands: fn per hit, false stops.
int Walk(IPageTextRange* pBody, const char* word, const std::function<bool(IPageTextRange*, int)>& fn)
{
    PagePtr<IPageTextRange> pRange = pBody->Duplicate();
    int n = 0;
    while (pRange->FindText(word, 0x7FFFFFFF, 0)) {
        if (!fn(pRange.get(), n))
            return n + 1;
        n++;
        pRange->Collapse(FALSE);
    }
    return n;
}

// The best of a few rounds, each on what prepare() makes, in ms.
double Best(const std::function<void()>& prepare, const std::function<void()>& run, int rounds = 5)
{
    double best = 1e9;
    for (int i = 0; i < rounds; i++) {
        prepare();
        auto t0 = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

void Report(const char* name, double ms, double peer, double goal)
{
    std::printf("%-34s %9.2f ms  %5.2fx its peer (goal %.0fx)%s\n", name, ms, ms / peer, goal,
                ms / peer <= goal ? "" : "  MISSED");
}

}  // namespace

int main()
{
    const std::string html = GeneratedPage();
    CBuiltinPagePtr pPage;
    PagePtr<IPageTextRange> pBody;
    auto fresh = [&] {
        pBody.reset();
        pPage = FreshPage(html);
        pBody = BodyRange(pPage);
    };
    int nCount = 0;

    double absent = Best(fresh, [&] {
        PagePtr<IPageTextRange> pRange = pBody->Duplicate();
        if (pRange->FindText("haystack", 0x7FFFFFFF, 0))
            std::printf("absent word found\n");
    });
    double count = Best(fresh, [&] { nCount = Walk(pBody.get(), "needle", [](IPageTextRange*, int) { return true; }); });
    double step = Best(fresh, [&] {
        Walk(pBody.get(), "needle", [&](IPageTextRange* pRange, int n) {
            if (n != nCount - 1)
                return true;
            pRange->Select();
            return false;
        });
    });
    auto colour = [&](const char* back, const char* fore) {
        Walk(pBody.get(), "needle", [&](IPageTextRange* pRange, int) {
            pRange->ExecCommand("BackColor", FALSE, back);
            pRange->ExecCommand("ForeColor", FALSE, fore);
            return true;
        });
    };
    double colourAll = Best(fresh, [&] {
        colour("yellow", "red");
        colour("", "");
    });

    // The first screen of the page, laid out once, painted into a bitmap.
    HDC hdcScreen = ::GetDC(nullptr);
    HDC hdc = ::CreateCompatibleDC(hdcScreen);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hdcScreen, 1024, 768);
    HGDIOBJ hOld = ::SelectObject(hdc, hBitmap);
    RECT rc = {0, 0, 1024, 768};
    fresh();
    CBuiltinView view;
    view.SetPage(pPage.get());
    view.Layout(1024, 768, 100);
    double plain = Best([] {}, [&] { view.Paint(hdc, rc, 0, 0); }, 20);
    colour("yellow", "red");
    size_t nMarks = pPage->marks.size();
    double coloured = Best([] {}, [&] { view.Paint(hdc, rc, 0, 0); }, 20);
    view.SetPage(nullptr);
    ::SelectObject(hdc, hOld);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hdc);
    ::ReleaseDC(nullptr, hdcScreen);

    std::printf("page %zu bytes, %d occurrences, %zu marks\n", html.size(), nCount, nMarks);
    std::printf("%-34s %9.2f ms\n", "absent word, fresh copy (peer)", absent);
    Report("count all", count, absent, 3);
    Report("step to the last", step, absent, 3);
    Report("colour all and uncolour", colourAll, absent, 3);
    std::printf("%-34s %9.2f ms\n", "first screen, no marks (peer)", plain);
    Report("first screen, coloured", coloured, plain, 2);
    return 0;
}
