/*
 * Checks how a combined picture is named, how a typed copy count is read, and what
 * PrintCombination does with the picture, its shots and its extra copies. Each fixture test starts
 * in a fresh ProgramFolder with the working folders made and a gray JPEG waiting at Combined.
 * PrintCombination moves that JPEG into Pic_P under the name built from At and lists it as
 * pending. It also moves the shots into Pic_S and writes the copies beyond the first into a UTF-16
 * info file under CombinationAddPrint. When the name is already taken in Pic_P it refuses and
 * changes nothing. The last test runs ComposeCombination against a kept template.
 */
#include "photography/CombinationPrint.h"

#include "desk/WorkingFolders.h"
#include "compose/GridComposition.h"
#include "intake/PhotoListModel.h"
#include "intake/PhotoQueue.h"
#include "photography/CombinationCompose.h"
#include "photography/CombinationSettings.h"
#include "platform/FileIo.h"
#include "platform/PhotoIdentity.h"
#include "platform/Utf16File.h"
#include "tests/support/ProgramFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const fs::path Combined = fs::path("CombinationTempPicture") / "tempJPG.jpg";
const QDateTime At(QDate(2024, 3, 5), QTime(9, 7, 5));
// The name CombinationPictureName gives At: the date, then hour and minute with two digits each,
// then the seconds unpadded (5, not 05). That makes 13 digits here, and 14 when the seconds are 10
// or more.
const QString Name = QStringLiteral("2024030509075");

TEST(CombinationNamesTest, TimeNameAndCopies)
{
    const std::pair<QDateTime, const char *> names[] = {
        {At, "2024030509075"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), "20241231235959"},
        {QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)), "2025010100000"},
    };
    for (const auto &[time, name] : names)
        EXPECT_EQ(CombinationPictureName(time), QString::fromLatin1(name));
    // Leading digits are read and the result is held to 1..99, so "12x" gives 12, "", "x" or "0"
    // give 1, and "100" gives 99.
    const std::pair<const char *, int> copies[] = {{"", 1}, {"0", 1}, {"1", 1}, {"3", 3}, {"12x", 12}, {"x", 1},
                                                   {"99", 99}, {"100", 99}, {"999999", 99}};
    for (const auto &[typed, count] : copies)
        EXPECT_EQ(CombinationCopies(QString::fromLatin1(typed)), count) << typed;
}

class CombinationPrintTest : public testing::Test
{
protected:
    // Every test begins with the working folders made and the combined picture waiting, as a
    // series would leave them before printing.
    CombinationPrintTest()
    {
        CreateWorkingFolders();
        MakeCombined();
    }

    static void MakeCombined()
    {
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        ASSERT_TRUE(picture.save(QString::fromStdString(Combined.string()), "jpeg"));
    }

    // Each shot file holds its own text, so later checks can tell by its contents which file ended
    // up where.
    static void Shot(const char *name, const char *content = "shot")
    {
        std::ofstream(fs::path("TempPicture") / name) << content;
    }

    static std::string Contents(const fs::path &file)
    {
        const std::optional<FileIo::Contents> contents = FileIo::ReadAll(file);
        return contents ? std::string(contents->bytes.constData(), contents->bytes.size()) : std::string("<none>");
    }

    // Column 1 of the pending list holds the file name, one row per entry.
    QStringList PendingNames()
    {
        QStringList names;
        for (int row = 0; row < queue.Pending().RowCount(); ++row)
            names.append(queue.Pending().Text(row, 1));
        return names;
    }

    ProgramFolder folder;
    PhotoQueue queue{QSize(9, 6)};
};

