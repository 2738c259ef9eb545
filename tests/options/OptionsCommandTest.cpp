// The options command on the test host's frame: the page members each
// setting is carried by, the frame side of the apply (holders, side effects,
// the registry under a scratch key), and the dialog run by the command.
#include "app/HostFrameTest.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/MonitorDlg.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "base/IniProfile.h"
#include "options/OptionsCommand.h"
#include "options/core/OptionsPages.h"
#include "pages/ModalScript.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"
#include "tools/CollectorDlg.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

using HtmlViewTestHost::PumpUntil;

namespace {

// The longest-looking text of a message box: its message.
BOOL CALLBACK KeepLongText(HWND hWnd, LPARAM lParam)
{
    char text[400] = "";
    ::GetWindowTextA(hWnd, text, sizeof(text));
    // Captions of up to 20 characters, such as a button's, are passed over. A later long text
    // replaces an earlier one. The caller's buffer must hold at least the 400 bytes of text.
    if (std::strlen(text) > 20)
        std::strcpy((char*)lParam, text);
    return TRUE;
}


// Both SetUp and TearDown delete this key with all below it, so nothing meant to last may be kept
// there.
const char kScratch[] = "Software\\KorvaloTests\\OptionsScratch";
// The path contains a space, and the AutoRun test expects it to be stored in quotation marks.
const char kModule[] = "C:\\Program Files\\Korvalo\\Korvalo.exe";

// SetUp installs this as the source of the program's path, so the AutoRun value does not depend on
// where the test program lies.
CString FakeModulePath()
{
    return kModule;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives the position of a setting in the binding table, which is also its index in OptionValues.
// The row must have a binding, because the result is a difference of two pointers into that table;
// the count in n is not used.
size_t IndexOf(const SettingRow& row)
{
    size_t n = 0;
    return (size_t)(FindOptionBinding(row) - OptionBindings(n));
}
// The same for the registry switches, which have no SettingRow and are looked up by their
// OptionExtra value.
size_t IndexOf(OptionExtra extra)
{
    size_t n = 0;
    return (size_t)(FindOptionBinding(extra) - OptionBindings(n));
}

TEST(OptionsMembers, EveryBindingIsCarriedByItsOwnMemberOfItsPage)
{
    // These pages never get a window, so the values travel between OptionValues and the page
    // members alone.
    OptionsPageSet pages;
    size_t nCount = 0;
    const OptionBinding* bindings = OptionBindings(nCount);
    // Holds the address of each member seen so far. A second insert of the same address fails,
    // which shows two bindings sharing one member.
    std::set<const void*> members;
    // Each binding with a member gets a value derived from its index, so a value that lands in the
    // wrong member shows up in the round trip.
    OptionValues filled(nCount);
    for (size_t i = 0; i < nCount; i++) {
        const OptionBinding& b = bindings[i];
        // Step bindings are not looked up and keep their default value; the round trip below still
        // expects that value back.
        if (b.rule == OptionRule::Step)
            continue;
        OptionMember m = FindOptionMember(pages, b);
        const char* name = b.pRow ? b.pRow->key : "registry switch";
        EXPECT_EQ(pages.Page(b.nPage), m.pPage) << name;
        // A binding uses one of three member kinds, and the address is taken from the pointer that
        // is set. A composite binding has no single member and may leave all three null.
        const void* p = m.pInt ? (const void*)m.pInt : m.pDword ? (const void*)m.pDword : (const void*)m.pString;
        EXPECT_TRUE(p || m.bComposite) << name << " has no member";
        if (p) {
            EXPECT_TRUE(members.insert(p).second) << name << " shares a member";
        }
        if (b.pRow && b.pRow->type == SettingType::String) {
            EXPECT_NE(nullptr, m.pString) << name;
        }
        // A value of its own for the round trip below.
        filled[i].nValue = b.pRow == &Settings::DefaultProperty ? (0x4000 | 0x10 | 0x100)
                           : m.pDword                          ? (0x800 | (int)i)
                                                               : (int)i + 7;
        // Text is kept just where there is a string member to carry it. Elsewhere it is emptied,
        // since it could not come back and the comparison would fail.
        filled[i].strValue.Format("text %d", (int)i);
        if (!m.pString)
            filled[i].strValue.Empty();
    }
    // Filled and read back untouched, every binding gives what it was filled with.
    FillOptionPages(pages, filled);
    // The filled values go in again as the starting point, which is where the parts of a value
    // that no control shows come from.
    OptionValues read = ReadOptionPages(pages, filled);
    for (size_t i = 0; i < nCount; i++)
        EXPECT_TRUE(read[i] == filled[i]) << i << " " << (bindings[i].pRow ? bindings[i].pRow->key : "");
    // The Download page's boxes are the six bits; the rest of the value stays.
    EXPECT_TRUE(pages.down.m_bShowImages);
    // The Java box works the other way round from its bit: 0x100 is set in the filled value, so
    // the box is off.
    EXPECT_FALSE(pages.down.m_bEnableJava);
    EXPECT_TRUE(pages.down.m_bEnableScript);
    pages.down.m_bEnableJava = TRUE;
    pages.toolbars.m_dwFullScreenShow = 0x3;
    read = ReadOptionPages(pages, filled);
    // Checking the Java box takes 0x100 out of 0x4110 and leaves 0x4010. The bit 0x4000 belongs to
    // no box and has to survive.
    EXPECT_EQ(0x4000 | 0x10, read[IndexOf(Settings::DefaultProperty)].nValue);
    // The member was set to 0x3, without 0x800, yet that bit must come back from the filled value.
    // The mask looks at the two low bits, 0x400 and 0x800, and leaves the others out of the check.
    EXPECT_EQ(0x800 | 0x3, read[IndexOf(Settings::FullScreenShow)].nValue & 0xC03);
}

// Fixture for applying options to the real frame without a dialog. INI file, registry places and
// module path are redirected, and all that an apply can change in the frame or in theApp is saved
// here and put back.
class OptionsFrameTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kv-options", m_folder));
        m_strIni = m_folder + "\\Korvalo.ini";
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        // A heap copy, because TearDown releases it with free before putting the old pointer back.
        AfxGetApp()->m_pszProfileName = _strdup(m_strIni.c_str());
        // Pages that save lists of their own (the gestures) write the program's profile.
        m_pszOldOwnProfile = theApp.m_pszProfileName;
        // Skipped when both names belong to one object, which would otherwise lose the heap copy
        // and have TearDown free memory owned by m_strIni.
        if (&theApp != AfxGetApp())
            theApp.m_pszProfileName = m_strIni.c_str();
        m_strOldSkin = theApp.m_strSkinPath;
        m_strOldAppDir = theApp.m_strAppDir;
        m_strOldUserDir = theApp.m_strUserDir;
        theApp.m_strUserDir = (m_folder + "\\").c_str();  // the collector's files
        // Clears what an interrupted earlier run may have left, so a place reads as unset until
        // the test writes it.
        RegDeleteKeyTree(HKEY_CURRENT_USER, kScratch);
        RegistryPlaces::s_pszScratchBase = kScratch;
        m_pfnOldModule = CFrameOptionsTarget::s_pfnModulePath;
        CFrameOptionsTarget::s_pfnModulePath = FakeModulePath;
        m_saved = TakeSettingRows(m_pMain, WrittenByOptions | WrittenBySave);
        // An apply raises this flag even when no setting changed, so it is saved on its own beside
        // the setting rows.
        m_bOldPending = m_pMain->m_bSaveSettingsPending;
    }
    void TearDown() override
    {
        // Every holder as it was: the apply changed the frame itself.
        for (const SettingValue& v : m_saved.values) {
            if (v.pRow->type == SettingType::String)
                SetSettingHolderString(m_pMain, *v.pRow, v.strValue.c_str());
            else
                SetSettingHolderInt(m_pMain, *v.pRow, v.nValue);
        }
        m_pMain->m_bSaveSettingsPending = m_bOldPending;
        // A test may have created the collector. Its window goes before the object, and the
        // pointer is cleared so that the next test does not meet a deleted dialog.
        if (m_pMain->m_pCollectorDlg && m_pMain->m_pCollectorDlg->m_hWnd)
            m_pMain->m_pCollectorDlg->DestroyWindow();
        delete m_pMain->m_pCollectorDlg;
        m_pMain->m_pCollectorDlg = nullptr;
        CFrameOptionsTarget::s_pfnModulePath = m_pfnOldModule;
        RegistryPlaces::s_pszScratchBase = nullptr;
        RegDeleteKeyTree(HKEY_CURRENT_USER, kScratch);
        theApp.m_strSkinPath = m_strOldSkin;
        theApp.m_strAppDir = m_strOldAppDir;
        theApp.m_strUserDir = m_strOldUserDir;
        // RemoveDirectory below removes just an empty folder, so the files the collector may have
        // written there are deleted by name.
        for (const char* name : {"CollectorOutput.txt", "CollectorScript.txt", "CollectorText.txt"})
            ::DeleteFileA((m_folder + "\\" + name).c_str());
        // Flushed while the name still points at the test's INI file, before that file and its
        // folder are deleted.
        IniFlush(nullptr);
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        if (&theApp != AfxGetApp())
            theApp.m_pszProfileName = m_pszOldOwnProfile;
        ::DeleteFileA(m_strIni.c_str());
        ::RemoveDirectoryA(m_folder.c_str());
    }

