// The proxy dialogs through their controls: categories and proxies shown,
// new and deleted categories, moves, label edits, drags to another
// category, the proxy item dialog's checks, Set Proxy's OK and Cancel, and
// importing and exporting a category through a text file.
#include "app/HostFrameTest.h"

#include "app/PellbrookApp.h"
#include "pages/ModalScript.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/KeyInput.h"
#include "support/TempFolder.h"
#include "tools/ProxyDlg.h"

#include <commctrl.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

std::string g_strChosenFile;
std::vector<BOOL> g_fileBoxes;  // bOpen of each file box asked for

BOOL FakeChooseFile(BOOL bOpen, CWnd*, CString& strPath)
{
    g_fileBoxes.push_back(bOpen);
    strPath = g_strChosenFile.c_str();
    return !g_strChosenFile.empty();
}

CProxyCategory* AddCategory(CProxyList& list, const char* name, int type, BOOL translation, const char* byPass,
                            const std::vector<std::pair<const char*, const char*>>& items)
{
    CProxyCategory* p = list.Add(new CProxyCategory);
    p->m_strName = name;
    p->m_nProxyType = type;
    p->m_bTranslation = translation;
    p->m_strByPass = byPass;
    for (const auto& item : items)
        p->AddItem(item.second, item.first, 3);
    return p;
}

std::string RowText(HWND hList, int nRow, int nCol = 0)
{
    char text[512] = "";
    ListView_GetItemText(hList, nRow, nCol, text, sizeof text);
    return text;
}

std::vector<std::string> Rows(HWND hList, int nCol = 0)
{
    std::vector<std::string> rows;
    for (int i = 0; i < ListView_GetItemCount(hList); i++)
        rows.push_back(RowText(hList, i, nCol));
    return rows;
}

std::string Names(const CProxyCategory* p)
{
    std::string s;
    for (const ProxyItem* item : p->m_items)
        s += std::string(s.empty() ? "" : ",") + Text(item->m_strName);
    return s;
}

std::string Categories(const CProxyList& list)
{
    std::string s;
    for (const CProxyCategory* p : list.m_categories)
        s += std::string(s.empty() ? "" : ",") + Text(p->m_strName);
    return s;
}

int RowImage(HWND hList, int nRow)
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    ListView_GetItem(hList, &item);
    return item.iImage;
}

struct FindBoxData {
    HWND hExcept;
    HWND hFound;
};

