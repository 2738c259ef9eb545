/*
 * Keeps two combinations, the one at opening and the one in force, and moves the registration
 * between them. Update tries a new one, and Cancel goes back only if a registration was attempted.
 */
#include "options/core/HotKeyUpdate.h"

HotKeyUpdateResult CHotKeyUpdate::Update(const ShowHideHotKey& wanted, IShowHideRegistrar& registrar)
{
    if (wanted.nKey == 0)
        return HotKeyUpdateResult::AskClear;
    // Set before the attempt: even a refused key makes the registrar drop the old one, so Cancel
    // has to register again.
    m_bRegistrationTouched = true;
    if (registrar.Register(wanted)) {
        m_inForce = wanted;
        return HotKeyUpdateResult::Registered;
    }
    // Registering dropped the previous key: it is taken up again.
    registrar.Register(m_inForce);
    return HotKeyUpdateResult::Taken;
}

ShowHideHotKey CHotKeyUpdate::AnswerClear(bool bYes, IShowHideRegistrar& registrar)
{
    if (bYes) {
        m_bRegistrationTouched = true;
        m_inForce = ShowHideHotKey();
        registrar.Register(m_inForce);
    }
    return m_inForce;
}

bool CHotKeyUpdate::KeyToStore(ShowHideHotKey& key) const
{
    // Compared by value, so a key changed and then changed back stores nothing.
    if (m_inForce == m_opened)
        return false;
    key = m_inForce;
    return true;
}

void CHotKeyUpdate::Cancel(IShowHideRegistrar& registrar)
{
    if (!m_bRegistrationTouched)
        return;
    registrar.Register(m_opened);
    m_inForce = m_opened;
    m_bRegistrationTouched = false;
}

TrayBoxes TrayBoxesAfterShowTrayIconClick(const TrayBoxes& boxes)
{
    TrayBoxes after = boxes;
    after.bMinimizeToTray = boxes.bShowTrayIcon;
    after.bCloseToTray = boxes.bShowTrayIcon;
    return after;
}
