// OLE: AfxOleInit, data objects read through COleDataObject, drop targets
// driven through their IDropTarget and through a real DoDragDrop, and COM
// values with multi-byte text.
#include "win/Ole.h"
#include "win/OleVariant.h"
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- a data object of the test's own ------------------------------------------

HGLOBAL GlobalFromBytes(const void* pData, size_t cb)
{
    // Moveable memory gives a handle, not a pointer, so whoever reads it has to lock it first. The
    // caller owns the result and gets null when the allocation fails.
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, cb);
    if (h) {
        memcpy(::GlobalLock(h), pData, cb);
        ::GlobalUnlock(h);
    }
    return h;
}

// Lays out a CF_HDROP block: a DROPFILES header, then the names back to back, each closed by a
// NUL, and one more NUL to close the list. For "a" and "bc" the list is a, NUL, b, c, NUL, NUL:
// six bytes.
HGLOBAL MakeHDrop(const std::vector<std::string>& files)
{
    std::string names;
    for (const std::string& f : files)
        names += f + '\0';
    // Added as a char on purpose: appending the literal "\0" would add nothing, as a C string ends
    // at its first NUL. Without this byte a reader would run on past the last name.
    names += '\0';
    // The vector starts zeroed, which leaves the header fields not set below (the drop point and
    // its flag) at zero.
    std::vector<char> bytes(sizeof(DROPFILES) + names.size());
    DROPFILES* pDrop = reinterpret_cast<DROPFILES*>(bytes.data());
    // An offset from the start of the header, not a pointer, so it stays right when the bytes are
    // copied into global memory.
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide = FALSE;
    memcpy(bytes.data() + sizeof(DROPFILES), names.data(), names.size());
    return GlobalFromBytes(bytes.data(), bytes.size());
}

HGLOBAL MakeFileGroupDescriptor(const char* pszName)
{
    // The structure already contains room for one file entry, so its plain size is enough for
    // cItems = 1. A second entry would need a larger block.
    FILEGROUPDESCRIPTORA fgd = {};
    fgd.cItems = 1;
    // Cuts a longer name to MAX_PATH - 1 characters and still terminates it, so the fixed array
    // cannot overflow.
    lstrcpynA(fgd.fgd[0].cFileName, pszName, MAX_PATH);
    return GlobalFromBytes(&fgd, sizeof(fgd));
}

// Offers text (CF_TEXT), files (CF_HDROP) and optionally a link's file group
// descriptor, all in global memory. kCallerOwns hands out a new copy with
// every GetData; kSourceKeeps hands out its own memory with itself as
// pUnkForRelease, as sources that render once do.
class CTestDataObject : public IDataObject {
public:
    enum Ownership { kCallerOwns, kSourceKeeps };

    // An empty argument leaves its format out altogether. The order of the pushes (text, files,
    // descriptor) is also the order EnumFormatEtc reports, which the format list test compares.
    CTestDataObject(std::string text, std::vector<std::string> files, Ownership ownership,
                    std::string strDescriptorName = std::string())
        : m_ownership(ownership)
    {
        // The extra byte takes the terminating NUL along; ReadText has no other way to find the
        // end of the text.
        if (!text.empty())
            m_formats.push_back({CF_TEXT, GlobalFromBytes(text.c_str(), text.size() + 1)});
        if (!files.empty())
            m_formats.push_back({CF_HDROP, MakeHDrop(files)});
        if (!strDescriptorName.empty())
            m_formats.push_back({AfxGetClipFormatFileGroupDescriptor(), MakeFileGroupDescriptor(strDescriptorName.c_str())});
    }
    // The blocks stay the source's in both ownership modes, so a reader that freed one it got
    // under kSourceKeeps would make this a second free.
    virtual ~CTestDataObject()
    {
        for (Format& f : m_formats)
            ::GlobalFree(f.hData);
    }

