#pragma once

// The programs that run once per program folder: the desk and each of its
// companions. Each kind has a lock file of its own in the folder's Config,
// so the desk and a companion never keep each other out, and a window
// socket of its own, so a second start brings the right window forward.
struct ProgramKind
{
    const char *id;       // the program's name; names its window socket
    const char *lockFile; // in the program folder's Config
    const char *title;    // UTF-8, how the refusal names it to the operator
};

inline constexpr ProgramKind DeskProgram{"vellora", "Vellora.lock", "Vellora"};
inline constexpr ProgramKind PhoneProgram{"vellora-phone", "VelloraPhone.lock", "Vellora 手机补打"};
inline constexpr ProgramKind FacesProgram{"vellora-faces", "VelloraFaces.lock", "Vellora 照片人数统计"};
