// The drag source: the data object's formats, the drop source's answers and
// a real DoDragDrop onto a drop target of the same process.
#include "win/OleDataSource.h"
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Shared by the window's position and the cursor's, so that the two stay together on the screen.
const int kWndX = 120, kWndY = 140;

std::string GlobalText(HGLOBAL hGlobal)
{
    const char* p = (const char*)::GlobalLock(hGlobal);
    std::string text = p ? std::string(p, strnlen(p, ::GlobalSize(hGlobal))) : "<none>";
    ::GlobalUnlock(hGlobal);
    return text;
}

HGLOBAL GlobalOf(const char* text)
{
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::strcpy((char*)::GlobalLock(h), text);
    ::GlobalUnlock(h);
    // The block now belongs to the caller; the tests pass it on to CacheGlobalData and do not free
    // it afterwards.
    return h;
}

// Records what a drop brings.
class CTakingDropTarget : public COleDropTarget {
public:
    DROPEFFECT m_dropAnswer = DROPEFFECT_LINK;
    std::string m_strText = "<no drop>";
    std::string m_strUrl;
    // The same answer whatever the keys or the position, so a test sets the outcome of the drag
    // through m_dropAnswer alone.
    DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override { return m_dropAnswer; }
    BOOL OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT, CPoint) override
    {
        // What comes back is a copy that belongs to this method, so both blocks are freed once
        // their text is taken.
        HGLOBAL hText = pDataObject->GetGlobalData(CF_TEXT);
        m_strText = hText ? GlobalText(hText) : "<no text>";
        if (hText)
            ::GlobalFree(hText);
        if (HGLOBAL hUrl = pDataObject->GetGlobalData(AfxGetClipFormatUrl())) {
            m_strUrl = GlobalText(hUrl);
            ::GlobalFree(hUrl);
        }
        return TRUE;
    }
};

// Drops as soon as the system asks for feedback once: the cursor stands on
// the target from the start.
class CDropAtOnce : public COleDropSource {
public:
    int m_nFeedback = 0;
    int m_nQueries = 0;
    SCODE QueryContinueDrag(BOOL, DWORD) override
    {
        // Feedback follows the question to the target, so a count above zero means the target has
        // already answered and the drop can go ahead.
        if (m_nFeedback > 0)
            return DRAGDROP_S_DROP;
        // A limit against hanging: if no feedback ever comes, the 101st query cancels the drag.
        return ++m_nQueries > 100 ? DRAGDROP_S_CANCEL : S_OK;
    }
    SCODE GiveFeedback(DROPEFFECT) override
    {
        m_nFeedback++;
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
};

class OleDataSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        // Drag and drop and the data object need OLE running on this thread.
        ASSERT_TRUE(AfxOleInit());
    }
    CWinApp app{"KorvaloOleDataSourceTest"};
};

} // namespace

TEST_F(OleDataSourceTest, TheDataObjectOffersItsFormatsAsCopiesInGlobalMemory)
{
    COleDataSource source;
    source.CacheText("first");
    source.CacheText("dragged text");  // replaces the first
    source.CacheGlobalData(AfxGetClipFormatUrl(), GlobalOf("http://a.example/"));

    COleDataObject data;
    // Takes over the reference that GetDataObject returned; data.Release() below gives it back.
    data.Attach(source.GetDataObject());
    EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
    EXPECT_TRUE(data.IsDataAvailable(AfxGetClipFormatUrl()));
    EXPECT_FALSE(data.IsDataAvailable(CF_HDROP));
    HGLOBAL hText = data.GetGlobalData(CF_TEXT);
    ASSERT_NE(hText, nullptr);
    EXPECT_EQ(GlobalText(hText), "dragged text");
    ::GlobalFree(hText);
    // A second read gets its own copy: the source keeps its data.
    hText = data.GetGlobalData(CF_TEXT);
    ASSERT_NE(hText, nullptr);
    EXPECT_EQ(GlobalText(hText), "dragged text");
    ::GlobalFree(hText);

    std::vector<CLIPFORMAT> formats;
    FORMATETC format;
    data.BeginEnumFormats();
    while (data.GetNextFormat(&format))
        formats.push_back(format.cfFormat);
    // Formats come in the order they were cached, and text is listed once because the second
    // CacheText replaced the first.
    EXPECT_EQ(formats, (std::vector<CLIPFORMAT>{CF_TEXT, AfxGetClipFormatUrl()}));

    // Only content in global memory is offered.
    FORMATETC asFile = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_FILE};
    // A second reference, separate from the one held by data, so it needs its own Release before
    // the count is checked.
    LPDATAOBJECT lpData = source.GetDataObject();
    EXPECT_EQ(lpData->QueryGetData(&asFile), DV_E_FORMATETC);
    FORMATETC asIcon = {CF_TEXT, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL};
    EXPECT_EQ(lpData->QueryGetData(&asIcon), DV_E_FORMATETC);
    lpData->Release();
    data.Release();
    EXPECT_EQ(source.m_dwRef, 1u) << "every client reference was given back";
}