    // One apply of edited over filled, in a batch as the command makes it.
    OptionsApplyResult Apply(const OptionValues& filled, const OptionValues& edited, BOOL* pFlushed = nullptr)
    {
        CFrameOptionsTarget target;
        // The batch spans the apply and the flush, so the writes of one apply reach the file
        // together.
        CIniWriteBatch batch;
        OptionsApplyResult result = ApplyOptions(target, filled, edited);
        // The flush lets a test read the file as soon as Apply returns. Its result is a second
        // sign of a refused write, beside bWriteRefused, for a test that asks for it.
        BOOL bFlushed = IniFlush(AfxGetApp()->m_pszProfileName);
        if (pFlushed)
            *pFlushed = bFlushed;
        return result;
    }

    std::string m_folder;
    std::string m_strIni;
    LPCTSTR m_pszOldProfile = nullptr;
    LPCTSTR m_pszOldOwnProfile = nullptr;
    CString m_strOldSkin;
    CString m_strOldAppDir;
    CString m_strOldUserDir;
    CString (*m_pfnOldModule)() = nullptr;
    SettingsSnapshot m_saved;
    BOOL m_bOldPending = FALSE;
};

TEST_F(OptionsFrameTest, AnUnchangedOkWritesNothingAndTheBoundIsRoundedToHundredths)
{
    // 1.16 has no exact binary form, so times 100 it may fall just below 116. Cutting off the
    // fraction could give 115, so the value has to be rounded.
    m_pMain->m_dPopupBound = 1.16;
    // The holder has 2, but its check box can give back just 0 or 1. Going from 2 to 1 is still
    // "checked" and must not count as a change.
    m_pMain->m_nBlankMonitorClip = 2;
    m_pMain->m_bSaveSettingsPending = FALSE;
    CFrameOptionsTarget target;
    OptionValues filled = FillOptions(target);
    EXPECT_EQ(116, filled[IndexOf(Settings::PopupBound)].nValue);
    OptionValues edited = filled;
    edited[IndexOf(Settings::BlankMonitorClip)].nValue = 1;  // the box shows it checked
    OptionsApplyResult result = Apply(filled, edited);
    EXPECT_EQ(0, result.nChanged);
    EXPECT_FALSE(result.bWriteRefused);
    // With nothing changed the INI file must not even be created.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(m_strIni.c_str())) << ReadFile(m_strIni);
    EXPECT_EQ(2, m_pMain->m_nBlankMonitorClip);
    EXPECT_DOUBLE_EQ(1.16, m_pMain->m_dPopupBound);
    // The flag was cleared above, so it is the apply that raised it, with no setting changed.
    EXPECT_TRUE(m_pMain->m_bSaveSettingsPending);
}

