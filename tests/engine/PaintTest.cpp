/*
 * Lays out small HTML pages, paints them into a memory bitmap and judges the result by reading
 * pixels back. A test fills the image store first when the page needs pictures, then lays out the
 * HTML, paints, and looks up runs or boxes in the layout to know which rectangles to examine.
 * Layout, painter and image store belong to the fixture, so the sizes used for layout and the
 * pictures drawn come from the same store. Colours are mostly counted over rectangles rather than
 * compared pixel by pixel, because text edges are blended. Several tests also save their canvas as
 * a bitmap next to the executable.
 */
#include "engine/PagePainter.h"

#include "engine/core/HtmlParser.h"

#include <gtest/gtest.h>

#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace kvengine;

namespace {

// Reads a whole fixture into a string. A file that cannot be opened gives an empty string rather
// than an error, so a wrong name shows up later, in the checks on the content.
std::string ReadFixture(const char* name)
{
    // Binary mode matters because images are read here too: text mode on Windows would turn CR LF
    // pairs into LF and damage them.
    std::ifstream f(std::string(KORVALO_TEST_DATA) + "/engine/layout/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Where the test executable lives: pictures for a look go beside it.
std::string BuildFolderFile(const char* name)
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path);
    size_t slash = dir.find_last_of("\\/");
    return dir.substr(0, slash == std::string::npos ? 0 : slash + 1) + name;
}

// A 32-bit memory bitmap to paint into and read back.
class Canvas {
public:
    Canvas(int cx, int cy) : m_cx(cx), m_cy(cy)
    {
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = cx;
        // A negative height makes the bitmap top-down: row 0 is the top row in memory. At()
        // depends on this when it takes y * width + x as the index.
        bmi.bmiHeader.biHeight = -cy;
        bmi.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel a row is always a multiple of four bytes, so rows follow each other
        // without padding and one uint32_t is one pixel.
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        m_hdc = ::CreateCompatibleDC(nullptr);
        m_hBitmap = ::CreateDIBSection(m_hdc, &bmi, DIB_RGB_COLORS, (void**)&m_bits, nullptr, 0);
        // The DC's first bitmap is remembered because the destructor must select it back: a bitmap
        // still selected into a DC must not be deleted.
        m_hOld = ::SelectObject(m_hdc, m_hBitmap);
    }
    ~Canvas()
    {
        ::SelectObject(m_hdc, m_hOld);
        ::DeleteObject(m_hBitmap);
        ::DeleteDC(m_hdc);
    }
    HDC Dc() const { return m_hdc; }
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }
    // Reads the bitmap memory directly instead of calling GetPixel. GDI may still hold batched
    // drawing calls, so the flush has to come before the read. A point outside the canvas gives
    // CLR_INVALID.
    COLORREF At(int x, int y) const
    {
        ::GdiFlush();
        if (x < 0 || y < 0 || x >= m_cx || y >= m_cy)
            return CLR_INVALID;
        uint32_t p = m_bits[(size_t)y * m_cx + x];
        // A DIB pixel holds red in bits 16 to 23 and blue in the low byte, while a COLORREF has
        // them the other way round. Pure blue is 0x000000FF in memory and comes out as RGB(0, 0,
        // 0xFF), which is 0x00FF0000.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    void Clear(COLORREF cr)
    {
        RECT rc = {0, 0, m_cx, m_cy};
        HBRUSH h = ::CreateSolidBrush(cr);
        ::FillRect(m_hdc, &rc, h);
        ::DeleteObject(h);
    }
    // Pixels in a rectangle that `pred` accepts.
    template <typename P>
    int Count(const RECT& rc, P pred) const
    {
        int n = 0;
        // The rectangle is clipped to the canvas first, so a run that reaches over the edge is
        // counted for its visible part, and CLR_INVALID is never handed to the predicate. Right
        // and bottom are exclusive, as in GDI; an empty rectangle counts 0.
        for (int y = std::max<LONG>(rc.top, 0); y < std::min<LONG>(rc.bottom, m_cy); ++y)
            for (int x = std::max<LONG>(rc.left, 0); x < std::min<LONG>(rc.right, m_cx); ++x)
                n += pred(At(x, y)) ? 1 : 0;
        return n;
    }
    // Writes the file header, the info header and then the pixels exactly as they lie in memory.
    // This works without conversion because the info header describes the same top-down 32-bit
    // layout that the constructor asked for.
    bool SaveBmp(const std::string& path) const
    {
        ::GdiFlush();
        BITMAPFILEHEADER fh = {};
        BITMAPINFOHEADER ih = {};
        ih.biSize = sizeof(ih);
        ih.biWidth = m_cx;
        ih.biHeight = -m_cy;
        ih.biPlanes = 1;
        ih.biBitCount = 32;
        ih.biCompression = BI_RGB;
        const DWORD size = (DWORD)m_cx * m_cy * 4;
        fh.bfType = 0x4D42;
        // The pixels follow the two headers directly: 14 + 40 = 54 bytes. For a 640 x 480 canvas
        // the pixel data is 640 * 480 * 4 = 1228800 bytes and the file size 1228854.
        fh.bfOffBits = sizeof(fh) + sizeof(ih);
        fh.bfSize = fh.bfOffBits + size;
        FILE* f = fopen(path.c_str(), "wb");
        if (!f)
            return false;
        fwrite(&fh, sizeof(fh), 1, f);
        fwrite(&ih, sizeof(ih), 1, f);
        fwrite(m_bits, size, 1, f);
        return fclose(f) == 0;
    }

private:
    int m_cx, m_cy;
    HDC m_hdc = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOld = nullptr;
    uint32_t* m_bits = nullptr;
};

// Dark means the three channels add up to less than 480, an average below 160. Black (0), the link
// blue (238) and pure red (255) count as ink; yellow (510) and white (765) do not, so a filled
// yellow background is not taken for text.
bool IsInk(COLORREF c)
{
    return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 160;
}

// Close to the default link colour (0, 0, 0xEE) as text drawn with it comes out.
bool IsLinkBlue(COLORREF c)
{
    return GetBValue(c) > 0xA0 && GetRValue(c) < 0x70 && GetGValue(c) < 0x70;
}

// Compares each channel by itself, and a difference equal to the tolerance still passes. A
// tolerance of 0 asks for the exact colour.
bool Near(COLORREF c, COLORREF want, int tolerance)
{
    return abs((int)GetRValue(c) - (int)GetRValue(want)) <= tolerance &&
           abs((int)GetGValue(c) - (int)GetGValue(want)) <= tolerance &&
           abs((int)GetBValue(c) - (int)GetBValue(want)) <= tolerance;
}

// Turns a layout rectangle, which is in page coordinates, into canvas coordinates. dy is the
// vertical scroll position: a run at top 100 on a page scrolled by 40 is found at canvas row 60.
RECT ToRect(const LayoutRect& r, int dy = 0)
{
    RECT rc = {r.left, r.top - dy, r.right, r.bottom - dy};
    return rc;
}

// Holds the document, its layout and the painter for one test. Lay() must come before FindRun(),
// Paint() and CheckPage(), which all read m_layout, and images must be in m_images before Lay() if
// their size is to count.
class PaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::OleInitialize(nullptr); }
    static void TearDownTestSuite() { ::OleUninitialize(); }

    void Lay(std::string_view html, int width = 640, int height = 480)
    {
        m_doc = ParseHtml(html, "http://example.test/page.htm", "").document;
        LayoutOptions options;
        options.width = width;
        options.height = height;
        options.images = &m_images;
        m_layout.Build(*m_doc, options, m_measurer);
    }

    // Gives the first text run that contains the words, or null. The pointer leads into m_layout,
    // so it must not be used after another Lay().
    const LayoutItem* FindRun(std::string_view text) const
    {
        for (const LayoutItem& it : m_layout.Items())
            if (it.kind == ItemKind::Text && m_layout.ItemText(it).find(text) != std::string::npos)
                return &it;
        return nullptr;
    }

    // Paints the full canvas area. Nothing is cleared beforehand, so the white that the tests find
    // around the content comes from the painter.
    void Paint(Canvas& canvas, int yScroll = 0, const CPagePaintState& state = CPagePaintState())
    {
        RECT rc = {0, 0, canvas.Width(), canvas.Height()};
        m_painter.Paint(canvas.Dc(), rc, m_layout, 0, yScroll, state, &m_images);
    }

    // What a painted page must show: ink in every run, the link colour
    // under every link run, nothing but background right of the content.
    void CheckPage(const Canvas& canvas, int yScroll)
    {
        int links = 0;
        for (const LayoutItem& it : m_layout.Items()) {
            // A run that is cut at the top or bottom of the canvas is skipped, since its visible
            // part may hold no ink or no underline.
            if (it.kind != ItemKind::Text || it.rect.bottom - yScroll > canvas.Height() || it.rect.top < yScroll)
                continue;
            const std::string text = m_layout.ItemText(it);
            RECT rc = ToRect(it.rect, yScroll);
            // Links are judged by their underline instead of by ink: the row search below tests
            // the colour and the underline in one go.
            if (!m_layout.StyleOf(it).link) {
                EXPECT_GT(canvas.Count(rc, IsInk), 0) << "no ink in '" << text << "'";
                continue;
            }
            ++links;
            // An underline: a row just under the baseline blue most of the run's width.
            int best = 0;
            // The underline's exact row depends on the font, so four rows from the baseline down
            // are tried and the best one counts. A run 80 pixels wide needs more than 60 blue
            // pixels in a single row, which letter strokes alone hardly reach.
            for (int y = it.baseline - yScroll; y <= it.baseline - yScroll + 3; ++y) {
                RECT row = {it.rect.left, y, it.rect.right, y + 1};
                best = std::max(best, canvas.Count(row, IsLinkBlue));
            }
            EXPECT_GT(best, it.rect.Width() * 3 / 4) << "no underline under '" << text << "'";
        }
        // Without this a page whose links were all skipped or not recognised would pass the
        // underline check with nothing tested.
        EXPECT_GT(links, 0);
        RECT margin = {canvas.Width() - 6, 0, canvas.Width(), canvas.Height()};
        EXPECT_EQ(canvas.Count(margin, [](COLORREF c) { return c != RGB(0xFF, 0xFF, 0xFF); }), 0);
    }

    std::unique_ptr<Document> m_doc;
    CGdiTextMeasurer m_measurer;
    CPageImages m_images;
    PageLayout m_layout;
    // The painter is constructed from the measurer and so has to be declared after it, as members
    // are initialised in order of declaration.
    CPagePainter m_painter{m_measurer};
};