TEST_F(OleDataSourceTest, TheDropSourceFollowsTheButtonTheDragBeganWith)
{
    // Letting go of the starting button drops, while Escape or the other button cancels. Modifier
    // keys play no part: Control beside the button goes on dragging, and Shift alone counts as
    // released.
    struct {
        DWORD button;
        BOOL escape;
        DWORD keys;
        SCODE answer;
    } const cases[] = {
        {MK_LBUTTON, FALSE, MK_LBUTTON, S_OK},
        {MK_LBUTTON, FALSE, MK_LBUTTON | MK_CONTROL, S_OK},
        {MK_LBUTTON, FALSE, 0, DRAGDROP_S_DROP},
        {MK_LBUTTON, TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {MK_LBUTTON, FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
        {MK_RBUTTON, FALSE, MK_RBUTTON, S_OK},
        {MK_RBUTTON, FALSE, MK_SHIFT, DRAGDROP_S_DROP},
        {MK_RBUTTON, FALSE, MK_RBUTTON | MK_LBUTTON, DRAGDROP_S_CANCEL},
    };
    for (const auto& c : cases) {
        COleDropSource source;
        // Set by hand because no real drag is started here.
        source.m_dwButtonDrag = c.button;
        EXPECT_EQ(source.QueryContinueDrag(c.escape, c.keys), c.answer) << c.button << " " << c.keys;
    }
}

TEST_F(OleDataSourceTest, DoDragDropHandsTheDataToTheTargetUnderTheCursor)
{
    CWnd wnd;
    // The window covers 200 by 150 pixels from (120, 140), so the cursor, placed at (170, 190), is
    // well inside it.
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "drop here", WS_POPUP | WS_VISIBLE, kWndX, kWndY, 200, 150, nullptr, nullptr));
    ::SetWindowPos(wnd.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    CTakingDropTarget target;
    ASSERT_TRUE(target.Register(&wnd));
    ::SetCursorPos(kWndX + 50, kWndY + 50);

    COleDataSource source;
    source.CacheText("http://dragged.example/");
    source.CacheGlobalData(AfxGetClipFormatUrl(), GlobalOf("http://dragged.example/"));
    CDropAtOnce dropSource;
    // The source allows copy and link, the target answers link, and that answer is what the drag
    // returns.
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_LINK, &dropSource), (DROPEFFECT)DROPEFFECT_LINK);
    EXPECT_EQ(target.m_strText, "http://dragged.example/");
    EXPECT_EQ(target.m_strUrl, "http://dragged.example/");

    // A target that takes nothing: the drag reports no effect.
    target.m_dropAnswer = DROPEFFECT_NONE;
    // Put back so that a drop that should not happen would overwrite it.
    target.m_strText = "<no drop>";
    // A new object, because the feedback count of the first is already above zero and would make
    // it drop at the first query.
    CDropAtOnce again;
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_LINK, &again), (DROPEFFECT)DROPEFFECT_NONE);
    EXPECT_EQ(target.m_strText, "<no drop>");
    EXPECT_EQ(source.m_dwRef, 1u);

    // The registration is tied to the window, so it is withdrawn while the window still exists.
    target.Revoke();
    wnd.DestroyWindow();
}
