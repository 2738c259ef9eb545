// The rows of one list of the Delete page (typed addresses or typed search
// keywords): texts with check marks and one selected row. The page keeps
// its list control showing these rows; the texts are kept here whole, so
// an address longer than the control's display buffer is never cut.
#pragma once

#include "base/CString.h"

#include <vector>

struct DeleteListRow {
    CString strText;
    bool bChecked = false;
};

class CDeleteList {
public:
    void Add(const CString& strText);

    // What the user did in the control since it last showed the rows.
    void SetChecked(int nRow, bool bChecked);
    void Select(int nRow);   // -1 or out of range: no selection

    // Removes every checked row, from the last row up. The selection stays
    // on its row, or goes when that row was removed.
    void DeleteChecked();
    // Removes the selected row; the row that takes its index is selected
    // (none after the last). FALSE, nothing changed, without a selection.
    bool DeleteCurrent();
    void DeleteAll();
    // Replaces the selected row's text. FALSE without a selection.
    bool EditCurrent(const CString& strText);

    int GetCount() const { return (int)m_rows.size(); }
    const DeleteListRow& Row(int nRow) const { return m_rows[(size_t)nRow]; }
    int GetSelected() const { return m_nSelected; }
    // TRUE once an operation removed a row or changed a text.
    bool IsChanged() const { return m_bChanged; }
    // The texts to store, in order; empty texts are dropped.
    std::vector<CString> TextsToKeep() const;

private:
    std::vector<DeleteListRow> m_rows;
    int m_nSelected = -1;
    bool m_bChanged = false;
};
