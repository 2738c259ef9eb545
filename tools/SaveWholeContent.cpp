// Save Whole Content: the page as an HTML file with its pictures, scripts
// and style sheets from the URL cache in a folder beside it, and the same
// page as one web archive. The document is written here; the folder is
// filled by a worker that touches neither the view nor the frame.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/Language.h"
#include "app/WholeFile.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "tools/UrlCache.h"
#include "tools/core/Mhtml.h"
#include "tools/core/SaveNames.h"
#include "tools/core/WholeContent.h"
#include "win/CommonDialogs.h"
#include "win/Thread.h"

#include <memory>

namespace {

BOOL AskWholeContentPath(CWnd* pOwner, const CString& strProposed, CString& strPath)
{
    CString strFilter;
    LoadLngString(strFilter, IDS_HTML_FILE_FILTER);
    CFileDialog dlg(FALSE, "htm", strProposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, strFilter, pOwner);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    strPath = dlg.GetPathName();
    return TRUE;
}

BOOL ReadWholeFile(const CString& strPath, std::string& bytes)
{
    HANDLE h = ::CreateFileA(strPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    bytes.clear();
    char buf[65536];
    DWORD dwRead = 0;
    BOOL ok = TRUE;
    while ((ok = ::ReadFile(h, buf, sizeof(buf), &dwRead, nullptr)) && dwRead)
        bytes.append(buf, dwRead);
    ::CloseHandle(h);
    return ok;
}

// The worker's files: the disk, the system's URL cache and the one writer.
class CDiskWholeContentFiles : public IWholeContentFiles {
public:
    BOOL ReadFile(const CString& strPath, std::string& bytes) override { return ReadWholeFile(strPath, bytes); }
    BOOL CreateFolder(const CString& strPath) override
    {
        if (::CreateDirectoryA(strPath, nullptr))
            return TRUE;
        DWORD dwAttr = ::GetFileAttributesA(strPath);
        return dwAttr != INVALID_FILE_ATTRIBUTES && (dwAttr & FILE_ATTRIBUTE_DIRECTORY);
    }
    BOOL FindCacheFile(const CString& strUrl, CString& strLocalFile) override
    {
        return FindUrlCacheFile(strUrl, strLocalFile);
    }
    BOOL CopyFile(const CString& strSource, const CString& strTarget) override
    {
        return CopyWholeFile(strSource, strTarget, TRUE);
    }
    BOOL WriteFile(const CString& strPath, const std::string& bytes) override
    {
        return WriteWholeFile(strPath, bytes.data(), bytes.size(), TRUE);
    }
};

// The worker: it reports a failure to the frame's window by a posted
// message, the file's name in a heap string the frame frees.
UINT SaveWholeContentProc(SaveContentJob& job, HWND hReport)
{
    CDiskWholeContentFiles files;
    CString strFailed;
    if (!RunSaveContentJob(job, files, strFailed)) {
        CString* pText = new CString(strFailed);
        if (!::PostMessageA(hReport, WM_SAVE_WHOLE_CONTENT_FAILED, 0, (LPARAM)pText))
            delete pText;
    }
    return 0;
}

// The pictures of the document and its body's background, as the document
// gives their addresses.
void AddDocumentResources(IPageDocument& doc, SaveContentJob& job)
{
    if (PagePtr<IPageElementCollection> images = doc.GetImages()) {
        long n = images->GetLength();
        for (long i = 0; i < n; i++) {
            if (PagePtr<IPageElement> image = images->Item(i))
                job.AddResource(image->GetSrc());
        }
    }
    if (PagePtr<IPageElement> body = doc.GetBody()) {
        CString strBackground = body->GetBackground();
        strBackground.Trim();
        if (!strBackground.IsEmpty()) {
            ResolveRelativeUrl(job.m_strBaseUrl, WholeContentSiteRoot(job.m_strBaseUrl), strBackground);
            job.AddResource(strBackground);
        }
    }
}

void SayFailed(CMainFrame* pFrame, UINT nID, const CString& strFile)
{
    CString strFormat, strText;
    LoadLngString(strFormat, nID);
    strText.Format(strFormat, (LPCTSTR)strFile);
    pFrame->SetStatusText(strText);
}

// The file name ends in ".htm" or ".html" (any case).
BOOL HasHtmlExtension(const CString& strPath, int& nExtLength)
{
    CString strLower = strPath;
    strLower.MakeLower();
    if (strLower.Right(4) == ".htm") {
        nExtLength = 4;
        return TRUE;
    }
    if (strLower.Right(5) == ".html") {
        nExtLength = 5;
        return TRUE;
    }
    return FALSE;
}


// One fixed boundary: quoted-printable and base64 text never holds "=_",
// so no part can contain it.
const char kArchiveBoundary[] = "----=_NextPart_000_0000_01D0";

} // namespace

BOOL (*CMainFrame::s_pfnAskWholeContentPath)(CWnd* pOwner, const CString& strProposed,
                                              CString& strPath) = AskWholeContentPath;

void CMainFrame::OnUpdateHavePages(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nTabCount != 0);
}

