#pragma once

#include "instance/ProgramKinds.h"
#include "platform/ProgramLock.h"

#include <QString>

#include <filesystem>
#include <variant>

// Claims `programFolder` for one program of `kind`: the kind's lock in the
// folder's Config (both made when missing), held while the lock lives.
// When another program of the kind holds the folder, asks it to bring its
// window forward and gives the message for the operator instead; also a
// message when the folder cannot hold the lock at all.
std::variant<ProgramLock, QString> ClaimProgramFolder(const std::filesystem::path &programFolder,
                                                      const ProgramKind &kind);

// The kind's lock file in `programFolder`.
std::filesystem::path LockFileOf(const std::filesystem::path &programFolder, const ProgramKind &kind);
