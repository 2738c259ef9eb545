/*
 * Reads, writes and manages files through C runtime descriptors, reporting failures with one set
 * of causes on Windows and elsewhere. A failed system call goes through LastError, which turns the
 * system's error into a CFileException. CFile works straight on the descriptor, while CStdioFile
 * puts a single buffer in front of it for both directions. That buffer never holds unread and
 * unwritten bytes at once: FillBuffer flushes before it reads, and Write calls DropReadBuffer
 * before it stores. I/O needs a successful Open first; at the end Close reports a failed last
 * write, while Abort drops the error.
 */
#include "base/CFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace {

// CStdioFile allocates this much on a successful Open. It is also the size from which binary
// transfers can bypass the buffer.
const size_t kStdioBufferSize = 4096;
// Keeps every single call within what the CRT's int-sized counts hold.
const UINT kMaxChunk = 1u << 30;

// The program writes '\\'; the native build takes it as '/'.
std::string SystemPath(LPCTSTR lpszName)
{
    // A null name becomes an empty path, since std::string cannot be built from a null pointer.
    std::string path = lpszName ? lpszName : "";
#ifndef _WIN32
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
#endif
    return path;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

#ifndef _WIN32
// Absolute, with "." and ".." resolved by name as the system's full-path
// function does; links are not followed.
std::string NativeFullPath(const std::string& path)
{
    std::string abs = path;
    // A relative name is joined to the current directory: "../x/./y" in /home/u becomes
    // /home/u/../x/./y, which the loop below reduces to /home/x/y.
    if (abs.empty() || abs[0] != '/') {
        char cwd[PATH_MAX];
        // Without a current directory the name goes back as it came, so the result can still be
        // relative.
        if (!getcwd(cwd, sizeof cwd))
            return path;
        abs = std::string(cwd) + "/" + abs;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    // After the last part i becomes size() + 1, which ends the loop. Doubled and trailing slashes
    // give empty parts, which are skipped.
    while (i <= abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos)
            j = abs.size();
        std::string part = abs.substr(i, j - i);
        if (part == "..") {
            // At the root there is nothing to remove, so /../a gives /a.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}
#endif

CString FullPath(LPCTSTR lpszName)
{
#ifdef _WIN32
    // With a null buffer _fullpath allocates the result, so this function owns it and must free
    // it.
    char* full = _fullpath(nullptr, lpszName, 0);
    if (!full)
        return CString(lpszName);
    CString result(full);
    free(full);
    return result;
#else
    std::string full = NativeFullPath(SystemPath(lpszName));
    return CString(full.c_str(), (int)full.size());
#endif
}

// Call it right before a system call. Success need not reset these values, and LastError prefers a
// nonzero _doserrno, so a leftover one would be reported as the cause.
void ClearErrors()
{
    errno = 0;
#ifdef _WIN32
    _doserrno = 0;
#endif
}

#ifdef _WIN32
// Groups Win32 codes into CFileException causes. An unlisted code becomes genericException, which
// LastError may replace with its fallback.
int CauseFromWin32(unsigned long err)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
        return CFileException::fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return CFileException::badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return CFileException::tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_NETWORK_ACCESS_DENIED:
        return CFileException::accessDenied;
    case ERROR_INVALID_HANDLE:
        return CFileException::invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return CFileException::removeCurrentDir;
    case ERROR_CANNOT_MAKE:
        return CFileException::directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return CFileException::badSeek;
    case ERROR_NOT_READY:
    case ERROR_BAD_UNIT:
    case ERROR_CRC:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
        return CFileException::hardIO;
    case ERROR_SHARING_VIOLATION:
        return CFileException::sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return CFileException::lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return CFileException::diskFull;
    case ERROR_HANDLE_EOF:
        return CFileException::endOfFile;
    default:
        return CFileException::genericException;
    }
}
#endif

// errno as the system's own error would have been reported on Windows.
int CauseFromErrno(int err, const std::string& path)
{
    switch (err) {
    case ENOENT: {
#ifndef _WIN32
        // Windows tells a missing folder from a missing file; POSIX does
        // not, so look at the folder.
        size_t slash = path.find_last_of('/');
        // For "a/b/c.txt" this checks "a/b": if that is missing or no folder the cause is badPath,
        // otherwise fileNotFound. A bare "c.txt" or "/c.txt" has no folder worth checking.
        if (slash != std::string::npos && slash > 0) {
            struct stat st;
            if (stat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return CFileException::badPath;
        }
#else
        (void)path;
#endif
        return CFileException::fileNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
#ifdef ELOOP
    case ELOOP:
#endif
        return CFileException::badPath;
    case EMFILE:
    case ENFILE:
        return CFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    // Rename sets EEXIST itself when the target is present; this gives the same cause as
    // ERROR_ALREADY_EXISTS on Windows.
    case EEXIST:
    // Reading a file opened for writing only (and the reverse): Windows
    // calls that access denied.
    case EBADF:
        // A closed CFile does not get here, because ThrowIfClosed has already thrown invalidFile.
        return CFileException::accessDenied;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return CFileException::diskFull;
    case EIO:
        return CFileException::hardIO;
    case EBUSY:
        return CFileException::sharingViolation;
    case EDEADLK:
    case ENOLCK:
        return CFileException::lockViolation;
    case ESPIPE:
        return CFileException::badSeek;
    default:
        return CFileException::genericException;
    }
}

// The exception for the call that just failed. fallback stands in for a
// vague cause where the call itself says what went wrong.
CFileException LastError(LPCTSTR lpszName, int fallback = CFileException::genericException)
{
    // Saved before anything else, because CauseFromErrno may call stat, which can overwrite errno.
    int err = errno;
    int cause;
    LONG osError;
#ifdef _WIN32
    unsigned long dosErr = _doserrno;
    if (dosErr != 0) {
        cause = CauseFromWin32(dosErr);
        osError = (LONG)dosErr;
    } else {
        cause = CauseFromErrno(err, SystemPath(lpszName));
        // The CRT failed without a Win32 error, and an errno value must not pass for one, so -1
        // marks that there is no system code.
        osError = -1;
    }
#else
    cause = CauseFromErrno(err, SystemPath(lpszName));
    osError = err;
#endif
    // Only a vague cause gives way. Seek passes badSeek, so EINVAL ends up as badSeek while EIO
    // stays hardIO.
    if (cause == CFileException::genericException)
        cause = fallback;
    return CFileException(cause, osError, lpszName);
}

// Copies the cause into the caller's object. A null pError means the caller wants only the BOOL
// from Open.
void SetException(CFileException* pError, const CFileException& e)
{
    if (pError) {
        pError->m_cause = e.m_cause;
        pError->m_lOsError = e.m_lOsError;
        pError->m_strFileName = e.m_strFileName;
    }
}

} // namespace

// CFile

CFile::CFile() : m_fd(-1)
{
}

// A virtual call in a constructor stays in the class being built, so this runs CFile::Open even
// for a derived object. A failed Open leaves m_fd at -1, so throwing leaks no descriptor.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_fd(-1)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        throw e;
}

// A derived part is already destroyed by now, so its buffer cannot be flushed from here;
// CStdioFile does that in its own destructor.
CFile::~CFile()
{
    CFile::Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // The earlier file is closed even if the new name then proves unusable.
    Abort();
    // Starts from none, so a reused exception object does not carry an old cause through a
    // successful Open.
    SetException(pError, CFileException(CFileException::none, -1, lpszFileName));
    if (!lpszFileName || !*lpszFileName) {
        SetException(pError, CFileException(CFileException::badPath, -1, lpszFileName));
        return FALSE;
    }
    // The low two bits hold the access mode: 0, 1 or 2. modeWrite | modeReadWrite gives 3, which
    // is no mode and is refused.
    UINT access = nOpenFlags & 3;
    if (access == 3) {
        SetException(pError, CFileException(CFileException::genericException, -1, lpszFileName));
        return FALSE;
    }
    std::string path = SystemPath(lpszFileName);
    ClearErrors();
#ifdef _WIN32
    int oflag = _O_BINARY | _O_NOINHERIT;
    oflag |= access == modeRead ? _O_RDONLY : access == modeWrite ? _O_WRONLY : _O_RDWR;
    // modeNoTruncate counts only together with modeCreate. Without modeCreate a missing file is an
    // error and an existing one keeps its content.
    if (nOpenFlags & modeCreate)
        oflag |= _O_CREAT | ((nOpenFlags & modeNoTruncate) ? 0 : _O_TRUNC);
    int shflag;
    // These bits hold the share mode. shareCompat (0) and shareExclusive (0x10) both reach the
    // default, which denies others reading and writing.
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite:
        shflag = _SH_DENYWR;
        break;
    case shareDenyRead:
        shflag = _SH_DENYRD;
        break;
    case shareDenyNone:
        shflag = _SH_DENYNO;
        break;
    default:
        shflag = _SH_DENYRW;
        break;
    }
    int fd = _sopen(path.c_str(), oflag, shflag, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        SetException(pError, LastError(lpszFileName));
        return FALSE;
    }
#else
    // Close-on-exec keeps the descriptor out of programs started later, as _O_NOINHERIT does on
    // Windows.
    int oflag = O_CLOEXEC;
    oflag |= access == modeRead ? O_RDONLY : access == modeWrite ? O_WRONLY : O_RDWR;
    if (nOpenFlags & modeCreate)
        oflag |= O_CREAT | ((nOpenFlags & modeNoTruncate) ? 0 : O_TRUNC);
    // The process umask narrows 0666; with a umask of 022 a new file gets 0644.
    int fd = ::open(path.c_str(), oflag, 0666);
    if (fd < 0) {
        SetException(pError, LastError(lpszFileName));
        return FALSE;
    }
    // Windows refuses to open a folder as a file; POSIX allows reading one.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        // The open succeeded, so errno has nothing to tell and EISDIR is given by hand. Opening a
        // folder for writing fails in open itself, and CauseFromErrno gives that the same cause.
        SetException(pError, CFileException(CFileException::accessDenied, EISDIR, lpszFileName));
        return FALSE;
    }
#endif
    // Set only after every check has passed, so each failure above leaves the object closed.
    m_fd = fd;
    // Made absolute now, so a later change of the current directory does not alter what the name
    // refers to.
    m_strFileName = FullPath(lpszFileName);
    return TRUE;
}

