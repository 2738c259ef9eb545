// The main toolbar's table of possible buttons, the order stored in section
// "ToolBar", the text and size rules of the three label modes, and the
// customize dialog's two lists as data.
#pragma once

#include "base/CString.h"

#include <functional>
#include <vector>

struct ToolbarButtonInfo {
    UINT nCommand;     // 0 for a separator
    UINT nString;      // its text is the part after the first newline
    int nStyle;        // 0 button, 1 separator, 8 drop-down
    int nImage;        // into the MainTool bitmaps
    BOOL bLabel;       // shows its text in "selective text on right" mode
};

const int TOOLBAR_BUTTON_COUNT = 44;
// The table entry every separator of "ToolBar" and the dialog stands for.
const int TOOLBAR_SEPARATOR_ENTRY = 1;
const int TOOLBAR_STYLE_SEPARATOR = 1;
const int TOOLBAR_STYLE_DROPDOWN = 8;

extern const ToolbarButtonInfo g_aToolbarButtons[TOOLBAR_BUTTON_COUNT];

// Text label modes (m_bTextLabel).
enum { TEXT_LABEL_NONE = 0, TEXT_LABEL_ALL = 1, TEXT_LABEL_SELECTIVE = 2 };

typedef std::function<int(const CString& key, int nDefault)> CToolbarKeyReader;

// Table indices from "B0", "B1", ...: a missing key stands for its own
// position, 44 or more for the separator entry; the first negative value
// ends the list. At most 44 keys are read.
std::vector<int> ReadToolbarOrder(const CToolbarKeyReader& read);

// The shown text of a string: after its first newline, the whole string without one.
CString ToolbarButtonText(const CString& strResource);
// Whether a button shows its text in the mode.
BOOL ShowsToolbarText(int nTextMode, BOOL bLabel);

struct ToolbarButtonSize {
    int cx;
    int cy;
};
ToolbarButtonSize ToolbarButtonSizeFor(int nTextMode, BOOL bSmallIcons);

// The customize dialog's lists by item data: the available list starts with
// the separator row (data 1, always there); the current list ends with the
// blank row (data -1). Selections are row indices, -1 for none; each
// operation returns the row to select afterwards (-1 when nothing changed).
class CToolbarCustomizeModel {
public:
    // The stored order; every table entry with a command not in it is available.
    explicit CToolbarCustomizeModel(const std::vector<int>& order);

    const std::vector<int>& Available() const { return m_available; }
    const std::vector<int>& Current() const { return m_current; }

    // The available row goes before the current row (the blank row when none
    // is selected); returns the inserted row in the current list.
    int Add(int nAvailable, int nCurrent);
    // Returns the row selected afterwards in the current list.
    int Remove(int nCurrent);
    int MoveUp(int nCurrent);
    int MoveDown(int nCurrent);

    // The values written, "B" + i for every row, the blank row's -1 last.
    std::vector<int> Values() const { return m_current; }

private:
    std::vector<int> m_available;
    std::vector<int> m_current;
};
