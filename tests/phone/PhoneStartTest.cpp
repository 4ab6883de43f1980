#include "phone/PhoneSettings.h"
#include "platform/Utf16File.h"
#include "printing/DailyRecords.h"
#include "settings/SystemSettings.h"
#include "tests/app/RunningProgram.h"
#include "tests/phone/HttpProbe.h"
#include "tests/phone/PhoneProgram.h"
#include "tests/support/ProgramFolder.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <set>

// A second companion on a port the first serves cannot bind it: it says the
// port is taken and ends with 1, and every guest's request still reaches
// the first.
TEST(PhoneStart, ACompanionOnATakenPortSaysSoAndEnds)
{
    const ProgramFolder first;
    PhoneProgram serving(0);
    ASSERT_TRUE(serving.Serving()) << serving.Said().toStdString();

    {
        const ProgramFolder elsewhere;
        PhoneProgram second(serving.Port());
        ASSERT_TRUE(second.Process().Ended(30000));
        EXPECT_FALSE(second.Process().Crashed());
        EXPECT_EQ(second.Process().ExitCode(), 1);
        const QString said = second.Said();
        EXPECT_TRUE(said.contains(QStringLiteral("端口 %1 已被占用").arg(serving.Port()))) << said.toStdString();
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(HttpRequest("127.0.0.1", serving.Port(), "GET", serving.At("")).status, 200) << i;
}

// A companion started twice in one folder (a second click on the launcher,
// on the same port or another) runs once: a guest's order sent six times
// with one token is written once, as one order.
TEST(PhoneStart, AnOrderSentSixTimesToACompanionStartedTwiceIsWrittenOnce)
{
    const ProgramFolder folder;
    std::filesystem::create_directories("Pic_R");
    std::filesystem::create_directories("phone");
    SystemSettings::SavePhoneReprintFolder(QStringLiteral("phone"));
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(QColor(30, 120, 140));
    ASSERT_TRUE(photo.save(QStringLiteral("Pic_R/0007.jpg"), "JPG"));
    ASSERT_TRUE(Utf16File::AppendLine(PrintRecordFile(TodayStamp()), CountLine(QStringLiteral("0007"), 1)));

    PhoneProgram first(0);
    ASSERT_TRUE(first.Serving()) << first.Said().toStdString();
    for (const int port : {first.Port(), 0}) {
        PhoneProgram again(port);
        ASSERT_TRUE(again.Process().Ended(30000));
        EXPECT_EQ(again.Process().ExitCode(), 2) << again.Said().toStdString();
        EXPECT_TRUE(again.Said().contains(QStringLiteral("已在此程序目录中运行（进程 %1）").arg(first.Process().Pid())));
    }

    const std::string order = "name=0007&copies=2&token=a1b2c3d4e5f60718293a4b5c";
    std::set<QString> ids;
    for (int i = 0; i < 6; ++i) {
        const HttpAnswer answer = HttpRequest("127.0.0.1", first.Port(), "POST", first.At("order"), order);
        ASSERT_EQ(answer.status, 200) << i << " " << answer.body;
        ids.insert(QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).object().value(QStringLiteral("id")).toString());
    }
    EXPECT_EQ(ids.size(), 1u);
    const QStringList files = QDir(QStringLiteral("phone")).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_EQ(files.first(), QStringLiteral("0007.%1.vellora").arg(*ids.begin()));
    // The count is the file's last line, below the lines naming the photo.
    const QString text = Utf16File::ReadText(("phone/" + files.first()).toStdString()).value_or(QString()).trimmed();
    EXPECT_EQ(text.section(QLatin1Char('\n'), -1), QStringLiteral("2")) << text.toStdString();
}
