/*
 * Reports a refused start on standard error, flushed at once, and in a notice unless Qt runs
 * offscreen.
 */
#include "instance/StartRefusal.h"

#include "desk/ui/Messages.h"

#include <QGuiApplication>

#include <cstdio>

void TellStartRefused(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    std::fflush(stderr);
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        ShowNotice(nullptr, message);
}