// The I/O methods call this before touching the descriptor, so use of a closed object gives
// invalidFile and not the system's own answer for descriptor -1.
void CFile::ThrowIfClosed() const
{
    if (!IsOpen())
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
}

// One system call may return less than asked, as pipes do, so the loop goes on until the count is
// met or a read returns 0.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    ThrowIfClosed();
    char* out = (char*)lpBuf;
    UINT total = 0;
    while (total < nCount) {
        // A count of 3000000000 goes out as two chunks of 1073741824 bytes and one of 852516352.
        UINT chunk = nCount - total < kMaxChunk ? nCount - total : kMaxChunk;
        ClearErrors();
#ifdef _WIN32
        int n = _read(m_fd, out + total, chunk);
#else
        ssize_t n = ::read(m_fd, out + total, chunk);
        if (n < 0 && errno == EINTR)
            continue;
#endif
        // An error after earlier chunks still throws. The caller does not learn how much arrived,
        // though the file position has moved past it.
        if (n < 0)
            throw LastError(m_strFileName);
        if (n == 0)
            break;
        total += (UINT)n;
    }
    return total;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    ThrowIfClosed();
    const char* in = (const char*)lpBuf;
    UINT total = 0;
    while (total < nCount) {
        UINT chunk = nCount - total < kMaxChunk ? nCount - total : kMaxChunk;
        ClearErrors();
#ifdef _WIN32
        int n = _write(m_fd, in + total, chunk);
#else
        ssize_t n = ::write(m_fd, in + total, chunk);
        if (n < 0 && errno == EINTR)
            continue;
#endif
        // A cause that cannot be named counts as diskFull here. Chunks written before the failure
        // stay in the file.
        if (n < 0)
            throw LastError(m_strFileName, CFileException::diskFull);
        // Neither progress nor an error would make this loop run forever, so it is treated as a
        // full disk.
        if (n == 0)
            throw CFileException(CFileException::diskFull, -1, m_strFileName);
        total += (UINT)n;
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    ThrowIfClosed();
    int whence;
    switch (nFrom) {
    case begin:
        whence = SEEK_SET;
        break;
    case current:
        whence = SEEK_CUR;
        break;
    case end:
        whence = SEEK_END;
        break;
    // Any other origin is refused before the file position is touched.
    default:
        throw CFileException(CFileException::badSeek, -1, m_strFileName);
    }
    ClearErrors();
#ifdef _WIN32
    long long pos = _lseeki64(m_fd, lOff, whence);
#else
    long long pos = ::lseek(m_fd, (off_t)lOff, whence);
#endif
    if (pos < 0)
        throw LastError(m_strFileName, CFileException::badSeek);
    return (ULONGLONG)pos;
}

