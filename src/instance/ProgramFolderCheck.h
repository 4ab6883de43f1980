#pragma once

#include "instance/ProgramKinds.h"

#include <QString>

#include <filesystem>

// Whether a companion may work in a folder: only where the desk has run (it
// makes Config on its first start). A companion started elsewhere, from the
// home folder say, would otherwise leave its files there and serve nothing.
bool IsProgramFolder(const std::filesystem::path &folder);

// For the operator: `folder` is not a program folder, and what to do.
QString NotAProgramFolder(const ProgramKind &kind, const std::filesystem::path &folder);
