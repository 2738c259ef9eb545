// Send Page, Send Link, the mail and contacts programs and Edit on loopback
// pages of the built-in engine, with the registry, the shell and the mail
// system replaced: what is written, sent, started and said, and what is
// left behind.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "tools/MailHandOff.h"
#include "tools/UrlCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// The fakes' record. The send call runs on the sending thread.
struct HandOffRecord {
    std::mutex lock;
    std::map<std::string, std::string> keys;   // "root|key" -> default value
    std::vector<std::string> starts;           // program|arguments|folder
    std::vector<std::string> said;
    std::vector<std::string> sentPaths;
    std::vector<std::string> sentTexts;        // the file as the mail system saw it
    ULONG nSendResult = 0;
    int nSendsDone = 0;
} g_rec;

std::string RootName(HKEY hRoot)
{
    return hRoot == HKEY_CURRENT_USER ? "HKCU" : hRoot == HKEY_LOCAL_MACHINE ? "HKLM" : "HKCR";
}

BOOL FakeReadKey(HKEY hRoot, LPCTSTR lpszKey, CString& strValue)
{
    std::lock_guard<std::mutex> hold(g_rec.lock);
    auto it = g_rec.keys.find(RootName(hRoot) + "|" + lpszKey);
    if (it == g_rec.keys.end())
        return FALSE;
    strValue = it->second.c_str();
    return TRUE;
}

BOOL FakeShellStart(LPCTSTR lpszProgram, LPCTSTR lpszArguments, LPCTSTR lpszDirectory)
{
    std::lock_guard<std::mutex> hold(g_rec.lock);
    g_rec.starts.push_back(std::string(lpszProgram) + "|" + lpszArguments + "|" +
                           (lpszDirectory ? lpszDirectory : "(none)"));
    return TRUE;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ULONG FakeSendDocuments(LPCTSTR lpszPath)
{
    std::string text = ReadWhole(lpszPath);
    std::lock_guard<std::mutex> hold(g_rec.lock);
    g_rec.sentPaths.push_back(lpszPath);
    g_rec.sentTexts.push_back(text);
    return g_rec.nSendResult;
}

void FakeSay(LPCTSTR lpszText)
{
    std::lock_guard<std::mutex> hold(g_rec.lock);
    g_rec.said.push_back(lpszText);
}

BOOL FakeCache(const CString& strUrl, CString& strFile)
{
    std::lock_guard<std::mutex> hold(g_rec.lock);
    auto it = g_rec.keys.find("cache|" + Text(strUrl));
    if (it == g_rec.keys.end())
        return FALSE;
    strFile = it->second.c_str();
    return TRUE;
}

bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Folder(const std::string& path)
{
    return path.substr(0, path.rfind('\\') + 1);
}

std::string TempFolder()
{
    char sz[MAX_PATH + 1] = "";
    ::GetTempPathA(MAX_PATH, sz);
    return sz;
}

std::string LangText(UINT nId)
{
    CString text;
    LoadLngString(text, nId);
    return Text(text);
}

class MailWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        m_old = g_mailSystem;
        m_pfnOldCache = g_pfnFindUrlCacheFile;
        g_mailSystem = {FakeReadKey, FakeShellStart, FakeSendDocuments, FakeSay};
        g_pfnFindUrlCacheFile = FakeCache;
        std::lock_guard<std::mutex> hold(g_rec.lock);
        g_rec.keys.clear();
        g_rec.starts.clear();
        g_rec.said.clear();
        g_rec.sentPaths.clear();
        g_rec.sentTexts.clear();
        g_rec.nSendResult = 0;
    }
    void TearDown() override
    {
        PageTestSuite::TearDown();
        g_mailSystem = m_old;
        g_pfnFindUrlCacheFile = m_pfnOldCache;
    }

    CPellbrookView* OpenBytes(const char* path, const std::string& body)
    {
        CTestHttpResponse page;
        page.body = body;
        s_server->SetResponse(path, page);
        std::string url = Url(path);
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        if (!pFrame || !WaitLoaded(pFrame->m_pView, url))
            return nullptr;
        return pFrame->m_pView;
    }
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }
    size_t Sent()
    {
        std::lock_guard<std::mutex> hold(g_rec.lock);
        return g_rec.sentPaths.size();
    }
    // One send has been made and its thread has deleted what it wrote.
    bool SentAndCleared(size_t nSends)
    {
        std::lock_guard<std::mutex> hold(g_rec.lock);
        return g_rec.sentPaths.size() == nSends && !Exists(g_rec.sentPaths.back()) &&
               !Exists(Folder(g_rec.sentPaths.back()));
    }

    MailSystem m_old = {};
    BOOL (*m_pfnOldCache)(const CString&, CString&) = nullptr;
};