// Compares the measurer with what GDI itself reports for the same font, since layout positions
// only fit the drawn text if both agree. The accented case is 12 bytes of UTF-8 but 10 characters,
// so measuring byte by byte would not match.
TEST_F(PaintTest, MeasuredWidthsAreTheDrawnWidths)
{
    HDC hdc = ::CreateCompatibleDC(nullptr);
    struct Case {
        FontDesc font;
        const char* utf8;
        const wchar_t* wide;
    } cases[] = {
        {FontDesc{16, 0}, "Hello, world", L"Hello, world"},
        {FontDesc{16, FontDesc::kBold}, "Bold Text", L"Bold Text"},
        {FontDesc{13, FontDesc::kItalic | FontDesc::kUnderline}, "slanted words", L"slanted words"},
        {FontDesc{32, FontDesc::kMonospace}, "mono 123", L"mono 123"},
        {FontDesc{16, 0}, "caf\xC3\xA9 na\xC3\xAFve", L"caf\x00E9 na\x00EFve"},
    };
    for (const Case& c : cases) {
        // The font is taken from the measurer's own collection. It is only selected here and put
        // back afterwards, and this test does not delete it.
        HGDIOBJ old = ::SelectObject(hdc, m_measurer.Fonts().Get(c.font));
        SIZE size = {};
        ::GetTextExtentPoint32W(hdc, c.wide, (int)wcslen(c.wide), &size);
        TEXTMETRICW tm = {};
        ::GetTextMetricsW(hdc, &tm);
        ::SelectObject(hdc, old);
        EXPECT_EQ(m_measurer.TextWidth(c.font, c.utf8), size.cx) << c.utf8;
        EXPECT_EQ(m_measurer.Metrics(c.font).height, tm.tmHeight) << c.utf8;
        EXPECT_GT(m_measurer.TextWidth(c.font, c.utf8), 0);
    }
    ::DeleteDC(hdc);
    // Bigger zoom steps measure wider.
    EXPECT_LT(m_measurer.TextWidth(FontDesc{13, 0}, "zoom"), m_measurer.TextWidth(FontDesc{24, 0}, "zoom"));
}

