#pragma once

#include "phone/OrderBook.h"

#include <QIcon>
#include <QWidget>

#include <map>

class QCheckBox;
class QIcon;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class PhoneServer;

// The companion's window, titled as the desk looks for it: the page's
// address and its QR code to print or show on a screen (made anew for a new
// event, when the old code stops working), the operator's choices (most
// copies per order and per photo, the orders a minute before they wait for
// the operator, the gallery), the orders waiting for the operator with
// their photos and "接受" / "拒绝", today's orders with their states, and
// what keeps orders from being written, as it happens.
class PhoneWindow final : public QWidget
{
    Q_OBJECT

public:
    // `address` is the page's address.
    PhoneWindow(OrderBook &orders, PhoneServer &server, const QString &address, QWidget *parent = nullptr);

    QLabel *AddressLabel() const { return m_address; }
    QSpinBox *MaxCopiesBox() const { return m_maxCopies; }
    QSpinBox *CopiesPerPhotoBox() const { return m_copiesPerPhoto; }
    QSpinBox *OrdersPerMinuteBox() const { return m_ordersPerMinute; }
    QPushButton *NewEventButton() const { return m_newEvent; }
    QTableWidget *HeldTable() const { return m_held; }
    QLabel *WarningLabel() const { return m_warning; }
    QCheckBox *GalleryBox() const { return m_gallery; }
    QTableWidget *OrderTable() const { return m_table; }
    QLabel *DeskLine() const { return m_deskLine; }
    QPushButton *SaveQrButton() const { return m_saveQr; }

    // Shows what the desk last said (its message when phone reprint starts).
    void ShowDeskMessage(const QString &text);
    // Shows a warning under the address, or none for an empty text.
    void ShowWarning(const QString &text);
    // Looks at the folders now and shows what keeps orders from working.
    void CheckFolders();
    // The held order `id`: accepted (it goes to the desk) or refused.
    void Answer(const QString &id, bool accept);

signals:
    void ChoicesChanged();

private:
    void ScheduleRefresh();
    void Refresh();
    void RefreshHeld(const std::vector<OrderBook::Order> &orders);
    void NewEvent();
    void ShowAddress(const QString &address);
    QIcon Thumbnail(const OrderBook::Order &order);

    OrderBook &m_orders;
    PhoneServer &m_server;
    QString m_addressText;
    QLabel *m_address;
    QLabel *m_qr;
    QLabel *m_warning;
    QSpinBox *m_maxCopies;
    QSpinBox *m_copiesPerPhoto;
    QSpinBox *m_ordersPerMinute;
    QPushButton *m_newEvent;
    QTableWidget *m_held;
    QCheckBox *m_gallery;
    QTableWidget *m_table;
    QLabel *m_deskLine;
    QPushButton *m_saveQr;
    bool m_refreshPending = false;
    QStringList m_heldIds;
    std::map<QString, QIcon> m_thumbnails; // order id -> its photo, small
};

// The window's title, which the desk finds the companion by.
inline constexpr const char *PhoneWindowTitle = "Vellora | Transmission";
// Where "save the QR code" puts it, in the program folder.
inline constexpr const char *QrCodeFile = "PhoneQrCode.png";
