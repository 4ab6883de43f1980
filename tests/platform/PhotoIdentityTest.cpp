/*
 * Checks the text of the info files and the photo identity that ties one to a file. The table test
 * runs ParseInfoFileText over text written by InfoFileTextOf and over older forms. It also checks
 * that the last line alone still gives the count. The second test identifies a 200 KiB file and
 * shows that IsSamePhoto rejects a longer file with the same start, a file with one byte changed,
 * and a missing file.
 */
#include "platform/PhotoIdentity.h"
#include "tests/support/ProgramFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A full identity: file name, day stamp, size in bytes and a 40-character hex digest.
const PhotoIdentity kPhoto{QStringLiteral("0003.jpg"), QStringLiteral("20240305"), 123456,
                           QStringLiteral("0123456789abcdef0123456789abcdef01234567")};

// An ASSERT failing inside this void helper ends only the helper, not the test that called it.
void WriteBytes(const char *file, const QByteArray &bytes)
{
    QFile out(QString::fromUtf8(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

} // namespace

// What the companions write is what the desk reads back; files of earlier
// companions (the count alone) still give their count and no identity.
TEST(InfoFileText, IdentityLinesGoBeforeTheCountAndEarlierFilesStillRead)
{
    const struct
    {
        const char *what;
        QString text;
        std::optional<PhotoIdentity> photo;
        int count;
    } cases[] = {
        {"written with an identity", InfoFileTextOf(kPhoto, 3), kPhoto, 3},
        {"written without one", InfoFileTextOf(std::nullopt, 3), std::nullopt, 3},
        {"earlier companion: the count alone", QStringLiteral("5"), std::nullopt, 5},
        {"earlier companion: a final line feed", QStringLiteral("5\n"), std::nullopt, 5},
        {"earlier combination file: lines before the count", QStringLiteral("9\n2\n"), std::nullopt, 2},
        {"an identity missing its digest is none", QStringLiteral("photo=0003.jpg\nday=20240305\nsize=1\n4"),
         std::nullopt, 4},
        {"unknown lines are passed over", QStringLiteral("note=x\n") + InfoFileTextOf(kPhoto, 2) + QStringLiteral("\n"),
         kPhoto, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An identity lacking any of its lines gives no photo at all, never a half-filled one,
        // while the count is still read.
        const InfoFileText parsed = ParseInfoFileText(c.text);
        EXPECT_EQ(parsed.count, c.count);
        EXPECT_EQ(parsed.photo, c.photo);
        // The last line is the count, whatever a desk that reads only it makes of the rest.
        EXPECT_EQ(c.text.trimmed().split(QLatin1Char('\n')).last().toInt(), c.count);
    }
}

TEST(PhotoIdentity, TellsAPhotoFromAnotherOfTheSameName)
{
    const ProgramFolder folder;
    QByteArray first(200 * 1024, 'a');
    WriteBytes("0003.jpg", first);
    const std::optional<PhotoIdentity> identity = IdentifyPhoto("0003.jpg", QDate(2024, 3, 5));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->file, QStringLiteral("0003.jpg"));
    EXPECT_EQ(identity->day, QStringLiteral("20240305"));
    EXPECT_EQ(identity->size, first.size());
    EXPECT_TRUE(IsSamePhoto(*identity, "0003.jpg"));

    QByteArray sameStartLonger = first + "tail";
    WriteBytes("longer.jpg", sameStartLonger);
    QByteArray otherStart = first;
    // Byte 100 lies well inside the file and the size stays the same, so only the contents can
    // tell this file apart.
    otherStart[100] = 'b';
    WriteBytes("other.jpg", otherStart);
    EXPECT_FALSE(IsSamePhoto(*identity, "longer.jpg"));
    EXPECT_FALSE(IsSamePhoto(*identity, "other.jpg"));
    EXPECT_FALSE(IsSamePhoto(*identity, "missing.jpg"));
    // IdentifyPhoto gives nothing for a file it cannot read.
    EXPECT_FALSE(IdentifyPhoto("missing.jpg", QDate(2024, 3, 5)));
}
