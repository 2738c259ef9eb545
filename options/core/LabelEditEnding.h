// How a list item's label edit ends. Esc keeps the item's old text; Enter,
// or the edit losing the focus, makes the edited text the item's. The list
// control may hand over the edited text on a cancelled edit as well, so its
// end notification alone cannot tell the two apart: the page notes the keys
// that reach the edit and asks here when the edit ends.
#pragma once

// The virtual-key codes of the two keys that end an edit.
inline constexpr unsigned kLabelEditKeyEscape = 0x1B;
inline constexpr unsigned kLabelEditKeyReturn = 0x0D;

class CLabelEditEnding {
public:
    // A label edit has started.
    void Begin();
    // A key went down in the active edit.
    void OnKeyDown(unsigned vk);
    // The edit has ended: whether its text becomes the item's. The edit is
    // over either way.
    bool End();

    bool IsEditing() const { return m_bEditing; }
    // Whether a key-down goes to the active edit before the dialog sees it:
    // there Esc would cancel the whole dialog and Enter press its default
    // button, and the edit would end without being told which key ended it.
    bool TakesKey(unsigned vk) const;

private:
    bool m_bEditing = false;
    bool m_bCancelled = false;
};
