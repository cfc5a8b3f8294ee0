// Runs a program as a person does, answer by answer: on a pseudo-terminal,
// to see what the person sees (prompts before the program waits, the echo of
// what is typed, colours), or through pipes, as in `program | tee log`.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace testsupport {

using namespace std::chrono_literals;

// What both ways share: the output read so far, answers typed, the end.
class Session {
  public:
    virtual ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Waits until the text appears after what earlier waits matched; true if
    // it did in time. A prompt that only shows up once the program is given
    // its answer is never found here, since nothing is typed meanwhile.
    bool wait_for(std::string_view text, std::chrono::milliseconds timeout = 5s);

    // Waits until `shows` holds for everything on the screen; true if it did
    // in time.
    bool wait_for_screen(const std::function<bool(const std::string &screen)> &shows,
                         std::chrono::milliseconds timeout = 5s);

    // Waits until the program waits for input: all that was typed has been
    // read, and one of its processes sleeps in a read of the keyboard. Reads
    // the screen meanwhile, and then all that the program printed before it
    // waits is on it, unless `read_screen` is false (for a pipe that is to
    // fill). False if the program ended first, or did not wait in time.
    bool wait_until_reading(std::chrono::milliseconds timeout = 5s, bool read_screen = true);

    // Types bytes on the keyboard.
    void type(std::string_view keys);

    // Keeps no more than `bytes` of what the program shows: past them the
    // program is stopped, as one that prints without end, and the waits and
    // finish() return at once.
    void limit_screen(std::size_t bytes) { limit_ = bytes; }
    bool overflowed() const { return overflowed_; }

    // Reads until the program ends and returns its exit status; -1 if it was
    // killed, or did not end in time (timed_out() then tells).
    int finish(std::chrono::milliseconds timeout = 10s);
    // The same, but reads nothing until the program has ended, so that its
    // output fills what holds it as when nobody reads; then reads the rest.
    int finish_unread(std::chrono::milliseconds timeout = 10s);
    // Reads all that has arrived by now; through pipes, what the program
    // wrote before it waits for input is all there.
    void drain();
    bool timed_out() const { return timed_out_; }
    // The signal that ended the program, once finish() returned; 0 if none.
    int end_signal() const { return end_signal_; }

    // Everything the program showed so far.
    const std::string &screen() const { return screen_; }

  protected:
    Session() = default;
    // Reads what arrives within the timeout; false if nothing did.
    bool read_some(std::chrono::milliseconds timeout);
    // The program's exit status, or -1, once it has ended or the deadline passed.
    int ended(std::chrono::steady_clock::time_point deadline);
    // How many typed bytes wait to be read by the program.
    virtual int unread_keys() const = 0;

    pid_t pid_ = -1;
    int in_ = -1;          // the keyboard
    int out_ = -1;         // the screen; the same descriptor as in_ on a terminal
    int err_ = -1;         // standard error, when it is a pipe of its own
    std::string keyboard_; // the program's input, by the name /proc gives it
    std::string screen_;
    std::string errors_;
    std::size_t matched_ = 0;
    bool timed_out_ = false;
    int end_signal_ = 0;
    std::size_t limit_ = std::size_t(-1);
    bool overflowed_ = false;
};

struct TerminalOptions {
    // When not zero, the program stands still for this long after every
    // line end that it prints (see pacing.h).
    std::chrono::milliseconds pause_at_line_ends{0};
    // The program is started from an interactive shell with job control
    // (sh -i), as a user starts it: once the shell waits at its prompt, the
    // command line is typed. The program is then the shell's job, so that
    // Ctrl-Z stops it (the terminal's own process, the session's leader,
    // would have its stops discarded) and "fg" typed at the next prompt
    // continues it. The prompt, "[status N] $ ", tells how the last job
    // ended: N is 130 after Ctrl-C, 148 for a job that Ctrl-Z stopped. The
    // session ends when "exit" is typed, with the last job's status.
    bool as_job = false;
};

// On a pseudo-terminal: the screen holds "\r\n" line ends and the echo, and
// standard error is shown on it too.
class Terminal : public Session {
  public:
    Terminal(std::string_view name, const std::vector<std::string> &args = {},
             const TerminalOptions &options = {});

    // Closes the terminal's other side, as when the window that holds it
    // closes: a read that waits on it fails (EIO), later ones find the end
    // of input, every write fails (EIO), and the program gets SIGHUP, which
    // ends it unless it ignores the signal. Nothing more is shown or typed.
    void hang_up();

    // Sends a signal to the terminal's foreground job, as its keys do, but
    // without the discarding of output that a key brings.
    void signal_foreground(int signal);

    // The process group in the terminal's foreground: the program's, or the
    // job's while it runs, whose group is named by the program's process id;
    // the shell's at its prompt.
    pid_t foreground() const;

  private:
    int unread_keys() const override;
};

// Through pipes: the screen is standard output alone; standard error is
// kept apart.
class Piped : public Session {
  public:
    struct Options {
        std::vector<std::string> args;   // the program's arguments
        std::string waiting;             // already in the input pipe at the start
        bool nonblocking_input = false;  // a read of the empty pipe fails at once
        bool nonblocking_output = false; // a write to the full pipe fails at once
    };
    Piped(std::string_view name, const Options &options);

    const std::string &errors() const { return errors_; }

    // Closes the input pipe: the program reads the end of its input, as
    // after the last line of a file.
    void close_input();

  private:
    int unread_keys() const override;
};

// The screen's text with "\r\n" turned into "\n", for comparing with output.
std::string without_cr(std::string_view screen);

} // namespace testsupport
