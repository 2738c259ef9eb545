// Mouse gestures without windows: the direction rule, the ring of the last
// eight directions, the gesture table of section "MouseGesture" and the
// status text that shows a gesture while it is drawn.
#pragma once

#include "base/CString.h"

#include <vector>

// A step needs a movement of more than this many pixels from the anchor.
#define GESTURE_STEP_PIXELS 8

// 'R', 'L', 'D' or 'U' for a movement by (dx, dy) from the anchor; FALSE
// for a movement of at most 8 pixels and for exact diagonals.
BOOL GetGestureStepDirection(int dx, int dy, char* pDir);

// The directions of the gesture being drawn: 9 slots, at most 8 letters,
// head == tail is empty. One ring serves all pages: one gesture is drawn at
// a time.
struct CGestureRing {
    char m_chSlots[9] = {};
    int m_nHead = 0;  // the slot written next
    int m_nTail = 0;  // the oldest letter

    void Reset() { m_nHead = m_nTail = 0; }
    // FALSE when the letter repeats the last one and nothing was added.
    BOOL Add(char chDir);
    // The letters, oldest first; Take also empties the ring.
    CString Peek() const;
    CString Take();
};

struct MouseGestureEntry {
    CString strGesture;  // direction letters "U", "D", "L", "R"
    UINT nCommand;
};

// Section "MouseGesture": "N" + i the letters, "C" + i the command id, from
// 0 up to the first empty or missing N<i>.
class CMouseGestureList {
public:
    CMouseGestureList() = default;
    ~CMouseGestureList();
    CMouseGestureList(const CMouseGestureList&) = delete;
    CMouseGestureList& operator=(const CMouseGestureList&) = delete;

    // Replaces the list by the section of the profile file.
    void Load(const CString& strProfile);
    // Writes the list, then an empty N<count> that ends it; true when it is
    // on disk.
    bool Save(const CString& strProfile) const;
    void RemoveAll();
    void Add(const CString& strGesture, UINT nCommand);
    // The command of the first entry whose letters equal these exactly; 0 when none.
    UINT FindCommand(LPCTSTR lpszLetters) const;
    int GetCount() const { return (int)m_entries.size(); }
    const MouseGestureEntry* GetAt(int i) const { return m_entries[(size_t)i]; }

private:
    std::vector<MouseGestureEntry*> m_entries;
};

// "Gesture: RD => Close" as the status bar shows it. pDirTexts, when given,
// holds the language's words for U, D, L and R, which take the letters'
// places in the letters (and only there).
CString GestureStatusText(const CString& strWord, const CString& strLetters, const CString& strCommand,
                          const CString* pDirTexts);
