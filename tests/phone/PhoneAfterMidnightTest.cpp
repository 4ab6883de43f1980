// An event runs past midnight: the phone companion started at 00:05 (the
// real program, under libfaketime) finds and takes orders for a photo the
// desk printed at 23:55, and the desk, whose clock passed midnight too,
// prints the ordered copies.

#include "tests/phone/HttpProbe.h"
#include "tests/phone/PhoneDesk.h"
#include "tests/phone/PhoneProgram.h"

#include "desk/ProcessState.h"
#include "platform/Clock.h"
#include "platform/EventDays.h"
#include "platform/PhotoIdentity.h"
#include "platform/Utf16File.h"
#include "tests/support/Eventually.h"
#include "tests/support/FaketimeClock.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>

#include <filesystem>

namespace {

QJsonObject Json(const HttpAnswer &answer)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).object();
}

// A photo as the camera's folder receives it, written beside and moved in whole.
void Arrive(const QString &name)
{
    QImage photo(600, 400, QImage::Format_RGB32);
    photo.fill(QColor(160, 90, 40));
    ASSERT_TRUE(photo.save(QStringLiteral("Photo.part"), "JPG"));
    std::filesystem::rename("Photo.part", (QStringLiteral("in/") + name).toStdString());
}

// The desk and the companion on one clock the test sets: the companion under
// libfaketime, the desk (in this process) reading the same clock through Clock.
class PhoneAfterMidnight : public PhoneDesk
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FaketimeClock::Installed()) << "faketime is installed (scripts/install-packages test)";
        PhoneDesk::SetUp();
        Clock::Fix([this] { return m_clock.Now(); });
    }

    FaketimeClock m_clock{m_folder.Path()};
};

} // namespace

TEST_F(PhoneAfterMidnight, TheCompanionAt0005FindsAndTakesOrdersForAPhotoPrintedAt2355)
{
    const QDate eleventh(2026, 12, 11);
    m_clock.Set(QDateTime(eleventh, QTime(23, 55)));
    OpenWindow();
    ASSERT_EVENTUALLY(PrintedListReady, 15000);
    CheckPrinter(0);
    Page().StartButton()->click();
    ASSERT_TRUE(AutoPrintRunning);
    Arrive(QStringLiteral("3001.jpg"));
    ASSERT_EVENTUALLY_EQ(Jobs(), QStringList({QStringLiteral("3001.jpgx1")}), 90000);
    ASSERT_TRUE(Utf16File::ReadLines(PrintRecordFile(DayStamp(eleventh)))
                    .value_or(QStringList())
                    .contains(QStringLiteral("3001:1;")));

    m_clock.Set(QDateTime(eleventh.addDays(1), QTime(0, 5)));
    PhoneProgram companion(0, m_clock.Environment());
    ASSERT_TRUE(companion.Serving()) << companion.Said().toStdString();
    const auto ask = [&companion](const char *method, const std::string &target, const std::string &body = {}) {
        return HttpRequest("127.0.0.1", companion.Port(), method, companion.At(target), body);
    };
    const HttpAnswer found = ask("GET", "find?q=3001");
    ASSERT_EQ(found.status, 200) << found.body;
    EXPECT_EQ(Json(found).value(QStringLiteral("name")).toString(), QStringLiteral("3001"));
    const HttpAnswer order = ask("POST", "order", "name=3001&copies=2&token=a1b2c3d4e5f60718293a4b5c");
    ASSERT_EQ(order.status, 200) << order.body;
    const QString id = Json(order).value(QStringLiteral("id")).toString();

    // The order names the photo's record day, the day before.
    const auto text = Utf16File::ReadText(QStringLiteral("phone/3001.%1.vellora").arg(id).toStdString());
    ASSERT_TRUE(text);
    const InfoFileText parsed = ParseInfoFileText(*text);
    ASSERT_TRUE(parsed.photo);
    EXPECT_EQ(parsed.photo->day, DayStamp(eleventh));

    // Phone reprint on: the desk, past midnight itself, prints the two copies.
    Page().PhoneReprintBox()->click();
    ASSERT_EVENTUALLY_EQ(Jobs(), QStringList({QStringLiteral("3001.jpgx1"), QStringLiteral("3001x2")}), 40000);
    EXPECT_TRUE(QDir(QStringLiteral("phone")).isEmpty());
    ASSERT_EVENTUALLY_EQ(Json(ask("GET", "status?id=" + id.toStdString())).value(QStringLiteral("state")).toString(),
                         QStringLiteral("queued"), 10000);
    Page().PhoneReprintBox()->click();
}
