/*
 * Checks that both companion programs answer --version, --help and -h from a terminal with no
 * display. Each case starts the program with the display variables removed and must finish within
 * five seconds. It must exit normally with code 0, print the expected text on standard output and
 * write nothing on standard error.
 */
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace {

// The environment of a terminal with no display at all.
QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, so an inherited platform setting cannot let Qt start anyway.
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(variable));
    return env;
}

} // namespace

// A run from a terminal without any display: the companions answer and end,
// where Qt could never start.
TEST(Companions, VersionAndHelpAnswerWithoutADisplay)
{
    // Each answer only has to appear somewhere in standard output; the version answers end in a
    // newline, so a longer version string with the same prefix does not match.
    const struct {
        const char *program;
        const char *argument;
        const char *answer;
    } cases[] = {
        {FACES_BINARY, "--version", "vellora-faces " VELLORA_VERSION "\n"},
        {FACES_BINARY, "--help", "Usage: vellora-faces"},
        {FACES_BINARY, "-h", "--count PHOTO"},
        {PHONE_BINARY, "--version", "vellora-phone " VELLORA_VERSION "\n"},
        {PHONE_BINARY, "--help", "Usage: vellora-phone"},
        {PHONE_BINARY, "-h", "--port PORT"},
    };
    for (const auto &c : cases) {
        const QString what = QString::fromLatin1(c.program) + QLatin1Char(' ') + QString::fromLatin1(c.argument);
        QProcess process;
        process.setProcessEnvironment(WithoutDisplay());
        process.start(QString::fromLatin1(c.program), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(process.waitForFinished(5000)) << what.toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << what.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << what.toStdString();
        const QByteArray output = process.readAllStandardOutput();
        EXPECT_TRUE(output.contains(c.answer)) << what.toStdString() << ": " << output.toStdString();
        // Any warning on standard error, even with the right answer and exit code, fails the case.
        EXPECT_TRUE(process.readAllStandardError().isEmpty()) << what.toStdString();
    }
}