    // Starts with the test's own reference. Release only counts and destroys nothing, so a test
    // can compare with 1 at the end to see that every borrowed reference came back.
    LONG m_nRef = 1;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *ppv = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_nRef; }
    STDMETHODIMP_(ULONG) Release() override { return --m_nRef; }  // on the test's stack

    STDMETHODIMP GetData(FORMATETC* pFormatEtc, STGMEDIUM* pMedium) override
    {
        const Format* pFormat = Find(pFormatEtc);
        if (!pFormat)
            return DV_E_FORMATETC;
        pMedium->tymed = TYMED_HGLOBAL;
        if (m_ownership == kSourceKeeps) {
            // With pUnkForRelease set, ReleaseStgMedium calls Release on that object instead of
            // freeing the handle, so the block outlives the medium.
            pMedium->hGlobal = pFormat->hData;
            pMedium->pUnkForRelease = this;
            // Pays for the Release that ReleaseStgMedium will make through pUnkForRelease; without
            // it the count would end below 1.
            AddRef();
        } else {
            // GlobalSize may report more than was asked for at allocation, so the copy can have
            // extra bytes at its end. Readers must go by the NUL or the structure, not by the
            // block's size.
            pMedium->hGlobal = GlobalFromBytes(::GlobalLock(pFormat->hData), ::GlobalSize(pFormat->hData));
            ::GlobalUnlock(pFormat->hData);
            pMedium->pUnkForRelease = nullptr;
        }
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // Uses the same search as GetData, so a format reported as available is one GetData finds too.
    STDMETHODIMP QueryGetData(FORMATETC* pFormatEtc) override { return Find(pFormatEtc) ? S_OK : DV_E_FORMATETC; }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pOut) override
    {
        // The interface wants ptd cleared even when the call is not implemented, so that a caller
        // does not take a stray value for a device to free.
        pOut->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppEnum) override
    {
        if (dwDirection != DATADIR_GET)
            return E_NOTIMPL;
        std::vector<FORMATETC> list;
        // Describes each format just as Find accepts it: content aspect and global memory, with -1
        // for the whole of the data.
        for (const Format& f : m_formats)
            list.push_back({f.cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
        // The shell's enumerator keeps its own copy of the array, so the local list may go out of
        // scope here.
        return ::SHCreateStdEnumFmtEtc((UINT)list.size(), list.data(), ppEnum);
    }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    // Gives the source's own handle, not a copy, so that a test can tell whether a reader was
    // handed that very block. Null when the format is not offered.
    HGLOBAL SourceMemory(CLIPFORMAT cf) const
    {
        for (const Format& f : m_formats)
            if (f.cf == cf)
                return f.hData;
        return nullptr;
    }

private:
    struct Format {
        CLIPFORMAT cf;
        HGLOBAL hData;
    };
    // tymed is a set of bits: a request for global memory or a stream matches, one for a stream
    // alone does not. The device and lindex are not looked at. The pointer returned stays valid
    // because m_formats is filled in the constructor and not changed later.
    const Format* Find(const FORMATETC* pFormatEtc) const
    {
        if (!pFormatEtc || !(pFormatEtc->tymed & TYMED_HGLOBAL) || pFormatEtc->dwAspect != DVASPECT_CONTENT)
            return nullptr;
        for (const Format& f : m_formats)
            if (f.cf == pFormatEtc->cfFormat)
                return &f;
        return nullptr;
    }
    Ownership m_ownership;
    std::vector<Format> m_formats;
};

// What the program reads from a drop: the text, and the file names of a file drop.
std::string ReadText(COleDataObject& data)
{
    // The handle returned belongs to this function, which frees it below. A missing format reads
    // as "(none)", which keeps it apart from a text that is there but empty.
    HGLOBAL h = data.GetGlobalData(CF_TEXT);
    if (!h)
        return "(none)";
    // Copies up to the first NUL while the block is locked; the pointer means nothing once it is
    // unlocked.
    std::string text(static_cast<const char*>(::GlobalLock(h)));
    ::GlobalUnlock(h);
    ::GlobalFree(h);
    return text;
}

// Gives the names in the order of the list, or an empty vector when the data has no file drop, so
// a comparison with kFiles covers count, order and spelling at once.
std::vector<std::string> ReadFiles(COleDataObject& data)
{
    std::vector<std::string> files;
    HGLOBAL h = data.GetGlobalData(CF_HDROP);
    if (!h)
        return files;
    // An HDROP is the handle of the global block itself, so the GlobalFree at the end releases
    // both and nothing else is to be closed.
    HDROP hDrop = static_cast<HDROP>(h);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT n = ::DragQueryFileA(hDrop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; i++) {
        char szName[MAX_PATH];
        ::DragQueryFileA(hDrop, i, szName, MAX_PATH);
        files.push_back(szName);
    }
    ::GlobalFree(h);
    return files;
}

// The blank in the second name would show up a reader that split the list at spaces rather than at
// NULs.
const std::vector<std::string> kFiles = {"C:\\Temp\\one.txt", "C:\\Temp\\two words.html"};

class OleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        // An assertion that fails in SetUp keeps the test body from running, so the tests below
        // can count on OLE being up on this thread.
        ASSERT_TRUE(AfxOleInit());
    }
    CWinApp app{"KorvaloOleTest"};
};

// ---- AfxOleInit --------------------------------------------------------------------

TEST_F(OleTest, AfxOleInitInitializesEachThreadOnce)
{
    // SetUp has made the first call on this thread already, so this one is the repeat.
    EXPECT_TRUE(AfxOleInit()) << "again on the same thread";

    // These start with values the checks below reject, so a result the worker did not set cannot
    // pass for a good one.
    HRESULT hrWhileInitialized = S_OK;
    HRESULT hrAfterOneUninitialize = E_FAIL;
    BOOL bFirst = FALSE, bSecond = FALSE;
    // A new thread has no apartment yet, whatever the test's own thread has done. The results come
    // back by reference and are checked after the join.
    std::thread worker([&] {
        bFirst = AfxOleInit();
        bSecond = AfxOleInit();
        // OLE's apartment is single-threaded: asking for another one fails while it lasts.
        hrWhileInitialized = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Both calls took one OleInitialize together, so one uninitialize ends it.
        ::OleUninitialize();
        // S_OK, not S_FALSE, means the thread had no initialization left. Had the second
        // AfxOleInit taken an OleInitialize of its own, one would still hold the apartment and
        // this would be RPC_E_CHANGED_MODE again.
        hrAfterOneUninitialize = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // A CoInitializeEx that succeeded needs its CoUninitialize; the refused one above took
        // nothing and must not be balanced.
        if (SUCCEEDED(hrAfterOneUninitialize))
            ::CoUninitialize();
    });
    worker.join();
    EXPECT_TRUE(bFirst);
    EXPECT_TRUE(bSecond);
    EXPECT_EQ(hrWhileInitialized, RPC_E_CHANGED_MODE);
    EXPECT_EQ(hrAfterOneUninitialize, S_OK);
}

// ---- COleDataObject -----------------------------------------------------------------

