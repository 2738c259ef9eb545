// The Mouse page (button actions and gestures) and the Mouse Drag page.
#pragma once

#include "options/OptionsDlg.h"
#include "options/core/GestureRows.h"
#include "win/ListCtrl.h"

// The six button actions are the list's first rows, the gestures of the
// main frame's table follow. The page edits its own rows; only its OK
// handler rebuilds and saves the table and hands the button commands to the
// members. A command no menu holds shows no text and stays as read.
class CGestureProp : public CSAPrefsSubDlg {
public:
    CGestureProp();

    // [Mouse]: the commands of the six fixed rows.
    int m_nLButtonDown = 0;
    int m_nLDbClick = 0;
    int m_nMButtonDown = 0;
    int m_nRButtonDown = 0;
    int m_nLeftRight = 0;
    int m_nRightLeft = 0;
    BOOL m_bShowGesture = FALSE;

    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnNew();
    afx_msg void OnUp();
    afx_msg void OnDown();
    afx_msg void OnLeft();
    afx_msg void OnRight();
    afx_msg void OnBackspace();
    afx_msg void OnInsert();
    afx_msg void OnDelete();
    afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMoveItem(NMHDR* pNMHDR, LRESULT* pResult);

    void AppendDirection(char chDirection);
    // Selects the command list's entry of nCommand (none when no entry has
    // it) and gives its text.
    CString SelectCommand(UINT nCommand);

    CListCtrl m_wndList;
    CComboBox m_wndCommand;
    CGestureRows m_rows;
    CGestureLetters m_letters;

private:
    // The list takes the model's rows and selection.
    void ShowRows();
    void ShowEdit();
    // The command list shows the current row's command, or nothing.
    void ShowChoice();
    // Set while the page itself changes the list: those are no user choices.
    BOOL m_bShowingRows = FALSE;

    DECLARE_MESSAGE_MAP()
};

// Each list's entries are the action codes of its kind, by index; a stored
// code without an entry shows no selection and stays as read.
class CMouseProp : public CSAPrefsSubDlg {
public:
    CMouseProp();

    // [Mouse]: the drag actions, by list index.
    int m_nImgUp = 0;
    int m_nImgDown = 0;
    int m_nImgLeft = 0;
    int m_nImgRight = 0;
    int m_nTextUp = 0;
    int m_nTextDown = 0;
    int m_nTextLeft = 0;
    int m_nTextRight = 0;
    int m_nLinkUp = 0;
    int m_nLinkDown = 0;
    int m_nLinkLeft = 0;
    int m_nLinkRight = 0;
    BOOL m_bSimuDragLink = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
