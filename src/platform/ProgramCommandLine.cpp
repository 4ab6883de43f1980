/*
 * Handles the command-line options each program checks before Qt starts: the version and help
 * answers, and moving into the Vellora folder under the home folder.
 */
#include "platform/ProgramCommandLine.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path HomeFolder()
{
    // HOME wins when it is set and not empty; otherwise the password database entry of the real
    // user is used. The path is empty when neither gives one.
    if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd *entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

} // namespace

bool HasArgument(int argc, char **argv, const char *wanted)
{
    // Starts at 1 to skip the program's own name. Matches are exact, so "--help=x" does not count.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    }
    return false;
}

std::optional<int> AnswerWithoutWindow(int argc, char **argv, const char *program, const char *help)
{
    if (HasArgument(argc, argv, "--version")) {
        std::printf("%s %s\n", program, VELLORA_VERSION);
        return 0;
    }
    if (HasArgument(argc, argv, "--help") || HasArgument(argc, argv, "-h")) {
        std::fputs(help, stdout);
        return 0;
    }
    return std::nullopt;
}

bool WantsHomeFolder(int argc, char **argv)
{
    return HasArgument(argc, argv, HomeFolderOption);
}

bool EnterHomeFolder(const char *program)
{
    const fs::path home = HomeFolder();
    if (home.empty()) {
        std::fprintf(stderr, "%s: no home folder is known for this user (HOME is not set).\n", program);
        return false;
    }
    const fs::path folder = home / "Vellora";
    std::error_code error;
    fs::create_directories(folder, error);
    // The folder is entered only when it exists or was made; either failure is reported with the
    // system's message.
    if (!error)
        fs::current_path(folder, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot use the program folder %s: %s\n", program, folder.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}
