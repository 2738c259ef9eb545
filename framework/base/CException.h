// Exceptions of the framework: thrown by value, caught by reference.
//
// The program's one rule for them: any exception ends the call that met it,
// silently. The code that catches it returns 0, NULL, FALSE or an empty
// string as that call's result and shows nothing; a step that must tell the
// user about a failure checks a return value, not an exception. Catch with
// `catch (CException& e)` (or `catch (...)` at a window procedure or COM
// boundary); nothing needs deleting.
#pragma once

#include "base/CString.h"
#include "base/CharModel.h"

class CException {
public:
    CException() = default;
    virtual ~CException() = default;

    // Copies a description of the error into lpszError (at most nMaxError
    // characters with the terminator, cut short when longer) and sets
    // *pnHelpContext to 0. The base class has no description: it returns
    // FALSE and leaves an empty string.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const;
};

class CFileException : public CException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    // lOsError is the system's error code (GetLastError's on Windows,
    // errno's elsewhere), -1 when there is none.
    explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszFileName = NULL);

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class COleException : public CException {
public:
    explicit COleException(HRESULT sc = E_FAIL) : m_sc(sc) {}

    // The system's text for m_sc on Windows; elsewhere the code in hex.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;

    HRESULT m_sc;
};
