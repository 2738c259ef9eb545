// The Else page's show/hide hot key: what "Update", OK and Cancel do with
// the registration and the stored keys. Update only registers (telling the
// user whether the key is free); OK stores the combination then in force;
// Cancel puts back the one in force when the page opened. The tray boxes'
// coupling is here too.
#pragma once

// A combination in the form the profile and the registration use:
// Alt 1, Ctrl 2, Shift 4. Key 0: no hot key.
struct ShowHideHotKey {
    unsigned nModifiers = 0;
    unsigned nKey = 0;

    bool operator==(const ShowHideHotKey& other) const
    {
        return nModifiers == other.nModifiers && nKey == other.nKey;
    }
    bool operator!=(const ShowHideHotKey& other) const { return !(*this == other); }
};

// The main window's show/hide registration.
class IShowHideRegistrar {
public:
    virtual ~IShowHideRegistrar() = default;
    // Unregisters the key the window holds and registers this one in its
    // place (nothing for key 0). True when it is registered.
    virtual bool Register(const ShowHideHotKey& key) = 0;
};

enum class HotKeyUpdateResult {
    Registered,   // the key is in force: "Register hot key ok!"
    Taken,        // another program holds it; the previous key is in force again
    AskClear,     // the control is empty: ask whether to have no hot key
};

class CHotKeyUpdate {
public:
    CHotKeyUpdate() = default;
    // The combination stored when the page opened: in force until an Update.
    explicit CHotKeyUpdate(const ShowHideHotKey& opened) : m_opened(opened), m_inForce(opened) {}

    // "Update" with the control's combination.
    HotKeyUpdateResult Update(const ShowHideHotKey& wanted, IShowHideRegistrar& registrar);
    // The answer to AskClear. Yes: no hot key from now on. No: nothing
    // changes. Either way the result is what the control shows.
    ShowHideHotKey AnswerClear(bool bYes, IShowHideRegistrar& registrar);

    // What OK stores: true, with the combination, when it is not the one
    // the page opened with (an untouched value stays as it was read).
    bool KeyToStore(ShowHideHotKey& key) const;
    // Cancel: the combination of the opening is registered again when an
    // Update changed the registration.
    void Cancel(IShowHideRegistrar& registrar);

    const ShowHideHotKey& InForce() const { return m_inForce; }

private:
    ShowHideHotKey m_opened;
    ShowHideHotKey m_inForce;
    bool m_bRegistrationTouched = false;
};

// The four tray boxes, as check states.
struct TrayBoxes {
    bool bShowTrayIcon = false;
    bool bMinimizeToTray = false;
    bool bCloseToTray = false;
    bool bCloseAllWhenCloseToTray = false;
};

// "Show Tray Icon" clicked: "Minimize to Tray" and "Close to Tray" take its
// state, so hiding to the tray goes with the icon; "Close All" keeps its own.
TrayBoxes TrayBoxesAfterShowTrayIconClick(const TrayBoxes& boxes);
