#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/LineReader.h"
#include "shell/ShellArguments.h"

namespace ui {
class ApplicationObserver;
struct DriverResult;
}  // namespace ui

namespace shell {

// Where the shell writes. A writer of its own rather than std::ostream: the streams' locale set-up
// costs the program's start more memory than its whole first screen.
class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::string_view text) = 0;
  virtual void flush() {}
  Output& operator<<(std::string_view text) {
    write(text);
    return *this;
  }
  Output& operator<<(std::size_t number) {
    write(std::to_string(number));
    return *this;
  }
};

// Writes to a C stream, in order with what the app prints there.
class FileOutput final : public Output {
 public:
  explicit FileOutput(std::FILE* file) : file_(file) {}
  void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), file_); }
  void flush() override { std::fflush(file_); }

 private:
  std::FILE* file_;
};

// Keeps what is written.
class StringOutput final : public Output {
 public:
  void write(std::string_view text) override { text_.append(text); }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Writes through to another output, first calling a hook (at the terminal: take the prompt off
// its line, so what is printed while a person types does not run into it).
class GuardedOutput final : public Output {
 public:
  explicit GuardedOutput(Output& to) : to_(to) {}
  void write(std::string_view text) override {
    prepare();
    to_.write(text);
  }
  // What is due before anything else reaches the screen.
  void prepare() {
    if (before_) before_();
  }
  void flush() override { to_.flush(); }
  void setBeforeWrite(std::function<void()> hook) { before_ = std::move(hook); }

 private:
  Output& to_;
  std::function<void()> before_;
};

// The device's command shell: a person, or a script, acting on the app one command a line.
// User actions go through the toolkit's driver, as tests do; everything runs on the main run
// loop's thread. The app adds its own commands and lifecycle behaviour through
// `registerCommand` and the hooks. What the phone visibly does for the app (a link opened in
// another app, a review prompt, an alert, the share sheet) is printed as it happens.
class Shell {
 public:
  // The longest `wait`, `wait-for` or `wait-text`: the shell runs on the real clock.
  static constexpr double kMaxWaitSeconds = 3600;
  // A longer input line is refused whole, read in bounded memory and never echoed.
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;

  // Returns false when the arguments do not fit the command; the shell then prints its usage.
  using Handler = std::function<bool(ShellArguments& arguments)>;
  using Hook = std::function<void()>;

  explicit Shell(Output& out);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Adds a command, or replaces the one of that name (built-ins included). `usage` is the
  // command as written, e.g. "tap NAME".
  void registerCommand(const std::string& name, const std::string& usage, Handler handler);
  // Run, in the order added, after the application entered the background / became active.
  void addBackgroundHook(Hook hook) { backgroundHooks_.push_back(std::move(hook)); }
  void addForegroundHook(Hook hook) { foregroundHooks_.push_back(std::move(hook)); }

  // Where commands write; the app's console lines go to stdout beside it.
  Output& out() { return out_; }
  // Repeats each command before its output ("> tap startButton"), so the output of a script
  // reads like a session at the terminal.
  void setEchoCommands(bool echo) { echo_ = echo; }

  // A script stops at its first line that did not succeed (refused, unknown, misused, or a
  // `wait-for` that ran out), with exit code 1; with keep-going it runs on, as a person does.
  void setKeepGoing(bool keepGoing) { keepGoing_ = keepGoing; }

  // Says why the command's action was refused, and marks the line as not succeeded. Commands
  // report every refusal through it.
  void refuse(const std::string& reason);
  // The done text, or the refusal.
  void report(const ui::DriverResult& result, const std::string& done);

  // Runs the commands of a script (read from the stream's descriptor as the bytes come), one a
  // line, until `quit` or its end, then ends the app's process state. Returns the exit code.
  int run(std::FILE* in);
  // Reads commands from a descriptor watched on the main run loop, so timers keep firing while
  // it waits for input. At a terminal it prompts, edits lines (history, Tab completes commands
  // and the names on screen) and prints the prompt again after lines that came meanwhile;
  // other input is read as a script. Ends as `run` does.
  int runTerminal(int fd);

  // One line: runs the command on it (blank lines and lines starting with # do nothing), then
  // what the main run loop has due now. Returns false once `quit` has run.
  bool execute(const std::string& line);
  bool hasQuit() const { return quit_; }

 private:
  struct Command {
    std::string usage;
    Handler handler;
  };

  // Input cut into lines; a line over the cap stands in the queue as an absent one.
  struct Input {
    foundation::LineReader reader{kMaxLineBytes};
    std::deque<std::optional<std::string>> lines;
    void take(std::string_view bytes);
    void end();
  };
  // Runs one line (an absent one was over the cap and is refused); a script's line that did not
  // succeed stops the run. Whether to go on.
  bool executeLine(const std::optional<std::string>& line, bool script);
  // Runs the lines taken so far, until `quit` or a script's line stops the run.
  void executeTaken(Input& input, bool script);

  // What the app and the phone printed, for `wait-text` to read through as `expect` does: a
  // match takes the text up to its end. The console's watcher may call from any thread.
  class Printed {
   public:
    void add(std::string_view text);
    // Whether the text has been printed since the last match; if so, takes it.
    bool take(const std::string& text);

   private:
    std::mutex mutex_;
    std::string text_;
  };
  // Writes through, keeping a copy for `wait-text`.
  struct NotingOutput final : Output {
    NotingOutput(Output& to, Printed& printed) : to(to), printed(printed) {}
    void write(std::string_view text) override;
    void flush() override { to.flush(); }
    Output& to;
    Printed& printed;
  };

  void registerBuiltins();
  // Runs the main run loop (or advances a manual clock) until `done` or the time is up.
  void waitUntil(const std::function<bool()>& done, double seconds);
  void runDue();
  bool stopsHere(std::size_t lineNumber);
  int finish(int code);
  void printHelp();
  std::vector<std::string> completions(const std::string& before, bool first) const;

  GuardedOutput out_;
  std::shared_ptr<Printed> printed_ = std::make_shared<Printed>();
  NotingOutput phoneOut_;
  std::map<std::string, Command> commands_;
  std::vector<std::string> order_;  // for help, in the order registered
  std::vector<Hook> backgroundHooks_;
  std::vector<Hook> foregroundHooks_;
  std::shared_ptr<ui::ApplicationObserver> observer_;
  bool echo_ = false;
  bool quit_ = false;
  bool keepGoing_ = false;
  bool lineFailed_ = false;
  std::size_t lineNumber_ = 0;
  int exitCode_ = 0;
};

}  // namespace shell
