#pragma once

#include <QString>

#include <filesystem>
#include <optional>

// The phone page's own settings, in Config/PhoneSeting.ini, section "Phone".
struct PhoneSettings
{
    int port = 8080;
    // The most copies one order may ask for.
    int maxCopies = 5;
    // The most copies of one photo all phones together may order.
    int copiesPerPhoto = 20;
    // Orders a minute, from all phones together, before further orders wait
    // for the operator.
    int ordersPerMinute = 20;
    // Whether guests may browse every photo printed today, not only find theirs.
    bool gallery = false;
    // The event key every address of the page carries; made at the first
    // start and made anew for each new event.
    QString eventKey;
};

inline const std::filesystem::path PhoneSettingsFile{"Config/PhoneSeting.ini"};

// Reads the settings; a missing or unusable value keeps its built-in one, and
// a missing event key is made and stored, so printed QR codes stay valid
// across restarts.
PhoneSettings LoadPhoneSettings();
// Stores the operator's choices; the event key is stored only where it is
// made, so a window's choices never bring an old key back.
bool SavePhoneSettings(const PhoneSettings &settings);

// Makes and stores a new event key, the old one then no longer stored;
// nothing when it could not be stored (the old key then stays).
std::optional<QString> RenewEventKey();

// 32 lower-case hex digits from the system's random source.
QString MakeEventKey();
// Keys as MakeEventKey makes them; anything else is not accepted.
bool IsEventKey(const QString &key);
