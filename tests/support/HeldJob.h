#pragma once

#include "platform/CrashPoint.h"

#include <condition_variable>
#include <mutex>
#include <string_view>

// Holds the first print job that reaches the named point (by default
// "after-send-before-record": its document accepted, its record and answer
// still to come) until let go; every later job passes. One at a time: it
// owns the process's crash point hook while it lives.
class HeldJob final
{
public:
    explicit HeldJob(const char *point = "after-send-before-record")
    {
        s_point = point;
        s_held = s_holding = s_letGo = false;
        SetCrashPointHookForTests(&Reached);
    }
    ~HeldJob()
    {
        LetGo();
        SetCrashPointHookForTests(nullptr);
    }
    HeldJob(const HeldJob &) = delete;
    HeldJob &operator=(const HeldJob &) = delete;

    static bool Holding()
    {
        const std::lock_guard lock(s_mutex);
        return s_holding;
    }
    static void LetGo()
    {
        const std::lock_guard lock(s_mutex);
        s_letGo = true;
        s_changed.notify_all();
    }

private:
    static void Reached(const char *name)
    {
        if (std::string_view(name) != s_point)
            return;
        std::unique_lock lock(s_mutex);
        if (s_held)
            return;
        s_held = s_holding = true;
        s_changed.wait(lock, [] { return s_letGo; });
        s_holding = false;
    }

    static inline std::string_view s_point;
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline bool s_held = false;
    static inline bool s_holding = false;
    static inline bool s_letGo = false;
};
