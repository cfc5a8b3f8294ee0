// These handlers put a terminal's colours back when a signal ends or stops
// shapes. Cut off between a colour and its reset, a figure would leave the
// terminal, and the shell's prompt after it, in that colour, or in an escape
// sequence cut in half. A handler may only make async-signal-safe calls, and
// keeps no state but what the kernel keeps for it.
#pragma once

#include <cerrno>
#include <signal.h>
#include <unistd.h>

// These signals end a program at a terminal; the last one stops it.
constexpr int resetting_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

inline void handle_with_reset(int signal_number);

// Writes the reset, then meets the signal's own fate with its default action:
// the same death, or a stop, after which (on SIGCONT) the handler is put
// back. The reset begins with ESC, which also ends an escape sequence that the
// signal cut in half.
inline void reset_color(int signal_number) {
    const int saved_errno = errno;
    constexpr char reset[] = "\033[0m";
    if (write(STDOUT_FILENO, reset, sizeof reset - 1) < 0) {
        // A terminal that is gone keeps no colour.
    }
    struct sigaction fate = {};
    fate.sa_handler = SIG_DFL;
    sigaction(signal_number, &fate, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
    handle_with_reset(signal_number);
    errno = saved_errno;
}

// Installs the handler for one signal. With SA_RESTART, a read that waited at
// a prompt waits again after a stop and its SIGCONT, instead of failing. The
// handlers block each other: a signal that comes while one runs is held back
// until that one is done (after a stop, until the continue has put its
// handler back) instead of cutting into it.
inline void handle_with_reset(int signal_number) {
    struct sigaction action = {};
    action.sa_handler = reset_color;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int handled : resetting_signals)
        sigaddset(&action.sa_mask, handled);
    sigaction(signal_number, &action, nullptr);
}

// Installs the handlers only where standard output is a terminal: anywhere
// else the program adds no byte. A signal that the program's parent left
// ignored (as nohup does) stays ignored.
inline void reset_color_on_signals() {
    if (isatty(STDOUT_FILENO) != 1)
        return;
    for (int signal_number : resetting_signals) {
        struct sigaction inherited = {};
        if (sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN)
            handle_with_reset(signal_number);
    }
}
