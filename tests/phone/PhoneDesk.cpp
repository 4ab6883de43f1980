/*
 * Fixture pairing the desk window over a private CUPS daemon with a phone companion built in this
 * process. SetUp fixes the clock, makes the Pic_R and phone folders and saves phone as the reprint
 * folder that the companion's order book reads, so StartCompanion comes after it; TearDown unwinds
 * in reverse. The helpers fake an earlier print, list the jobs the daemon received and drive a
 * guest's order on the page.
 */
#include "tests/phone/PhoneDesk.h"

#include "compose/PictureNumber.h"
#include "phone/PhoneSettings.h"
#include "platform/Clock.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "settings/SystemSettings.h"
#include "tests/phone/WebBrowser.h"
#include "tests/support/Eventually.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTableWidget>

#include <filesystem>

// Members are built in their declaration order, so key, photos and orders exist before the server,
// which is given all three.
PhoneCompanion::PhoneCompanion()
    : key(MakeEventKey())
    , orders([] { return SystemSettings::PhoneReprintFolder(); })
    , server(key, photos, orders)
{
    if (!server.Start(0))
        return;
    window = std::make_unique<PhoneWindow>(orders, server,
                                           PhonePageAddress(QStringLiteral("127.0.0.1"), server.Port(), key));
    QObject::connect(&desk, &CompanionListener::Received, window.get(),
                     [shown = window.get()](const CopyDataMessage &) { shown->ShowDeskMessage(QStringLiteral("已开启手机补打")); });
    // Listens under the window's title; on failure the window is dropped, so a null window covers
    // both a failed server start and a failed listen.
    if (!desk.Listen(window->windowTitle()))
        window.reset();
    else
        window->show();
}

QString PhoneCompanion::OrderState(int row) const
{
    // Column 3 holds the state; a row with no item gives an empty string. Needs a started
    // companion.
    const QTableWidgetItem *state = window->OrderTable()->item(row, 3);
    return state ? state->text() : QString();
}

void PhoneDesk::SetUp()
{
    // Companion sockets lie in the temporary folder: this test's own.
    m_tmpdir.emplace(m_folder.Path());
    PrintingWindow::SetUp();
    // The day is fixed; the time runs from its noon, so new photos settle and are taken.
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0));
    const QDateTime started = QDateTime::currentDateTime();
    // Fake time is noon plus the real time elapsed since this line, e.g. 1.5 s later it reads
    // 12:00:01.5 on the fixed day.
    Clock::Fix([noon, started] { return noon.addMSecs(started.msecsTo(QDateTime::currentDateTime())); });
    std::filesystem::create_directories("Pic_R");
    std::filesystem::create_directories("phone");
    SystemSettings::SavePhoneReprintFolder(QStringLiteral("phone"));
}

void PhoneDesk::TearDown()
{
    // The desk side goes first, then the companion, and the temporary folder only after both are
    // gone.
    PrintingWindow::TearDown();
    m_companion.reset();
    Clock::Reset();
    m_tmpdir.reset();
}

void PhoneDesk::StartCompanion()
{
    m_companion = std::make_unique<PhoneCompanion>();
    ASSERT_TRUE(m_companion->window) << "the companion's port or its desk socket";
}

void PhoneDesk::PutPrinted(const QString &name, int number, const QColor &colour)
{
    // A 900x600 gradient runs from colour at the top left to a fixed colour at the bottom right,
    // with the name in white 30 px above the bottom edge.
    QImage photo(900, 600, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 900, 600);
    sky.setColorAt(0, colour);
    sky.setColorAt(1, QColor(230, 170, 90));
    painter.fillRect(photo.rect(), sky);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Liberation Sans"), 48));
    painter.drawText(photo.rect().adjusted(0, 0, 0, -30), Qt::AlignHCenter | Qt::AlignBottom, name);
    painter.end();
    ASSERT_TRUE(photo.save(QStringLiteral("Pic_R/%1.jpg").arg(name), "JPG"));
    RecordPictureNumber(name, number);
    ASSERT_TRUE(Utf16File::AppendLine(PrintRecordFile(TodayStamp()), CountLine(name, 1)));
}

QStringList PhoneDesk::Jobs() const
{
    QStringList jobs;
    // Each job is written as title and copies, e.g. title 0007 with 3 copies gives "0007x3".
    for (const PrivateCups::ReceivedJob &job : m_cups.ReceivedJobs())
        jobs.append(QStringLiteral("%1x%2").arg(job.title).arg(job.copies));
    return jobs;
}

void PhoneDesk::OrderOnPage(WebBrowser &phone, const QString &name, int copies)
{
    phone.Type(phone.Find(QStringLiteral("#q")), name);
    phone.Click(phone.Find(QStringLiteral("#find")));
    const QString found = phone.Find(QStringLiteral("#found"));
    ASSERT_EVENTUALLY(phone.Displayed(found), 5000);
    ASSERT_EVENTUALLY(phone.Find(QStringLiteral("#photo[src*='%1']").arg(name)).size() > 0, 5000);
    const QString more = phone.Find(QStringLiteral("#more"));
    // The page starts at one copy, so 3 copies takes 2 clicks; the shown count is checked before
    // ordering.
    for (int copy = 1; copy < copies; ++copy)
        phone.Click(more);
    ASSERT_EQ(phone.Text(phone.Find(QStringLiteral("#copies"))), QString::number(copies));
    phone.Click(phone.Find(QStringLiteral("#order")));
    ASSERT_EVENTUALLY_EQ(PageMessage(phone), QStringLiteral("已收到您的订单：照片 %1，%2 份").arg(name).arg(copies), 5000);
}

QString PhoneDesk::PageMessage(WebBrowser &phone)
{
    return phone.Text(phone.Find(QStringLiteral("#message")));
}