BOOL CALLBACK FindOtherBox(HWND hWnd, LPARAM lParam)
{
    auto* p = (FindBoxData*)lParam;
    char cls[16] = "";
    ::GetClassNameA(hWnd, cls, sizeof cls);
    if (hWnd != p->hExcept && lstrcmpA(cls, "#32770") == 0 && ::IsWindowVisible(hWnd)) {
        p->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog box of this thread other than hExcept.
HWND OtherBox(HWND hExcept)
{
    FindBoxData find = {hExcept, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindOtherBox, (LPARAM)&find);
    return find.hFound;
}

// The text of a message box (its static text control).
std::string BoxText(HWND hBox)
{
    char text[1024] = "";
    ::GetDlgItemTextA(hBox, 0xFFFF, text, sizeof text);
    if (!*text)
        ::GetDlgItemTextA(hBox, 100, text, sizeof text);
    return text;
}

std::string String(UINT nID)
{
    CString s;
    s.LoadString(nID);
    return Text(s);
}

void MouseAt(POINT pt, DWORD dwFlags)
{
    ::SetCursorPos(pt.x, pt.y);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = (pt.x * 65535 + ::GetSystemMetrics(SM_CXSCREEN) / 2) / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = (pt.y * 65535 + ::GetSystemMetrics(SM_CYSCREEN) / 2) / (::GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | dwFlags;
    ::SendInput(1, &input, sizeof(INPUT));
}

POINT RowPoint(HWND hList, int nRow)
{
    RECT rc = {};
    ListView_GetItemRect(hList, nRow, &rc, LVIR_LABEL);
    POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(hList, &pt);
    return pt;
}

} // namespace

class ProxyDlgTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvproxydlg", m_folder));
        m_old.Copy(m_pMain->m_listProxy);
        m_pMain->m_listProxy.RemoveAll();
        m_pfnOldChoose = g_pfnChooseProxyFile;
        g_pfnChooseProxyFile = FakeChooseFile;
        g_strChosenFile.clear();
        g_fileBoxes.clear();
        CProxyInfoDlg::s_pfnAnswer = nullptr;
        m_bOldEnable = m_pMain->m_bEnableProxy;
        m_strOldProxy = m_pMain->m_strCurrentProxy;
        m_strOldName = m_pMain->m_strCurrentProxyName;
        m_strOldByPass = m_pMain->m_strProxyByPass;
        g_bProxyListChanged = FALSE;
    }
    void TearDown() override
    {
        if (m_dlg.m_hWnd)
            m_dlg.DestroyWindow();
        CProxyInfoDlg::s_pfnAnswer = nullptr;
        g_pfnChooseProxyFile = m_pfnOldChoose;
        m_pMain->m_listProxy.Copy(m_old);
        m_pMain->m_bEnableProxy = m_bOldEnable;
        m_pMain->m_strCurrentProxy = m_strOldProxy;
        m_pMain->m_strCurrentProxyName = m_strOldName;
        m_pMain->m_strProxyByPass = m_strOldByPass;
        g_bProxyListChanged = FALSE;
        RemoveTree(m_folder);
    }

    // Web (W1, W2), Translation (T1), Office (A, B, C; by-pass "*.office"), Home (H).
    void Fill()
    {
        CProxyList& list = m_pMain->m_listProxy;
        AddCategory(list, "Web", 1, FALSE, "", {{"W1", "http://w1.test/?u="}, {"W2", "http://w2.test/?u="}});
        AddCategory(list, "Translation", 1, TRUE, "", {{"T1", "http://t1.test/?u="}});
        AddCategory(list, "Office", 0, FALSE, "*.office", {{"A", "a.test:80"}, {"B", "b.test:80"}, {"C", "c.test:80"}});
        AddCategory(list, "Home", 0, FALSE, "<local>", {{"H", "h.test:80"}});
    }
    void Open()
    {
        ASSERT_TRUE(m_dlg.Create(IDD_PROXY, m_pMain));
        m_dlg.ShowWindow(SW_SHOW);
    }
    HWND Item(int nId) { return ::GetDlgItem(m_dlg.m_hWnd, nId); }
    HWND Cats() { return Item(IDC_PROXY_CATEGORIES); }
    HWND Proxies() { return Item(IDC_PROXY_LIST); }
    void Click(int nId) { m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), (LPARAM)Item(nId)); }
    std::string GetText(int nId)
    {
        char buffer[1024] = {};
        ::GetWindowTextA(Item(nId), buffer, sizeof buffer);
        return buffer;
    }
    void Select(HWND hList, int nRow)
    {
        ListView_SetItemState(hList, -1, 0, LVIS_SELECTED);
        if (nRow >= 0)
            ListView_SetItemState(hList, nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    int Selected(HWND hList) { return ListView_GetNextItem(hList, -1, LVNI_SELECTED); }
    void Move(int nId, int nDelta)
    {
        NMUPDOWN info = {};
        info.hdr.hwndFrom = Item(nId);
        info.hdr.idFrom = nId;
        info.hdr.code = UDN_DELTAPOS;
        info.iDelta = nDelta;
        m_dlg.SendMessage(WM_NOTIFY, nId, (LPARAM)&info);
    }
    // Runs act (which opens a box) while the script answers it.
    void WithBox(CModalScript& script, const std::function<void()>& act)
    {
        script.Start();
        act();
        EXPECT_TRUE(script.Finished()) << "steps run: " << script.StepsRun();
        EXPECT_FALSE(script.TimedOut());
        script.Reset();
    }
    // Answers the next message box with nAnswer, keeping its text.
    void AnswerBox(const std::function<void()>& act, int nAnswer, std::string* pText = nullptr)
    {
        CModalScript script;
        HWND hBox = nullptr;
        HWND hDlg = m_dlg.m_hWnd;
        script.Then([&] { return (hBox = OtherBox(hDlg)) != nullptr; },
                    [&] {
                        if (pText)
                            *pText = BoxText(hBox);
                        CModalScript::Click(hBox, nAnswer);
                    });
        WithBox(script, act);
    }
    std::string File(const std::string& name)
    {
        std::ifstream in(m_folder + "\\" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    CProxyDlg m_dlg{nullptr};
    CProxyList m_old;
    std::string m_folder;
    BOOL (*m_pfnOldChoose)(BOOL, CWnd*, CString&) = nullptr;
    BOOL m_bOldEnable = FALSE;
    CString m_strOldProxy, m_strOldName, m_strOldByPass;
};

TEST_F(ProxyDlgTest, CategoriesShowTheirProxiesAndTheOneInUse)
{
    Fill();
    m_dlg.m_strProxy = "b.test:80";
    m_dlg.m_strWebProxy = "http://w2.test/?u=";
    Open();
    EXPECT_EQ(Rows(Cats()), (std::vector<std::string>{"Web", "Translation", "Office", "Home"}));
    EXPECT_EQ((std::vector<int>{RowImage(Cats(), 0), RowImage(Cats(), 1), RowImage(Cats(), 2), RowImage(Cats(), 3)}),
              (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(Selected(Cats()), 2);
    EXPECT_EQ(Rows(Proxies()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Rows(Proxies(), 1), (std::vector<std::string>{"a.test:80", "b.test:80", "c.test:80"}));
    EXPECT_EQ(RowText(Proxies(), 0, 2), Text(ProxySpeedText(3)));
    EXPECT_EQ(Selected(Proxies()), 1);
    EXPECT_EQ(GetText(IDC_PROXY_BYPASS), "*.office");
    EXPECT_TRUE(::IsWindowEnabled(Item(IDC_PROXY_BYPASS)));

    // A web category: its proxy in use selected, no by-pass list to edit.
    Select(Cats(), 0);
    EXPECT_EQ(Rows(Proxies()), (std::vector<std::string>{"W1", "W2"}));
    EXPECT_EQ(Selected(Proxies()), 1);
    EXPECT_EQ(GetText(IDC_PROXY_BYPASS), "");
    EXPECT_FALSE(::IsWindowEnabled(Item(IDC_PROXY_BYPASS)));
    EXPECT_EQ(Text(m_dlg.m_pList->GetAt(0)->m_strByPass), "");
    Select(Proxies(), 0);
    EXPECT_EQ(Text(m_dlg.m_strWebProxy), "http://w1.test/?u=");
    EXPECT_EQ(Text(m_dlg.m_strProxy), "b.test:80");

    // Choosing a proxy server makes its category the one in use; the by-pass edit is the category's.
    Select(Cats(), 3);
    Select(Proxies(), 0);
    EXPECT_EQ(Text(m_dlg.m_strProxy), "h.test:80");
    EXPECT_EQ(m_dlg.m_nProxyCategory, 3);
    ::SetWindowTextA(Item(IDC_PROXY_BYPASS), "<local> *.home");
    EXPECT_EQ(Text(m_dlg.m_pList->GetAt(3)->m_strByPass), "<local> *.home");
    EXPECT_EQ(Text(m_pMain->m_listProxy.GetAt(3)->m_strByPass), "<local>") << "only the copy changes";
}

TEST_F(ProxyDlgTest, NewCategoriesAreNamedInTurnAndTheirNameIsEdited)
{
    Fill();
    Open();
    for (const char* expected : {"Proxy Server", "Proxy Server1", "Proxy Server2"}) {
        Click(IDC_PROXY_CATEGORY_INSERT);
        int nRow = ListView_GetItemCount(Cats()) - 1;
        EXPECT_EQ(RowText(Cats(), nRow), expected);
        EXPECT_EQ(Selected(Cats()), nRow);
        EXPECT_EQ(RowImage(Cats(), nRow), 1);
        EXPECT_EQ(GetText(IDC_PROXY_BYPASS), "<local>");
        EXPECT_EQ(ListView_GetItemCount(Proxies()), 0);
        HWND hEdit = ListView_GetEditControl(Cats());
        ASSERT_NE(hEdit, nullptr) << "the new name is being edited";
        ListView_CancelEditLabel(Cats());
    }
    const CProxyCategory* pNew = m_dlg.m_pList->GetAt(4);
    EXPECT_TRUE(pNew->IsServerCategory());
    EXPECT_EQ(Text(pNew->m_strByPass), "<local>");

    // A label edit, trimmed, names the row and the category; so for a proxy.
    auto endEdit = [&](HWND hList, int nId, int nRow, const char* text) {
        NMLVDISPINFOA info = {};
        info.hdr.hwndFrom = hList;
        info.hdr.idFrom = nId;
        info.hdr.code = LVN_ENDLABELEDITA;
        info.item.iItem = nRow;
        info.item.pszText = const_cast<char*>(text);
        m_dlg.SendMessage(WM_NOTIFY, nId, (LPARAM)&info);
    };
    endEdit(Cats(), IDC_PROXY_CATEGORIES, 4, "  Mine  ");
    EXPECT_EQ(RowText(Cats(), 4), "Mine");
    EXPECT_EQ(Text(pNew->m_strName), "Mine");
    endEdit(Cats(), IDC_PROXY_CATEGORIES, 3, nullptr);  // cancelled
    EXPECT_EQ(Text(m_dlg.m_pList->GetAt(3)->m_strName), "Home");
    Select(Cats(), 2);
    endEdit(Proxies(), IDC_PROXY_LIST, 1, " Bee ");
    EXPECT_EQ(RowText(Proxies(), 1), "Bee");
    EXPECT_EQ(Names(m_dlg.m_pList->GetAt(2)), "A,Bee,C");
}

TEST_F(ProxyDlgTest, DeletingACategoryAsksFirst)
{
    Fill();
    m_dlg.m_strProxy = "a.test:80";
    m_dlg.m_strWebProxy = "http://w1.test/?u=";
    Open();
    std::string text;
    AnswerBox([&] { Click(IDC_PROXY_CATEGORY_DELETE); }, IDNO, &text);
    EXPECT_EQ(text, String(IDS_PROXY_DELETE_CATEGORY));
    EXPECT_EQ(Categories(*m_dlg.m_pList), "Web,Translation,Office,Home");
    EXPECT_EQ(Text(m_dlg.m_strProxy), "a.test:80");

    // Yes: the category holding the proxy in use goes with it; the next row is shown.
    AnswerBox([&] { Click(IDC_PROXY_CATEGORY_DELETE); }, IDYES);
    EXPECT_EQ(Categories(*m_dlg.m_pList), "Web,Translation,Home");
    EXPECT_EQ(Rows(Cats()), (std::vector<std::string>{"Web", "Translation", "Home"}));
    EXPECT_EQ(Text(m_dlg.m_strProxy), "");
    EXPECT_EQ(Selected(Cats()), 2);
    EXPECT_EQ(Rows(Proxies()), std::vector<std::string>{"H"});
    EXPECT_EQ(m_dlg.m_nProxyCategory, 2);

    // The last row deleted: the first is shown. A web category takes the web proxy in use.
    AnswerBox([&] { Click(IDC_PROXY_CATEGORY_DELETE); }, IDYES);
    EXPECT_EQ(Selected(Cats()), 0);
    EXPECT_EQ(Rows(Proxies()), (std::vector<std::string>{"W1", "W2"}));
    AnswerBox([&] { Click(IDC_PROXY_CATEGORY_DELETE); }, IDYES);
    EXPECT_EQ(Text(m_dlg.m_strWebProxy), "");
    AnswerBox([&] { Click(IDC_PROXY_CATEGORY_DELETE); }, IDYES);
    EXPECT_EQ(m_dlg.m_pList->GetSize(), 0);
    EXPECT_EQ(ListView_GetItemCount(Proxies()), 0);
    EXPECT_EQ(m_dlg.m_nShownCategory, -1);
    Click(IDC_PROXY_INSERT);  // no category: nothing to insert into, no crash
    Click(IDC_PROXY_CATEGORY_DELETE);
}

TEST_F(ProxyDlgTest, UpDownControlsMoveProxiesAndCategories)
{
    Fill();
    Open();
    Select(Proxies(), 0);
    Move(IDC_PROXY_MOVE, 1);
    Move(IDC_PROXY_MOVE, 1);
    Move(IDC_PROXY_MOVE, 1);  // at the end already
    EXPECT_EQ(Rows(Proxies()), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(Names(m_dlg.m_pList->GetAt(2)), "B,C,A");
    EXPECT_EQ(Text(m_dlg.m_pList->GetAt(2)->GetAt(2)->m_strAddress), "a.test:80");
    EXPECT_EQ(Selected(Proxies()), 2);
    Move(IDC_PROXY_MOVE, -1);
    EXPECT_EQ(Names(m_dlg.m_pList->GetAt(2)), "B,A,C");

    // Office up twice: it keeps its picture, stays selected and shown.
    Move(IDC_PROXY_CATEGORY_MOVE, -1);
    Move(IDC_PROXY_CATEGORY_MOVE, -1);
    Move(IDC_PROXY_CATEGORY_MOVE, -1);
    EXPECT_EQ(Categories(*m_dlg.m_pList), "Office,Web,Translation,Home");
    EXPECT_EQ(Rows(Cats()), (std::vector<std::string>{"Office", "Web", "Translation", "Home"}));
    EXPECT_EQ(RowImage(Cats(), 0), 1);
    EXPECT_EQ(RowImage(Cats(), 1), 0);
    EXPECT_EQ(Selected(Cats()), 0);
    EXPECT_EQ(m_dlg.m_nShownCategory, 0);
    EXPECT_EQ(Rows(Proxies()), (std::vector<std::string>{"B", "A", "C"}));
}

TEST_F(ProxyDlgTest, ProxiesInsertedEditedAndDeleted)
{
    Fill();
    m_dlg.m_strProxy = "b.test:80";
    Open();
    struct Answer {
        const char* name;
        const char* url;
        int speed;
    };
    std::vector<Answer> answers = {{"New", "  n.test:80 ", 5}, {"Edited", " e.test:81", 1}};
    size_t nNext = 0;
    static std::function<INT_PTR(CProxyInfoDlg&)> s_answer;
    std::vector<std::string> seen;
    s_answer = [&](CProxyInfoDlg& dlg) -> INT_PTR {
        seen.push_back(Text(dlg.m_strName) + "|" + Text(dlg.m_strUrl) + "|" + std::to_string(dlg.m_nSpeed));
        const Answer& a = answers[nNext++];
        dlg.m_strName = a.name;
        dlg.m_strUrl = a.url;
        dlg.m_nSpeed = a.speed;
        return IDOK;
    };
    CProxyInfoDlg::s_pfnAnswer = [](CProxyInfoDlg& dlg) { return s_answer(dlg); };

    // Inserted after the selected row, its address trimmed.
    Click(IDC_PROXY_INSERT);
    EXPECT_EQ(Rows(Proxies()), (std::vector<std::string>{"A", "B", "New", "C"}));
    const CProxyCategory* pOffice = m_dlg.m_pList->GetAt(2);
    EXPECT_EQ(Text(pOffice->GetAt(2)->m_strAddress), "n.test:80");
    EXPECT_EQ(pOffice->GetAt(2)->m_nSpeed, 5);
    EXPECT_EQ(RowText(Proxies(), 2, 2), Text(ProxySpeedText(5)));

    // The selected row edited: it stays the proxy in use under its new address.
    Click(IDC_PROXY_EDIT);
    EXPECT_EQ(seen, (std::vector<std::string>{"|http://|3", "B|b.test:80|3"}));
    EXPECT_EQ(Rows(Proxies()), (std::vector<std::string>{"A", "Edited", "New", "C"}));
    EXPECT_EQ(RowText(Proxies(), 1, 1), "e.test:81");
    EXPECT_EQ(pOffice->GetAt(1)->m_nSpeed, 1);
    EXPECT_EQ(Text(m_dlg.m_strProxy), "e.test:81");

    // Deleted: the next row is selected and in use; the last row deleted leaves none in use.
    Click(IDC_PROXY_DELETE);
    EXPECT_EQ(Names(pOffice), "A,New,C");
    EXPECT_EQ(Selected(Proxies()), 1);
    EXPECT_EQ(Text(m_dlg.m_strProxy), "n.test:80");
    Select(Proxies(), 2);
    Click(IDC_PROXY_DELETE);
    EXPECT_EQ(Names(pOffice), "A,New");
    EXPECT_EQ(Text(m_dlg.m_strProxy), "");
    EXPECT_EQ(Names(m_pMain->m_listProxy.GetAt(2)), "A,B,C") << "the frame's list is untouched";
    s_answer = nullptr;
}

TEST_F(ProxyDlgTest, TheProxyItemDialogRefusesEmptyFieldsAndUserNames)
{
    struct Case {
        const char* name;
        const char* url;
        UINT nMessage;  // 0: OK closes the dialog
    } cases[] = {
        {"", "a.test:80", IDS_PROXY_NAME_EMPTY},
        {"A", "", IDS_PROXY_URL_EMPTY},
        {"", "", IDS_PROXY_NAME_EMPTY},
        {"A", "http://me:secret@a.test:80", IDS_PROXY_CREDENTIALS_REFUSED},
        {"A", "a.test:80", 0},
    };
    CProxyInfoDlg dlg;
    dlg.m_strName = "Old";
    dlg.m_strUrl = "old.test:1";
    dlg.m_nSpeed = 9;  // outside the list: kept unless another is chosen
    std::vector<std::string> texts;
    HWND hDlg = nullptr;
    CModalScript script;
    script.Then([&] { return (hDlg = OtherBox(nullptr)) != nullptr; },
                [&] { EXPECT_EQ(CModalScript::ItemText(hDlg, IDC_PROXYINFO_URL), "old.test:1"); });
    for (const Case& c : cases) {
        script.Then([&] {
            ::SetDlgItemTextA(hDlg, IDC_PROXYINFO_NAME, c.name);
            ::SetDlgItemTextA(hDlg, IDC_PROXYINFO_URL, c.url);
            CModalScript::Click(hDlg, IDOK);
        });
        if (!c.nMessage)
            continue;
        auto hBox = std::make_shared<HWND>();
        script.Then([&, hBox] { return (*hBox = OtherBox(hDlg)) != nullptr; },
                    [&, hBox] {
                        texts.push_back(BoxText(*hBox));
                        CModalScript::Click(*hBox, IDOK);
                    });
        script.Then([&, hBox] { return !::IsWindow(*hBox); }, [&] {
            EXPECT_TRUE(::IsWindowVisible(hDlg)) << "the dialog stays open";
        });
    }
    WithBox(script, [&] { EXPECT_EQ(dlg.DoModal(), IDOK); });
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], String(IDS_PROXY_NAME_EMPTY));
    EXPECT_EQ(texts[1], String(IDS_PROXY_URL_EMPTY));
    EXPECT_EQ(texts[2], String(IDS_PROXY_NAME_EMPTY));
    EXPECT_EQ(texts[3].find(String(IDS_PROXY_CREDENTIALS_REFUSED)), 0u);
    EXPECT_EQ(texts[3].find("secret"), std::string::npos) << "the secret is not shown";
    EXPECT_EQ(Text(dlg.m_strName), "A");
    EXPECT_EQ(Text(dlg.m_strUrl), "a.test:80");
    EXPECT_EQ(dlg.m_nSpeed, 9);
}

TEST_F(ProxyDlgTest, ProxiesDraggedToAnotherCategoryMoveOrWithCtrlCopy)
{
    Fill();
    CProxyDlg dlg;
    HWND hBox = nullptr, hCats = nullptr, hList = nullptr;
    struct Drag {
        const char* proxy;
        int target;
        bool ctrl;
        const char* office;  // Office's proxies afterwards
        const char* home;
        bool refused;
    } drags[] = {
        {"A", 3, true, "A,B,C", "H,A", false},
        {"B", 3, false, "A,C", "H,A,B", false},
        {"C", 0, false, "A,C", "H,A,B", true},  // a web category takes no proxy server
    };
    std::vector<std::string> office, home, boxes;
    auto rowOf = [&](const char* text) {
        for (int i = 0; i < ListView_GetItemCount(hList); i++)
            if (RowText(hList, i) == text)
                return i;
        return -1;
    };
    CModalScript script;
    script.Then([&] { return (hBox = OtherBox(nullptr)) != nullptr; },
                [&] {
                    ::SetForegroundWindow(hBox);
                    hCats = ::GetDlgItem(hBox, IDC_PROXY_CATEGORIES);
                    hList = ::GetDlgItem(hBox, IDC_PROXY_LIST);
                });
    int nDrag = 0;
    for (const Drag& d : drags) {
        auto pt = std::make_shared<POINT>();
        // Each press away from the last one, which a press there would make a double click.
        int nShift = 12 * nDrag++;
        script.Then([&, pt, nShift] {
            *pt = RowPoint(hList, rowOf(d.proxy));
            pt->x += nShift;
            MouseAt(*pt, MOUSEEVENTF_LEFTDOWN);
        });
        for (int i = 1; i <= 3; i++)
            script.Then([&, pt, i] { MouseAt({pt->x, pt->y + 4 * i}, 0); });
        script.Then([&] { return dlg.m_bDragging != FALSE; }, [&] { MouseAt(RowPoint(hCats, d.target), 0); });
        script.Then([&] { return dlg.m_nDropTarget == d.target; },
                    [&] {
                        if (d.ctrl)
                            SendKeyEvent(VK_CONTROL, false);
                        MouseAt(RowPoint(hCats, d.target), MOUSEEVENTF_LEFTUP);
                    });
        if (d.refused) {
            auto hMessage = std::make_shared<HWND>();
            script.Then([&, hMessage] { return (*hMessage = OtherBox(hBox)) != nullptr; },
                        [&, hMessage] {
                            boxes.push_back(BoxText(*hMessage));
                            CModalScript::Click(*hMessage, IDOK);
                        });
            script.Then([&, hMessage] { return !::IsWindow(*hMessage); }, [] {});
        }
        script.Then([&] { return !dlg.m_bDragging; },
                    [&] {
                        if (d.ctrl)
                            SendKeyEvent(VK_CONTROL, true);
                        office.push_back(Names(dlg.m_pList->GetAt(2)));
                        home.push_back(Names(dlg.m_pList->GetAt(3)));
                    });
    }
    script.Then([&] { CModalScript::Click(hBox, IDOK); });
    WithBox(script, [&] { EXPECT_EQ(dlg.DoModal(), IDOK); });
    ASSERT_EQ(office.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(office[i], drags[i].office) << drags[i].proxy;
        EXPECT_EQ(home[i], drags[i].home) << drags[i].proxy;
    }
    EXPECT_EQ(boxes, std::vector<std::string>{String(IDS_PROXY_CANT_MOVE)});
    EXPECT_EQ(Names(m_pMain->m_listProxy.GetAt(3)), "H,A,B");
    EXPECT_EQ(Text(m_pMain->m_listProxy.GetAt(3)->GetAt(2)->m_strAddress), "b.test:80");
}

TEST_F(ProxyDlgTest, SetProxyOkTakesTheWorkingListAndTheChosenProxyCancelDiscardsIt)
{
    Fill();
    m_pMain->m_bEnableProxy = FALSE;
    m_pMain->m_strCurrentProxy = "a.test:80";
    m_pMain->m_strCurrentProxyName = "A";
    m_pMain->m_strProxyByPass = "*.office";
    HWND hMain = m_pMain->m_hWnd;
    for (int nButton : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(nButton == IDOK ? "OK" : "Cancel");
        CModalScript script;
        HWND hBox = nullptr;
        script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                    [&] {
                        HWND hCats = ::GetDlgItem(hBox, IDC_PROXY_CATEGORIES);
                        HWND hList = ::GetDlgItem(hBox, IDC_PROXY_LIST);
                        EXPECT_EQ(ListView_GetNextItem(hCats, -1, LVNI_SELECTED), 2) << "opens on the third";
                        EXPECT_EQ(ListView_GetNextItem(hList, -1, LVNI_SELECTED), 0) << "the proxy in use";
                        // Home's proxy chosen; a new proxy-server category added.
                        ListView_SetItemState(hCats, 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                        ListView_SetItemState(hList, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                        ::SendMessageA(::GetDlgItem(hBox, IDC_PROXY_ENABLE), BM_SETCHECK, BST_CHECKED, 0);
                        ::SendMessageA(hBox, WM_COMMAND, IDC_PROXY_CATEGORY_INSERT, 0);
                        ListView_CancelEditLabel(hCats);
                        CModalScript::Click(hBox, nButton);
                    });
        script.Start();
        m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_PROXY_SET);
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_TRUE(g_bProxyListChanged);
    EXPECT_EQ(Categories(m_pMain->m_listProxy), "Web,Translation,Office,Home,Proxy Server");
    EXPECT_TRUE(m_pMain->m_bEnableProxy);
    EXPECT_EQ(Text(m_pMain->m_strCurrentProxy), "h.test:80");
    EXPECT_EQ(Text(m_pMain->m_strProxyByPass), "<local>") << "Home's, not the third category's";
}

TEST_F(ProxyDlgTest, SetProxyAfterCancelChangesNothing)
{
    Fill();
    m_pMain->m_strCurrentProxy = "a.test:80";
    m_pMain->m_strProxyByPass = "*.office";
    HWND hMain = m_pMain->m_hWnd;
    CModalScript script;
    HWND hBox = nullptr;
    script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                [&] {
                    ::SendMessageA(hBox, WM_COMMAND, IDC_PROXY_CATEGORY_INSERT, 0);
                    ListView_CancelEditLabel(::GetDlgItem(hBox, IDC_PROXY_CATEGORIES));
                    CModalScript::Click(hBox, IDCANCEL);
                });
    script.Start();
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_PROXY_SET);
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(g_bProxyListChanged);
    EXPECT_EQ(Categories(m_pMain->m_listProxy), "Web,Translation,Office,Home");
    EXPECT_EQ(Text(m_pMain->m_strCurrentProxy), "a.test:80");
    EXPECT_EQ(Text(m_pMain->m_strProxyByPass), "*.office");
}

class ProxyFileTest : public ProxyDlgTest {
protected:
    void SetUp() override
    {
        ProxyDlgTest::SetUp();
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        AfxGetApp()->m_pszProfileName = _strdup((m_folder + "\\Korvalo.ini").c_str());
    }
    void TearDown() override
    {
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        ProxyDlgTest::TearDown();
    }
    // Runs a command whose category box gets this name (or row), clean check,
    // and whose message box (when one comes) is read.
    void RunWithCategory(UINT nCommand, const char* name, int nRow, bool bClean, std::string* pMessage = nullptr,
                         bool* pCleanEnabled = nullptr)
    {
        HWND hMain = m_pMain->m_hWnd;
        CModalScript script;
        HWND hBox = nullptr;
        script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                    [&] {
                        HWND hCombo = ::GetDlgItem(hBox, IDC_SELECT_PROXY_NAME);
                        if (pCleanEnabled)
                            *pCleanEnabled = ::IsWindowEnabled(::GetDlgItem(hBox, IDC_SELECT_PROXY_CLEAN)) != FALSE;
                        m_combo.clear();
                        for (int i = 0; i < (int)::SendMessageA(hCombo, CB_GETCOUNT, 0, 0); i++) {
                            char text[256] = "";
                            ::SendMessageA(hCombo, CB_GETLBTEXT, i, (LPARAM)text);
                            m_combo.push_back(text);
                        }
                        if (nRow >= 0)
                            ::SendMessageA(hCombo, CB_SETCURSEL, nRow, 0);
                        else
                            ::SetWindowTextA(hCombo, name);
                        if (bClean)
                            ::SendMessageA(::GetDlgItem(hBox, IDC_SELECT_PROXY_CLEAN), BM_SETCHECK, BST_CHECKED, 0);
                        CModalScript::Click(hBox, IDOK);
                    });
        if (pMessage) {
            HWND hFirst = nullptr;
            script.Then([&] { return !::IsWindow(hBox) || !::IsWindowVisible(hBox); }, [&] { hFirst = hBox; });
            script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr && hBox != hFirst; },
                        [&] {
                            *pMessage = BoxText(hBox);
                            CModalScript::Click(hBox, IDOK);
                        });
        }
        script.Start();
        m_pMain->SendMessage(WM_COMMAND, nCommand);
        EXPECT_TRUE(script.Finished()) << "steps run: " << script.StepsRun();
        EXPECT_FALSE(script.TimedOut());
    }
    std::vector<std::string> m_combo;
    LPCTSTR m_pszOldProfile = nullptr;
};

TEST_F(ProxyFileTest, ACategoryExportedAndImportedBack)
{
    Fill();
    m_pMain->m_listProxy.GetAt(2)->AddItem("socks=s.test:1080", "Socks", 3);
    g_strChosenFile = m_folder + "\\office.txt";
    bool bCleanEnabled = true;
    RunWithCategory(ID_TOOLS_PROXY_EXPORT, nullptr, 0, false, nullptr, &bCleanEnabled);
    EXPECT_EQ(m_combo, (std::vector<std::string>{"Office", "Home"})) << "proxy-server categories only";
    EXPECT_FALSE(bCleanEnabled);
    EXPECT_EQ(g_fileBoxes, std::vector<BOOL>{FALSE});
    EXPECT_EQ(File("office.txt"),
              "a.test:80@HTTP#A\r\nb.test:80@HTTP#B\r\nc.test:80@HTTP#C\r\ns.test:1080@SOCKS#Socks\r\n");
    EXPECT_FALSE(g_bProxyListChanged) << "an export changes no list";

    // A typed name no category has: nothing is written.
    g_strChosenFile = m_folder + "\\none.txt";
    RunWithCategory(ID_TOOLS_PROXY_EXPORT, "Nowhere", -1, false);
    EXPECT_EQ(::GetFileAttributesA(g_strChosenFile.c_str()), INVALID_FILE_ATTRIBUTES);

    // Into Home: new addresses appended, a known one refreshed, nothing twice.
    std::ofstream(m_folder + "\\in.txt", std::ios::binary)
        << "h.test:80#Home again&5\r\n" << File("office.txt") << "\r\n@@@@\r\n";
    g_strChosenFile = m_folder + "\\in.txt";
    g_fileBoxes.clear();
    RunWithCategory(ID_TOOLS_PROXY_IMPORT, nullptr, 1, false);
    RunWithCategory(ID_TOOLS_PROXY_IMPORT, nullptr, 1, false);
    EXPECT_EQ(g_fileBoxes, (std::vector<BOOL>{TRUE, TRUE}));
    const CProxyCategory* pHome = m_pMain->m_listProxy.GetAt(3);
    EXPECT_EQ(Names(pHome), "Home again,A,B,C,Socks");
    EXPECT_EQ(pHome->GetAt(0)->m_nSpeed, 0);
    EXPECT_EQ(Text(pHome->GetAt(4)->m_strAddress), "socks=s.test:1080");
    EXPECT_TRUE(g_bProxyListChanged);
    EXPECT_TRUE(m_pMain->m_bSaveSettingsPending);

    // A typed name makes a new proxy-server category; Clean Category empties the target first.
    RunWithCategory(ID_TOOLS_PROXY_IMPORT, "Imported", -1, false);
    ASSERT_EQ(m_pMain->m_listProxy.GetSize(), 5);
    const CProxyCategory* pNew = m_pMain->m_listProxy.GetAt(4);
    EXPECT_EQ(Text(pNew->m_strName), "Imported");
    EXPECT_TRUE(pNew->IsServerCategory());
    EXPECT_EQ(Text(pNew->m_strByPass), "<local>");
    EXPECT_EQ(pNew->GetSize(), 5);
    std::ofstream(m_folder + "\\one.txt", std::ios::binary) << "o.test:1#One\r\n";
    g_strChosenFile = m_folder + "\\one.txt";
    RunWithCategory(ID_TOOLS_PROXY_IMPORT, nullptr, 0, true);
    EXPECT_EQ(Names(m_pMain->m_listProxy.GetAt(2)), "One");
}

TEST_F(ProxyFileTest, FilesThatCannotBeReadOrWrittenAndSecretsAreTold)
{
    Fill();
    std::string message;
    g_strChosenFile = m_folder + "\\missing.txt";
    RunWithCategory(ID_TOOLS_PROXY_IMPORT, "Never", -1, true, &message);
    EXPECT_NE(message.find(g_strChosenFile), std::string::npos) << message;
    EXPECT_EQ(Categories(m_pMain->m_listProxy), "Web,Translation,Office,Home") << "nothing changed";

    g_strChosenFile = m_folder + "\\a folder";
    ::CreateDirectoryA(g_strChosenFile.c_str(), nullptr);
    message.clear();
    RunWithCategory(ID_TOOLS_PROXY_EXPORT, nullptr, 0, false, &message);
    EXPECT_NE(message.find(g_strChosenFile), std::string::npos) << message;

    std::ofstream(m_folder + "\\secret.txt", std::ios::binary)
        << "me:secret@p.test:8080#Mine\r\nok.test:80\r\nyou@q.test:1\r\n";
    g_strChosenFile = m_folder + "\\secret.txt";
    message.clear();
    RunWithCategory(ID_TOOLS_PROXY_IMPORT, nullptr, 1, false, &message);
    EXPECT_EQ(Names(m_pMain->m_listProxy.GetAt(3)), "H,ok.test:80");
    EXPECT_EQ(message.find(String(IDS_PROXY_CREDENTIALS_REFUSED)), 0u) << message;
    EXPECT_NE(message.find('2'), std::string::npos) << message;
    EXPECT_EQ(message.find("secret"), std::string::npos);
    EXPECT_EQ(message.find("p.test"), std::string::npos);
}

TEST_F(ProxyDlgTest, ACategoryOfTenThousandProxiesIsShownEditedAndHandedBackWhole)
{
    CProxyList& list = m_pMain->m_listProxy;
    CProxyCategory* pBig = AddCategory(list, "Big", 0, FALSE, "<local>", {});
    for (int i = 0; i < 10000; i++)
        pBig->AddItem(("p" + std::to_string(i) + ".test:80").c_str(), ("P" + std::to_string(i)).c_str(), i % 6);
    m_dlg.m_nProxyCategory = 0;
    m_dlg.m_strProxy = "p9999.test:80";
    Open();
    ASSERT_EQ(ListView_GetItemCount(Proxies()), 10000);
    EXPECT_EQ(Selected(Proxies()), 9999);
    Move(IDC_PROXY_MOVE, -1);
    Click(IDC_PROXY_DELETE);  // P9999, now the second last
    EXPECT_EQ(Text(m_dlg.m_strProxy), "p9998.test:80");
    Click(IDOK);
    ASSERT_EQ(list.GetAt(0)->GetSize(), 9999);
    EXPECT_EQ(Text(list.GetAt(0)->GetAt(9998)->m_strName), "P9998");
    EXPECT_EQ(list.GetAt(0)->GetAt(1234)->m_nSpeed, 1234 % 6);
}

TEST_F(ProxyDlgTest, TheDialogsAreTranslatedFromTheirSectionsWhenALanguageFileIsUsed)
{
    std::string path = m_folder + "\\lang.ini";
    std::ofstream(path, std::ios::binary)
        << "[Information]\r\nLanguage=Other\r\n[StringTable]\r\n61311=Relay\r\n"
        << "[DialogProxy]\r\nCaption=Proxies\r\n1006=Use a proxy server\r\n"
        << "[DialogProxyInfo]\r\nCaption=One proxy\r\n1405=Called:\r\n1113=\\nDead\\nCrawl\\nSlow\\nFine\\nQuick\\nRapid\r\n"
        << "[DialogSelectProxy]\r\nCaption=Which category\r\n1120=Empty it first\r\n";
    BOOL bOldUse = theApp.m_bUseLngFile;
    CString strOldFile = theApp.m_strLngFile;
    theApp.m_bUseLngFile = TRUE;
    theApp.m_strLngFile = path.c_str();
    theApp.LoadLngFile(theApp.m_strLngFile);
    auto caption = [](CWnd& wnd) {
        char text[256] = "";
        ::GetWindowTextA(wnd.m_hWnd, text, sizeof text);
        return std::string(text);
    };
    Open();
    std::vector<std::string> texts = {caption(m_dlg), GetText(IDC_PROXY_ENABLE)};
    Click(IDC_PROXY_CATEGORY_INSERT);
    ListView_CancelEditLabel(Cats());
    texts.push_back(RowText(Cats(), 0));
    m_dlg.DestroyWindow();

    CProxyInfoDlg info;
    info.m_nSpeed = 4;
    ASSERT_TRUE(info.Create(IDD_PROXY_INFO, m_pMain));
    texts.push_back(caption(info));
    texts.push_back(CModalScript::ItemText(info.m_hWnd, IDC_PROXYINFO_NAME_LABEL));
    HWND hSpeed = ::GetDlgItem(info.m_hWnd, IDC_PROXYINFO_SPEED);
    char speed[64] = "";
    ::SendMessageA(hSpeed, CB_GETLBTEXT, ::SendMessageA(hSpeed, CB_GETCURSEL, 0, 0), (LPARAM)speed);
    texts.push_back(speed);
    info.DestroyWindow();

    CSelectProxyDlg select;
    ASSERT_TRUE(select.Create(IDD_SELECT_PROXY, m_pMain));
    texts.push_back(caption(select));
    texts.push_back(CModalScript::ItemText(select.m_hWnd, IDC_SELECT_PROXY_CLEAN));
    select.DestroyWindow();

    theApp.m_bUseLngFile = bOldUse;
    theApp.m_strLngFile = strOldFile;
    theApp.LoadLngFile(theApp.m_strLngFile);
    EXPECT_EQ(texts, (std::vector<std::string>{"Proxies", "Use a proxy server", "Relay", "One proxy", "Called:", "Quick",
                                               "Which category", "Empty it first"}));
}