TEST_F(OleTest, DataObjectReadsTextFilesAndALinkDescriptorWhoeverOwnsTheMemory)
{
    // Both rounds expect exactly the same of the reader: who owns the memory is a matter between
    // source and COleDataObject and must not show.
    for (CTestDataObject::Ownership ownership : {CTestDataObject::kCallerOwns, CTestDataObject::kSourceKeeps}) {
        SCOPED_TRACE(ownership == CTestDataObject::kCallerOwns ? "caller owns" : "source keeps");
        CTestDataObject source("http://example.test/a b", kFiles, ownership, "Example Page.url");
        {
            COleDataObject data;
            // FALSE means no reference is handed over with the pointer, so the test's own count of
            // 1 must still be there when the view is gone.
            data.Attach(&source, FALSE);
            EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
            EXPECT_TRUE(data.IsDataAvailable(CF_HDROP));
            EXPECT_TRUE(data.IsDataAvailable(AfxGetClipFormatFileGroupDescriptor()));
            // The source offers just CF_TEXT, and a data object read directly gets no text format
            // converted for it.
            EXPECT_FALSE(data.IsDataAvailable(CF_UNICODETEXT));
            EXPECT_FALSE(data.IsDataAvailable(AfxGetClipFormatUrl()));

            EXPECT_EQ(ReadText(data), "http://example.test/a b");
            EXPECT_EQ(ReadFiles(data), kFiles);

            HGLOBAL hDescriptor = data.GetGlobalData(AfxGetClipFormatFileGroupDescriptor());
            ASSERT_NE(hDescriptor, nullptr);
            // Counts in the second round, where GetData gives out the source's own handle.
            // GetGlobalData has to copy it there, or the GlobalFree below and the source's
            // destructor would free the same block.
            EXPECT_NE(hDescriptor, source.SourceMemory(AfxGetClipFormatFileGroupDescriptor()))
                << "the caller frees what it gets; never the source's own memory";
            const FILEGROUPDESCRIPTORA* pFgd = static_cast<const FILEGROUPDESCRIPTORA*>(::GlobalLock(hDescriptor));
            EXPECT_EQ(pFgd->cItems, 1u);
            EXPECT_STREQ(pFgd->fgd[0].cFileName, "Example Page.url");
            ::GlobalUnlock(hDescriptor);
            ::GlobalFree(hDescriptor);

            EXPECT_EQ(data.GetGlobalData(CF_UNICODETEXT), nullptr);
            // A medium the source cannot give is refused, not handed over as something else.
            FORMATETC streamOnly = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
            // CF_TEXT is offered, but Find wants the global memory bit in tymed, so the source
            // answers DV_E_FORMATETC and the caller gets null.
            EXPECT_EQ(data.GetGlobalData(CF_TEXT, &streamOnly), nullptr);

            STGMEDIUM medium;
            // Unlike GetGlobalData this hands out the medium as the source filled it, so it must
            // go through ReleaseStgMedium, which frees the memory or releases the source as
            // pUnkForRelease says.
            ASSERT_TRUE(data.GetData(CF_TEXT, &medium));
            EXPECT_EQ(medium.tymed, (DWORD)TYMED_HGLOBAL);
            ::ReleaseStgMedium(&medium);
            EXPECT_FALSE(data.GetData(CF_UNICODETEXT, &medium));
            // A release of TYMED_NULL does nothing, so a caller need not tell a failed call from a
            // good one when cleaning up.
            EXPECT_EQ(medium.tymed, (DWORD)TYMED_NULL) << "safe to release after a failure";
        }
        // Stands outside the inner block so that the view's destructor has run. A medium not
        // released would leave the count above 1 in the second round.
        EXPECT_EQ(source.m_nRef, 1) << "every medium and the view gave back their references";
    }
}

TEST_F(OleTest, DataObjectAttachDetachAndFormatList)
{
    CTestDataObject source("text", kFiles, CTestDataObject::kCallerOwns);
    {
        COleDataObject data;
        // An object without a source answers quietly: FALSE here and null below, with no need to
        // attach first.
        EXPECT_FALSE(data.IsDataAvailable(CF_TEXT)) << "nothing attached";
        EXPECT_EQ(data.GetGlobalData(CF_TEXT), nullptr);

        // Brings the count to 2: one for the test and one for the view, which Attach without FALSE
        // will release by itself.
        source.AddRef();
        data.Attach(&source);  // takes that reference
        data.BeginEnumFormats();
        std::vector<CLIPFORMAT> formats;
        FORMATETC formatEtc;
        while (data.GetNextFormat(&formatEtc))
            formats.push_back(formatEtc.cfFormat);
        // The order is that of the constructor's pushes. No descriptor name was passed, so there
        // is no third entry.
        EXPECT_EQ(formats, (std::vector<CLIPFORMAT>{CF_TEXT, CF_HDROP}));

        // Attaching over an attached object lets the old one go first: 2 drops to 1, and FALSE
        // adds nothing. The test's own reference keeps the same source usable throughout.
        data.Attach(&source, FALSE);  // releases the first attachment
        EXPECT_EQ(source.m_nRef, 1);
        // Detach gives the pointer back and leaves the view empty, as the next check shows.
        EXPECT_EQ(data.Detach(), &source);
        EXPECT_FALSE(data.IsDataAvailable(CF_TEXT));

        source.AddRef();
        data.Attach(&source);
    }
    EXPECT_EQ(source.m_nRef, 1) << "the destructor released the attached reference";
}

TEST_F(OleTest, DataObjectOfTheClipboard)
{
    // The empty file list leaves CF_HDROP out, which the check for a missing format below relies
    // on.
    CTestDataObject source("from the clipboard", {}, CTestDataObject::kCallerOwns);
    // OLE holds on to this object, which lives on the stack, until the clipboard gets something
    // else. The call also needs OLE initialized on this thread, as the fixture has done.
    ASSERT_EQ(::OleSetClipboard(&source), S_OK);
    {
        COleDataObject data;
        ASSERT_TRUE(data.AttachClipboard());
        EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
        EXPECT_FALSE(data.IsDataAvailable(CF_HDROP));
        EXPECT_EQ(ReadText(data), "from the clipboard");
    }
    // Must come while source is still alive: it makes OLE drop its reference, which would
    // otherwise point to a dead local.
    EXPECT_EQ(::OleSetClipboard(nullptr), S_OK);
}

// ---- COleDropTarget ------------------------------------------------------------------

const int kWndX = 120, kWndY = 90, kWndCX = 240, kWndCY = 160;
const int kScrollInset = 12;  // the strip along the top where the recording target scrolls

