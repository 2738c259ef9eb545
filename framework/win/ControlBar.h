// CControlBar: the base of the frame's bars (toolbars, status bar, rebars,
// dock bars, the resizable side bar).
//
// A bar keeps its own style bits (CBRS_*) in m_dwStyle, beside its window
// style: where it is aligned, which edges it draws, how it sizes. A bar that
// is a direct child of a frame takes its share of the frame's client area
// when the frame lays out (WM_SIZEPARENT from RepositionBars); a bar docked
// in a dock bar or floating is laid out by that dock bar.
//
// Update-UI: on WM_IDLEUPDATECMDUI (the idle pass, or a program's timer) a
// visible bar asks OnUpdateCmdUI to bring its items in line with the
// command handlers of its frame's route.
//
// Commands and notifications that reach a bar and that neither its message
// map nor the child that sent them handles go on to the bar's owner (the
// parent unless SetOwner named another), so that a button in a status bar or
// a control in a side bar reaches the frame.
#pragma once

#include "win/Wnd.h"

class CDC;
class CDockBar;
class CFrameWnd;

// ---- bar styles (m_dwStyle); all within CBRS_ALL, which no child window style uses

#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L

#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L

#define CBRS_TOOLTIPS 0x0010L       // the bar's buttons show tips
#define CBRS_FLYBY 0x0020L          // the frame's status line shows the prompt of the button under the mouse
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_BORDER_3D 0x0080L      // the edges are two pixels, raised, instead of one line
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_SIZE_DYNAMIC 0x0004L   // laid out through CalcDynamicLayout
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_FLOATING 0x0001L
#define CBRS_GRIPPER 0x00400000L    // a grip on the leading edge while docked (WS_DLGFRAME's bit: no bar has one)

#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)

#define CBRS_ALL 0x0040FFFFL

#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// ---- CalcDynamicLayout modes

#define LM_STRETCH 0x01    // take the whole length offered
#define LM_HORZ 0x02       // lay out horizontally
#define LM_MRUWIDTH 0x04   // the size the bar had when it last floated
#define LM_HORZDOCK 0x08   // docked at the top or bottom
#define LM_VERTDOCK 0x10   // docked at the left or right
#define LM_LENGTHY 0x20    // nLength is a height, not a width
#define LM_COMMIT 0x40     // the size is taken: remember it

// The id of a separator in the id arrays of SetButtons and SetIndicators.
#ifndef ID_SEPARATOR
#define ID_SEPARATOR 0
#endif

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;

    // ---- styles
    DWORD m_dwStyle = 0;  // CBRS_* bits
    void SetBarStyle(DWORD dwStyle);
    DWORD GetBarStyle() const { return m_dwStyle; }

    // Inner gaps between the edges (and gripper) and the bar's content.
    int m_cxLeftBorder = 0;
    int m_cxRightBorder = 0;
    int m_cyTopBorder = 0;
    int m_cyBottomBorder = 0;
    void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0);

    // Deletes the object when its window goes (bars made with new).
    BOOL m_bAutoDelete = FALSE;

    // ---- layout
    // The size the bar wants: bStretch takes the whole length (32767), bHorz
    // lays it out as a row.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // The size for a length of nLength (-1: the bar's own) in mode dwMode (LM_*).
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
    // Takes the edges, gripper and gaps off rect, leaving the content.
    virtual void CalcInsideRect(CRect& rect, BOOL bHorz) const;
    // Draws the edges that m_dwStyle asks for and takes them off rect.
    void DrawBorders(CDC* pDC, CRect& rect);
    void DrawGripper(CDC* pDC, const CRect& rect);
    // Paints the non-client area: background, edges, gripper.
    void EraseNonClient();

    // ---- state
    BOOL IsVisible() const { return (GetStyle() & WS_VISIBLE) != 0; }
    BOOL IsFloating() const;
    // The frame whose route updates the bar: its dock site, or the frame
    // around it (through a floating frame to the frame that floats it).
    CFrameWnd* GetDockingFrame() const;

    // ---- update-UI
    // pTarget NULL: the bar sits in a window that is no frame (a dialog);
    // its owner's own update handlers answer.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;

    // ---- docking (DockBar.cpp)
    // The sides (CBRS_ALIGN_*) the bar may be docked to.
    void EnableDocking(DWORD dwDockStyle);
    DWORD m_dwDockStyle = 0;
    CFrameWnd* m_pDockSite = nullptr;   // the frame the bar belongs to
    CDockBar* m_pDockBar = nullptr;     // the dock bar holding it, or NULL
    UINT m_nMRUDockID = 0;              // the side it was last docked on, for docking back
    // The class of the frame the bar floats in (a CMiniDockFrameWnd).
    virtual const CRuntimeClass* GetFloatingFrameClass() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    // Keys for a control in the bar: the frames' accelerators first, then the
    // dialog keys, so that Enter in a bar's edit reaches the owner as IDOK
    // and Tab moves between the bar's controls.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    CControlBar() = default;

    // The owner's update handlers when there is no frame, else pTarget.
    CCmdTarget* GetUpdateTarget(CFrameWnd* pTarget) const;
    // The width of one edge line.
    int EdgeWidth() const { return (m_dwStyle & CBRS_BORDER_3D) ? 2 : 1; }
    // Whether unhandled commands and notifications go to the control's own
    // procedure (toolbar and rebar pass them on to their parent themselves)
    // instead of straight to the owner.
    BOOL m_bControlRelays = FALSE;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRecalcParent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg void OnNcPaint();
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()
};

// The tip of command nID (the part of its string after the first '\n', or
// the whole string) into a TTN_NEEDTEXTA/W notification; FALSE when the
// string does not exist. Frames and bars outside frames answer tips with it.
BOOL AfxFillToolTipText(UINT nID, NMHDR* pNMHDR);
