#include "instance/ProgramFolderCheck.h"
#include "instance/ProgramFolderClaim.h"
#include "instance/StartRefusal.h"
#include "instance/WindowForward.h"
#include "phone/OrderBook.h"
#include "phone/PhoneServer.h"
#include "phone/PhoneSettings.h"
#include "phone/PrintedPhotos.h"
#include "phone/ui/PhoneWindow.h"
#include "platform/CompanionListener.h"
#include "platform/ProgramCommandLine.h"
#include "settings/SystemSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QCommandLineParser>
#include <QDateTime>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <variant>

namespace {

// The desk's settings are read again this often, so a phone reprint folder
// set at the desk while the companion runs is taken up.
constexpr int SettingsReloadMs = 5000;

constexpr char Help[] = "Usage: vellora-phone [--home-folder] [--port PORT] [--address HOST]\n"
                        "Guests order reprints of their photos from their phones; the orders go\n"
                        "where the desk's phone reprint reads them.\n"
                        "\n"
                        "It works in the desk's program folder: the current folder, or ~/Vellora with\n"
                        "--home-folder. A folder the desk has not run in is refused.\n"
                        "\n"
                        "  --home-folder   run in ~/Vellora, as the launcher does\n"
                        "  --port PORT     port to serve on (default: the one kept in the settings, 8080)\n"
                        "  --address HOST  address guests reach this machine by\n"
                        "  --version       print the version and exit\n"
                        "  --help          print this help and exit\n";

} // namespace

// The phone-order companion: serves the guests' page and writes their orders
// where the desk's phone reprint reads them. Runs in the program folder, one
// per folder; ends with 2 when the folder is not a program folder or one runs
// there already, and with 1 when it cannot serve (its port taken).
int main(int argc, char **argv)
{
    // Answered before Qt starts, so they work without a display.
    if (const auto answered = AnswerWithoutWindow(argc, argv, "vellora-phone", Help))
        return *answered;
    if (WantsHomeFolder(argc, argv) && !EnterHomeFolder("vellora-phone"))
        return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellora-phone"));
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Guests order reprints of their photos from their phones."));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to serve on."), QStringLiteral("PORT"));
    const QCommandLineOption addressOption(QStringLiteral("address"),
                                           QStringLiteral("Address guests reach this machine by."), QStringLiteral("HOST"));
    const QCommandLineOption homeOption(QString::fromLatin1(HomeFolderOption + 2), QStringLiteral("Run in ~/Vellora."));
    options.addOptions({portOption, addressOption, homeOption});
    options.process(app);

    // Two companions in one folder would each take up the waiting orders
    // and each answer for them.
    const std::filesystem::path programFolder = std::filesystem::current_path();
    if (!IsProgramFolder(programFolder)) {
        TellStartRefused(NotAProgramFolder(PhoneProgram, programFolder));
        return 2;
    }
    std::variant<ProgramLock, QString> claim = ClaimProgramFolder(programFolder, PhoneProgram);
    if (const QString *refusal = std::get_if<QString>(&claim)) {
        TellStartRefused(*refusal);
        return 2;
    }
    SystemSettings::Load();
    PhoneSettings settings = LoadPhoneSettings();
    if (options.isSet(portOption))
        settings.port = options.value(portOption).toInt();

    PrintedPhotos photos;
    OrderBook orders([] { return SystemSettings::PhoneReprintFolder(); });
    orders.SetCopiesPerPhoto(settings.copiesPerPhoto);
    orders.SetOrdersPerMinute(settings.ordersPerMinute);
    orders.Resume();
    PhoneServer server(settings.eventKey, photos, orders);
    server.SetMaxCopies(settings.maxCopies);
    server.SetGallery(settings.gallery);
    // A companion that cannot serve ends: its window would show an address
    // that reaches another program, or nothing.
    if (!server.Start(settings.port)) {
        TellStartRefused(QStringLiteral("端口 %1 已被占用，无法启动手机加印页面。").arg(settings.port));
        return 1;
    }
    const QString host = options.isSet(addressOption) ? options.value(addressOption) : LocalNetworkAddress();
    const QString address = PhonePageAddress(host, server.Port(), settings.eventKey);
    // For a start from a terminal (and scripts): where the page is.
    std::printf("%s\n", address.toUtf8().constData());
    std::fflush(stdout);

    PhoneWindow window(orders, server, address);
    QObject::connect(&window, &PhoneWindow::ChoicesChanged, [&settings, &window] {
        settings.maxCopies = window.MaxCopiesBox()->value();
        settings.copiesPerPhoto = window.CopiesPerPhotoBox()->value();
        settings.ordersPerMinute = window.OrdersPerMinuteBox()->value();
        settings.gallery = window.GalleryBox()->isChecked();
        SavePhoneSettings(settings);
    });
    CompanionListener desk;
    QObject::connect(&desk, &CompanionListener::Received, &window, [&window](const CopyDataMessage &) {
        window.ShowDeskMessage(QStringLiteral("已开启手机补打（%1）").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    });
    if (!desk.Listen(QString::fromUtf8(PhoneWindowTitle)))
        window.ShowDeskMessage(QStringLiteral("无法等候前台的消息"));

    // What keeps orders from being written shows within one reload, and
    // goes once they can be again.
    const auto checkFolder = [&window] {
        SystemSettings::Load();
        window.CheckFolders();
    };
    checkFolder();
    QTimer reload;
    QObject::connect(&reload, &QTimer::timeout, &window, checkFolder);
    reload.start(SettingsReloadMs);

    WindowForward forward(programFolder, PhoneProgram);
    forward.Serve(&window);
    window.show();
    return app.exec();
}
