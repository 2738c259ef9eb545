/*
 * Holds the rows of a mouse gesture table and the gesture being composed for it. The first
 * kGestureFixedRowCount indexes count as fixed rows, so those must be added before any gesture.
 * Select loads a row into the composed text, the direction and backspace calls edit that text, and
 * Insert writes it back with a command. m_nSelected is the row that Delete and Move act on, while
 * m_nCurrent decides what is being edited; they differ after New.
 */
#include "options/core/GestureRows.h"

#include "pages/core/MouseGestures.h"

#include <utility>

namespace {

const char kDirections[] = "UDLR";

// The byte length of the character at i.
int CharLength(const CString& str, int i, LngLeadByteTest pfnIsLeadByte)
{
    // A lead byte at the very end counts as one byte, so no character reaches past the string.
    // Without a test function every byte is a character.
    if (pfnIsLeadByte && pfnIsLeadByte((unsigned char)str[i]) && i + 1 < str.GetLength())
        return 2;
    return 1;
}

// Where each character starts.
std::vector<int> CharStarts(const CString& str, LngLeadByteTest pfnIsLeadByte)
{
    std::vector<int> starts;
    for (int i = 0; i < str.GetLength(); i += CharLength(str, i, pfnIsLeadByte))
        starts.push_back(i);
    return starts;
}

} // namespace

// ---- the letters

CGestureLetters::CGestureLetters()
{
    for (int i = 0; i < 4; i++)
        m_letters[i] = CString(kDirections[i]);
}

CGestureLetters::CGestureLetters(const CString (&translated)[4], LngLeadByteTest pfnIsLeadByte)
    : CGestureLetters()
{
    // The delegated constructor has already set U, D, L and R, so each early return below keeps
    // all four. One empty or repeated translation rejects the whole set, as two directions with
    // the same letter could not be told apart.
    m_pfnIsLeadByte = pfnIsLeadByte;
    for (int i = 0; i < 4; i++) {
        if (translated[i].IsEmpty())
            return;
        for (int j = 0; j < i; j++) {
            if (translated[i] == translated[j])
                return;
        }
    }
    for (int i = 0; i < 4; i++)
        m_letters[i] = translated[i];
}

int CGestureLetters::DirectionIndex(char chDirection)
{
    for (int i = 0; i < 4; i++) {
        if (kDirections[i] == chDirection)
            return i;
    }
    return -1;
}

CString CGestureLetters::Show(const CString& strStored) const
{
    CString strShown;
    for (int i = 0; i < strStored.GetLength();) {
        // The second byte of a double-byte character can have the value of a direction letter, so
        // only one-byte characters are translated; others are copied whole.
        int nLength = CharLength(strStored, i, m_pfnIsLeadByte);
        int nDirection = nLength == 1 ? DirectionIndex(strStored[i]) : -1;
        if (nDirection >= 0)
            strShown += m_letters[nDirection];
        else
            strShown += strStored.Mid(i, nLength);
        i += nLength;
    }
    return strShown;
}

// ---- the rows

void CGestureRows::AddFixed(const CString& strName, UINT nCommand, const CString& strCommandText)
{
    GestureRow row;
    row.strName = strName;
    row.nCommand = nCommand;
    row.strCommandText = strCommandText;
    m_rows.push_back(row);
}

void CGestureRows::AddGesture(const CString& strGesture, UINT nCommand, const CString& strCommandText)
{
    GestureRow row;
    row.strGesture = strGesture;
    row.nCommand = nCommand;
    row.strCommandText = strCommandText;
    m_rows.push_back(row);
}

CString CGestureRows::EditText(const CGestureLetters& letters) const
{
    if (IsFixedRow(m_nCurrent) && m_nCurrent < GetCount())
        return m_rows[(size_t)m_nCurrent].strName;
    return letters.Show(m_strComposed);
}

void CGestureRows::Select(int nRow)
{
    if (nRow < 0 || nRow >= GetCount())
        nRow = -1;
    m_nSelected = nRow;
    m_nCurrent = nRow;
    m_strComposed = nRow >= 0 ? m_rows[(size_t)nRow].strGesture : CString();
}