// ---- Send Page --------------------------------------------------------------------------

TEST_F(MailWindowTest, SendPageMailsASafelyNamedCopyFromAPrivateFolderAndRemovesIt)
{
    Command(ID_FILE_SEND_PAGE);
    EXPECT_EQ(Sent(), 0u) << "no page, nothing sent";

    // A title that would climb out of the temporary folder.
    ASSERT_NE(OpenBytes("/mail/dir/page.html",
                        "<html><head><title>..\\..\\..\\evil \"x\"</title></head>\r\n"
                        "<body><a href=\"next.html\">next</a></body></html>"),
              nullptr);
    std::string decoy = TempFolder() + "..\\evil \"x\".html";
    Command(ID_FILE_SEND_PAGE);
    ASSERT_TRUE(PumpUntil([&] { return SentAndCleared(1); }));
    std::string path = g_rec.sentPaths[0];
    std::string folder = Folder(path);
    EXPECT_EQ(path.substr(folder.size()), ".._.._.._evil _x_.html");
    EXPECT_EQ(folder.compare(0, TempFolder().size() + 11, TempFolder() + "KorvaloMail"), 0) << folder;
    EXPECT_EQ(folder.find("..", TempFolder().size()), std::string::npos) << folder;
    const std::string& text = g_rec.sentTexts[0];
    std::string base = "<BASE HREF=\"" + Url("/mail/dir/") + "\">\n";
    EXPECT_EQ(text.compare(0, base.size(), base), 0) << text;
    EXPECT_NE(text.find("href=\"next.html\""), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "lines end in LF";
    EXPECT_FALSE(Exists(path.substr(0, path.size() - 5) + ".htm0"));
    EXPECT_FALSE(Exists(decoy));
    EXPECT_TRUE(g_rec.said.empty());

    // The mail system's failures are told; the copy still goes.
    g_rec.nSendResult = 26;
    Command(ID_FILE_SEND_PAGE);
    ASSERT_TRUE(PumpUntil([&] { return SentAndCleared(2) && !g_rec.said.empty(); }));
    EXPECT_EQ(g_rec.said, (std::vector<std::string>{LangText(IDS_MAIL_SEND_FAILED)}));
    g_rec.nSendResult = kMailNoMapi;
    Command(ID_FILE_SEND_PAGE);
    ASSERT_TRUE(PumpUntil([&] { return SentAndCleared(3) && g_rec.said.size() == 2; }));
    EXPECT_EQ(g_rec.said[1], "This function need MAPI");
    EXPECT_NE(g_rec.sentPaths[1], g_rec.sentPaths[0]) << "every send has a fresh folder";
}

TEST_F(MailWindowTest, SendPageRefusesANameTooLongAndSaysSo)
{
    std::string title(300, 'T');
    ASSERT_NE(OpenBytes("/mail/long.html", "<html><head><title>" + title + "</title></head><body>x</body></html>"),
              nullptr);
    Command(ID_FILE_SEND_PAGE);
    EXPECT_EQ(g_rec.said, (std::vector<std::string>{LangText(IDS_MAIL_NAME_TOO_LONG)}));
    EXPECT_EQ(Sent(), 0u);
}

TEST_F(MailWindowTest, SendPageSendsALocalPageItselfAndKeepsIt)
{
    std::string local = TempFolder() + "kvmail local.html";
    {
        std::ofstream out(local, std::ios::binary);
        out << "<html><head><title>Local</title></head><body>mine</body></html>";
    }
    std::string url = "file:///" + local;
    for (char& c : url)
        if (c == '\\')
            c = '/';
    CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
    ASSERT_NE(pFrame, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        CString strUrl;
        pFrame->m_pView->GetLocationURL(strUrl);
        return Text(strUrl).compare(0, 5, "file:") == 0;
    }));
    Command(ID_FILE_SEND_PAGE);
    ASSERT_TRUE(PumpUntil([&] { return Sent() == 1; }));
    EXPECT_NE(g_rec.sentPaths[0].find("kvmail local.html"), std::string::npos) << g_rec.sentPaths[0];
    EXPECT_EQ(g_rec.sentTexts[0], "<html><head><title>Local</title></head><body>mine</body></html>");

    // The sending thread's whole work on the job, here, to see what it leaves.
    SendMailJob* pJob = new SendMailJob();
    strcpy(pJob->m_szPath, g_rec.sentPaths[0].c_str());
    pJob->m_bLocal = TRUE;
    SendMailProc(pJob);
    EXPECT_EQ(Sent(), 2u);
    EXPECT_TRUE(Exists(local)) << "the user's own file is never deleted";
    ::DeleteFileA(local.c_str());
}