TEST_F(PaintTest, APageIsPaintedWithTextLinksAndBoxes)
{
    Lay(ReadFixture("page.htm"));
    Canvas canvas(640, 480);
    Paint(canvas);
    EXPECT_TRUE(canvas.SaveBmp(BuildFolderFile("layout-page.bmp")));
    CheckPage(canvas, 0);
    // The yellow cell is filled around its text.
    const LayoutItem* cell = FindRun("yellow cell");
    ASSERT_NE(cell, nullptr);
    // The sample point lies 4 pixels right of the text and 2 below the top of the line, where no
    // letter can cover the fill, so the exact yellow is expected.
    EXPECT_TRUE(Near(canvas.At(cell->rect.right + 4, cell->lineTop + 2), RGB(0xFF, 0xFF, 0), 0));
    // Non-link text is not blue.
    const LayoutItem* plain = FindRun("Plain text");
    RECT rc = ToRect(plain->rect);
    EXPECT_EQ(canvas.Count(rc, IsLinkBlue), 0);
    // The picture that did not come is a box with its alt text.
    for (const LayoutItem& it : m_layout.Items())
        if (it.kind == ItemKind::Image) {
            RECT box = ToRect(it.rect);
            // Two pixels are cut from each side so that the frame of the box is left out and the
            // ink found can be taken for the alt text.
            RECT inner = {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
            EXPECT_GT(canvas.Count(inner, IsInk), 0);
            RECT edge = {box.left, box.top, box.right, box.top + 1};
            // More than half of the top row must differ from white. A frame with gaps still
            // passes, a missing one does not.
            EXPECT_GT(canvas.Count(edge, [](COLORREF c) { return c != RGB(0xFF, 0xFF, 0xFF); }), it.rect.Width() / 2);
        }
}

LRESULT CALLBACK PaintWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        // The window's user data points to the test's paint function. It is null until the test
        // sets it after creation, and a WM_PAINT before that draws nothing but still validates the
        // window through BeginPaint and EndPaint.
        auto* paint = (std::function<void(HDC, const RECT&)>*)::GetWindowLongPtrA(hWnd, GWLP_USERDATA);
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(hWnd, &ps);
        if (paint)
            (*paint)(hdc, ps.rcPaint);
        ::EndPaint(hWnd, &ps);
        return 0;
    }
    // Claims the background is already erased, so Windows fills in nothing and each pixel the test
    // reads must have come from the painter.
    if (msg == WM_ERASEBKGND)
        return 1;
    return ::DefWindowProcA(hWnd, msg, wParam, lParam);
}

