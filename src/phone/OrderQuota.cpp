/*
 * Keeps a global per-photo tally of copies ordered and a sliding one-minute window of order times;
 * the limits come from the constructor or the setters.
 */
#include "phone/OrderQuota.h"

#include <algorithm>

OrderQuota::OrderQuota(int copiesPerPhoto, int ordersPerMinute)
    : m_copiesPerPhoto(copiesPerPhoto)
    , m_ordersPerMinute(ordersPerMinute)
{
}

int OrderQuota::CopiesLeft(const QString &photo) const
{
    const auto found = m_ordered.find(photo);
    // Never negative: with 10 allowed and 12 already counted (say after the limit was lowered),
    // this gives 0.
    return std::max(0, m_copiesPerPhoto - (found == m_ordered.end() ? 0 : found->second));
}

void OrderQuota::Take(const QString &photo, int copies)
{
    // Adds without checking the limit; a photo seen for the first time starts at 0.
    m_ordered[photo] += copies;
}

void OrderQuota::GiveBack(const QString &photo, int copies)
{
    // A photo never taken is ignored, and the count stops at zero instead of going negative.
    if (const auto found = m_ordered.find(photo); found != m_ordered.end())
        found->second = std::max(0, found->second - copies);
}

bool OrderQuota::WithinRate(std::chrono::steady_clock::time_point now)
{
    // Drops the times that are a minute or more old. With a limit of 6 and orders at 0 to 50 s,
    // one at 55 s is refused; at 61 s the first time has dropped out and the order is allowed.
    while (!m_lastMinute.empty() && now - m_lastMinute.front() >= std::chrono::minutes(1))
        m_lastMinute.pop_front();
    if (static_cast<int>(m_lastMinute.size()) >= m_ordersPerMinute)
        return false;
    m_lastMinute.push_back(now);
    return true;
}