TEST_F(MailWindowTest, WithTheSystemsMailCallAFailedSendIsTold)
{
    // The platform's own send call: here it cannot send, and says so.
    g_mailSystem.pfnSendDocuments = m_old.pfnSendDocuments;
    ASSERT_NE(OpenBytes("/mail/real.html", "<html><head><title>Real</title></head><body>x</body></html>"), nullptr);
    Command(ID_FILE_SEND_PAGE);
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> hold(g_rec.lock);
        return !g_rec.said.empty();
    }));
    std::string said = g_rec.said[0];
    EXPECT_TRUE(said == LangText(IDS_MAIL_SEND_FAILED) || said == "This function need MAPI") << said;
}

// ---- Send Link and the mail programs --------------------------------------------------------

TEST_F(MailWindowTest, SendLinkHandsAnEncodedMailtoToTheHandler)
{
    ASSERT_NE(OpenBytes("/mail/link.html",
                        "<html><head><title>say \"hi\" &amp; go</title></head><body>x</body></html>"),
              nullptr);
    Command(ID_FILE_SEND_LINK);
    EXPECT_EQ(g_rec.said, (std::vector<std::string>{"mail client not found\n"}));

    g_rec.keys["HKCR|mailto\\shell"] = "";
    Command(ID_FILE_SEND_LINK);
    ASSERT_EQ(g_rec.said.size(), 2u);
    EXPECT_EQ(g_rec.said[1], LangText(IDS_FAIL_RUN_EMAIL));

    g_rec.keys["HKCR|mailto\\shell\\open\\command"] = "\"C:\\Mail Program\\mail.exe\" /m \"%1\"";
    Command(ID_FILE_SEND_LINK);
    std::string body = Url("/mail/link.html");
    std::string encoded;
    for (char c : body) {
        char sz[4];
        if (isalnum((unsigned char)c) || c == '.' || c == '-')
            encoded += c;
        else {
            snprintf(sz, sizeof sz, "%%%02X", (unsigned char)c);
            encoded += sz;
        }
    }
    std::string mailto = "mailto:?subject=say%20%22hi%22%20%26%20go.htm&body=" + encoded;
    // An unquoted program before a quoted "%1" is still the program.
    g_rec.keys["HKCR|mailto\\shell"] = "compose";
    g_rec.keys["HKCR|mailto\\shell\\compose\\command"] = "%SystemRoot%\\kvmail.exe \"%1\"";
    Command(ID_FILE_SEND_LINK);
    char szRoot[MAX_PATH] = "";
    ::GetEnvironmentVariableA("SystemRoot", szRoot, MAX_PATH);
    EXPECT_EQ(g_rec.starts, (std::vector<std::string>{"C:\\Mail Program\\mail.exe| /m \"" + mailto + "\"|.",
                                                      std::string(szRoot) + "\\kvmail.exe|\"" + mailto + "\"|."}));
}

