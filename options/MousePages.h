// The Mouse page (button actions and gestures) and the Mouse Drag page.
#pragma once

#include "options/OptionsDlg.h"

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
};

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
};
