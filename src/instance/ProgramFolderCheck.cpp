/*
 * Decides whether a folder is a program folder by its Config subfolder, and words the operator's
 * message when it is not.
 */
#include "instance/ProgramFolderCheck.h"

#include <system_error>

bool IsProgramFolder(const std::filesystem::path &folder)
{
    // Any error, such as a missing path, reads as not a program folder.
    std::error_code ignored;
    return std::filesystem::is_directory(folder / "Config", ignored);
}

QString NotAProgramFolder(const ProgramKind &kind, const std::filesystem::path &folder)
{
    return QStringLiteral("%1 不是 Vellora 的程序目录（其中没有 Config）。%2只在打印程序运行过的目录中工作："
                          "请从打印程序所在的目录启动，或从启动器启动（~/Vellora）。")
        .arg(QString::fromStdString(folder.string()), QString::fromUtf8(kind.title));
}