void CMainFrame::OnFileSaveWholeContent()
{
    m_strWholeContentFile.Empty();
    const BOOL bAuto = m_bAutoSaveWholeContent;
    CPellbrookView* pView = bAuto ? m_pAutoSaveView : GetActivePageView();
    if (!pView)
        return;
    CString strUrl;
    pView->GetLocationURL(strUrl);
    if (strUrl.Left(5) == "file:") {
        pView->PostMessage(WM_COMMAND, ID_FILE_SAVE_PAGE_AS);
        return;
    }
    CString strName = SafeFileName(ReplaceFileNameChars(WholeContentBaseName(strUrl)));

    if (bAuto) {
        CString strStem, strExt;
        SplitFileExtension(strName, strStem, strExt);
        strExt.MakeLower();
        if (strExt != ".htm" && strExt != ".html")
            strExt = ".htm";
        auto taken = [](const CString& p) {
            return WholePageNameTaken(p, [](const CString& q) { return ::GetFileAttributesA(q) != INVALID_FILE_ATTRIBUTES; });
        };
        CString strFile = FreeNumberedPath(m_strSaveFolder, strStem, strExt, kWholePageFolderReserve, taken);
        if (strFile.IsEmpty()) {
            SayFailed(this, IDS_WHOLE_CONTENT_PAGE_FAILED, m_strSaveFolder + strStem + strExt);
            return;
        }
        SaveWholeContentTo(pView, strFile);
        return;
    }

    CString strPath;
    if (!s_pfnAskWholeContentPath(this, strName, strPath) || strPath.IsEmpty())
        return;
    CString strFolder;
    int nExtLength = 0;
    // The user agreed to replace the chosen file, not the one ".htm" makes of it.
    BOOL bReplace = TRUE;
    if (HasHtmlExtension(strPath, nExtLength)) {
        strFolder = strPath.Left(strPath.GetLength() - nExtLength) + "_files\\";
    } else {
        strFolder = strPath + "_files\\";
        strPath += ".htm";
        bReplace = FALSE;
    }
    StartSaveWholeContent(pView, strPath, strFolder, bReplace);
}

BOOL CMainFrame::SaveWholeContentTo(CPellbrookView* pView, const CString& strFile)
{
    m_strWholeContentFile.Empty();
    if (!pView)
        return FALSE;
    return StartSaveWholeContent(pView, strFile, WholePageResourceFolder(strFile), FALSE);
}