// Logs every call with its client point, and answers as the test sets.
class CRecordingDropTarget : public COleDropTarget {
public:
    // One entry per handler call, in order: what was called, then the client point where Log wrote
    // it, as in "over text 31,41". The tests compare whole sequences, so a new entry in a handler
    // changes their expectations.
    std::vector<std::string> log;
    DROPEFFECT dropAnswer = DROPEFFECT_COPY;  // of OnDragEnter and OnDragOver
    // With -1 OnDropEx declines the drop and OnDrop is asked next. Any other value counts as the
    // result, and OnDrop is left out.
    DROPEFFECT dropExAnswer = (DROPEFFECT)-1;
    BOOL bDropResult = TRUE;
    // When false, OnDragEnter goes to the base, which asks OnDragOver; the log then shows "over"
    // where an enter took place.
    bool bOverrideEnter = true;
    // Makes OnDragOver throw. DragEnter gets there too only when bOverrideEnter is false, so a
    // test of both has to set the two.
    bool bThrow = false;
    std::string strDroppedText;
    std::vector<std::string> droppedFiles;
    CWnd* pLastWnd = nullptr;
    // Lets a test see the destructor run for a target made with new; left null where nobody
    // watches.
    bool* pbDestroyed = nullptr;

    ~CRecordingDropTarget() override
    {
        if (pbDestroyed)
            *pbDestroyed = true;
    }

    DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD, CPoint point) override
    {
        pLastWnd = pWnd;
        Log("scroll", point);
        // DROPEFFECT_NONE lets the call go on to OnDragEnter or OnDragOver, anything else settles
        // it here. With a strip of 12, y = 5 answers scroll and copy, y = 40 answers none.
        return point.y < kScrollInset ? DROPEFFECT_SCROLL | DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override
    {
        if (!bOverrideEnter)
            return COleDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
        Log(pDataObject->IsDataAvailable(CF_TEXT) ? "enter text" : "enter", point);
        return dropAnswer;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override
    {
        if (bThrow)
            throw COleException(E_FAIL);
        // Notes whether the handler could see the text and whether Ctrl was down, which shows that
        // the data kept since DragEnter and the key state of this call both arrive.
        Log(std::string(pDataObject->IsDataAvailable(CF_TEXT) ? "over text" : "over") +
                (dwKeyState & MK_CONTROL ? " ctrl" : ""),
            point);
        return dropAnswer;
    }
    void OnDragLeave(CWnd*) override { log.push_back("leave"); }
    DROPEFFECT OnDropEx(CWnd*, COleDataObject*, DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint) override
    {
        // Effects are logged as numbers: copy is 1, move 2, link 4. So "dropex 1 of 3" is a copy
        // where copy and move were allowed.
        log.push_back("dropex " + std::to_string(dropDefault) + " of " + std::to_string(dropList));
        return dropExAnswer;
    }
    BOOL OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override
    {
        Log("drop " + std::to_string(dropEffect), point);
        // Has to read during the call, since the target lets go of the data object when Drop ends.
        strDroppedText = ReadText(*pDataObject);
        droppedFiles = ReadFiles(*pDataObject);
        return bDropResult;
    }

    // The query adds a reference that the caller must release. On failure the pointer stays null,
    // which the fixture's assertion then catches.
    IDropTarget* Interface()
    {
        IDropTarget* pTarget = nullptr;
        EXPECT_EQ(ExternalQueryInterface(&IID_IDropTarget, reinterpret_cast<void**>(&pTarget)), S_OK);
        return pTarget;
    }

private:
    void Log(const std::string& what, CPoint point)
    {
        log.push_back(what + " " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
};

// A screen point of the window's client area.
POINTL At(int x, int y)
{
    // The drag interface takes screen points and the handlers get client points. At(30, 40) is
    // screen 150,130, and the log must show 30,40 again.
    return POINTL{kWndX + x, kWndY + y};
}

// Gives each test a registered target on a window of its own, and drives it through the same
// IDropTarget the system would use.
class DropTargetTest : public OleTest {
protected:
    void SetUp() override
    {
        // Has to come first: a window can be registered for drops only on a thread where OLE is
        // initialized.
        OleTest::SetUp();
        // A borderless window: client (0,0) is its screen position. Hidden,
        // since hiding or destroying a shown window costs seconds under Xvfb;
        // only the system's drag needs to find it on the screen.
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "drop here", WS_POPUP, kWndX, kWndY, kWndCX, kWndCY, nullptr, nullptr));
        ASSERT_TRUE(target.Register(&wnd));
        pTarget = target.Interface();
        ASSERT_NE(pTarget, nullptr);
    }
    // Undoes SetUp in reverse: the interface reference, then the registration, then the window,
    // which must still exist when its target is revoked. It also runs after a test that has
    // revoked the target itself, so Revoke must bear a second call.
    void TearDown() override
    {
        if (pTarget)
            pTarget->Release();
        target.Revoke();
        if (wnd.m_hWnd)
            wnd.DestroyWindow();
    }

    CWnd wnd;
    CRecordingDropTarget target;
    IDropTarget* pTarget = nullptr;
};

TEST_F(DropTargetTest, RegisterAndRevokeGoThroughTheSystem)
{
    EXPECT_EQ(target.m_hWnd, wnd.m_hWnd);
    EXPECT_FALSE(target.Register(&wnd)) << "one window per target";
    // A second target competing for the same window; the system takes one per window.
    CRecordingDropTarget other;
    EXPECT_FALSE(other.Register(&wnd)) << "the window has a target already";
    EXPECT_FALSE(other.Register(nullptr));
    // The creator's reference and the test's interface pointer make 2, so more than 2 proves the
    // system holds one as well. The value is kept to compare with after Revoke.
    DWORD dwRegistered = target.m_dwRef;
    EXPECT_GT(dwRegistered, 2u) << "the system holds a reference while registered (and the test one)";

    target.Revoke();
    EXPECT_EQ(target.m_hWnd, nullptr);
    // Asks the system directly. A Revoke that merely cleared m_hWnd would leave the window
    // registered, and this call would succeed.
    EXPECT_EQ(::RevokeDragDrop(wnd.m_hWnd), DRAGDROP_E_NOTREGISTERED);
    EXPECT_LT(target.m_dwRef, dwRegistered) << "Revoke gave the system's reference back";
    EXPECT_TRUE(other.Register(&wnd));
    other.Revoke();

    pTarget->Release();
    // Cleared so that TearDown does not release the same reference a second time.
    pTarget = nullptr;
    // Neither the system nor the test holds the target now; the 1 left is the creator's.
    EXPECT_EQ(target.m_dwRef, 1u);

    // Released to the last reference, a target lives on: its creator owns it.
    bool bDestroyed = false;
    CRecordingDropTarget* pOwned = new CRecordingDropTarget;
    pOwned->pbDestroyed = &bDestroyed;
    ASSERT_TRUE(pOwned->Register(&wnd));
    pOwned->Revoke();
    // Takes the creator's count from 1 to 0. For an ordinary COM object that would be the end;
    // here the flag must stay false until the delete below.
    EXPECT_EQ(pOwned->ExternalRelease(), 0u);
    EXPECT_FALSE(bDestroyed);
    delete pOwned;
    EXPECT_TRUE(bDestroyed);
}

TEST_F(DropTargetTest, ScrollTestComesFirstThenEnterOverAndDrop)
{
    CTestDataObject source("dropped text", kFiles, CTestDataObject::kCallerOwns);
    // In and out: the call reads the effects the source allows and overwrites them with the one
    // chosen. It has to be set again before every call, or the next one would see copy as the sole
    // effect allowed.
    DWORD dwEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(pTarget->DragEnter(&source, MK_LBUTTON, At(30, 40), &dwEffect), S_OK);
    EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_COPY);
    EXPECT_GT(source.m_nRef, 1) << "the target keeps the data for DragOver";

    dwEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(pTarget->DragOver(MK_LBUTTON | MK_CONTROL, At(31, 41), &dwEffect), S_OK);
    EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_COPY);

    // In the scroll strip the scroll test answers and OnDragOver is not asked.
    dwEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(pTarget->DragOver(MK_LBUTTON, At(32, 5), &dwEffect), S_OK);
    // The scroll flag comes back although the source allowed just copy and move: fitting an answer
    // to the allowed effects must not strip it.
    EXPECT_EQ(dwEffect, (DWORD)(DROPEFFECT_SCROLL | DROPEFFECT_COPY));

    dwEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(pTarget->Drop(&source, MK_LBUTTON, At(33, 43), &dwEffect), S_OK);
    EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_COPY);

    // Drop makes no scroll test. It asks OnDragOver for the default effect, offers that to
    // OnDropEx (1 of the allowed 3), and calls OnDrop because the answer was -1.
    EXPECT_EQ(target.log, (std::vector<std::string>{
                              "scroll 30,40", "enter text 30,40",
                              "scroll 31,41", "over text ctrl 31,41",
                              "scroll 32,5",
                              "over text 33,43", "dropex 1 of 3", "drop 1 33,43",
                          }));
    EXPECT_EQ(target.pLastWnd, &wnd) << "the handlers get the registered window's own object";
    EXPECT_EQ(target.strDroppedText, "dropped text");
    EXPECT_EQ(target.droppedFiles, kFiles);
    EXPECT_EQ(source.m_nRef, 1) << "the drop let go of the data";
}