TEST_F(OptionsFrameTest, ChangedSettingsReachTheFrameAndTheFileInOneBatch)
{
    CFrameOptionsTarget target;
    // The frame holds the bound as a fraction, while the options and the file hold hundredths: 1.2
    // is filled as 120, and the edited 150 becomes 1.5.
    m_pMain->m_dPopupBound = 1.2;
    OptionValues filled = FillOptions(target);
    OptionValues edited = filled;
    edited[IndexOf(Settings::PopupBound)].nValue = 150;
    edited[IndexOf(Settings::CE2)].strValue = ".org";
    // Added to the present value, so it is a change whatever the frame happened to hold.
    edited[IndexOf(Settings::TabSize)].nValue = filled[IndexOf(Settings::TabSize)].nValue + 3;
    OptionsApplyResult result = Apply(filled, edited);
    // All three edits count as changed, including the tab size, which reaches its holder but not
    // the file.
    EXPECT_EQ(3, result.nChanged);
    EXPECT_DOUBLE_EQ(1.5, m_pMain->m_dPopupBound);
    EXPECT_EQ(CString(".org"), m_pMain->m_strCE2);
    std::string ini = ReadFile(m_strIni);
    EXPECT_NE(std::string::npos, ini.find("PopupBound=150")) << ini;
    // Looked for together with its header, because this setting belongs in a section of its own
    // and not under [Settings].
    EXPECT_NE(std::string::npos, ini.find("[Domains]\r\nCE2=.org")) << ini;
    EXPECT_EQ(std::string::npos, ini.find("TabSize")) << "set only: the background save writes it";
}