ULONGLONG CFile::GetLength() const
{
    ThrowIfClosed();
    ClearErrors();
#ifdef _WIN32
    long long len = _filelengthi64(m_fd);
    if (len < 0)
        throw LastError(m_strFileName);
    return (ULONGLONG)len;
#else
    struct stat st;
    if (fstat(m_fd, &st) != 0)
        throw LastError(m_strFileName);
    return (ULONGLONG)st.st_size;
#endif
}

ULONGLONG CFile::GetPosition() const
{
    ThrowIfClosed();
    ClearErrors();
#ifdef _WIN32
    long long pos = _telli64(m_fd);
#else
    // Moving by 0 from the current position changes nothing and returns that position.
    long long pos = ::lseek(m_fd, 0, SEEK_CUR);
#endif
    if (pos < 0)
        throw LastError(m_strFileName, CFileException::badSeek);
    return (ULONGLONG)pos;
}

void CFile::Flush()
{
    ThrowIfClosed();
    ClearErrors();
#ifdef _WIN32
    int r = _commit(m_fd);
#else
    int r = fsync(m_fd);
#endif
    if (r != 0)
        throw LastError(m_strFileName);
}

void CFile::Close()
{
    if (!IsOpen())
        return;
    // Name and descriptor are saved and the members cleared before the close. A failed close then
    // still leaves the object closed and can name the file, and no later Abort closes the same
    // number again, which might belong to another file by then.
    CString name = m_strFileName;
    int fd = m_fd;
    m_fd = -1;
    m_strFileName.Empty();
    ClearErrors();
#ifdef _WIN32
    int r = _close(fd);
#else
    int r = ::close(fd);
#endif
    if (r != 0)
        throw LastError(name);
}