TEST_F(DropTargetTest, LeaveEndsADragWithoutADrop)
{
    // The empty text leaves CF_TEXT out, so the entry expected below is "over", not "over text".
    CTestDataObject source("", kFiles, CTestDataObject::kCallerOwns);
    target.bOverrideEnter = false;  // the base's OnDragEnter answers what OnDragOver does
    target.dropAnswer = DROPEFFECT_LINK;
    DWORD dwEffect = DROPEFFECT_LINK;
    ASSERT_EQ(pTarget->DragEnter(&source, 0, At(1, 100), &dwEffect), S_OK);
    EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_LINK);
    ASSERT_EQ(pTarget->DragLeave(), S_OK);
    // The base's OnDragEnter shows up as "over" and returns its answer. The point is at y = 100,
    // below the scroll strip, so the scroll test passes the call on.
    EXPECT_EQ(target.log, (std::vector<std::string>{"scroll 1,100", "over 1,100", "leave"}));
    // DragLeave must release the data kept since DragEnter, since no Drop follows to do it.
    EXPECT_EQ(source.m_nRef, 1);
}

TEST_F(DropTargetTest, AnswersAreFittedToWhatTheSourceAllows)
{
    const DWORD C = DROPEFFECT_COPY, M = DROPEFFECT_MOVE, L = DROPEFFECT_LINK, N = DROPEFFECT_NONE;
    struct Case {
        DWORD dwAnswer;
        DWORD dwAllowed;
        DWORD dwExpected;
    } cases[] = {
        {C, C | M | L, C},
        {C | L, L, L},  // only what is allowed of a wider answer
        {C, M, M},      // copy and move stand in for each other
        {M, C | L, C},
        {C, L, L},      // a link as the last resort of copy or move
        {M, L, L},
        {L, C | M, N},  // nothing stands in for a link
        {N, C | M | L, N},
    };
    CTestDataObject source("x", {}, CTestDataObject::kCallerOwns);
    // Every pair goes through enter, over and drop, as all three must fit the answer in the same
    // way. The Drop ends the drag, so the next case starts afresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dwAnswer) + " with " + std::to_string(c.dwAllowed) + " allowed");
        target.dropAnswer = c.dwAnswer;
        DWORD dwEffect = c.dwAllowed;
        ASSERT_EQ(pTarget->DragEnter(&source, 0, At(50, 50), &dwEffect), S_OK);
        EXPECT_EQ(dwEffect, c.dwExpected);
        dwEffect = c.dwAllowed;
        ASSERT_EQ(pTarget->DragOver(0, At(50, 50), &dwEffect), S_OK);
        EXPECT_EQ(dwEffect, c.dwExpected);

        // Cleared so that what is counted and looked at below comes from the Drop alone.
        target.log.clear();
        dwEffect = c.dwAllowed;
        ASSERT_EQ(pTarget->Drop(&source, 0, At(50, 50), &dwEffect), S_OK);
        EXPECT_EQ(dwEffect, c.dwExpected);
        ASSERT_GE(target.log.size(), 3u);
        // dropExAnswer is still -1 here, so the effect alone decides how it ends: none leads to
        // OnDragLeave, anything else to OnDrop with the fitted effect.
        if (c.dwExpected == N)
            EXPECT_EQ(target.log.back(), "leave") << "a drop with no effect is a leave";
        else
            EXPECT_EQ(target.log.back(), "drop " + std::to_string(c.dwExpected) + " 50,50");
    }
}