TEST_F(OptionsFrameTest, ARefusedBatchIsTold)
{
    {
        // The inner block closes the stream, so the content is on disk before the apply reads or
        // writes the file.
        std::ofstream out(m_strIni, std::ios::binary);
        out << "[Settings]\r\nMaxWins=100\r\n";
    }
    size_t nOldMax = IniMaxFileSize();
    // The file already has 25 bytes, so with a limit of 8 the write is refused. The old limit is
    // put back before the checks, so a failing one cannot leave it in force.
    IniSetMaxFileSize(8);
    CFrameOptionsTarget target;
    OptionValues filled = FillOptions(target);
    OptionValues edited = filled;
    edited[IndexOf(Settings::MaxWins)].nValue = filled[IndexOf(Settings::MaxWins)].nValue + 1;
    BOOL bFlushed = TRUE;
    OptionsApplyResult result = Apply(filled, edited, &bFlushed);
    IniSetMaxFileSize(nOldMax);
    // The refusal may show up during the apply or at the flush, and either is accepted. What
    // counts is that it is reported, the setting is in force and the file is unchanged.
    EXPECT_TRUE(result.bWriteRefused || !bFlushed);
    EXPECT_EQ(edited[IndexOf(Settings::MaxWins)].nValue, g_nMaxWins) << "applied all the same";
    EXPECT_EQ("[Settings]\r\nMaxWins=100\r\n", ReadFile(m_strIni));
}

TEST_F(OptionsFrameTest, RegistrySwitchesGoToTheirPlacesAndKeepWhatIsNotTheirs)
{
    // The starting values all have to read as off: "Yes" with a capital is not the stored "yes",
    // 0x401 contains the bit 0x400, and the AutoRun entry names another program.
    RegSetPlaceString(RegistryPlaces::PlayAnimations, "Yes");
    RegSetPlaceDword(RegistryPlaces::FlashCompatibility, 0x401);
    RegSetPlaceString(RegistryPlaces::AutoRun, "C:\\Other\\Tool.exe");
    CFrameOptionsTarget target;
    OptionValues filled = FillOptions(target);
    EXPECT_EQ(0, filled[IndexOf(OptionExtra::Animations)].nValue);
    EXPECT_EQ(0, filled[IndexOf(OptionExtra::Flash)].nValue);
    EXPECT_EQ(0, filled[IndexOf(OptionExtra::AutoRun)].nValue);
    OptionValues edited = filled;
    edited[IndexOf(OptionExtra::Animations)].nValue = 1;
    edited[IndexOf(OptionExtra::Flash)].nValue = 1;
    edited[IndexOf(OptionExtra::AutoRun)].nValue = 1;
    Apply(filled, edited);
    CString s;
    DWORD dw = 0;
    EXPECT_TRUE(RegGetPlaceString(RegistryPlaces::PlayAnimations, s));
    EXPECT_EQ(CString("yes"), s);
    EXPECT_TRUE(RegGetPlaceDword(RegistryPlaces::FlashCompatibility, dw));
    // Turning the switch on removes 0x400 and keeps the other bit: 0x401 becomes 0x001.
    EXPECT_EQ(0x001u, dw);
    EXPECT_TRUE(RegGetPlaceString(RegistryPlaces::AutoRun, s));
    // The entry of the other program is replaced by this program's own path in quotes.
    EXPECT_EQ(CString("\"") + kModule + "\"", s);
    // The real places were not touched: everything went under the scratch key.
    EXPECT_EQ(CString(kScratch) + "\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
              RegistryPlaces::EffectiveSubKey(RegistryPlaces::AutoRun));

    // Filling again reads the registry anew: the quoted path just written now counts as on.
    // Turning it off must remove the value, not store an empty one.
    filled = FillOptions(target);
    EXPECT_EQ(1, filled[IndexOf(OptionExtra::AutoRun)].nValue);
    edited = filled;
    edited[IndexOf(OptionExtra::AutoRun)].nValue = 0;
    Apply(filled, edited);
    EXPECT_FALSE(RegGetPlaceString(RegistryPlaces::AutoRun, s)) << (LPCTSTR)s;
}

