/*
 * Turns mouse movement into direction letters, collects them in a ring and looks the finished
 * string up in a table of commands kept in the profile file. GetGestureStepDirection yields one
 * letter per step, CGestureRing keeps the latest ones, and CMouseGestureList::FindCommand compares
 * the whole string. The list owns its entries through raw pointers, and Load and Save must agree
 * on the numbered "N" and "C" keys.
 */
#include "pages/core/MouseGestures.h"

#include "base/IniProfile.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kSection[] = "MouseGesture";
// Must equal the size of m_chSlots, since the ring's index arithmetic wraps at this number.
const int kSlots = 9;

} // namespace

BOOL GetGestureStepDirection(int dx, int dy, char* pDir)
{
    // Compares squared distances, so no root is needed: (8, 0) gives 64 and is too short, (7, 4)
    // gives 65 and counts as 'R'. Positive dy is downward, as in window coordinates.
    if (dx * dx + dy * dy <= GESTURE_STEP_PIXELS * GESTURE_STEP_PIXELS)
        return FALSE;
    int ax = std::abs(dx), ay = std::abs(dy);
    if (ay < dx && dx > 0)
        *pDir = 'R';
    else if (ay < ax && dx < 0)
        *pDir = 'L';
    else if (ax < dy && dy > 0)
        *pDir = 'D';
    else if (ax < ay && dy < 0)
        *pDir = 'U';
    else
        return FALSE;
    return TRUE;
}

BOOL CGestureRing::Add(char chDir)
{
    if ((m_nHead || m_nTail) && m_chSlots[(m_nHead + kSlots - 1) % kSlots] == chDir)
        return FALSE;
    m_chSlots[m_nHead] = chDir;
    m_nHead = (m_nHead + 1) % kSlots;
    // One slot stays unused so that a full ring differs from an empty one. With tail 0 and head 8,
    // a ninth letter goes into slot 8, head wraps to 0 and tail moves to 1, dropping the oldest
    // letter.
    if (m_nHead == m_nTail)
        m_nTail = (m_nTail + 1) % kSlots;
    return TRUE;
}

CString CGestureRing::Peek() const
{
    CString str;
    for (int i = m_nTail; i != m_nHead; i = (i + 1) % kSlots)
        str += m_chSlots[i];
    return str;
}

CString CGestureRing::Take()
{
    CString str = Peek();
    m_nTail = m_nHead;
    return str;
}

CMouseGestureList::~CMouseGestureList()
{
    RemoveAll();
}

void CMouseGestureList::Load(const CString& strProfile)
{
    RemoveAll();
    for (int i = 0;; i++) {
        std::string strIndex = std::to_string(i);
        char szLetters[256];
        IniGetPrivateProfileString(kSection, ("N" + strIndex).c_str(), "", szLetters, sizeof(szLetters), strProfile);
        if (!szLetters[0])
            break;
        // A missing command number reads as 0, the same value FindCommand returns when nothing
        // matches.
        UINT nCommand = IniGetPrivateProfileInt(kSection, ("C" + strIndex).c_str(), 0, strProfile);
        Add(szLetters, nCommand);
    }
}

bool CMouseGestureList::Save(const CString& strProfile) const
{
    // One rewrite of the file: a failed one leaves the list saved before.
    CIniWriteBatch batch;
    // A null key removes the whole section, so pairs of a longer list saved earlier do not remain
    // behind the new ones.
    bool bOk = IniWritePrivateProfileString(kSection, nullptr, nullptr, strProfile) != FALSE;
    for (size_t i = 0; bOk && i < m_entries.size(); i++) {
        std::string strIndex = std::to_string(i);
        bOk = IniWritePrivateProfileString(kSection, ("N" + strIndex).c_str(), m_entries[i]->strGesture, strProfile) &&
              IniWritePrivateProfileString(kSection, ("C" + strIndex).c_str(),
                                           std::to_string(m_entries[i]->nCommand).c_str(), strProfile);
    }
    // Load stops at this empty entry; three gestures end with N3, and an empty list writes just
    // N0.
    bOk = bOk && IniWritePrivateProfileString(kSection, ("N" + std::to_string(m_entries.size())).c_str(), "", strProfile);
    return IniFlush(strProfile) && bOk;
}

void CMouseGestureList::RemoveAll()
{
    for (MouseGestureEntry* pEntry : m_entries)
        delete pEntry;
    m_entries.clear();
    m_entries.shrink_to_fit();
}

void CMouseGestureList::Add(const CString& strGesture, UINT nCommand)
{
    m_entries.push_back(new MouseGestureEntry{strGesture, nCommand});
}

UINT CMouseGestureList::FindCommand(LPCTSTR lpszLetters) const
{
    // With duplicate gestures the lowest index wins, so the order of the entries matters.
    for (const MouseGestureEntry* pEntry : m_entries) {
        if (pEntry->strGesture == lpszLetters)
            return pEntry->nCommand;
    }
    return 0;
}

CString GestureStatusText(const CString& strWord, const CString& strLetters, const CString& strCommand,
                          const CString* pDirTexts)
{
    CString strShown;
    if (pDirTexts) {
        static const char kLetters[] = "UDLR";
        for (int i = 0; i < strLetters.GetLength(); i++) {
            const char* p = std::strchr(kLetters, strLetters[i]);
            // strchr also finds the terminator when asked for a NUL, hence the test of *p. The
            // offset in "UDLR" picks the word, so pDirTexts needs four strings in that order: "RD"
            // takes elements 3 and 1.
            if (p && *p)
                strShown += pDirTexts[p - kLetters];
            else
                strShown += strLetters[i];
        }
    } else {
        strShown = strLetters;
    }
    return strWord + ": " + strShown + " => " + strCommand;
}