// Ignores the result of the close and does nothing more on a closed object, so Open and the
// destructor can call it in any state.
void CFile::Abort()
{
    if (!IsOpen())
        return;
#ifdef _WIN32
    _close(m_fd);
#else
    ::close(m_fd);
#endif
    m_fd = -1;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const
{
    // Forwards by characters: the trail byte of a two-byte character may be '\\'.
    LPCTSTR pszName = m_strFileName;
    // pszName moves behind each separator found: "/home/u/a.txt" ends at "a.txt". A closed file
    // has an empty name and gives an empty string.
    for (LPCTSTR p = pszName; *p; p += CharByteLength(p)) {
        if (IsSeparator(*p))
            pszName = p + 1;
    }
    return CString(pszName);
}

void CFile::Remove(LPCTSTR lpszFileName)
{
    std::string path = SystemPath(lpszFileName);
    ClearErrors();
#ifdef _WIN32
    int r = _unlink(path.c_str());
#else
    int r = ::unlink(path.c_str());
#endif
    if (r != 0)
        throw LastError(lpszFileName);
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName)
{
    std::string from = SystemPath(lpszOldName);
    std::string to = SystemPath(lpszNewName);
    ClearErrors();
#ifdef _WIN32
    // The CRT's rename moves without replacing, as MoveFile does.
    int r = ::rename(from.c_str(), to.c_str());
#else
    // POSIX rename replaces the target; the system's move never does.
    int r = -1;
#ifdef RENAME_NOREPLACE
    // The kernel checks and renames in one step, so no other program can create the target in
    // between.
    r = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // EINVAL and ENOSYS are taken to mean that the kernel or file system lacks this flag and lead
    // to the check below. Any other error is final.
    if (r != 0 && errno != EINVAL && errno != ENOSYS)
        throw LastError(lpszOldName);
#endif
    if (r != 0) {
        struct stat st;
        // lstat looks at the name itself, so a link whose target is gone still counts as existing
        // and is not replaced.
        if (lstat(to.c_str(), &st) == 0) {
            // r is still nonzero, so the check at the end throws with this value, reported as
            // accessDenied.
            errno = EEXIST;
        } else {
            ClearErrors();
            r = ::rename(from.c_str(), to.c_str());
        }
    }
#endif
    if (r != 0)
        throw LastError(lpszOldName);
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus)
{
    // Clears size, attributes and name as well as the times, so an early return leaves no data
    // from a previous call.
    rStatus = CFileStatus();
    if (!lpszFileName || !*lpszFileName)
        return FALSE;
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(lpszFileName, GetFileExInfoStandard, &data))
        return FALSE;
    if (!_fullpath(rStatus.m_szFullName, lpszFileName, MAX_PATH)) {
        rStatus.m_szFullName[0] = '\0';
        return FALSE;
    }
    // File systems without a time stamp report zero; keep that as 0, not 1601.
    auto toTime = [](const FILETIME& ft) {
        return (ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0) ? CTime() : CTime(ft);
    };
    rStatus.m_ctime = toTime(data.ftCreationTime);
    rStatus.m_mtime = toTime(data.ftLastWriteTime);
    rStatus.m_atime = toTime(data.ftLastAccessTime);
    // Joins the two 32-bit halves: high 1 and low 5 give 4294967301.
    rStatus.m_size = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    // FILE_ATTRIBUTE_NORMAL is masked out so that a plain file gives CFile::normal, which is 0.
    // The cast keeps only the low eight bits.
    rStatus.m_attribute = (BYTE)(data.dwFileAttributes & ~(DWORD)FILE_ATTRIBUTE_NORMAL);
    return TRUE;
#else
    std::string path = SystemPath(lpszFileName);
    struct stat st;
    // stat follows links, so size, times and attributes are those of the target, while the full
    // name stays that of the link.
    if (stat(path.c_str(), &st) != 0)
        return FALSE;
    std::string full = NativeFullPath(path);
    // The terminating zero needs a place too, so the longest name that fits has MAX_PATH - 1
    // characters.
    if (full.size() >= MAX_PATH)
        return FALSE;
    memcpy(rStatus.m_szFullName, full.c_str(), full.size() + 1);
    rStatus.m_ctime = CTime(st.st_ctime);
    rStatus.m_mtime = CTime(st.st_mtime);
    rStatus.m_atime = CTime(st.st_atime);
    BYTE attribute = normal;
    if (S_ISDIR(st.st_mode))
        attribute |= directory;
    // Only the owner's write bit counts. A folder of mode 0555 gives directory | readOnly, 0x11.
    if (!(st.st_mode & S_IWUSR))
        attribute |= readOnly;
    rStatus.m_attribute = attribute;
    // Windows gives folders no size.
    rStatus.m_size = S_ISDIR(st.st_mode) ? 0 : (ULONGLONG)st.st_size;
    return TRUE;
#endif
}

