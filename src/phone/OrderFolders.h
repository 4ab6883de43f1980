#pragma once

#include <QString>

// What keeps the companion from working, in the operator's words, naming the
// folder and why; empty when nothing does. Looked at on the disk now.

// The phone reprint folder the orders are written to (empty: none is set).
QString OrderFolderProblem(const QString &folder);
// Pic_R, where the page finds the photos guests may order.
QString PrintedFolderProblem();
// A write into the folder failed with `error` (an errno) although the folder looks usable.
QString OrderWriteProblem(const QString &folder, int error);
