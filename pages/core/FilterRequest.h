// Rules of popup and dialog blocking and of the content-filter handler's
// answers that need no window: the popup question's first answers, the
// script-dialog request, the empty dialog frame, and the blank picture.
#pragma once

#include "base/CString.h"

#include <cstddef>
#include <cstdint>

// ---- the popup question

enum class PopupAnswer {
    Block,  // blocked without asking
    Allow,  // the caller did not ask for a question: not blocked here
    Ask,    // the user is to be asked
};

// What ConfirmPopupBlock answers before any question: without bConfirm,
// for an address on the popup list, with the question turned off, and for
// "about:blank" it blocks; otherwise the user is asked.
PopupAnswer PrejudgePopupBlock(bool bConfirm, bool bOnPopupList, bool bNotConfirm, const CString& url);

// ---- script-dialog requests

// The bind flags of a script dialog's page: asynchronous, async storage,
// pull data and from-URL-monikers together, nothing else.
inline constexpr uint32_t DIALOG_BIND_FLAGS = 0x100083;
inline bool IsDialogBindFlags(uint32_t flags)
{
    return flags == DIALOG_BIND_FLAGS;
}

// Style sheets and behaviours of a dialog's page are spared: the address
// ends with ".xsl" or ".htc" (case-sensitive).
bool IsSparedDialogAddress(const CString& url);

// A click in the selected page counts when it is recorded (its low 32 bits
// are not 0), the frequency is known, and it lies above 0 and below
// dBound seconds ago (the view's own test of its clicks).
bool IsRecentClick(int64_t now, int64_t click, int64_t frequency, double dBound);

// The empty window a refused dialog request leaves: the dialog frame's
// class exactly, and " -- " in its title.
bool IsFilteredDialogFrame(const char* pszClass, const char* pszTitle);

// ---- the blank picture

// A 1 x 1 GIF whose only pixel is transparent: the answer to a filtered address.
inline constexpr size_t BLANK_GIF_SIZE = 42;
extern const unsigned char g_abBlankGif[BLANK_GIF_SIZE];

// One Read of the picture from *pnPosition: copies the unread bytes that fit
// into pv (cb bytes), moves the position on and tells how many in *pnRead.
// true (S_FALSE) once the last byte has been handed out; false (S_OK)
// while bytes remain.
bool ReadBlankGif(size_t* pnPosition, void* pv, size_t cb, size_t* pnRead);