TEST_F(CombinationPrintTest, CopiesBeyondTheFirstGoToTheInfoFile)
{
    const fs::path info = fs::path("CombinationAddPrint") / (Name.toStdString() + ".vellora");
    // extra is the held count minus one: 3 gives 2, 999999 is held to 99 and gives 98, and 0, -2
    // or 1 give no info file.
    const struct
    {
        int copies;
        int extra; // 0: no file
    } cases[] = {
        {0, 0}, {-2, 0}, {1, 0}, {3, 2}, {12, 11},
        {999999, 98}, // cut to the copy limit
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.copies);
        // Each case starts with an empty pending list, no picture in Pic_P and no info file. It
        // also gets a new combined picture, because the previous case moved it away.
        queue.Pending().Clear();
        const fs::path pending = fs::path("Pic_P") / (Name.toStdString() + ".jpg");
        fs::remove(pending);
        fs::remove(info);
        MakeCombined();
        // The picture is printed once from the pending list whatever the count, so even 0 or a
        // negative count lists and moves it.
        ASSERT_TRUE(PrintCombination(Combined, c.copies, {}, queue, At));
        EXPECT_EQ(PendingNames(), QStringList{Name + QStringLiteral(".jpg")});
        EXPECT_TRUE(fs::exists(pending));
        EXPECT_FALSE(fs::exists(Combined));
        if (c.extra == 0) {
            EXPECT_FALSE(fs::exists(info));
            continue;
        }
        // The count and a line feed end the file; above them, the picture it is for.
        const std::string count = QString::number(c.extra).toStdString() + "\n";
        // The info file is UTF-16 little-endian, so each ASCII character is followed by a zero
        // byte: "2" and a line feed become the bytes '2', 0, '\n', 0.
        std::string tail;
        for (const char ch : count)
            tail += std::string{ch, '\0'};
        EXPECT_TRUE(Contents(info).ends_with(tail));
        const InfoFileText text = ParseInfoFileText(Utf16File::ReadText(info).value_or(QString()));
        EXPECT_EQ(text.count, c.extra);
        ASSERT_TRUE(text.photo);
        EXPECT_EQ(text.photo->file, Name + QStringLiteral(".jpg"));
        // The identity written in the info file must match the moved picture's bytes, not only its
        // name.
        EXPECT_TRUE(IsSamePhoto(*text.photo, pending));
    }
}

TEST_F(CombinationPrintTest, ANameAlreadyPendingIsNotListedTwice)
{
    // The same name is listed first, as an earlier print of this combination would have left it.
    queue.AddPendingItem(Name + QStringLiteral(".jpg"), QStringLiteral("Pic_P/") + Name + QStringLiteral(".jpg"), 0);
    ASSERT_TRUE(PrintCombination(Combined, 2, {}, queue, At));
    EXPECT_EQ(PendingNames(), QStringList{Name + QStringLiteral(".jpg")});
}

// A second guest's IMG_0002.JPG never replaces the first guest's original.
TEST_F(CombinationPrintTest, ShotsMoveIntoPicSBesideOriginalsOfTheSameName)
{
    Shot("IMG_0001.JPG", "first");
    Shot("IMG_0002.JPG", "second");
    // An older original already holds the name IMG_0002.JPG in Pic_S.
    std::ofstream("Pic_S/IMG_0002.JPG") << "older";
    // Vertical double lists each shot twice; the second move finds nothing.
    const std::vector<QString> shots = {"TempPicture/IMG_0001.JPG", "TempPicture/IMG_0001.JPG",
                                        "TempPicture/IMG_0002.JPG", "TempPicture/IMG_0002.JPG"};
    ASSERT_TRUE(PrintCombination(Combined, 1, shots, queue, At));
    EXPECT_EQ(Contents("Pic_S/IMG_0001.JPG"), "first");
    EXPECT_EQ(Contents("Pic_S/IMG_0002.JPG"), "older");
    // The clashing shot gets -2 before its extension, and the count of three files shows nothing
    // else was written.
    EXPECT_EQ(Contents("Pic_S/IMG_0002-2.JPG"), "second");
    EXPECT_EQ(std::distance(fs::directory_iterator("Pic_S"), fs::directory_iterator()), 3);
    EXPECT_TRUE(fs::is_empty("TempPicture"));
}