BOOL CMainFrame::StartSaveWholeContent(CPellbrookView* pView, const CString& strFile, const CString& strFolder,
                                       BOOL bReplace)
{
    CString strUrl;
    pView->GetLocationURL(strUrl);
    auto job = std::make_unique<SaveContentJob>();
    job->m_strBaseUrl = WholeContentBaseUrl(strUrl);
    job->m_strSavedFile = strFile;
    job->m_strResourceFolder = strFolder;

    PagePtr<IPageDocument> doc = pView->GetHtmlDocument();
    BOOL bSaved = FALSE;
    if (doc) {
        AddDocumentResources(*doc, *job);
        bSaved = WriteWholeFileWith(strFile, bReplace,
                                    [&](const CString& strTemp) { return SUCCEEDED(doc->Save(strTemp)); });
    }
    if (!bSaved) {
        SayFailed(this, IDS_WHOLE_CONTENT_PAGE_FAILED, strFile);
        return FALSE;
    }
    m_strWholeContentFile = strFile;

    // Finished workers are let go; the frame's close waits for the rest.
    for (size_t i = 0; i < m_saveWholeContentThreads.size();) {
        if (::WaitForSingleObject(m_saveWholeContentThreads[i], 0) == WAIT_OBJECT_0) {
            ::CloseHandle(m_saveWholeContentThreads[i]);
            m_saveWholeContentThreads.erase(m_saveWholeContentThreads.begin() + i);
        } else {
            i++;
        }
    }

    HWND hFrame = m_hWnd;
    std::shared_ptr<SaveContentJob> pJob(job.release());
    CWinThread* pThread = AfxBeginThread([pJob, hFrame]() { return SaveWholeContentProc(*pJob, hFrame); },
                                         THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    HANDLE hThread = nullptr;
    // The thread object goes when the thread ends; a handle of our own stays to wait on.
    if (pThread && !::DuplicateHandle(::GetCurrentProcess(), pThread->m_hThread, ::GetCurrentProcess(), &hThread,
                                      SYNCHRONIZE, FALSE, 0))
        hThread = nullptr;
    if (!pThread) {
        // The page is saved; its files stay where the page points.
        SayFailed(this, IDS_WHOLE_CONTENT_FILES_FAILED, strFolder);
        return TRUE;
    }
    if (!hThread) {
        // Nothing to wait on later: the worker runs to its end now.
        pThread->m_bAutoDelete = FALSE;
        pThread->ResumeThread();
        ::WaitForSingleObject(pThread->m_hThread, INFINITE);
        delete pThread;
        return TRUE;
    }
    m_saveWholeContentThreads.push_back(hThread);
    pThread->ResumeThread();
    return TRUE;
}

LRESULT CMainFrame::OnSaveWholeContentFailed(WPARAM, LPARAM lParam)
{
    std::unique_ptr<CString> pText((CString*)lParam);
    if (pText)
        SayFailed(this, IDS_WHOLE_CONTENT_FILES_FAILED, *pText);
    return 0;
}

void CMainFrame::WaitForSaveWholeContent()
{
    for (HANDLE hThread : m_saveWholeContentThreads) {
        ::WaitForSingleObject(hThread, INFINITE);
        ::CloseHandle(hThread);
    }
    m_saveWholeContentThreads.clear();
    // Reports still queued would be lost with the window: free their texts.
    MSG msg;
    while (m_hWnd && ::PeekMessageA(&msg, m_hWnd, WM_SAVE_WHOLE_CONTENT_FAILED, WM_SAVE_WHOLE_CONTENT_FAILED,
                                    PM_REMOVE))
        delete (CString*)msg.lParam;
}

BOOL CMainFrame::SaveWebArchiveTo(CPellbrookView* pView, const CString& strFile)
{
    if (!pView)
        return FALSE;
    PagePtr<IPageDocument> doc = pView->GetHtmlDocument();
    CString strUrl;
    pView->GetLocationURL(strUrl);

    BOOL bDone = FALSE;
    if (doc && ::GetFileAttributesA(strFile) == INVALID_FILE_ATTRIBUTES) {
        // The document's source, through a temporary file beside the target.
        std::string page;
        CString strTemp = CreateTempFileBeside(strFile);
        BOOL bRead = !strTemp.IsEmpty() && SUCCEEDED(doc->Save(strTemp)) && ReadWholeFile(strTemp, page);
        if (!strTemp.IsEmpty())
            ::DeleteFileA(strTemp);
        if (bRead) {
            SaveContentJob job;
            job.m_strBaseUrl = WholeContentBaseUrl(strUrl);
            AddDocumentResources(*doc, job);
            CollectReferences(page, job);

            std::vector<MhtmlPart> parts(1);
            CString strCharset = doc->GetCharset();
            parts[0].strContentType = "text/html";
            if (!strCharset.IsEmpty())
                parts[0].strContentType += "; charset=\"" + strCharset + "\"";
            parts[0].strLocation = strUrl;
            parts[0].bytes = std::move(page);
            for (const CString& strResource : job.m_order) {
                CString strCache;
                MhtmlPart part;
                if (!FindUrlCacheFile(strResource, strCache) || !ReadWholeFile(strCache, part.bytes))
                    continue;
                part.strContentType = MhtmlContentTypeOf(strResource);
                part.strLocation = strResource;
                parts.push_back(std::move(part));
            }
            std::string archive = BuildMhtml(kArchiveBoundary, parts);
            bDone = WriteWholeFile(strFile, archive.data(), archive.size(), FALSE);
        }
    }
    if (!bDone)
        SayFailed(this, IDS_WEB_ARCHIVE_FAILED, strFile);
    return bDone;
}
