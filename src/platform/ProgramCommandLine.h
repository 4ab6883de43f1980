#pragma once

#include <optional>

// The answers each program of the project gives before any window exists,
// and the choice of its program folder. Read straight from argv, so they
// work where Qt could not start (no display).

// Answers "--version" (as "`program` VERSION") and "--help"/"-h" (with
// `help`) on standard output and returns the exit code; returns nothing
// when the window should start.
std::optional<int> AnswerWithoutWindow(int argc, char **argv, const char *program, const char *help);

// True when `wanted` is one of the arguments.
bool HasArgument(int argc, char **argv, const char *wanted);

// The launchers' option: the program folder is "Vellora" under the home folder.
inline constexpr const char *HomeFolderOption = "--home-folder";

// True when the launcher asked for the program folder under the home folder;
// a start from a terminal keeps the current folder.
bool WantsHomeFolder(int argc, char **argv);

// Makes "Vellora" under the user's home folder (on first start) the current
// folder. Says why on standard error, as `program`, and returns false when
// it cannot.
bool EnterHomeFolder(const char *program);