// CStdioFile

CStdioFile::CStdioFile() : m_bText(true), m_nReadPos(0), m_nReadEnd(0), m_nWriteLen(0)
{
}

// The delegated constructor has finished, so if this body throws, ~CStdioFile still runs; its
// Abort then finds nothing open.
CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CStdioFile()
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        throw e;
}

// The flush has to happen here, because the base destructor reaches only CFile::Abort, which knows
// nothing of the buffer.
CStdioFile::~CStdioFile()
{
    CStdioFile::Abort();
}

// Forgets buffered bytes without writing them or seeking back, so pending output must be flushed
// before this is called.
void CStdioFile::ResetBuffer()
{
    m_nReadPos = 0;
    m_nReadEnd = 0;
    m_nWriteLen = 0;
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    Abort();
    if (!CFile::Open(lpszFileName, nOpenFlags & ~(UINT)(typeText | typeBinary), pError))
        return FALSE;
    // With both type flags given, binary wins.
    m_bText = !(nOpenFlags & typeBinary);
    // Methods rely on an open file having a buffer that is not empty: with size 0, append in Write
    // would loop without taking a byte.
    m_buffer.resize(kStdioBufferSize);
    ResetBuffer();
    return TRUE;
}

void CStdioFile::FlushBuffer()
{
    if (m_nWriteLen == 0)
        return;
    // Dropped before writing so that a failure is reported once, not again
    // on every later flush.
    size_t n = m_nWriteLen;
    m_nWriteLen = 0;
    // Names CFile::Write explicitly, since the virtual Write would put the bytes back into this
    // buffer.
    CFile::Write(m_buffer.data(), (UINT)n);
}

