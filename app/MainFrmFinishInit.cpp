// The second half of the start-up, run on WM_FINISH_INIT once the first
// pages are open: the remaining files, lists and settings, the timers and
// the tray icon.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "app/core/SettingsRules.h"
#include "app/core/StartupRules.h"
#include "options/core/DownManagerFile.h"

#include <winsock.h>
#include <shlobj.h>

namespace {

// The files of the second half, copied from Resource\ on a first run.
const char* const kLaterFirstRunFiles[] = {"DownManager.ini", "CollectorScript.txt", "Proxy.ini"};

// Gives the user's documents folder, or an empty string when the shell cannot name one. The FALSE
// argument means that a missing folder is not created.
CString DocumentsFolder()
{
    char szPath[MAX_PATH] = "";
    if (!::SHGetSpecialFolderPathA(nullptr, szPath, CSIDL_PERSONAL, FALSE))
        return CString();
    return szPath;
}

} // namespace

// The numbered LoadSettingRows calls alternate with the steps around them, for example row 12
// before the test of m_bShowTrayIcon and row 17 before m_nNewWindow is used. Keep that order when
// adding a step.
LRESULT CMainFrame::OnFinishInit(WPARAM, LPARAM)
{
    // Winsock has to be running before the gethostname call further down, which fails without it.
    theApp.StartWinsock();
    // The copies come before the loaders below, so that a loader reading one of these files finds
    // it on a first run too.
    for (const char* pszName : kLaterFirstRunFiles)
        theApp.CopyDefaultFile(pszName);
    LoadProxyList();
    LoadAliases();
    RegisterTabDropTarget();

    InitStatusCounters();
    m_nUiTimer = SetTimer(TIMER_UI_UPDATE, TIMER_UI_UPDATE_MS, nullptr);

    LoadSettingRows(this, ReadAtFinish, 8);
    if (m_nDefaultCharSet)
        CheckEncodingMenu(m_nDefaultCharSet);
    ResetAnimIcon();

    StartUptimeCounter();
    LoadSettingRows(this, ReadAtFinish, 9);
    LoadTypedUrls();
    LoadSearchKeywords();
    BuildGroupsMenu();

    LoadAnimIcon();
    ResetAnimIcon();
    m_nAnimTimer = SetTimer(TIMER_ANIMATE_ICON, TIMER_ANIMATE_ICON_MS, nullptr);

    g_szHostName[0] = '\0';
    // A failed call leaves an empty name. The last byte is then forced to zero because a name that
    // just fills the buffer may come back without its terminator.
    if (::gethostname(g_szHostName, sizeof(g_szHostName)) != 0)
        g_szHostName[0] = '\0';
    g_szHostName[sizeof(g_szHostName) - 1] = '\0';
    InitLocalAddressPrefix();
    GetIEStartPage(m_strHomePage);

    LoadSettingRows(this, ReadAtFinish, 12);
    if (m_bShowTrayIcon)
        AddTrayIcon();

    LoadSettingRows(this, ReadAtFinish, 13);
    LoadDownManager();
    LoadSettingRows(this, ReadAtFinish, 15);
    LoadSaveFolders();

    LoadSettingRows(this, ReadAtFinish, 17);
    SetNewWindowDefaultItem(m_nNewWindow);
    LoadSettingRows(this, ReadAtFinish, 18);
    LoadQuickKeys();
    LoadSettingRows(this, ReadAtFinish, 19);
    LoadMouseGestures();
    LoadSettingRows(this, ReadAtFinish, 20);

    if (ReadSetting(Settings::ShowMonitor))
        ShowMonitorWindow();
    ToggleCollector(FALSE);
    SetForegroundWindow();
    return 0;
}

// The folder and the file name are joined without adding a separator, so one of the two has to
// bring it.
void CMainFrame::LoadDownManager()
{
    DownManagerChoice choice = ReadDownManagerChoice(theApp.m_strUserDir + kDownManagerFileName);
    m_nManagerIndex = choice.nIndex;
    m_strDownManagerScript = choice.strScript;
    m_strMonitorFileType = choice.strMonitorFileType;
}

// The folders go through the same ResolveSaveFolder call, differing in the setting and the default
// subfolder. The documents folder passed in may be empty.
void CMainFrame::LoadSaveFolders()
{
    CString strDocuments = DocumentsFolder();
    const CString& strAppDir = theApp.m_strAppDir;

    // The raw setting is kept because the registry write below depends on it: with an empty
    // setting, Internet Explorer's folder is left alone.
    CString strValue = ReadSetting(Settings::DefaultDir);
    theApp.m_strDefaultDir = ResolveSaveFolder(strValue, strDocuments, strAppDir, kDefaultSaveSubFolder);
    // Internet Explorer's own Save As starts there too. The process's current
    // folder stays as it is: the program's paths are all absolute.
    if (!strValue.IsEmpty())
        RegSetPlaceString(RegistryPlaces::SaveDirectory, ResolveProgramRelative(strValue, strAppDir));

    theApp.m_strDefaultDirSort =
        ResolveSaveFolder(ReadSetting(Settings::DefaultDirSort), strDocuments, strAppDir, kDefaultSortSaveSubFolder);
    LoadSettingRows(this, ReadAtFinish, 16);
    theApp.m_strImagePath = ResolveSaveFolder(ReadSetting(Settings::ImagePath), strDocuments, strAppDir, kDefaultImageSubFolder);
}