TEST_F(PaintTest, APageIsPaintedIntoAWindowScrolled)
{
    Lay(ReadFixture("page.htm"));
    const int yScroll = 40;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PaintWndProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "KorvaloPaintTest";
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    ::RegisterClassA(&wc);
    // A popup without a border has a client area as large as the window, so the 640 x 400 copied
    // below covers the whole page area.
    HWND hWnd = ::CreateWindowExA(0, wc.lpszClassName, "paint", WS_POPUP, 0, 0, 640, 400, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(hWnd, nullptr);
    // The window keeps only a pointer to this local function object. It must therefore outlive the
    // painting, which is why the window is destroyed at the end of the test.
    std::function<void(HDC, const RECT&)> paint = [&](HDC hdc, const RECT& rc) {
        m_painter.Paint(hdc, rc, m_layout, 0, yScroll, CPagePaintState(), &m_images);
    };
    ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)&paint);
    ::ShowWindow(hWnd, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hWnd);
    MSG msg;
    // Takes at most 50 waiting messages, so a steady stream of them cannot hold the test here. The
    // RedrawWindow that follows then forces one more complete paint.
    for (int i = 0; i < 50 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        ::DispatchMessageA(&msg);
    ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);

    Canvas canvas(640, 400);
    HDC hdcWindow = ::GetDC(hWnd);
    ::BitBlt(canvas.Dc(), 0, 0, 640, 400, hdcWindow, 0, 0, SRCCOPY);
    ::ReleaseDC(hWnd, hdcWindow);
    EXPECT_TRUE(canvas.SaveBmp(BuildFolderFile("layout-window.bmp")));
    CheckPage(canvas, yScroll);
    // The heading, 40 px up, is cut at the top; nothing of it below its place.
    const LayoutItem* heading = FindRun("Sample page");
    ASSERT_NE(heading, nullptr);
    // Four rows directly under the heading in window coordinates. Ink here would mean that the
    // heading was drawn without the scroll offset or with a wrong one.
    RECT below = {heading->rect.left, heading->rect.bottom - yScroll, heading->rect.right,
                  heading->rect.bottom - yScroll + 4};
    EXPECT_EQ(canvas.Count(below, IsInk), 0);
    ::DestroyWindow(hWnd);
}