TEST_F(CombinationPrintTest, AnEarlierPictureOfTheSameNameIsNeverReplaced)
{
    std::ofstream(fs::path("Pic_P") / (Name.toStdString() + ".jpg")) << "earlier";
    Shot("IMG_0001.JPG");
    // With a picture already in Pic_P under this name, PrintCombination returns false before
    // moving or writing anything. The combined picture and the shot stay, nothing is listed and no
    // info file appears.
    EXPECT_FALSE(PrintCombination(Combined, 3, {"TempPicture/IMG_0001.JPG"}, queue, At));
    EXPECT_EQ(Contents(fs::path("Pic_P") / (Name.toStdString() + ".jpg")), "earlier");
    EXPECT_TRUE(fs::exists(Combined));
    EXPECT_TRUE(fs::exists("TempPicture/IMG_0001.JPG"));
    EXPECT_TRUE(PendingNames().isEmpty());
    EXPECT_TRUE(fs::is_empty("CombinationAddPrint"));
}

} // namespace

namespace {

// Which template a composition takes and how it lists the shots.
TEST_F(CombinationPrintTest, CompositionTakesTheTemplateForTheShotCount)
{
    for (const char *shot : {"a.jpg", "b.jpg"}) {
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(QString::fromLatin1(shot), "jpeg"));
    }
    // No template for two shots: the operator is told which to choose.
    CombinationComposition none = ComposeCombination({"a.jpg", "b.jpg"}, kCombinationVerticalDouble, 90);
    EXPECT_FALSE(none.composed);
    EXPECT_TRUE(none.problem.contains(QStringLiteral("二宫格"))) << none.problem.toStdString();
    // Even when composing fails, the shot list comes back as given.
    EXPECT_EQ(none.shots, (std::vector<QString>{"a.jpg", "b.jpg"}));

    // A four-window template kept for two shots: vertical double fills it.
    QImage frame(800, 600, QImage::Format_ARGB32);
    frame.fill(Qt::white);
    // The four 300 by 200 windows are made transparent. right() and bottom() are inclusive, so
    // each window covers left to left+299 across and top to top+199 down.
    for (const QRect window : {QRect(40, 40, 300, 200), QRect(400, 40, 300, 200), QRect(40, 300, 300, 200),
                               QRect(400, 300, 300, 200)})
        for (int y = window.top(); y <= window.bottom(); ++y)
            for (int x = window.left(); x <= window.right(); ++x)
                frame.setPixel(x, y, qRgba(0, 0, 0, 0));
    ASSERT_TRUE(frame.save(QStringLiteral("four.png")));
    WriteCombinationTemplate(2, QStringLiteral("four.png"));
    CombinationComposition doubled = ComposeCombination({"a.jpg", "b.jpg"}, kCombinationVerticalDouble, 90);
    EXPECT_TRUE(doubled.composed) << doubled.problem.toStdString();
    // Vertical double lists each shot twice, in order, one per window.
    EXPECT_EQ(doubled.shots, (std::vector<QString>{"a.jpg", "a.jpg", "b.jpg", "b.jpg"}));
    const QImage out(QString::fromStdString(GridOutputPath().string()));
    // The point (190, 400) lies in the third window, so red there shows that a shot filled the
    // window rather than the white frame.
    EXPECT_EQ(out.pixelColor(QPoint(190, 400)).red() > 200 && out.pixelColor(QPoint(190, 400)).green() < 60, true);

    // The same template in the default mode has more windows than two shots:
    // the analysis merges them, and the two shots fill the first two.
    CombinationComposition plain = ComposeCombination({"a.jpg", "b.jpg"}, 0, 90);
    EXPECT_EQ(plain.shots, (std::vector<QString>{"a.jpg", "b.jpg"}));
}

} // namespace
