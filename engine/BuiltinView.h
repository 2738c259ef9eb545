// What the built-in engine's window shows of a page: the page laid out for
// the window's size and the zoom step, painted with its selection, marks
// and focused form control, and the hit tests on it.
//
// Coordinates here are the page's own (0, 0 at the top left of the laid-out
// page); the engine window adds its scroll position.
#pragma once

#include "engine/BuiltinDocument.h"

#include <memory>
#include <string>

class CBuiltinView {
public:
    CBuiltinView();
    ~CBuiltinView();
    CBuiltinView(const CBuiltinView&) = delete;
    CBuiltinView& operator=(const CBuiltinView&) = delete;

    // The page to show (NULL: nothing); its images go with the old page.
    void SetPage(CBuiltinPage* pPage);
    // Lays the page out for a viewport and a zoom step (0 smallest .. 4 largest, 2 normal).
    void Layout(int cx, int cy, int nZoom);
    // The laid-out page's size.
    int GetPageHeight() const;
    int GetPageWidth() const;

    // Paints the part of the page at (xScroll, yScroll) into rcPaint (client coordinates).
    void Paint(HDC hdc, const RECT& rcPaint, int xScroll, int yScroll);

    // The innermost node under a page point with its document and the text
    // position nearest to it; kNoNode over nothing. With pWithin, only that
    // document counts (a selection being dragged stays in its document).
    kvengine::NodeId HitTest(int x, int y, kvengine::Document** ppDoc, kvengine::DomPosition* pPos,
                             const kvengine::Document* pWithin = nullptr);
    // The top of what a range shows, in page coordinates; FALSE when none of it is laid out.
    BOOL GetRangeTop(const kvengine::Document* pDoc, const kvengine::DomRange& range, int* pY);

    // Prints the page onto a printer's DC, sheet by sheet: laid out anew for
    // the width of rcArea (device pixels) at the screen's 96 pixels to the
    // inch scaled to the printer's dpi, each sheet showing the next rcArea's
    // height of it, broken above a line rather than through it. pfnStartPage
    // and pfnEndPage frame each sheet (FALSE: the printer failed, printing
    // stops). Returns the sheets printed, -1 when the printer failed.
    int Print(HDC hdc, const RECT& rcArea, int dpiX, int dpiY, int nZoom, int(WINAPI* pfnStartPage)(HDC),
              int(WINAPI* pfnEndPage)(HDC));

    // A fetched image for the painter (url as the page resolves it); FALSE
    // when the system cannot decode it.
    BOOL SetImage(const std::string& url, const std::string& bytes);
    // A fetched image's byte count and decoded size; -1 when it has not come.
    long GetImageInfo(const std::string& url, int* pcx, int* pcy);
    // A fetched image's bytes; FALSE when it has not come.
    BOOL GetImageBytes(const std::string& url, std::string& bytes) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