TEST_F(MailWindowTest, EmailAndAddressBookStartTheDefaultClients)
{
    Command(ID_TOOLS_EMAIL);
    Command(ID_TOOLS_ADDRESS_BOOK);
    EXPECT_TRUE(g_rec.starts.empty());
    EXPECT_TRUE(g_rec.said.empty()) << "missing keys end silently";

    g_rec.keys["HKLM|SOFTWARE\\Clients\\Mail"] = "Kv Mail";
    g_rec.keys["HKLM|SOFTWARE\\Clients\\Mail\\Kv Mail\\Shell\\open\\command"] = "";
    Command(ID_TOOLS_EMAIL);
    EXPECT_EQ(g_rec.said, (std::vector<std::string>{LangText(IDS_FAIL_RUN_EMAIL)}));
    g_rec.keys["HKLM|SOFTWARE\\Clients\\Mail\\Kv Mail\\Shell\\open\\command"] = "C:\\kv\\mail.exe -compose";
    g_rec.keys["HKLM|SOFTWARE\\Clients\\Contacts"] = "Kv Book";
    g_rec.keys["HKLM|SOFTWARE\\Clients\\Contacts\\Kv Book\\Shell\\open\\command"] = "\"C:\\kv\\book.exe\"";
    Command(ID_TOOLS_EMAIL);
    Command(ID_TOOLS_ADDRESS_BOOK);
    EXPECT_EQ(g_rec.starts, (std::vector<std::string>{"C:\\kv\\mail.exe|-compose|.", "C:\\kv\\book.exe||."}));
}

// ---- Edit -----------------------------------------------------------------------------------

TEST_F(MailWindowTest, EditGivesTheEditorTheCachedFileOrTheAddressAndElseShowsTheSource)
{
    Command(ID_EDIT_PAGE);
    EXPECT_TRUE(g_rec.starts.empty()) << "no page, no editor";

    ASSERT_NE(OpenBytes("/mail/edit.html", "<html><body>edit me</body></html>"), nullptr);
    std::string url = Url("/mail/edit.html");
    g_rec.keys["cache|" + url] = "C:\\cache\\edit[1].html";
    g_rec.keys["HKCR|InternetShortcut\\shell\\edit\\command"] = "\"C:\\Tools\\kvedit.exe\" \"%1\"";
    Command(ID_EDIT_PAGE);
    // The user's own choice comes before the shortcut's editor.
    g_rec.keys["HKCU|Software\\Microsoft\\Internet Explorer\\Default HTML Editor\\shell\\edit\\command"] =
        "\"C:\\Office\\WINWORD.EXE\" /n";
    Command(ID_EDIT_PAGE);
    EXPECT_EQ(g_rec.starts, (std::vector<std::string>{"C:\\Tools\\kvedit.exe|\"C:\\cache\\edit[1].html\"|(none)",
                                                      "C:\\Office\\WINWORD.EXE|\"" + url + "\"|(none)"}));

    // No editor at all: the page's source.
    g_rec.keys.clear();
    g_rec.starts.clear();
    Command(ID_EDIT_PAGE);
    EXPECT_TRUE(g_rec.starts.empty());
    HWND hSource = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (hSource = ::FindWindowA(nullptr, url.c_str())) != nullptr; }));
    ::PostMessageA(hSource, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hSource); }));
}

} // namespace
