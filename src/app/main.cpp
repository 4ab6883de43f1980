/*
 * Starts the program. Version and help requests are answered and the process exits. When asked, it
 * moves into the home program folder. Only then is the application built and run, so its claim on
 * the program folder and its files use that folder.
 */
#include "app/CVelloraApp.h"
#include "platform/ProgramCommandLine.h"

namespace {

constexpr char Help[] = "Usage: vellora [--home-folder] [--demo]\n"
                        "Prints event photos arriving in a folder on the attached CUPS printers.\n"
                        "\n"
                        "The program keeps its settings, records and photos in its program folder:\n"
                        "the current folder, or ~/Vellora with --home-folder.\n"
                        "\n"
                        "  --home-folder  run in ~/Vellora (made on first start), as the launcher does\n"
                        "  --demo         a ready event with its own spooler and two virtual printers\n"
                        "                 (needs root)\n"
                        "  --version      print the version and exit\n"
                        "  --help         print this help and exit\n";

} // namespace

int main(int argc, char **argv)
{
    // Answered before Qt starts, so they work without a display.
    if (const auto answered = AnswerWithoutWindow(argc, argv, "vellora", Help))
        return *answered;
    // Failing to enter the home folder ends the start with 1 before any window or folder lock
    // exists.
    if (WantsHomeFolder(argc, argv) && !EnterHomeFolder("vellora"))
        return 1;
    CVelloraApp app(argc, argv);
    // Run returns 2 when another copy holds this folder, 1 when the demo cannot be prepared, and
    // otherwise the window's exit code.
    return app.Run();
}