// Buffered reading leaves the descriptor ahead of the caller. With 4096 bytes fetched and 100
// consumed, this seeks by -3996 so that the next operation starts at 100. With nothing unread
// there is no seek, which a pipe would refuse.
void CStdioFile::DropReadBuffer()
{
    size_t unread = m_nReadEnd - m_nReadPos;
    m_nReadPos = 0;
    m_nReadEnd = 0;
    if (unread)
        CFile::Seek(-(LONGLONG)unread, current);
}

bool CStdioFile::FillBuffer()
{
    FlushBuffer();
    size_t unread = m_nReadEnd - m_nReadPos;
    // Unread bytes move to the front to make room behind them. A CR left at index 4095 goes to
    // index 0, and up to 4095 new bytes follow it.
    memmove(m_buffer.data(), m_buffer.data() + m_nReadPos, unread);
    m_nReadPos = 0;
    m_nReadEnd = unread;
    UINT n = CFile::Read(m_buffer.data() + unread, (UINT)(m_buffer.size() - unread));
    m_nReadEnd += n;
    return n > 0;
}

int CStdioFile::ReadChar()
{
    if (m_nReadPos == m_nReadEnd && !FillBuffer())
        return -1;
    char c = m_buffer[m_nReadPos];
    if (c == '\r' && m_bText) {
        // The LF may be in the next block.
        if (m_nReadPos + 1 == m_nReadEnd && !FillBuffer()) {
            // FillBuffer found no more data, so this CR is the last byte of the file and is
            // returned as it is.
            m_nReadPos++;
            return '\r';
        }
        if (m_buffer[m_nReadPos + 1] == '\n') {
            m_nReadPos += 2;
            return '\n';
        }
    }
    m_nReadPos++;
    // Going through unsigned char keeps byte 0xFF at 255, apart from the -1 that marks the end.
    return (unsigned char)c;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    ThrowIfClosed();
    char* out = (char*)lpBuf;
    UINT got = 0;
    if (!m_bText) {
        while (got < nCount) {
            if (m_nReadPos == m_nReadEnd) {
                // With the buffer used up and at least a bufferful still wanted, the data goes
                // straight to the caller. Pending output is written first to keep the file in
                // order, and CFile::Read stops short only at the end, so one call is enough.
                if (nCount - got >= m_buffer.size()) {
                    FlushBuffer();
                    got += CFile::Read(out + got, nCount - got);
                    break;
                }
                if (!FillBuffer())
                    break;
            }
            size_t n = m_nReadEnd - m_nReadPos;
            if (n > nCount - got)
                n = nCount - got;
            memcpy(out + got, m_buffer.data() + m_nReadPos, n);
            m_nReadPos += n;
            got += (UINT)n;
        }
        return got;
    }
    // nCount counts translated characters: asking for 3 from "a", CR, LF, "b" returns "a\nb" and
    // consumes 4 bytes.
    while (got < nCount) {
        int c = ReadChar();
        if (c < 0)
            break;
        out[got++] = (char)c;
    }
    return got;
}

