// Language files: the lookup of a value by section and key, and the decoding
// of what a value holds (line breaks, tabs, combo-box items).
//
// A language file is text in the system code page with CR LF line ends. A
// line starts at the top of the text or after a CR LF, and its text runs to
// the first CR. A section header is a whole line "[" name "]"; a section's
// keys are the lines after its first header up to the next header line, of
// any name; a key line is key "=" value. Values on a last line without a
// line break are not found. Names compare exactly, case included.
//
// Every walk over values goes by characters: pfnIsLeadByte is the code
// page's lead-byte test (NULL: single-byte), and a lead byte and the byte
// after it are one character, so a trail byte '\' starts no escape and a
// cut never leaves half a character.
#pragma once

#include "base/CString.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

typedef bool (*LngLeadByteTest)(unsigned char c);

// The longest value a lookup gives back, in bytes: longer ones are cut.
const int kLngValueMax = 511;

// The index of a language file's text, built once when the file is loaded,
// so that a lookup costs the same wherever its key stands in the file.
class CLanguageText {
public:
    // Indexes text[0, nSize) up to its first NUL. The text is not copied: it
    // must stay unchanged while the index is used.
    void Load(const char* pszText, size_t nSize, LngLeadByteTest pfnIsLeadByte);
    void Clear();
    BOOL IsEmpty() const { return m_sections.empty(); }

    // The value of key in section, not yet cut or decoded; FALSE when the
    // section or key is missing or the key line has no line break.
    BOOL Find(LPCTSTR lpszSection, LPCTSTR lpszKey, const char** ppValue, size_t* pnLength) const;

private:
    struct Span {
        size_t nOffset;
        size_t nLength;
    };
    typedef std::unordered_map<std::string, Span> KeyMap;
    std::unordered_map<std::string, KeyMap> m_sections;
    const char* m_pszText = nullptr;
};

// Copies value into lpszBuffer as the profile functions do: at most nSize - 1
// bytes, ending on a whole character, and a NUL; the length copied. 0 and
// nothing written for a NULL buffer or a size of 0.
DWORD CopyLngValue(const char* pValue, size_t nLength, LPTSTR lpszBuffer, DWORD nSize,
                   LngLeadByteTest pfnIsLeadByte);

// The lookup with a default: the value when found, else lpszDefault (or "").
DWORD LookupLngValue(const CLanguageText& text, LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszDefault,
                     LPTSTR lpszBuffer, DWORD nSize, LngLeadByteTest pfnIsLeadByte);

// Which two-character sequences DecodeLngEscapes turns into their character.
enum {
    LNG_ESCAPE_LINE_BREAKS = 1,  // "\r" CR and "\n" LF
    LNG_ESCAPE_TAB = 2,          // "\t" TAB
};
CString DecodeLngEscapes(const CString& strValue, int nEscapes, LngLeadByteTest pfnIsLeadByte);

// A value that begins with "\n" fills a combo box: the rest split at every
// "\n" into the items, in order, empty ones kept. FALSE for any other value.
BOOL SplitLngComboItems(const CString& strValue, std::vector<CString>& items, LngLeadByteTest pfnIsLeadByte);

// A command's display name from its menu text: every "&" removed and
// everything from the first TAB on cut off.
CString CommandNameFromMenuText(const CString& strText);

// A menu as the command list reads it: separators, commands and sub-menus.
struct LngMenuNode {
    BOOL bSeparator = FALSE;
    UINT nID = 0;
    CString strText;
    BOOL bPopup = FALSE;
    std::vector<LngMenuNode> children;
};

struct CommandComboEntry {
    CString strText;
    UINT nID;
};

// Looks key up in section; FALSE when missing. Empty stands for no file.
typedef std::function<bool(LPCTSTR lpszSection, LPCTSTR lpszKey, CString& value)> LngLookup;

// Every command of a menu tree for the lists that bind commands: the sub-menu
// names down to it joined by " \ ", then its name (File \ New \ Blank Page).
// The main menu's list starts with strNone (id 0). A generated list (add to
// group, undo close, add here, search engines) ends its sub-menu's scan.
// Sub-menu names come from "MenuMain" by position path when lookup has
// them; commandName gives a command's name.
std::vector<CommandComboEntry> ListMenuCommands(const LngMenuNode& menu, BOOL bMainMenu, const CString& strNone,
                                                const LngLookup& lookup,
                                                const std::function<CString(UINT)>& commandName,
                                                LngLeadByteTest pfnIsLeadByte);

// TRUE for the ids of the menus' generated lists.
BOOL IsGeneratedMenuCommand(UINT nID);
