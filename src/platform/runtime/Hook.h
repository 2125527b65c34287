#pragma once
// A replaceable hook: the one place a piece of the program asks a question that a test
// (or the start-up) may answer instead of the user or the system: a message box, a
// dialog, a folder chooser, the error block. Each hook lives in a function-local
// static of the module that asks, reached through a function returning it, so it exists
// before anybody replaces it.
//
//     platform::Hook<MessageBoxHandler> &messageBoxHook();
//     if (const MessageBoxHandler &h = messageBoxHook().get()) return h(request);
//
// Code that replaces a hook for a while uses ScopedHook, which puts the previous one
// back when it goes out of scope: also when a failing test check returns early.
#include <utility>

namespace platform {

template <typename T>
class Hook
{
public:
    Hook() = default;
    explicit Hook(T initial) : value_(std::move(initial)) {}
    Hook(const Hook &) = delete;
    Hook &operator=(const Hook &) = delete;

    // Puts another in place; returns the one that was there.
    T replace(T value) { return std::exchange(value_, std::move(value)); }
    const T &get() const { return value_; }
    explicit operator bool() const { return static_cast<bool>(value_); }

private:
    T value_{};
};

template <typename T>
class ScopedHook
{
public:
    template <typename U>
    ScopedHook(Hook<T> &hook, U &&value) : hook_(hook), previous_(hook.replace(T(std::forward<U>(value))))
    {
    }
    ~ScopedHook() { hook_.replace(std::move(previous_)); }
    ScopedHook(const ScopedHook &) = delete;
    ScopedHook &operator=(const ScopedHook &) = delete;

    // What was in place before, for a replacement that hands some cases on to it.
    const T &previous() const { return previous_; }

private:
    Hook<T> &hook_;
    T previous_;
};

template <typename T, typename U>
ScopedHook(Hook<T> &, U &&) -> ScopedHook<T>;

} // namespace platform