TEST_F(OptionsFrameTest, CollectorTransparencyTakesAtOnce)
{
    // Starts fully opaque, so the 128 below is a real change, and one that can be seen on the
    // window.
    m_pMain->m_nCollectorTrans = 255;
    m_pMain->ToggleCollector(FALSE);
    CCollectorDlg* pDlg = CCollectorDlg::Get();
    ASSERT_NE(nullptr, pDlg);
    CFrameOptionsTarget target;
    OptionValues filled = FillOptions(target);
    OptionValues edited = filled;
    edited[IndexOf(Settings::CollectorTrans)].nValue = 128;
    Apply(filled, edited);
    BYTE bAlpha = 0;
    DWORD dwFlags = 0;
    COLORREF key = 0;
    // Asks the window for its transparency instead of the setting, which shows that the open
    // dialog was updated by the apply itself.
    ASSERT_TRUE(::GetLayeredWindowAttributes(pDlg->m_hWnd, &key, &bAlpha, &dwFlags));
    EXPECT_TRUE(dwFlags & LWA_ALPHA);
    EXPECT_EQ(128, (int)bAlpha);
    EXPECT_NE(std::string::npos, ReadFile(m_strIni).find("CollectorTrans=128"));
}

TEST_F(OptionsFrameTest, MonitorTransparencyTakesAtOnce)
{
    m_pMain->m_nMonitorTrans = 180;
    m_pMain->ShowMonitorWindow();
    CMonitorDlg* pDlg = static_cast<CMonitorDlg*>(m_pMain->m_pMonitorDlg);
    ASSERT_NE(nullptr, pDlg);
    CFrameOptionsTarget target;
    OptionValues filled = FillOptions(target);
    OptionValues edited = filled;
    edited[IndexOf(Settings::MonitorTrans)].nValue = 255;
    Apply(filled, edited);
    BYTE bAlpha = 0;
    DWORD dwFlags = 0;
    COLORREF key = 0;
    // The window must still carry an alpha value at 255; being fully opaque does not mean that the
    // attribute is dropped.
    EXPECT_TRUE(::GetLayeredWindowAttributes(pDlg->m_hWnd, &key, &bAlpha, &dwFlags) && (dwFlags & LWA_ALPHA));
    EXPECT_EQ(255, (int)bAlpha) << "fully opaque";
    EXPECT_NE(std::string::npos, ReadFile(m_strIni).find("MonitorTrans=255"));
    // TearDown takes care of the collector but not of the monitor, so this test destroys the
    // window, deletes the object and clears the frame's pointer itself.
    pDlg->DestroyWindow();
    delete pDlg;
    m_pMain->m_pMonitorDlg = nullptr;
    m_pMain->m_nMonitorTrans = 180;
}

