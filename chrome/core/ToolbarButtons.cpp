/*
 * Defines the toolbar's possible buttons and the rules for their order, text and size. A button is
 * identified throughout by its index in the table: ReadToolbarOrder produces such indices,
 * CToolbarCustomizeModel moves them between its two lists, and Values hands them back for storing.
 * The blank row's -1 that ends the current list is also the value that ends the list when it is
 * read again.
 */
#include "chrome/core/ToolbarButtons.h"

#include <algorithm>

// Stored orders hold row numbers of this table, so moving or inserting a row changes what saved
// toolbars show. Row 1 must stay a separator, as TOOLBAR_SEPARATOR_ENTRY points to it.
const ToolbarButtonInfo g_aToolbarButtons[TOOLBAR_BUTTON_COUNT] = {
    {32980, 767, 8, 9, 0},        // New
    {0, 0, 1, 0, 0},              // separator
    {32787, 32787, 8, 0, 1},      // Back
    {32788, 32788, 8, 1, 1},      // Forward
    {32778, 32778, 0, 2, 0},      // Stop
    {32779, 32779, 0, 3, 0},      // Refresh
    {32789, 32789, 0, 4, 0},      // Home
    {0, 0, 1, 0, 0},              // separator
    {33019, 33019, 0, 5, 0},      // Link List
    {32793, 32793, 0, 6, 1},      // Favorites
    {32842, 32842, 0, 12, 1},     // History
    {32964, 32964, 0, 23, 1},     // Folder
    {32969, 32969, 0, 24, 0},     // Resource
    {0, 0, 1, 0, 0},              // separator
    {33156, 33156, 8, 25, 0},     // External
    {57607, 57607, 0, 7, 0},      // Print
    {32821, 32821, 8, 13, 0},     // Email
    {32795, 32795, 8, 8, 0},      // Text Size
    {32799, 32799, 8, 14, 0},     // Encode
    {32808, 32808, 8, 10, 0},     // Load Images
    {32845, 32845, 0, 11, 0},     // Full Screen
    {60000, 60000, 8, 15, 0},     // Up
    {33103, 33103, 0, 16, 0},     // Auto Hide
    {32830, 32830, 8, 17, 0},     // Web/Translate Proxy
    {32828, 32828, 8, 18, 0},     // Proxy Server
    {32780, 32780, 0, 19, 0},     // Offline
    {0, 0, 1, 0, 0},              // separator
    {32892, 32892, 0, 21, 0},     // Open
    {32960, 32960, 8, 20, 0},     // Edit
    {32962, 32962, 0, 22, 0},     // Stop Open
    {32974, 32974, 8, 26, 0},     // Auto Scroll
    {32777, 32777, 8, 28, 0},     // Save As
    {32975, 32975, 8, 27, 0},     // Undo Close
    {57634, 57634, 0, 29, 0},     // Copy
    {32807, 32807, 0, 30, 0},     // Options
    {32879, 32879, 0, 31, 0},     // Stop All
    {32876, 32876, 0, 32, 0},     // Refresh All
    {32991, 32991, 8, 33, 0},     // Back Color
    {33024, 33024, 8, 34, 0},     // Group
    {57636, 57636, 0, 35, 0},     // Find
    {32878, 32878, 0, 36, 0},     // New to Next
    {33015, 33015, 8, 37, 0},     // Fill Form
    {32827, 32827, 8, 38, 0},     // Clean
    {57637, 57637, 0, 39, 1},     // Paste
};

std::vector<int> ReadToolbarOrder(const CToolbarKeyReader& read)
{
    std::vector<int> order;
    for (int i = 0; i < TOOLBAR_BUTTON_COUNT; i++) {
        CString strKey;
        strKey.Format("B%d", i);
        // The default is the key's own position, so with nothing stored the order is the whole
        // table as it stands.
        int n = read(strKey, i);
        if (n < 0)
            break;
        order.push_back(n >= TOOLBAR_BUTTON_COUNT ? TOOLBAR_SEPARATOR_ENTRY : n);
    }
    return order;
}