TEST_F(PaintTest, SelectionAndHighlightsAreDrawnOverTheirTextOnly)
{
    Lay("<body>alpha beta gamma delta</body>");
    const LayoutItem* run = FindRun("alpha");
    ASSERT_NE(run, nullptr);
    NodeId text = run->node;
    CPagePaintState state;
    state.pSelectionDoc = m_doc.get();
    // Offsets count characters in the text node and the end is exclusive: in "alpha beta gamma
    // delta" 6 to 10 is "beta", and the mark at 11 to 16 is "gamma". The spaces at 5, 10 and 16
    // belong to neither.
    state.selection = DomRange{{text, 6}, {text, 10}};  // "beta"
    state.crSelectionBack = RGB(0, 0x80, 0);
    state.crSelectionText = RGB(0xFF, 0xFF, 0xFF);
    std::vector<HighlightSpan> marks;
    marks.push_back(HighlightSpan{m_doc.get(), DomRange{{text, 11}, {text, 16}}, RgbColor(0xFF, 0xFF, 0), RgbColor(0xFF, 0, 0)});
    state.pHighlights = &marks;
    Canvas canvas(640, 100);
    Paint(canvas, 0, state);
    EXPECT_TRUE(canvas.SaveBmp(BuildFolderFile("layout-selection.bmp")));

    // Turns two character offsets into the rectangle between them, using the same measurer as the
    // layout, so the checked areas end exactly where the painted backgrounds should.
    auto span = [&](uint32_t a, uint32_t b) {
        RECT rc = {m_layout.XAtOffset(*run, a, m_measurer), run->rect.top, m_layout.XAtOffset(*run, b, m_measurer),
                   run->rect.bottom};
        return rc;
    };
    auto green = [](COLORREF c) { return c == RGB(0, 0x80, 0); };
    auto yellow = [](COLORREF c) { return c == RGB(0xFF, 0xFF, 0); };
    // Looser than green and yellow, which are flat fills: the red is text, and its edges blend
    // into the yellow behind it.
    auto red = [](COLORREF c) { return GetRValue(c) > 0xC0 && GetGValue(c) < 0x60 && GetBValue(c) < 0x60; };
    RECT beta = span(6, 10), gamma = span(11, 16), alpha = span(0, 5), delta = span(17, 22);
    const int area = (beta.right - beta.left) * (beta.bottom - beta.top);
    // White letters cover part of the green, so only more than half of the area has to keep the
    // pure background colour.
    EXPECT_GT(canvas.Count(beta, green), area / 2);
    EXPECT_GT(canvas.Count(beta, [](COLORREF c) { return c == RGB(0xFF, 0xFF, 0xFF); }), 0);  // the text in white
    EXPECT_GT(canvas.Count(gamma, yellow), 0);
    EXPECT_GT(canvas.Count(gamma, red), 0);
    // The words on both sides must show neither fill nor highlight text, yet still have ordinary
    // ink, so a painter that colours too much or drops the rest of the run fails here.
    for (const RECT& rc : {alpha, delta}) {
        EXPECT_EQ(canvas.Count(rc, green), 0);
        EXPECT_EQ(canvas.Count(rc, yellow), 0);
        EXPECT_EQ(canvas.Count(rc, red), 0);
        EXPECT_GT(canvas.Count(rc, IsInk), 0);
    }
}