TEST_F(OptionsFrameTest, NewWindowMakesItsItemTheBoldOneOfFileNew)
{
    if (!m_pMain->m_wndMenuBar.m_hWnd) {
        ASSERT_TRUE(m_pMain->CreateMenuBar());
    }
    // The first submenu of the first menu, File / New. The items are addressed by position, so a
    // changed menu order would move this.
    CMenu* pNew = m_pMain->GetMainMenu()->GetSubMenu(0)->GetSubMenu(0);
    ASSERT_NE(nullptr, pNew);
    m_pMain->m_nNewWindow = 0;
    CFrameOptionsTarget target;
    OptionValues filled = FillOptions(target);
    OptionValues edited = filled;
    edited[IndexOf(Settings::NewWindow)].nValue = 2;  // Home Page
    Apply(filled, edited);
    // TRUE asks for the position, not the command id. The setting's value is that position: 2
    // makes the third item bold.
    EXPECT_EQ(2u, ::GetMenuDefaultItem(pNew->m_hMenu, TRUE, 0));
    EXPECT_EQ(2, m_pMain->m_nNewWindow);
    // A separator has no bold item.
    m_pMain->SetNewWindowDefaultItem(4);
    EXPECT_EQ((UINT)-1, ::GetMenuDefaultItem(pNew->m_hMenu, TRUE, 0));
    // The menu outlives this test, so the first item is made bold again.
    m_pMain->SetNewWindowDefaultItem(0);
}

TEST_F(OptionsFrameTest, AnEmptiedSkinFolderIsStoredEmptyAndMeansTheProgramsSkins)
{
    // The program folder moves into the temporary folder, because emptying the skin path makes the
    // apply create a "skin" folder there.
    theApp.m_strAppDir = (m_folder + "\\").c_str();
    theApp.m_strSkinPath = (m_folder + "\\custom\\").c_str();
    {
        std::ofstream out(m_strIni, std::ios::binary);
        out << "[Settings]\r\nSkinPath=.\\custom\\\r\n";
    }
    CFrameOptionsTarget target;
    OptionValues filled = FillOptions(target);
    // The page gets the short form relative to the program folder, although theApp holds the full
    // path.
    EXPECT_EQ(CString(".\\custom\\"), filled[IndexOf(Settings::SkinPath)].strValue);
    OptionValues edited = filled;
    edited[IndexOf(Settings::SkinPath)].strValue = "";
    Apply(filled, edited);
    EXPECT_EQ(CString((m_folder + "\\skin\\").c_str()), theApp.m_strSkinPath);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_folder + "\\skin").c_str())) << "created";
    // The key has to be present with nothing after the equals sign: the file records the user's
    // empty choice, while theApp holds the folder it stands for. The created folder is removed
    // next, since TearDown can remove just an empty one.
    EXPECT_NE(std::string::npos, ReadFile(m_strIni).find("SkinPath=\r\n")) << ReadFile(m_strIni);
    ::RemoveDirectoryA((m_folder + "\\skin").c_str());
}

TEST_F(OptionsFrameTest, TheNewTabPlaceParkedByTheOpenQueueIsShownAndChangedWhereItIsKept)
{
    UINT_PTR nOldTimer = m_pMain->m_nOpenQueueTimer;
    int nOldSaved = g_nSavedNewSequence;
    m_pMain->m_nOpenQueueTimer = 1;  // a queue runs: the user's choice is put aside
    m_pMain->m_nNewSequence = 0;
    g_nSavedNewSequence = 2;
    CFrameOptionsTarget target;
    OptionValues filled = FillOptions(target);
    // While the queue runs, the frame's own 0 is temporary. The options must show the parked 2,
    // which is the user's choice.
    EXPECT_EQ(2, filled[IndexOf(Settings::NewSequence)].nValue);
    // Unchanged, it stays parked.
    Apply(filled, filled);
    // An apply without changes must not move the parked choice into the frame, where it would
    // disturb the running queue.
    EXPECT_EQ(0, m_pMain->m_nNewSequence);
    EXPECT_EQ(2, g_nSavedNewSequence);
    OptionValues edited = filled;
    edited[IndexOf(Settings::NewSequence)].nValue = 1;
    Apply(filled, edited);
    EXPECT_EQ(0, m_pMain->m_nNewSequence) << "the queue puts the choice back when it ends";
    EXPECT_EQ(1, g_nSavedNewSequence);
    // The timer id was set by hand with no timer behind it, so it is put back before the frame
    // goes on to other tests.
    m_pMain->m_nOpenQueueTimer = nOldTimer;
    g_nSavedNewSequence = nOldSaved;
}

