/*
 * Checks the folders the phone ordering depends on and turns each problem into an operator message
 * that names the folder as a full native path and gives the system's reason. Each check returns an
 * empty string when nothing is wrong, so callers can test with isEmpty(). The disk is checked on
 * every call and nothing is cached.
 */
#include "phone/OrderFolders.h"

#include <QDir>

#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace {

QString Why(int error)
{
    // strerror gives text in the locale's encoding, so it is decoded as local 8-bit rather than as
    // UTF-8.
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Shown(const QString &folder)
{
    // A relative folder is shown as an absolute path, so the operator sees where it really points.
    return QDir::toNativeSeparators(QDir(folder).absolutePath());
}

} // namespace

QString OrderFolderProblem(const QString &folder)
{
    if (folder.isEmpty())
        return QStringLiteral("前台还没有设置手机补打目录（系统设置）：订单暂时不能接收。");
    // The error_code overloads keep filesystem failures from throwing; a path whose existence
    // cannot be checked is reported as not existing.
    const std::filesystem::path path = folder.toStdString();
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return QStringLiteral("手机补打目录 %1 不存在：订单暂时不能接收。").arg(Shown(folder));
    if (!std::filesystem::is_directory(path, error))
        return QStringLiteral("手机补打目录 %1 不是文件夹：订单暂时不能接收。").arg(Shown(folder));
    // Creating a file in a directory needs both write and search permission, so both are tested;
    // on failure errno gives the reason shown.
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return QStringLiteral("不能写入手机补打目录 %1（%2）：订单暂时不能接收。").arg(Shown(folder), Why(errno));
    return QString();
}

QString PrintedFolderProblem()
{
    std::error_code error;
    // The relative name is resolved against the process's current working directory.
    if (!std::filesystem::is_directory("Pic_R", error))
        return QStringLiteral("已打印照片的目录 %1 不存在：客人找不到照片。").arg(Shown(QStringLiteral("Pic_R")));
    return QString();
}

QString OrderWriteProblem(const QString &folder, int error)
{
    return QStringLiteral("订单没能写入手机补打目录 %1（%2）。").arg(Shown(folder), Why(error));
}
