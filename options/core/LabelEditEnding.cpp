/*
 * Remembers the last Esc or Enter between Begin and End, so End reports a commit unless Esc came
 * last.
 */
#include "options/core/LabelEditEnding.h"

void CLabelEditEnding::Begin()
{
    m_bEditing = true;
    m_bCancelled = false;
}

void CLabelEditEnding::OnKeyDown(unsigned vk)
{
    if (!m_bEditing)
        return;
    if (vk == kLabelEditKeyEscape)
        m_bCancelled = true;
    else if (vk == kLabelEditKeyReturn)
        m_bCancelled = false;
}

bool CLabelEditEnding::End()
{
    // Taken before the reset below, which would turn a cancel into a commit.
    bool bCommit = !m_bCancelled;
    m_bEditing = false;
    m_bCancelled = false;
    return bCommit;
}

bool CLabelEditEnding::TakesKey(unsigned vk) const
{
    return m_bEditing && (vk == kLabelEditKeyEscape || vk == kLabelEditKeyReturn);
}
