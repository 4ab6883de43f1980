#pragma once

#include <QString>

// Tells the operator why this start ends: on standard error always, and in
// a message box when there is a screen to close it on (offscreen, nobody
// could, and the start would never end).
void TellStartRefused(const QString &message);