TEST_F(DropTargetTest, DropExAndAFailedDropDecideTheEffect)
{
    CTestDataObject source("x", {}, CTestDataObject::kCallerOwns);
    // The last log entry tells who decided. In the first case OnDropEx returns a real effect and
    // OnDrop is not called; in the second it declines, and the FALSE from OnDrop turns copy into
    // none.
    struct Case {
        DROPEFFECT dropExAnswer;
        BOOL bDropResult;
        DWORD dwExpected;
        const char* pszLast;
    } cases[] = {
        {DROPEFFECT_MOVE, TRUE, DROPEFFECT_MOVE, "dropex 1 of 3"},  // OnDropEx did the drop
        {(DROPEFFECT)-1, FALSE, DROPEFFECT_NONE, "drop 1 7,8"},     // OnDrop refused the data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLast);
        target.log.clear();
        target.dropExAnswer = c.dropExAnswer;
        target.bDropResult = c.bDropResult;
        DWORD dwEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        ASSERT_EQ(pTarget->DragEnter(&source, 0, At(7, 8), &dwEffect), S_OK);
        dwEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        // The point 7,8 lies in the scroll strip, but Drop does not scroll: the 1 in "dropex 1 of
        // 3" is the copy that OnDragOver answered.
        ASSERT_EQ(pTarget->Drop(&source, 0, At(7, 8), &dwEffect), S_OK);
        EXPECT_EQ(dwEffect, c.dwExpected);
        EXPECT_EQ(target.log.back(), c.pszLast);
    }
}

TEST_F(DropTargetTest, AHandlerThatThrowsEndsTheCallWithNoEffect)
{
    CTestDataObject source("x", {}, CTestDataObject::kCallerOwns);
    target.bThrow = true;
    // The override would return without throwing. The base's OnDragEnter asks OnDragOver, and that
    // is where the exception comes from.
    target.bOverrideEnter = false;
    DWORD dwEffect = DROPEFFECT_COPY;
    // No C++ exception may cross a COM call, so it ends inside the target. The caller gets
    // E_UNEXPECTED, not the E_FAIL the exception was made with.
    EXPECT_EQ(pTarget->DragEnter(&source, 0, At(20, 20), &dwEffect), E_UNEXPECTED);
    EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_NONE);
    EXPECT_EQ(source.m_nRef, 1) << "no leave follows a failed enter: the data is let go at once";
    dwEffect = DROPEFFECT_COPY;
    // Drop asks OnDragOver before anything else, so it fails in the same way although the drag was
    // not entered successfully.
    EXPECT_EQ(pTarget->Drop(&source, 0, At(20, 20), &dwEffect), E_UNEXPECTED);
    EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_NONE);
    EXPECT_EQ(source.m_nRef, 1);
    // bThrow is still set, so E_INVALIDARG rather than E_UNEXPECTED shows that the null pointer is
    // refused before any handler runs.
    EXPECT_EQ(pTarget->DragOver(0, At(20, 20), nullptr), E_INVALIDARG);
}

