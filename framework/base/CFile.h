// CFile and CStdioFile over the C runtime's file descriptors.
//
// CFile is unbuffered binary I/O with 64-bit positions. Failures throw
// CFileException (see CException.h for how the program treats them); Open
// reports them through its return value instead. Windows honours the share
// flags; other systems have no share modes and ignore them. Names may use
// '\\' or '/' as the separator on every system.
//
// CStdioFile adds a buffer and text mode. Text mode is the default: reading
// turns CR-LF into LF and writing turns LF into CR-LF, done here over binary
// I/O so that every system produces and accepts the same bytes. A lone CR is
// left alone. Positions are byte offsets in the file.
#pragma once

#include "base/CException.h"
#include "base/CString.h"
#include "base/CTime.h"
#include "base/CharModel.h"

#include <vector>

struct CFileStatus {
    CTime m_ctime;            // creation (Windows) or last status change
    CTime m_mtime;            // last write
    CTime m_atime;            // last access
    ULONGLONG m_size;
    BYTE m_attribute;         // CFile::Attribute bits
    TCHAR m_szFullName[MAX_PATH];
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,       // create, or truncate an existing file
        modeNoTruncate = 0x2000,   // with modeCreate: keep an existing file as it is
        typeText = 0x4000,         // CStdioFile only
        typeBinary = 0x8000,       // CStdioFile only
    };

    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };

    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile();
    // Opens the file or throws CFileException.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    // Closes the file; errors are ignored.
    virtual ~CFile();

    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with the cause in *pError when given. An open file
    // is closed first.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);

    // The number of bytes read; fewer than nCount only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Writes all of it or throws (diskFull when the system writes less).
    virtual void Write(const void* lpBuf, UINT nCount);
    // Returns the new position; a position before the start throws badSeek.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    // Commits what was written to the disk.
    virtual void Flush();
    // Throws when the system reports an error; the file is closed either way.
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();

    // The full path given to Open, and its last component.
    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;

    // Throw CFileException on failure. Rename fails when lpszNewName exists.
    static void Remove(LPCTSTR lpszFileName);
    static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
    // FALSE when the file or folder does not exist (or its full name does
    // not fit m_szFullName).
    static BOOL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);

protected:
    bool IsOpen() const { return m_fd >= 0; }
    void ThrowIfClosed() const;

    int m_fd;
    CString m_strFileName;
};

class CStdioFile : public CFile {
public:
    CStdioFile();
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    // Writes what is buffered and closes; errors are ignored.
    ~CStdioFile() override;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL) override;

    // The next line without its end (LF, or CR-LF in either mode). FALSE,
    // with rString empty, at the end of the file; a last line without an
    // end still comes back.
    virtual BOOL ReadString(CString& rString);
    // As fgets: at most nMax - 1 characters, up to and including '\n'; NULL
    // at the end of the file.
    virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    virtual void WriteString(LPCTSTR lpsz);

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    ULONGLONG GetPosition() const override;
    // Hands the buffer to the system (as fflush does).
    void Flush() override;
    void Close() override;
    void Abort() override;

private:
    // Next character after text translation, or -1 at the end.
    int ReadChar();
    bool FillBuffer();
    void FlushBuffer();
    void DropReadBuffer();
    void ResetBuffer();

    bool m_bText;
    std::vector<char> m_buffer;
    size_t m_nReadPos;    // unread bytes are [m_nReadPos, m_nReadEnd)
    size_t m_nReadEnd;
    size_t m_nWriteLen;   // bytes waiting to be written
};