BOOL CStdioFile::ReadString(CString& rString)
{
    ThrowIfClosed();
    std::string line;
    bool any = false;
    for (;;) {
        int c = ReadChar();
        if (c < 0)
            break;
        // Set even for a bare line end, so an empty line returns TRUE and only the end of the file
        // returns FALSE.
        any = true;
        if (c == '\n') {
            // In text mode ReadChar has already merged CR-LF, so a CR still in front of the LF
            // belongs to the line and stays.
            if (!m_bText && !line.empty() && line.back() == '\r')
                line.pop_back();
            break;
        }
        line.push_back((char)c);
    }
    rString = CString(line.data(), (int)line.size());
    return any;
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax)
{
    ThrowIfClosed();
    if (!lpsz || nMax == 0)
        return NULL;
    UINT n = 0;
    // One place is kept for the terminating zero. With nMax 4, "hello\n" comes back as "hel" and
    // then "lo\n".
    while (n + 1 < nMax) {
        int c = ReadChar();
        if (c < 0)
            break;
        lpsz[n++] = (char)c;
        if (c == '\n')
            break;
    }
    lpsz[n] = '\0';
    // With nMax 1 nothing was read, so the empty string is returned and does not signal the end of
    // the file.
    if (n == 0 && nMax > 1)
        return NULL;
    return lpsz;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    ThrowIfClosed();
    DropReadBuffer();
    const char* in = (const char*)lpBuf;
    // Large binary blocks skip the buffer, but what is already waiting goes out first to keep the
    // byte order.
    if (!m_bText && nCount >= m_buffer.size()) {
        FlushBuffer();
        CFile::Write(in, nCount);
        return;
    }
    // Splits data over as many buffer loads as needed, so a CR and its LF may go out in separate
    // writes.
    auto append = [this](const char* p, size_t n) {
        while (n > 0) {
            if (m_nWriteLen == m_buffer.size())
                FlushBuffer();
            size_t room = m_buffer.size() - m_nWriteLen;
            size_t take = n < room ? n : room;
            memcpy(m_buffer.data() + m_nWriteLen, p, take);
            m_nWriteLen += take;
            p += take;
            n -= take;
        }
    };
    size_t left = nCount;
    while (left > 0) {
        // Each span up to an LF is copied whole and the LF replaced by CR-LF: "a\nb" is stored as
        // "a", CR, LF, "b".
        const char* nl = m_bText ? (const char*)memchr(in, '\n', left) : nullptr;
        size_t span = nl ? (size_t)(nl - in) : left;
        append(in, span);
        in += span;
        left -= span;
        if (nl) {
            append("\r\n", 2);
            in++;
            left--;
        }
    }
}

void CStdioFile::WriteString(LPCTSTR lpsz)
{
    if (lpsz)
        Write(lpsz, (UINT)strlen(lpsz));
}

// Both steps bring the descriptor to the caller's position, which an offset from current depends
// on. After 100 of 4096 buffered bytes, Seek(10, current) lands on 110.
ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    ThrowIfClosed();
    FlushBuffer();
    DropReadBuffer();
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetLength() const
{
    ULONGLONG len = CFile::GetLength();
    // Waiting bytes may overwrite or extend the file. For 10 bytes on disk, 5 waiting at position
    // 8 make the length 13; at position 2 it stays 10.
    ULONGLONG written = CFile::GetPosition() + m_nWriteLen;
    return written > len ? written : len;
}

ULONGLONG CStdioFile::GetPosition() const
{
    // Unread bytes lie behind the descriptor and waiting ones ahead of it: 4096 fetched with 3996
    // unread gives 100.
    return CFile::GetPosition() - (m_nReadEnd - m_nReadPos) + m_nWriteLen;
}

// Does not call CFile::Flush, so the data reaches the system but is not forced onto the disk.
void CStdioFile::Flush()
{
    ThrowIfClosed();
    FlushBuffer();
}

void CStdioFile::Close()
{
    if (!IsOpen())
        return;
    bool failed = false;
    CFileException error;
    try {
        FlushBuffer();
    } catch (const CFileException& e) {
        // The error is held back so that the descriptor is closed first. If that close throws too,
        // its own error is the one reported.
        error = e;
        failed = true;
    }
    ResetBuffer();
    CFile::Close();
    if (failed)
        throw error;
}

void CStdioFile::Abort()
{
    if (IsOpen()) {
        try {
            FlushBuffer();
        } catch (const CFileException&) {
            // Abort never throws; what could not be written is lost.
        }
    }
    ResetBuffer();
    CFile::Abort();
}
