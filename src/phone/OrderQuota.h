#pragma once

#include <QString>

#include <chrono>
#include <deque>
#include <map>

// What all phones together may order, whatever addresses they come from:
// at most `copiesPerPhoto` copies of one photo, and `ordersPerMinute`
// orders a minute before further orders wait for the operator. Not locked:
// the order book calls it under its own lock.
class OrderQuota
{
public:
    OrderQuota(int copiesPerPhoto, int ordersPerMinute);

    void SetCopiesPerPhoto(int copies) { m_copiesPerPhoto = copies; }
    int CopiesPerPhoto() const { return m_copiesPerPhoto; }
    void SetOrdersPerMinute(int orders) { m_ordersPerMinute = orders; }
    int OrdersPerMinute() const { return m_ordersPerMinute; }

    // Copies of the photo that may still be ordered.
    int CopiesLeft(const QString &photo) const;
    // Counts copies ordered, or gives back those of an order that will never print.
    void Take(const QString &photo, int copies);
    void GiveBack(const QString &photo, int copies);
    // Counts an order against the minute's rate; false when it is over the
    // rate and must wait for the operator (then it is not counted).
    bool WithinRate(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    int m_copiesPerPhoto;
    int m_ordersPerMinute;
    std::deque<std::chrono::steady_clock::time_point> m_lastMinute;
    std::map<QString, int> m_ordered; // photo -> copies ordered
};