TEST_F(PaintTest, ImagesDecodeAndDrawScaled)
{
    struct Case {
        const char* file;
        int cx, cy;
        int tolerance;  // JPEG is lossy
    } cases[] = {
        {"redblue.bmp", 8, 4, 0},
        {"redblue.gif", 8, 4, 0},
        {"redblue.png", 8, 4, 0},
        {"redblue.jpg", 16, 8, 40},
    };
    for (const Case& c : cases) {
        std::string url = std::string("http://example.test/") + c.file;
        ASSERT_TRUE(m_images.SetImage(url, ReadFixture(c.file))) << c.file;
        int cx = 0, cy = 0;
        ASSERT_TRUE(m_images.GetImageSize(url, &cx, &cy));
        EXPECT_EQ(cx, c.cx) << c.file;
        EXPECT_EQ(cy, c.cy) << c.file;
        Canvas canvas(100, 50);
        canvas.Clear(RGB(0xFF, 0xFF, 0xFF));
        // The picture is stretched to 80 x 30, so its halves meet at x = 50. The points at x = 20
        // and x = 80 lie well inside the red and the blue half, away from any blending, and (5, 5)
        // lies outside the target and must stay white.
        RECT rc = {10, 10, 90, 40};
        ASSERT_TRUE(m_images.Draw(canvas.Dc(), url, rc));
        EXPECT_TRUE(Near(canvas.At(20, 25), RGB(0xFF, 0, 0), c.tolerance)) << c.file;
        EXPECT_TRUE(Near(canvas.At(80, 25), RGB(0, 0, 0xFF), c.tolerance)) << c.file;
        EXPECT_EQ(canvas.At(5, 5), RGB(0xFF, 0xFF, 0xFF)) << c.file;
    }
    // Transparent parts show what is under them.
    ASSERT_TRUE(m_images.SetImage("http://example.test/alpha.png", ReadFixture("alpha.png")));
    Canvas canvas(80, 40);
    canvas.Clear(RGB(0x40, 0x40, 0x40));
    RECT rc = {0, 0, 80, 40};
    ASSERT_TRUE(m_images.Draw(canvas.Dc(), "http://example.test/alpha.png", rc));
    // The left half of the picture is transparent, so the grey background shows through unchanged;
    // the right half is opaque green.
    EXPECT_EQ(canvas.At(10, 20), RGB(0x40, 0x40, 0x40));
    EXPECT_TRUE(Near(canvas.At(70, 20), RGB(0, 0xFF, 0), 0));
    // What is no picture is refused and leaves nothing behind.
    for (const std::string& bytes : {ReadFixture("broken.gif"), std::string("\x89PNG\r\n\x1a\n", 8), std::string("x")}) {
        // Three kinds of bad input: a damaged GIF, a PNG signature with nothing after it, and a
        // single letter. The size query afterwards proves that no entry was kept for the address.
        EXPECT_FALSE(m_images.SetImage("http://example.test/bad", bytes));
        int cx, cy;
        EXPECT_FALSE(m_images.GetImageSize("http://example.test/bad", &cx, &cy));
    }
}