// Continues until the target has answered once, then drops.
class CDropAtOnceSource : public IDropSource {
public:
    int m_nFeedback = 0;
    int m_nQueries = 0;
    DWORD m_dwLastFeedback = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
            *ppv = static_cast<IDropSource*>(this);
            // Takes no reference because this object does not count them: it is a local that
            // outlives DoDragDrop, and AddRef and Release return fixed values.
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP QueryContinueDrag(BOOL, DWORD) override
    {
        // The system calls GiveFeedback once the target has answered, so a count above zero means
        // DragEnter has been through and a drop can land.
        if (m_nFeedback > 0)
            return DRAGDROP_S_DROP;
        // The 101st query without any feedback cancels. A window the system does not find then
        // fails the test instead of keeping it in the drag loop for good.
        return ++m_nQueries > 100 ? DRAGDROP_S_CANCEL : S_OK;
    }
    STDMETHODIMP GiveFeedback(DWORD dwEffect) override
    {
        m_nFeedback++;
        // Keeps the effect the system took from the target's last answer, which the test compares
        // with the final one.
        m_dwLastFeedback = dwEffect;
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
};

TEST_F(DropTargetTest, DoDragDropOntoTheWindow)
{
    ::SetWindowPos(wnd.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::SetForegroundWindow(wnd.m_hWnd);
    ::SetCursorPos(kWndX + 60, kWndY + 70);
    // The source keeps its memory here, so the final count of 1 also covers the references that go
    // with media passed through the system's drag.
    CTestDataObject source("system drag", kFiles, CTestDataObject::kSourceKeeps);
    CDropAtOnceSource dropSource;
    DWORD dwEffect = DROPEFFECT_NONE;
    // Copy and link make 5, which gives the "dropex 1 of 5" expected below. The cursor stands at
    // client 60,70, clear of the scroll strip.
    HRESULT hr = ::DoDragDrop(&source, &dropSource, DROPEFFECT_COPY | DROPEFFECT_LINK, &dwEffect);
    EXPECT_EQ(hr, DRAGDROP_S_DROP);
    EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_COPY);
    EXPECT_EQ(dropSource.m_dwLastFeedback, (DWORD)DROPEFFECT_COPY);
    // How many DragOvers the system sends before the drop is its own affair.
    ASSERT_GE(target.log.size(), 5u);
    // Only the two ends of the log are fixed: two entries for the enter and three for the drop.
    // The size check for 5 above makes both ranges valid and keeps them from overlapping.
    EXPECT_EQ(std::vector<std::string>(target.log.begin(), target.log.begin() + 2),
              (std::vector<std::string>{"scroll 60,70", "enter text 60,70"}));
    EXPECT_EQ(std::vector<std::string>(target.log.end() - 3, target.log.end()),
              (std::vector<std::string>{"over text 60,70", "dropex 1 of 5", "drop 1 60,70"}));
    EXPECT_EQ(target.strDroppedText, "system drag");
    EXPECT_EQ(target.droppedFiles, kFiles);
    EXPECT_EQ(source.m_nRef, 1);
}

// ---- COM values -------------------------------------------------------------------------

// The ANSI code page as Japanese (932), through the hooks as the program
// installs its own: what COleVariant and the BSTR helpers must go through.
bool Cp932IsLeadByte(unsigned char ch)
{
    // Asks about 932 by number, so the answer does not depend on the machine's own code page: 0x93
    // leads a pair, 0xb1 is a character by itself.
    return ::IsDBCSLeadByteEx(932, ch) != 0;
}
int Cp932ToWide(UINT codePage, const char* src, int cb, WCHAR* dst, int cch)
{
    // UTF-8 passes through as itself and every other code page is read as 932. Lengths and return
    // values are those of the Windows call, so a size query with cch = 0 works through the hook
    // too.
    return ::MultiByteToWideChar(codePage == KV_CP_UTF8 ? CP_UTF8 : 932, 0, src, cb, dst, cch);
}
int Cp932FromWide(UINT codePage, const WCHAR* src, int cch, char* dst, int cb)
{
    // The two null arguments are needed for UTF-8, where Windows refuses a default character or a
    // flag for its use.
    return ::WideCharToMultiByte(codePage == KV_CP_UTF8 ? CP_UTF8 : 932, 0, src, cch, dst, cb, nullptr, nullptr);
}

// Puts the 932 hooks in place for each test and the former ones back afterwards; they are shared,
// and tests that run later would otherwise convert text as Japanese.
class OleVariantTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = GetCodePageHooks();
        // Zeroed first, so a hook not set below is null rather than garbage.
        CCodePageHooks hooks = {};
        hooks.IsLeadByte = Cp932IsLeadByte;
        hooks.MultiByteToWide = Cp932ToWide;
        hooks.WideToMultiByte = Cp932FromWide;
        SetCodePageHooks(hooks);
    }
    void TearDown() override { SetCodePageHooks(saved); }
    CCodePageHooks saved = {};
};

