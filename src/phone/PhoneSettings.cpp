/*
 * Loads and saves the phone ordering settings in the Phone section of PhoneSettingsFile, and keeps
 * the event key there as well. A number that is absent or outside its range falls back to the
 * built-in default in PhoneSettings. The event key is made from system randomness and is renewed
 * separately from the other settings.
 */
#include "phone/PhoneSettings.h"

#include "platform/DecimalText.h"
#include "platform/Profile.h"

#include <QRandomGenerator>

namespace {

const QString Section = QStringLiteral("Phone");
const QString Missing = QStringLiteral("Error");

constexpr int LargestMaxCopies = 99;
constexpr int LargestCopiesPerPhoto = 999;
constexpr int LargestOrdersPerMinute = 600;

int ReadNumber(const QString &key, int builtIn, int lowest, int highest)
{
    // The sentinel is returned when the key is absent. Stored text that is literally "Error" is
    // treated the same way.
    const QString text = Profile::Read(PhoneSettingsFile, Section, key, Missing);
    if (text == Missing)
        return builtIn;
    const int value = DecimalValue(text);
    // Example: port "70000" is outside 1 to 65535, so the built-in port is used.
    return value >= lowest && value <= highest ? value : builtIn;
}

} // namespace

PhoneSettings LoadPhoneSettings()
{
    PhoneSettings settings;
    settings.port = ReadNumber(QStringLiteral("port"), settings.port, 1, 65535);
    settings.maxCopies = ReadNumber(QStringLiteral("max_copies"), settings.maxCopies, 1, LargestMaxCopies);
    settings.copiesPerPhoto =
        ReadNumber(QStringLiteral("photo_copies"), settings.copiesPerPhoto, 1, LargestCopiesPerPhoto);
    settings.ordersPerMinute =
        ReadNumber(QStringLiteral("orders_per_minute"), settings.ordersPerMinute, 1, LargestOrdersPerMinute);
    // The gallery is on only for a stored 1. A missing value, 0 or anything else leaves it off.
    settings.gallery = ReadNumber(QStringLiteral("gallery"), 0, 0, 1) == 1;
    settings.eventKey = Profile::Read(PhoneSettingsFile, Section, QStringLiteral("key"), Missing);
    if (!IsEventKey(settings.eventKey)) {
        settings.eventKey = MakeEventKey();
        // A new key is written back, so the next load finds the same key rather than making
        // another.
        Profile::Write(PhoneSettingsFile, Section, QStringLiteral("key"), settings.eventKey);
    }
    return settings;
}

bool SavePhoneSettings(const PhoneSettings &settings)
{
    // The && chain stops at the first failed write, and the remaining keys keep their old values.
    // The event key is not written here.
    return Profile::Write(PhoneSettingsFile, Section, QStringLiteral("port"), QString::number(settings.port))
        && Profile::Write(PhoneSettingsFile, Section, QStringLiteral("max_copies"), QString::number(settings.maxCopies))
        && Profile::Write(PhoneSettingsFile, Section, QStringLiteral("photo_copies"), QString::number(settings.copiesPerPhoto))
        && Profile::Write(PhoneSettingsFile, Section, QStringLiteral("orders_per_minute"), QString::number(settings.ordersPerMinute))
        && Profile::Write(PhoneSettingsFile, Section, QStringLiteral("gallery"), settings.gallery ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<QString> RenewEventKey()
{
    const QString key = MakeEventKey();
    // When the write fails, nothing is returned, so the caller can keep the old key and stay in
    // step with the file.
    if (!Profile::Write(PhoneSettingsFile, Section, QStringLiteral("key"), key))
        return std::nullopt;
    return key;
}

QString MakeEventKey()
{
    QString key;
    for (int i = 0; i < 4; ++i)
        key += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return key;
}

bool IsEventKey(const QString &key)
{
    if (key.size() != 32)
        return false;
    for (const QChar c : key)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}
