#include "instance/ProgramFolderClaim.h"

#include "instance/WindowForward.h"

#include <unistd.h>

namespace {

// "Vellora 已在…" but "…手机补打已在…": a blank only after a Latin letter.
QString Named(const ProgramKind &kind)
{
    const QString title = QString::fromUtf8(kind.title);
    return title.back().unicode() < 0x80 ? title + QLatin1Char(' ') : title;
}

QString RunsAlready(const ProgramKind &kind, int holder)
{
    return Named(kind) + QStringLiteral("已在此程序目录中运行") +
           (holder > 0 ? QStringLiteral("（进程 %1）").arg(holder) : QString()) + QStringLiteral("，不能再次启动。");
}

QString CannotUse(const ProgramKind &kind, const std::filesystem::path &file)
{
    return Named(kind) + QStringLiteral("不能使用此程序目录：无法写入 %1。").arg(QString::fromStdString(file.string()));
}

} // namespace

std::filesystem::path LockFileOf(const std::filesystem::path &programFolder, const ProgramKind &kind)
{
    return programFolder / "Config" / kind.lockFile;
}

std::variant<ProgramLock, QString> ClaimProgramFolder(const std::filesystem::path &programFolder,
                                                      const ProgramKind &kind)
{
    const std::filesystem::path file = LockFileOf(programFolder, kind);
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (std::optional<ProgramLock> taken = ProgramLock::Take(file))
        return std::move(*taken);
    // A lock that could not even be opened is the folder's fault, not another program's.
    if (::access(file.c_str(), R_OK | W_OK) != 0)
        return CannotUse(kind, file);
    const int holder = ProgramLock::HolderOf(file);
    // The operator most likely looks for the window that runs already.
    WindowForward::Ask(programFolder, kind);
    return RunsAlready(kind, holder);
}