void CGestureRows::New()
{
    m_strComposed.Empty();
    // The first index after the fixed rows stands for a composed gesture, even if no row exists
    // there. The selection stays where it was.
    m_nCurrent = kGestureFixedRowCount;
}

bool CGestureRows::AppendDirection(char chDirection)
{
    if (IsFixedRow(m_nCurrent) || CGestureLetters::DirectionIndex(chDirection) < 0)
        return false;
    std::vector<int> starts = CharStarts(m_strComposed, m_pfnIsLeadByte);
    // The limit counts characters, not bytes.
    if ((int)starts.size() >= kGestureMaxDirections)
        return false;
    // The same direction twice in a row is refused: "UD" takes no further D, but U makes it "UDU".
    if (!starts.empty() && m_strComposed.Mid(starts.back()) == CString(chDirection))
        return false;
    m_strComposed += chDirection;
    return true;
}

bool CGestureRows::Backspace()
{
    if (IsFixedRow(m_nCurrent) || m_strComposed.IsEmpty())
        return false;
    // The last start is where the last character begins, so a double-byte one goes as a whole. The
    // test for an empty text above guarantees that there is a start.
    m_strComposed = m_strComposed.Left(CharStarts(m_strComposed, m_pfnIsLeadByte).back());
    return true;
}

// On a fixed row only the command changes. Otherwise a row with the composed gesture is updated,
// or a new one is appended, so inserting never creates a second row for a gesture. An empty
// gesture gives -1.
int CGestureRows::Insert(UINT nCommand, const CString& strCommandText)
{
    int nTarget = -1;
    if (IsFixedRow(m_nCurrent) && m_nCurrent < GetCount()) {
        nTarget = m_nCurrent;
    } else {
        if (m_strComposed.IsEmpty())
            return -1;
        for (int i = kGestureFixedRowCount; i < GetCount() && nTarget < 0; i++) {
            if (m_rows[(size_t)i].strGesture == m_strComposed)
                nTarget = i;
        }
        if (nTarget < 0) {
            AddGesture(m_strComposed, nCommand, strCommandText);
            nTarget = GetCount() - 1;
        }
    }
    m_rows[(size_t)nTarget].nCommand = nCommand;
    m_rows[(size_t)nTarget].strCommandText = strCommandText;
    Select(nTarget);
    return nTarget;
}

bool CGestureRows::Delete(const CString& strNoneText)
{
    int nRow = m_nSelected;
    if (nRow < 0)
        return false;
    // A fixed row is identified by its index, so it is reset to command 0 instead of being erased,
    // which would shift the rows after it.
    if (IsFixedRow(nRow)) {
        m_rows[(size_t)nRow].nCommand = 0;
        m_rows[(size_t)nRow].strCommandText = strNoneText;
        Select(nRow);
        return true;
    }
    m_rows.erase(m_rows.begin() + nRow);
    // The following row has moved into this index and becomes selected; after the last row nothing
    // is.
    Select(nRow < GetCount() ? nRow : -1);
    return true;
}

bool CGestureRows::Move(int nStep)
{
    int nRow = m_nSelected;
    if (nRow < kGestureFixedRowCount || nStep == 0)
        return false;
    // Only the sign of nStep counts: -5 also moves the row up by one. Fixed rows are never
    // swapped.
    int nTo = nStep < 0 ? nRow - 1 : nRow + 1;
    if (nTo < kGestureFixedRowCount || nTo >= GetCount())
        return false;
    std::swap(m_rows[(size_t)nRow], m_rows[(size_t)nTo]);
    Select(nTo);
    return true;
}

void CGestureRows::FillTable(CMouseGestureList& table) const
{
    // The old table is dropped first, and the row order, including moves, becomes the table order.
    table.RemoveAll();
    for (int i = kGestureFixedRowCount; i < GetCount(); i++)
        table.Add(m_rows[(size_t)i].strGesture, m_rows[(size_t)i].nCommand);
}

void CGestureRows::GetFixedCommands(UINT (&commands)[kGestureFixedRowCount]) const
{
    // Fixed rows that were not added give command 0, so the whole array is set.
    for (int i = 0; i < kGestureFixedRowCount; i++)
        commands[i] = i < GetCount() ? m_rows[(size_t)i].nCommand : 0;
}
