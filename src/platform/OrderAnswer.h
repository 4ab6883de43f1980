#pragma once

#include <QString>

#include <filesystem>
#include <optional>

// The desk's answer to a phone order it will not print, left beside the
// order's file for the phone companion: "NAME.ORDER.answer" for
// "NAME.ORDER.vellora", UTF-16LE, the answer's word on the first line
// ("refused" or "not-printed") and the reason, as the guest reads it, on the
// second. The desk writes it before it removes the order's file, so a
// companion that finds the order's file gone finds its answer too, when
// there is one.
struct OrderAnswer
{
    enum class Kind {
        Refused,    // never queued: its photo is gone or another photo has its name now
        NotPrinted, // queued, but its photo could not be printed
    };
    Kind kind = Kind::Refused;
    QString reason;

    bool operator==(const OrderAnswer &) const = default;
};

std::filesystem::path OrderAnswerFile(const std::filesystem::path &orderFile);
// Replaces any earlier answer atomically; false when it could not be written.
bool WriteOrderAnswer(const std::filesystem::path &orderFile, const OrderAnswer &answer);
// Nothing when there is no answer (or it cannot be read).
std::optional<OrderAnswer> ReadOrderAnswer(const std::filesystem::path &orderFile);