TEST_F(PaintTest, ADecodedImageGivesItsSizeToTheLayoutAndIsDrawn)
{
    // The store must know the picture before the layout runs, because the first image has no width
    // or height and takes its own 8 x 4.
    ASSERT_TRUE(m_images.SetImage("http://example.test/redblue.png", ReadFixture("redblue.png")));
    Lay("<body><img src=redblue.png><img src=redblue.png width=80 height=40><img src=gone.png alt=gone></body>");
    std::vector<const LayoutItem*> images;
    for (const LayoutItem& it : m_layout.Items())
        if (it.kind == ItemKind::Image)
            images.push_back(&it);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0]->rect.Width(), 8);
    EXPECT_EQ(images[0]->rect.Height(), 4);
    Canvas canvas(300, 100);
    Paint(canvas);
    const LayoutRect& big = images[1]->rect;
    // At 80 x 40 each colour is 40 pixels wide, so 10 pixels in from either side is clear of the
    // border between them.
    EXPECT_EQ(canvas.At(big.left + 10, big.top + 20), RGB(0xFF, 0, 0));
    EXPECT_EQ(canvas.At(big.right - 10, big.top + 20), RGB(0, 0, 0xFF));
    // The missing one is the alt box, not the picture.
    RECT alt = ToRect(images[2]->rect);
    EXPECT_EQ(canvas.Count(alt, [](COLORREF c) { return c == RGB(0xFF, 0, 0) || c == RGB(0, 0, 0xFF); }), 0);
    EXPECT_GT(canvas.Count(alt, IsInk), 0);
}

TEST_F(PaintTest, FormControlsShowTheirCurrentState)
{
    Lay("<body><form><input id=t value=typed><input type=checkbox id=on checked>"
        "<input type=checkbox id=off><select><option>first<option selected>second</select></form></body>");
    // Finds the nth control in layout order: 0 the text field, 1 the checked box, 2 the unchecked
    // box, 3 the list. nth is a copy, so counting it down does not affect the caller.
    auto control = [&](int nth) {
        for (const LayoutItem& it : m_layout.Items())
            if (it.kind == ItemKind::Control && nth-- == 0)
                return &it;
        return (const LayoutItem*)nullptr;
    };
    // The inset leaves the control's border out of the count. It is 3 for the field and the list,
    // and 6 for the boxes, where only the mark in the middle is of interest.
    auto inkIn = [&](const Canvas& canvas, const LayoutItem* it, int inset) {
        RECT rc = {it->rect.left + inset, it->rect.top + inset, it->rect.right - inset, it->rect.bottom - inset};
        return canvas.Count(rc, IsInk);
    };
    Canvas canvas(640, 100);
    Paint(canvas);
    EXPECT_TRUE(canvas.SaveBmp(BuildFolderFile("layout-controls.bmp")));
    const LayoutItem* field = control(0);
    const int typed = inkIn(canvas, field, 3);
    EXPECT_GT(typed, 0);
    // A checked box shows its mark; the unchecked one does not.
    EXPECT_GT(inkIn(canvas, control(1), 6), inkIn(canvas, control(2), 6));
    EXPECT_GT(inkIn(canvas, control(3), 3), 0);

    // What the user typed is what the field shows next time.
    m_doc->SetControlValue(field->node, "");
    // The page is painted again without a new Lay(), so the changed value can only show if the
    // painter reads it from the document while painting.
    Canvas empty(640, 100);
    Paint(empty);
    EXPECT_EQ(inkIn(empty, field, 3), 0);
    m_doc->SetControlValue(field->node, "a much longer value typed in");
    Canvas longer(640, 100);
    Paint(longer);
    EXPECT_GT(inkIn(longer, field, 3), typed);
    // The focused field shows a caret.
    CPagePaintState state;
    state.pFocusDoc = m_doc.get();
    // The field is emptied before this paint. The same empty field without focus gave no ink
    // above, so the ink found now is the caret.
    state.focus = field->node;
    m_doc->SetControlValue(field->node, "");
    Canvas focused(640, 100);
    Paint(focused, 0, state);
    EXPECT_GT(inkIn(focused, field, 3), 0);
}

}  // namespace
