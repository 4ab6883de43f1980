#pragma once

#include "phone/OrderBook.h"
#include "phone/PhoneServer.h"
#include "phone/PrintedPhotos.h"
#include "phone/ui/PhoneWindow.h"
#include "platform/CompanionListener.h"
#include "tests/intake/PrintingWindow.h"
#include "tests/support/OwnTempFolder.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class WebBrowser;

// The phone companion as its program starts it, in this process: the page
// served on a free port, its window (shown) and its ear for the desk, which
// shows the desk's message in the window.
struct PhoneCompanion
{
    PhoneCompanion();

    // The window's state text of the order in that row.
    QString OrderState(int row) const;

    const QString key;
    PrintedPhotos photos;
    OrderBook orders;
    PhoneServer server;
    std::unique_ptr<PhoneWindow> window;
    CompanionListener desk;
};

// The desk over a private CUPS daemon and the phone companion beside it, in
// one program folder ("phone" its order folder, set as the desk's phone
// reprint folder), on a fixed day.
class PhoneDesk : public PrintingWindow
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the companion (ASSERT it is there before going on).
    void StartCompanion();

    // A photo printed earlier today under its picture number; `colour` its sky's first colour.
    static void PutPrinted(const QString &name, int number, const QColor &colour = QColor(40, 110, 150));
    // The jobs the daemon received, as "TITLExCOPIES".
    QStringList Jobs() const;
    // The guest, on the page already open, finds the photo and orders that
    // many copies; the page confirms the order.
    static void OrderOnPage(WebBrowser &phone, const QString &name, int copies);
    // What the guest's page says about the last order.
    static QString PageMessage(WebBrowser &phone);

    std::optional<OwnTempFolder> m_tmpdir;
    std::unique_ptr<PhoneCompanion> m_companion;
};
