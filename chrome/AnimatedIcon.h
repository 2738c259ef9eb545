// CAnimatedIcon: the frames of the window's load animation, an image list
// of 16 x 16 pictures; each step sets the next frame as the main window's
// big icon and destroys the icon it replaces.
#pragma once

#include "win/ImageList.h"

class CAnimatedIcon : public CImageList {
public:
    ~CAnimatedIcon() override;

    // The image list from hbm (deleted here) with crMask; FALSE when nFrames < 1.
    BOOL LoadFrames(HBITMAP hbm, int nFrames, COLORREF crMask);
    // The next frame, back to 0 after the last; FALSE without frames.
    BOOL NextFrame();
    // Frame 0.
    BOOL Reset();
    // Drops the frames and the icon, as before LoadFrames.
    void Clear();

    int GetFrame() const { return m_nFrame; }
    int GetFrameCount() const { return m_nFrames; }
    HICON GetIcon() const { return m_hIcon; }

private:
    BOOL ShowFrame(int nFrame);

    int m_nFrame = -1;
    int m_nFrames = -99;
    HICON m_hIcon = nullptr;
};