// ---- the command and its dialog

class OptionsCommandTest : public OptionsFrameTest {
protected:
    // Runs the command; inside its loop, act(dialog) once the dialog shows.
    void RunCommand(UINT nID, const std::function<void(COptionsDlg*)>& act)
    {
        HWND hMain = m_pMain->m_hWnd;
        CModalScript script;
        // Tried while the dialog's modal loop runs; the action needs the box to exist already.
        script.Then([=] { return CModalScript::FindOwnedBox(hMain) != nullptr; },
                    [=] {
                        HWND h = CModalScript::FindOwnedBox(hMain);
                        auto* pDlg = dynamic_cast<COptionsDlg*>(CWnd::FromHandlePermanent(h));
                        // A box that is not the options dialog is cancelled, so that the modal
                        // loop ends and the test fails instead of hanging.
                        if (pDlg)
                            act(pDlg);
                        else
                            ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
                        EXPECT_NE(nullptr, pDlg) << "the box is not the options dialog";
                    });
        // Started before the command is sent, because SendMessage returns after the dialog has
        // closed.
        script.Start();
        m_pMain->SendMessage(WM_COMMAND, nID);
        EXPECT_TRUE(script.Finished()) << "steps run: " << script.StepsRun();
        EXPECT_FALSE(script.TimedOut());
    }
    // Posted, so the script's action returns before the dialog begins to close.
    static void Press(COptionsDlg* pDlg, int nID) { ::PostMessageA(pDlg->m_hWnd, WM_COMMAND, nID, 0); }
};

TEST_F(OptionsCommandTest, CancelWritesNothingAndTheNextRunOpensWhereThisOneWasLeft)
{
    g_nOptionsStartPage = kPageElse;
    int nShown = -1;
    RunCommand(ID_TOOLS_OPTIONS, [&](COptionsDlg* pDlg) {
        ASSERT_NE(nullptr, pDlg);
        nShown = pDlg->GetCurrentPage();
        // A real edit, made in the page member directly, so Cancel has something to throw away.
        static_cast<COtherProp*>(pDlg->GetPage(kPageElse))->m_bMinimizeToTray ^= 1;
        Press(pDlg, IDCANCEL);
    });
    EXPECT_EQ(kPageElse, nShown);
    // The page shown last is remembered even after Cancel, though no setting is.
    EXPECT_EQ(kPageElse, g_nOptionsStartPage);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(m_strIni.c_str()));
    EXPECT_EQ(m_saved.values.size(), TakeSettingRows(m_pMain, WrittenByOptions | WrittenBySave).values.size());
}

TEST_F(OptionsCommandTest, OkAppliesAPageMemberAndARefusedWriteIsToldToTheUser)
{
    BOOL bOld = m_pMain->m_bMinimizeToTray;
    g_nOptionsStartPage = kPageElse;
    RunCommand(ID_TOOLS_OPTIONS, [&](COptionsDlg* pDlg) {
        // The page is shown: its box is what OK reads.
        ::CheckDlgButton(pDlg->GetPage(kPageElse)->m_hWnd, IDC_OTHER_MINIMIZE_TO_TRAY, bOld ? BST_UNCHECKED : BST_CHECKED);
        Press(pDlg, IDOK);
    });
    EXPECT_EQ(!bOld, m_pMain->m_bMinimizeToTray != FALSE);
    // The file must hold the opposite of the old value, since the box was switched over.
    EXPECT_NE(std::string::npos, ReadFile(m_strIni).find(std::string("MinimizeToTray=") + (bOld ? "0" : "1")));

    // Now the file cannot be written (its folder is gone): the user is told,
    // the member is applied.
    LPCTSTR pszProfile = AfxGetApp()->m_pszProfileName;
    // The string has to live as long as the profile name points into it, so the old name is put
    // back right after the command returns.
    std::string strNowhere = m_folder + "\\missing\\Korvalo.ini";
    AfxGetApp()->m_pszProfileName = strNowhere.c_str();
    HWND hMain = m_pMain->m_hWnd;
    std::string told;
    CModalScript script;
    script.Then([=] { return CModalScript::FindOwnedBox(hMain) != nullptr; },
                [=] {
                    HWND h = CModalScript::FindOwnedBox(hMain);
                    auto* pDlg = dynamic_cast<COptionsDlg*>(CWnd::FromHandlePermanent(h));
                    if (!pDlg) {
                        ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
                        return;
                    }
                    ::CheckDlgButton(pDlg->GetPage(kPageElse)->m_hWnd, IDC_OTHER_MINIMIZE_TO_TRAY,
                                     bOld ? BST_CHECKED : BST_UNCHECKED);
                    Press(pDlg, IDOK);
                });
    // The options dialog has an MFC object and a message box has none, so this waits until the
    // dialog is gone and the message box has taken its place.
    script.Then([=] {
        HWND h = CModalScript::FindOwnedBox(hMain);
        return h && !CWnd::FromHandlePermanent(h);
    }, [&] {
        HWND h = CModalScript::FindOwnedBox(hMain);
        char sz[512] = "";
        ::EnumChildWindows(h, KeepLongText, (LPARAM)sz);
        told = sz;
        ::PostMessageA(h, WM_COMMAND, IDOK, 0);
    });
    script.Start();
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_OPTIONS);
    // Put back before any check, and before strNowhere goes out of scope.
    AfxGetApp()->m_pszProfileName = pszProfile;
    EXPECT_TRUE(script.Finished()) << script.StepsRun();
    CString strWant;
    LoadLngString(strWant, IDS_OPTIONS_WRITE_REFUSED);
    EXPECT_EQ(Text(strWant), told);
    // The second run switched the box back to the old value. The frame has it even though the file
    // could not be written.
    EXPECT_EQ(bOld, m_pMain->m_bMinimizeToTray);
}

