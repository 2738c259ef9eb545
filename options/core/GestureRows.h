// The rows of the Mouse option page without windows: six fixed rows for the
// mouse buttons, then one row per gesture, and the gesture being composed.
// A gesture is kept as its stored letters U D L R and only shown in the
// language's letters, so that double-byte or coinciding translations never
// have to be read back into directions.
#pragma once

#include "app/core/LanguageText.h"
#include "base/CString.h"

#include <vector>

class CMouseGestureList;

constexpr int kGestureFixedRowCount = 6;
constexpr int kGestureMaxDirections = 8;

// What the user reads for U, D, L and R.
class CGestureLetters {
public:
    // U D L R.
    CGestureLetters();
    // The four translated texts, in the order U D L R; U D L R instead when
    // one of them is empty or two are the same, since the user could not
    // tell those gestures apart.
    CGestureLetters(const CString (&translated)[4], LngLeadByteTest pfnIsLeadByte);

    const CString& Letter(int nDirection) const { return m_letters[nDirection]; }
    // The stored letters as shown: each U D L R by its text, any other
    // character (a hand-edited entry) as it stands; the file's text is
    // walked by characters, so a trail byte is never taken for a letter.
    CString Show(const CString& strStored) const;

    // 0..3 for 'U', 'D', 'L', 'R'; -1 for anything else.
    static int DirectionIndex(char chDirection);

private:
    CString m_letters[4];
    LngLeadByteTest m_pfnIsLeadByte = nullptr;
};

struct GestureRow {
    CString strName;        // a fixed row's name; empty on a gesture row
    CString strGesture;     // a gesture row's stored letters
    UINT nCommand = 0;
    CString strCommandText; // what the list shows for the command
};

class CGestureRows {
public:
    explicit CGestureRows(LngLeadByteTest pfnIsLeadByte = nullptr) : m_pfnIsLeadByte(pfnIsLeadByte) {}

    // Filling: the six fixed rows first, then the gestures in table order.
    void AddFixed(const CString& strName, UINT nCommand, const CString& strCommandText);
    void AddGesture(const CString& strGesture, UINT nCommand, const CString& strCommandText);

    int GetCount() const { return (int)m_rows.size(); }
    const GestureRow& Row(int nRow) const { return m_rows[(size_t)nRow]; }
    static bool IsFixedRow(int nRow) { return nRow >= 0 && nRow < kGestureFixedRowCount; }

    // The row the user selected, -1 for none; the current row decides
    // whether letters may be entered (not on a fixed row).
    int GetSelected() const { return m_nSelected; }
    int GetCurrent() const { return m_nCurrent; }
    // The gesture being composed, in stored letters.
    const CString& GetComposed() const { return m_strComposed; }
    // The edit's text: a fixed row's name while it is current, else the
    // composed gesture in the user's letters.
    CString EditText(const CGestureLetters& letters) const;

    // The list's selection moved to nRow (-1: none): it becomes current
    // and its letters are composed.
    void Select(int nRow);
    // A fresh gesture: nothing composed, letters allowed.
    void New();
    // 'U', 'D', 'L' or 'R'; false, nothing changed, on a fixed row, after
    // eight directions, or when it repeats the last one.
    bool AppendDirection(char chDirection);
    // Removes the last direction; false on a fixed row or with none.
    bool Backspace();
    // Binds the composed gesture (or the current fixed row) to a command:
    // the first row with the same letters gets it, else a row is added. The
    // row becomes selected; its index, or -1 with nothing composed.
    int Insert(UINT nCommand, const CString& strCommandText);
    // The selected gesture row goes and the row taking its index is
    // selected; a selected fixed row stays, bound to command 0 shown as
    // strNoneText. False without a selection.
    bool Delete(const CString& strNoneText);
    // The selected gesture row one row up (nStep < 0) or down (nStep > 0),
    // never into the fixed rows or past the end; false when it stays.
    bool Move(int nStep);

    // The gestures, in row order, replace the table's entries.
    void FillTable(CMouseGestureList& table) const;
    // The fixed rows' commands, in row order.
    void GetFixedCommands(UINT (&commands)[kGestureFixedRowCount]) const;

private:
    std::vector<GestureRow> m_rows;
    int m_nSelected = -1;
    int m_nCurrent = -1;
    CString m_strComposed;
    LngLeadByteTest m_pfnIsLeadByte;
};