TEST_F(OleVariantTest, MultiByteTextRoundTripsThroughBstr)
{
    // Conversion by bytes would fail on these: in the second case 0x5c is half of a character, and
    // in the third 0xb1 and 0xb2 must not be taken for a pair.
    struct Case {
        const char* pszAnsi;
        std::wstring wide;
    } cases[] = {
        {"\x93\xfa\x96\x7b\x8c\xea", L"\u65e5\u672c\u8a9e"},  // two-byte characters
        {"\x95\x5c\x8e\xa6.txt", L"\u8868\u793a.txt"},         // a trail byte that is '\\'
        {"\xb1\xb2 abc", L"\uff71\uff72 abc"},                 // one-byte katakana and ASCII
        {"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszAnsi);
        COleVariant var(c.pszAnsi);
        ASSERT_EQ(var.vt, VT_BSTR);
        // Built from the BSTR's stored length, so a terminator wrongly counted as text would make
        // the strings differ. In the first case 6 bytes must become 3 characters.
        EXPECT_EQ(std::wstring(var.bstrVal, ::SysStringLen(var.bstrVal)), c.wide);
        EXPECT_EQ(AfxStringFromBstr(var.bstrVal), c.pszAnsi);

        COleVariant copy(var);
        ASSERT_EQ(copy.vt, VT_BSTR);
        EXPECT_NE(copy.bstrVal, var.bstrVal) << "a copy has its own string";
        // Clearing the original before the copy is read proves that the copy does not lean on the
        // original's string.
        var.Clear();
        EXPECT_EQ(var.vt, VT_EMPTY);
        EXPECT_EQ(AfxStringFromBstr(copy.bstrVal), c.pszAnsi);

        CBstr bstr(c.pszAnsi);
        // The length is in wide characters, not bytes: the second case has 8 bytes and a length of
        // 6.
        EXPECT_EQ(bstr.Length(), (UINT)c.wide.size());
        EXPECT_EQ(bstr.ToString(), c.pszAnsi);
        // The caller owns this string and frees it; the classes above free their own.
        BSTR raw = AfxAllocSysString(c.pszAnsi);
        EXPECT_EQ(std::wstring(raw, ::SysStringLen(raw)), c.wide);
        ::SysFreeString(raw);
    }

    // All of a BSTR's length counts, past an embedded NUL too.
    BSTR withNul = ::SysAllocStringLen(L"a\0\u65e5", 3);
    // Three wide characters become four bytes: a, the NUL, and two for the last character.
    CString str = AfxStringFromBstr(withNul);
    EXPECT_EQ(str.GetLength(), 4);
    // Compared as memory, since a string comparison would stop at the NUL and miss the two bytes
    // behind it.
    EXPECT_EQ(memcmp((LPCTSTR)str, "a\0\x93\xfa", 4), 0);
    ::SysFreeString(withNul);
    // A null BSTR is a valid empty string by COM's convention, so it must not be read through.
    EXPECT_EQ(AfxStringFromBstr(nullptr), "");
}

TEST_F(OleVariantTest, ValuesTypesAndConversions)
{
    // The argument's C++ type picks the variant's type: long gives VT_I4, short VT_I2, bool
    // VT_BOOL. The suffix and the casts here are therefore part of the test.
    COleVariant i4(42L);
    EXPECT_EQ(i4.vt, VT_I4);
    EXPECT_EQ(i4.lVal, 42);
    COleVariant i2((short)-7);
    EXPECT_EQ(i2.vt, VT_I2);
    EXPECT_EQ(i2.iVal, -7);
    COleVariant fromBool(true);
    EXPECT_EQ(fromBool.vt, VT_BOOL);
    EXPECT_EQ(fromBool.boolVal, VARIANT_TRUE);
    // The second argument overrides the type, and for VT_BOOL the value is normalized: 2 is stored
    // as -1, not as 2.
    COleVariant longBool(2L, VT_BOOL);
    EXPECT_EQ(longBool.boolVal, VARIANT_TRUE) << "any non-zero value is VARIANT_TRUE, -1";
    COleVariant shortBool((short)0, VT_BOOL);
    EXPECT_EQ(shortBool.vt, VT_BOOL);
    EXPECT_EQ(shortBool.boolVal, VARIANT_FALSE);
    COleVariant error((long)DISP_E_PARAMNOTFOUND, VT_ERROR);
    EXPECT_EQ(error.vt, VT_ERROR);
    EXPECT_EQ(error.scode, DISP_E_PARAMNOTFOUND);

    COleVariant var(i4);
    var.ChangeType(VT_BSTR);
    ASSERT_EQ(var.vt, VT_BSTR);
    EXPECT_EQ(AfxStringFromBstr(var.bstrVal), "42");
    COleVariant back;
    // The two-argument form converts from another variant and leaves that one alone; var must
    // still hold "42" for the assignments further down.
    back.ChangeType(VT_I4, var);
    EXPECT_EQ(back.vt, VT_I4);
    EXPECT_EQ(back.lVal, 42);

    // What the system refuses is a COleException with its code, and the value is left as it was.
    COleVariant text("not a number");
    try {
        text.ChangeType(VT_I4);
        // Reached when ChangeType returns normally; without it a conversion that wrongly succeeded
        // would go unreported here.
        ADD_FAILURE() << "no exception";
    } catch (COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
    EXPECT_EQ(text.vt, VT_BSTR);

    // The reference to the base type makes the assignment below take a plain VARIANT rather than
    // another COleVariant.
    const VARIANT& asVariant = var;
    LPCVARIANT pConst = text;
    // The conversion gives the address of the object itself, not of a copy, so the pointer is good
    // as long as text lives.
    EXPECT_EQ(pConst, static_cast<const VARIANT*>(&text));
    COleVariant assigned;
    assigned = asVariant;
    EXPECT_EQ(AfxStringFromBstr(assigned.bstrVal), "42");
    // Assigns over a value that already holds a string, and again goes through the 932 hooks: two
    // bytes become one character.
    assigned = "\x93\xfa";
    EXPECT_EQ(std::wstring(assigned.bstrVal), L"\u65e5");
    COleVariant fromNull(static_cast<LPCVARIANT>(nullptr));
    EXPECT_EQ(fromNull.vt, VT_EMPTY);
}

// Records what its holder's pointer was when Release ran.
struct CReleaseProbe : public IUnknown {
    // Has to be set before Release can run, as Release reads through it.
    CReleaseProbe** ppHolder = nullptr;
    // Starts at an address that is neither null nor real, so the check for null passes only if
    // Release ran and saw the pointer cleared.
    CReleaseProbe* pSeenInRelease = reinterpret_cast<CReleaseProbe*>(1);
    int nReleases = 0;
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override
    {
        nReleases++;
        pSeenInRelease = *ppHolder;
        // Zero reports the last reference gone, but nothing is destroyed: the probe is a local and
        // is examined afterwards.
        return 0;
    }
};

TEST(OleHelpersTest, ReleaseInterfaceClearsBeforeReleasingAndOnlyOnce)
{
    CReleaseProbe probe;
    CReleaseProbe* pHeld = &probe;
    probe.ppHolder = &pHeld;
    ReleaseInterface(pHeld);
    EXPECT_EQ(pHeld, nullptr);
    EXPECT_EQ(probe.pSeenInRelease, nullptr) << "code run by Release finds the pointer gone";
    // The pointer is null by now, so this must do nothing; the count of 1 below shows that no
    // second Release was made.
    ReleaseInterface(pHeld);
    EXPECT_EQ(probe.nReleases, 1);

    CBstr held("abc");
    // Receive gives the address of the inner pointer for a call that returns a BSTR. Whatever is
    // stored there belongs to held from then on.
    BSTR* pSlot = held.Receive();
    EXPECT_EQ(*pSlot, nullptr) << "the old string is freed before the slot is handed out";
    *pSlot = ::SysAllocString(L"out");
    // The move takes the string over and leaves held empty, so that just one of the two
    // destructors has something to free.
    CBstr moved(std::move(held));
    EXPECT_EQ(held.Length(), 0u);
    EXPECT_EQ(moved.ToString(), "out");
    // Detach passes ownership to the caller, which is why the string is freed by hand below.
    BSTR detached = moved.Detach();
    EXPECT_EQ((BSTR)moved, nullptr);
    ::SysFreeString(detached);
}

} // namespace