TEST_F(OptionsCommandTest, OkAfterVisitingEveryPageWithoutChangesWritesNoSetting)
{
    // The page with this box will be shown and read by OK. An untouched box must give the 2 back,
    // not the 1 that a checked box stands for.
    m_pMain->m_nBlankMonitorClip = 2;
    g_nOptionsStartPage = 0;
    int nMade = 0;
    RunCommand(ID_TOOLS_OPTIONS, [&](COptionsDlg* pDlg) {
        // Pages get their windows when first shown. Showing each one makes OK read all of them
        // from their controls, where a wrong exchange would look like a change.
        for (int i = 0; i < kOptionsPageCount; i++)
            pDlg->SendMessage(WM_OPTIONS_SHOW_PAGE, (WPARAM)i);
        for (int i = 0; i < kOptionsPageCount; i++)
            nMade += pDlg->GetPage(i) && pDlg->GetPage(i)->m_hWnd ? 1 : 0;
        Press(pDlg, IDOK);
    });
    EXPECT_EQ(kOptionsPageCount, nMade);
    // The loop ends on the last page, so that is the one remembered: with n pages, index n - 1.
    EXPECT_EQ(kOptionsPageCount - 1, g_nOptionsStartPage);
    EXPECT_EQ(2, m_pMain->m_nBlankMonitorClip);
    std::string ini = ReadFile(m_strIni);
    // The check is limited to [Settings], because a page such as Mouse writes a list of its own on
    // OK even without edits.
    EXPECT_EQ(std::string::npos, ini.find("[Settings]")) << ini;
}

TEST_F(OptionsCommandTest, SetAdFilterOpensOnTheFilterPagesAndKeepsTheContentFilterPage)
{
    // nLast is the page remembered from the run before and nOpened the one this command must show.
    // Coming from General it goes to the popup filter page, while either filter page is kept.
    struct Case {
        int nLast;
        int nOpened;
    } const cases[] = {{kPageGeneral, kPagePopupFilter}, {kPageContentFilter, kPageContentFilter},
                       {kPagePopupFilter, kPagePopupFilter}};
    for (const Case& c : cases) {
        // Set anew for each case, because the dialog stores the page it was left on in the same
        // variable.
        g_nOptionsStartPage = c.nLast;
        int nShown = -1;
        RunCommand(ID_TOOLS_ADFILTER_SET, [&](COptionsDlg* pDlg) {
            nShown = pDlg->GetCurrentPage();
            Press(pDlg, IDCANCEL);
        });
        EXPECT_EQ(c.nOpened, nShown) << c.nLast;
    }
}

} // namespace