CString ToolbarButtonText(const CString& strResource)
{
    int n = strResource.Find('\n');
    // A string such as "Tip\nText" gives "Text"; one that ends at its first newline gives an empty
    // text.
    return n < 0 ? strResource : strResource.Mid(n + 1);
}

BOOL ShowsToolbarText(int nTextMode, BOOL bLabel)
{
    return nTextMode == TEXT_LABEL_ALL || (nTextMode == TEXT_LABEL_SELECTIVE && bLabel);
}

ToolbarButtonSize ToolbarButtonSizeFor(int nTextMode, BOOL bSmallIcons)
{
    // Only this mode needs the wide buttons; the selective mode shares its base size with the mode
    // without text.
    if (nTextMode == TEXT_LABEL_ALL)
        return bSmallIcons ? ToolbarButtonSize{58, 36} : ToolbarButtonSize{58, 44};
    return bSmallIcons ? ToolbarButtonSize{20, 18} : ToolbarButtonSize{24, 22};
}

// ---- the customize lists

CToolbarCustomizeModel::CToolbarCustomizeModel(const std::vector<int>& order)
{
    m_available.push_back(TOOLBAR_SEPARATOR_ENTRY);
    for (int i = 0; i < TOOLBAR_BUTTON_COUNT; i++) {
        if (g_aToolbarButtons[i].nCommand)
            m_available.push_back(i);
    }
    for (int n : order) {
        // Every separator row, and any index outside the table, becomes entry 1. Rows 7, 13 and 26
        // are thus folded into the one separator the lists use.
        bool bButton = n >= 0 && n < TOOLBAR_BUTTON_COUNT && g_aToolbarButtons[n].nCommand;
        m_current.push_back(bButton ? n : TOOLBAR_SEPARATOR_ENTRY);
        if (bButton) {
            auto it = std::find(m_available.begin() + 1, m_available.end(), n);
            // An order such as {2, 2} keeps both rows in the current list, but the second search
            // finds nothing left to erase.
            if (it != m_available.end())
                m_available.erase(it);
        }
    }
    m_current.push_back(-1);
}

int CToolbarCustomizeModel::Add(int nAvailable, int nCurrent)
{
    if (nAvailable < 0 || nAvailable >= (int)m_available.size())
        return -1;
    // No valid selection means the blank row's index, and inserting there pushes the blank row
    // down so that it stays last.
    if (nCurrent < 0 || nCurrent >= (int)m_current.size())
        nCurrent = (int)m_current.size() - 1;
    int nData = m_available[nAvailable];
    m_current.insert(m_current.begin() + nCurrent, nData);
    // The separator row stays for the next one.
    if (nAvailable > 0)
        m_available.erase(m_available.begin() + nAvailable);
    return nCurrent;
}

int CToolbarCustomizeModel::Remove(int nCurrent)
{
    // Refusing the blank row keeps the current list from ever becoming empty, which Add relies on.
    if (nCurrent < 0 || nCurrent >= (int)m_current.size() || m_current[nCurrent] < 0)
        return -1;
    int nData = m_current[nCurrent];
    m_current.erase(m_current.begin() + nCurrent);
    // A button returns to the end of the available list, not to its place in the table. A
    // separator is not returned, since row 0 already offers it.
    if (nData != TOOLBAR_SEPARATOR_ENTRY)
        m_available.push_back(nData);
    // The same index now holds the row that moved up, at the latest the blank row.
    return nCurrent;
}

int CToolbarCustomizeModel::MoveUp(int nCurrent)
{
    if (nCurrent <= 0 || nCurrent >= (int)m_current.size() || m_current[nCurrent] < 0)
        return -1;
    std::swap(m_current[nCurrent], m_current[nCurrent - 1]);
    return nCurrent - 1;
}

int CToolbarCustomizeModel::MoveDown(int nCurrent)
{
    // The blank row stays last.
    if (nCurrent < 0 || nCurrent >= (int)m_current.size() - 2 || m_current[nCurrent] < 0)
        return -1;
    std::swap(m_current[nCurrent], m_current[nCurrent + 1]);
    return nCurrent + 1;
}
