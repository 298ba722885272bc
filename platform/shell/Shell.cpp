/*
 * Drives the simulated app with text commands, read from a script or typed at a terminal. Bytes
 * are cut into queued lines, and a line goes through executeLine to execute, which finds the
 * handler by name and afterwards lets the run loop do what has fallen due. A misused, unknown or
 * refused line sets lineFailed_, which a script turns into exit code 1 unless told to keep going.
 * Console lines and phone events are also kept in a shared buffer, where wait-text looks for text
 * that is not on the screen. Both ways of running stop on quit_ or exitCode_ and end in finish.
 */
#include "shell/Shell.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>

#include "device/Device.h"
#include "foundation/Console.h"
#include "foundation/ConsoleWatcher.h"
#include "foundation/RunLoop.h"
#include "foundation/TextForm.h"
#include "sdk/Toast.h"
#include "shell/LineEditor.h"
#include "uikit/ActivityViewController.h"
#include "uikit/AlertController.h"
#include "uikit/Application.h"
#include "uikit/ApplicationHost.h"
#include "uikit/Driver.h"
#include "uikit/ImagePickerController.h"
#include "uikit/MailComposeViewController.h"

namespace shell {

namespace {

constexpr const char* kPrompt = "velquor> ";
// Bounds the turns run after a command, so a timer that keeps falling due on the real clock
// cannot hold the shell.
constexpr int kMaxDueTurns = 1000;

// Strips the ends only, carriage return included, so a script with CRLF line ends works: "  tap
// OK\r\n" becomes "tap OK". A line of nothing but blanks gives an empty string.
std::string trimmed(const std::string& line) {
  const auto first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = line.find_last_not_of(" \t\r\n");
  return line.substr(first, last - first + 1);
}

// A number of seconds to wait as a person writes it: finite, not negative, and at most the
// shell's longest wait, so no wait outlasts `quit`.
std::optional<double> parseSeconds(const std::string& text) {
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The tests catch, in turn, text with no number, trailing characters as in "5s", values out of
  // double's range, and "nan" or "inf". NaN needs its own test because it compares false with both
  // bounds.
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(value) ||
      value < 0 || value > Shell::kMaxWaitSeconds)
    return std::nullopt;
  return value;
}

// Prints, as it happens, what the phone shows or does outside the app's own screen, and the
// passing messages (toasts) that are gone before the next `show`.
class PhoneObserver : public ui::ApplicationObserver, public sdk::ToastObserver {
 public:
  // Keeps a reference, so the output must outlive the observer.
  explicit PhoneObserver(Output& out) : out_(out) {}

  void didOpenURL(const std::string& url) override { out_ << "phone: opened " << url << "\n"; }
  void didRequestReview() override { out_ << "phone: asks for a store review\n"; }
  // Tells what was presented by trying the known types one after another; a controller of any
  // other type prints nothing. An alert with a title, no message and one action prints as: phone:
  // alert "Title" [OK].
  void didPresent(const std::shared_ptr<ui::ViewController>& controller) override {
    if (auto alert = std::dynamic_pointer_cast<ui::AlertController>(controller)) {
      out_ << "phone: alert";
      if (alert->title()) out_ << " " << quoted(*alert->title());
      if (alert->message()) out_ << " " << quoted(*alert->message());
      for (const auto& action : alert->actions()) out_ << " [" << action->title() << "]";
      out_ << "\n";
    } else if (auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(controller)) {
      out_ << "phone: share sheet with";
      for (const auto& item : sheet->activityItems()) out_ << " " << quoted(item.value);
      out_ << "\n";
    } else if (auto mail = std::dynamic_pointer_cast<ui::MailComposeViewController>(controller)) {
      out_ << "phone: mail composer to";
      for (const auto& to : mail->toRecipients()) out_ << " " << to;
      out_ << " subject " << quoted(mail->subject()) << ", " << mail->attachments().size()
           << (mail->attachments().size() == 1 ? " attachment\n" : " attachments\n");
    } else if (std::dynamic_pointer_cast<ui::ImagePickerController>(controller)) {
      out_ << "phone: photo picker with";
      const auto names = ui::ImagePickerController::libraryPhotoNames();
      if (names.empty()) out_ << " no photos";
      for (const auto& name : names) out_ << " " << name;
      out_ << "\n";
    }
  }
  void didShowToast(const sdk::ShownToast& toast) override {
    out_ << "phone: toast";
    if (toast.title) out_ << " " << quoted(*toast.title);
    out_ << " " << quoted(toast.message) << "\n";
  }

 private:
  static std::string quoted(const std::string& text) { return foundation::text::quoted(text); }
  Output& out_;
};

}  // namespace

// The mutex covers both adding and searching, so a line may be added from another thread while a
// wait is looking through the text.
void Shell::Printed::add(std::string_view text) {
  std::lock_guard lock(mutex_);
  text_.append(text);
  // Bounded: a wait looks for a line printed lately, not for the whole day's output.
  constexpr std::size_t keep = 64 * 1024;
  // Drops the oldest bytes and may cut through a line, which is harmless for a plain substring
  // search. Text pushed out before a wait looks can no longer be found.
  if (text_.size() > keep) text_.erase(0, text_.size() - keep);
}

// Consumes everything up to the end of the match, not just the match: with "a\nReady\nb" held,
// taking "Ready" leaves "\nb". A text that is not found leaves the buffer untouched.
bool Shell::Printed::take(const std::string& text) {
  std::lock_guard lock(mutex_);
  const auto at = text_.find(text);
  if (at == std::string::npos) return false;
  text_.erase(0, at + text.size());
  return true;
}

// Passes the text on and also notes it. Commands write to out_ directly, so the echoed line ">
// wait-text 5 Ready" is not noted and cannot satisfy its own wait.
void Shell::NotingOutput::write(std::string_view text) {
  to.write(text);
  printed.add(text);
}

// The console watcher shares ownership of the buffer instead of capturing the shell, so the buffer
// lives as long as either of them. observer_ keeps the phone observer alive for the shell's life.
Shell::Shell(Output& out) : out_(out), phoneOut_{out_, *printed_} {
  foundation::setConsoleWatcher(
      [printed = printed_](foundation::LogStream, const std::string& line) {
        // The line comes without its newline; the one added here keeps a search from matching
        // across two lines run together.
        printed->add(line);
        printed->add("\n");
      });
  auto phone = std::make_shared<PhoneObserver>(phoneOut_);
  observer_ = phone;
  ui::Application::addObserver(phone);
  sdk::Toast::addObserver(phone);
  registerBuiltins();
}

Shell::~Shell() {
  foundation::setConsoleWatcher(nullptr);
}

// Registering a name again replaces its usage and handler but keeps its place in order_, which
// sets the order of the help and of the completions.
void Shell::registerCommand(const std::string& name, const std::string& usage, Handler handler) {
  if (!commands_.count(name)) order_.push_back(name);
  commands_[name] = Command{usage, std::move(handler)};
}

// A handler returns false only when the line is malformed, which makes execute print the usage. A
// well-formed command that cannot be carried out calls refuse and still returns true. Handlers
// check their arguments before acting, so a misused line changes nothing in the app.
void Shell::registerBuiltins() {
  registerCommand("show", "show", [this](ShellArguments& args) {
    if (!args.empty()) return false;
    out_ << ui::Driver::describe();
    return true;
  });
  registerCommand("tap", "tap NAME", [this](ShellArguments& args) {
    auto name = args.rest();
    if (!name) return false;
    report(ui::Driver::tap(*name), "tapped " + *name);
    return true;
  });
  registerCommand("type", "type NAME TEXT", [this](ShellArguments& args) {
    auto name = args.word();
    auto text = args.rest();
    if (!name || !text) return false;
    auto field = ui::Driver::resolve(*name);
    // A name that matches nothing on screen is a refusal, not a misuse, so the person sees the
    // reason instead of the usage line.
    report(field ? ui::Driver::type(field, *text)
                 : ui::DriverResult::refused("no view named " + *name + " is on screen"),
           "typed into " + *name);
    return true;
  });
  registerCommand("clear", "clear NAME", [this](ShellArguments& args) {
    auto name = args.rest();
    if (!name) return false;
    auto field = ui::Driver::resolve(*name);
    report(field ? ui::Driver::clear(field)
                 : ui::DriverResult::refused("no view named " + *name + " is on screen"),
           "cleared " + *name);
    return true;
  });
  registerCommand("scroll", "scroll NAME down|up|top|bottom|to ITEM", [this](ShellArguments& args) {
    static const std::map<std::string, ui::Driver::Scroll> directions{
        {"down", ui::Driver::Scroll::down},
        {"up", ui::Driver::Scroll::up},
        {"top", ui::Driver::Scroll::top},
        {"bottom", ui::Driver::Scroll::bottom}};
    auto name = args.word();
    auto word = args.word();
    // "to" is handled before the directions because it alone takes a further argument, the item,
    // which runs to the end of the line.
    if (name && word == "to") {
      auto item = args.rest();
      if (!item) return false;
      report(ui::Driver::scrollTo(*name, *item), "scrolled " + *name + " to " + *item);
      return true;
    }
    auto direction = word ? directions.find(*word) : directions.end();
    if (!name || direction == directions.end() || !args.empty()) return false;
    report(ui::Driver::scroll(*name, direction->second), "scrolled " + *name + " " + *word);
    return true;
  });
  registerCommand("wait", "wait SECONDS (0 to 3600)", [this](ShellArguments& args) {
    auto word = args.word();
    auto seconds = word ? parseSeconds(*word) : std::nullopt;
    if (!seconds || !args.empty()) return false;
    // A manual clock is moved forward at once; on a real one the loop runs with a condition that
    // is never met, so only the time limit ends the wait.
    auto& loop = foundation::RunLoop::main();
    if (loop.clock().isManual())
      loop.advance(*seconds);
    else
      loop.runUntil([] { return false; }, *seconds);
    return true;
  });
  registerCommand("background", "background", [this](ShellArguments& args) {
    if (!args.empty()) return false;
    // The app changes state before the hooks run, so a hook finds it already in the background;
    // foreground keeps the same order.
    ui::Application::shared().enterBackground();
    for (const auto& hook : backgroundHooks_) hook();
    out_ << "the app is in the background\n";
    return true;
  });
  registerCommand("foreground", "foreground", [this](ShellArguments& args) {
    if (!args.empty()) return false;
    ui::Application::shared().enterForeground();
    for (const auto& hook : foregroundHooks_) hook();
    out_ << "the app is in the foreground\n";
    return true;
  });
  registerCommand("wait-for", "wait-for NAME SECONDS (0 to 3600)", [this](ShellArguments& args) {
    auto name = args.word();
    auto word = args.word();
    auto seconds = word ? parseSeconds(*word) : std::nullopt;
    if (!name || !seconds || !args.empty()) return false;
    // Until a tap on it would be taken: on screen, not covered, no screen coming or going.
    waitUntil([&] { return !ui::Driver::tapRefusal(*name); }, *seconds);
    // Asked again after the wait, both to tell success from a timeout and to report the reason
    // that holds now.
    if (auto refusal = ui::Driver::tapRefusal(*name))
      refuse(*name + " cannot be tapped after " + *word + " seconds: " + *refusal);
    else
      out_ << *name << " can be tapped\n";
    return true;
  });
  registerCommand(
      "wait-text", "wait-text SECONDS [--gone] TEXT (0 to 3600)", [this](ShellArguments& args) {
        auto word = args.word();
        auto seconds = word ? parseSeconds(*word) : std::nullopt;
        auto text = args.rest();
        // The space belongs to the prefix, so a text of just "--gone" is itself looked for.
        // Otherwise the seven characters are cut off and the remainder is parsed afresh: "--gone
        // Loading" waits for "Loading" to leave.
        const bool gone = text && text->rfind("--gone ", 0) == 0;
        if (gone) text = ShellArguments(text->substr(7)).rest();
        if (!seconds || !text) return false;
        auto onScreen = [&] { return ui::Driver::describe().find(*text) != std::string::npos; };
        // A printed line counts once: the next wait reads on from after it.
        bool seen = false;
        // Waiting for a text to go looks at the screen alone. Waiting for one to appear must
        // remember success in seen, because take removes the printed line and the call to met
        // after the wait would not find it again.
        auto met = [&] {
          if (gone) return !onScreen();
          seen = seen || printed_->take(*text) || onScreen();
          return seen;
        };
        waitUntil(met, *seconds);
        if (met())
          out_ << (gone ? "gone: \"" : "seen: \"") << *text << "\"\n";
        else
          refuse("\"" + *text + (gone ? "\" still on screen after " : "\" not seen after ") +
                 *word + " seconds");
        return true;
      });
  registerCommand("open-url", "open-url [--from APP] URL...", [this](ShellArguments& args) {
    std::optional<std::string> source;
    std::vector<std::string> urls;
    while (auto word = args.word()) {
      // --from counts once and only before the first URL; later on the same word is taken as a
      // URL.
      if (urls.empty() && !source && *word == "--from") {
        source = args.word();
        if (!source) return false;
        continue;
      }
      urls.push_back(*word);
    }
    // Words left over after word() has returned nothing make the line a misuse, as does a line
    // without a URL.
    if (urls.empty() || !args.empty()) return false;
    if (ui::ApplicationHost::shared().openURLs(urls, source))
      out_ << "opened the app with " << urls.size() << (urls.size() == 1 ? " link" : " links")
           << "\n";
    else
      refuse("the app is not running");
    return true;
  });
  registerCommand("mail", "mail send|cancel|save|fail", [this](ShellArguments& args) {
    static const std::map<std::string, ui::MailComposeResult> answers{
        {"send", ui::MailComposeResult::sent},
        {"cancel", ui::MailComposeResult::cancelled},
        {"save", ui::MailComposeResult::saved},
        {"fail", ui::MailComposeResult::failed}};
    auto word = args.word();
    auto answer = word ? answers.find(*word) : answers.end();
    if (answer == answers.end() || !args.empty()) return false;
    auto composer = ui::MailComposeViewController::shown();
    if (!composer) {
      refuse("no mail composer is on screen");
      return true;
    }
    const auto finished = composer->finish(answer->second);
    // A send the system could not queue ends as failed, and says so.
    std::string done = "mail composer: " + *word;
    // The line still counts as done, because the composer did close; only the text changes, to
    // "mail composer: send failed: " and the reason.
    if (finished && answer->second != ui::MailComposeResult::failed &&
        composer->result() == ui::MailComposeResult::failed && composer->finishError())
      done += " failed: " + composer->finishError()->localizedDescription;
    report(finished, done);
    return true;
  });
  registerCommand("pick-photo", "pick-photo NAME|--cancel", [this](ShellArguments& args) {
    auto name = args.rest();
    if (!name) return false;
    auto picker = ui::ImagePickerController::shown();
    // The missing picker is tested first, since both other branches call through the pointer.
    // "--cancel" is compared with the whole argument, so it cannot name a photo.
    auto result = !picker               ? ui::DriverResult::refused("no photo picker is on screen")
                  : *name == "--cancel" ? picker->cancel()
                                        : picker->pick(*name);
    report(result,
           *name == "--cancel" ? std::string("cancelled the photo picker") : "picked " + *name);
    return true;
  });
  registerCommand("swipe-down", "swipe-down (closes the sheet on top)",
                  [this](ShellArguments& args) {
                    if (!args.empty()) return false;
                    report(ui::Driver::swipeDown(), "swiped down");
                    return true;
                  });
  registerCommand("help", "help", [this](ShellArguments& args) {
    if (!args.empty()) return false;
    printHelp();
    return true;
  });
  registerCommand("quit", "quit", [this](ShellArguments& args) {
    if (!args.empty()) return false;
    // Only sets the flag: execute then returns false and the reading loops stop, leaving the flush
    // and the app's termination to finish.
    quit_ = true;
    return true;
  });
}

void Shell::waitUntil(const std::function<bool()>& done, double seconds) {
  auto& loop = foundation::RunLoop::main();
  if (!loop.clock().isManual()) {
    loop.runUntil(done, seconds);
    return;
  }
  // Small steps, so the wait ends close to the moment it is met.
  constexpr double step = 0.05;
  // The condition is tested before each step, so a wait of 0 seconds tests it without moving the
  // clock. The last step is shortened to fit: 0.12 seconds advances by 0.05, 0.05 and 0.02.
  for (double waited = 0; !done() && waited < seconds; waited += step)
    loop.advance(std::min(step, seconds - waited));
}

void Shell::refuse(const std::string& reason) {
  out_ << "refused: " << reason << "\n";
  lineFailed_ = true;
}

// Every result of the driver goes through here, so a refusal both prints its reason and marks the
// line as failed.
void Shell::report(const ui::DriverResult& result, const std::string& done) {
  if (result)
    out_ << done << "\n";
  else
    refuse(result.refusal);
}

void Shell::printHelp() {
  out_ << "commands (one a line; # starts a comment line; \"quotes\" keep spaces):\n";
  for (const auto& name : order_) out_ << "  " << commands_.at(name).usage << "\n";
}

bool Shell::execute(const std::string& line) {
  if (quit_) return false;
  // Cleared ahead of the early return, so a blank or comment line after a failed one does not
  // count as failed too.
  lineFailed_ = false;
  const std::string text = trimmed(line);
  if (text.empty() || text[0] == '#') return true;
  if (echo_) {
    out_ << "> " << text << "\n";
    out_.flush();
  }

  // The rest of the line keeps its leading blank for ShellArguments: "tap OK" gives the name "tap"
  // and the arguments " OK". Without a blank the position is npos and the whole line is the name.
  const auto nameEnd = text.find_first_of(" \t");
  const std::string name = text.substr(0, nameEnd);
  auto command = commands_.find(name);
  if (command == commands_.end()) {
    out_ << "unknown command \"" << name << "\" (help lists the commands)\n";
    lineFailed_ = true;
  } else {
    ShellArguments arguments(nameEnd == std::string::npos ? std::string() : text.substr(nameEnd));
    // Copied: a handler may register commands, replacing the entry it runs from.
    const Command current = command->second;
    if (!current.handler(arguments)) {
      out_ << "usage: " << current.usage << "\n";
      lineFailed_ = true;
    }
  }
  // The command's own output goes out before due work can print more; the second flush sends what
  // that work wrote. After quit no more work is run.
  out_.flush();
  if (!quit_) runDue();
  out_.flush();
  return !quit_;
}

void Shell::runDue() {
  auto& loop = foundation::RunLoop::main();
  // Advancing a manual clock by 0 runs what is due without letting time pass. On a real clock
  // turns are taken without waiting until one reports nothing done or the bound is reached.
  if (loop.clock().isManual()) {
    loop.advance(0);
    return;
  }
  for (int turn = 0; turn < kMaxDueTurns && loop.runOnce(0); ++turn) {
  }
}

bool Shell::stopsHere(std::size_t lineNumber) {
  if (!lineFailed_ || keepGoing_) return false;
  out_ << "stopped at line " << lineNumber
       << ", which did not succeed (--keep-going runs the rest)\n";
  return true;
}

// The output is flushed before the app is told to terminate, and the code is handed back so that
// callers can return it directly.
int Shell::finish(int code) {
  out_.flush();
  device::Device::current().terminateApp();
  return code;
}

void Shell::Input::take(std::string_view bytes) {
  // A piece at a time, so a line dropped for its length keeps its place among the others.
  while (!bytes.empty()) {
    const auto newline = bytes.find('\n');
    const auto piece = bytes.substr(0, newline == std::string_view::npos ? newline : newline + 1);
    bytes.remove_prefix(piece.size());
    // The reader reports a dropped line only through its counter, so the count is compared around
    // each piece. An empty entry then stands in for the line, and executeLine refuses it by
    // length.
    const auto dropped = reader.droppedLines();
    for (auto& line : reader.feed(piece)) lines.emplace_back(std::move(line));
    if (reader.droppedLines() != dropped) lines.emplace_back(std::nullopt);
  }
}

// Hands over a last line that has no newline; to be called once, when the input has ended.
void Shell::Input::end() {
  const auto dropped = reader.droppedLines();
  if (auto last = reader.finish()) lines.emplace_back(std::move(*last));
  if (reader.droppedLines() != dropped) lines.emplace_back(std::nullopt);
}

bool Shell::executeLine(const std::optional<std::string>& line, bool script) {
  if (line) {
    execute(*line);
  } else {
    // execute is not called for a dropped line, so the flag is reset here before refuse sets it
    // again.
    lineFailed_ = false;
    refuse("a line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    out_.flush();
  }
  // Counts every line, blank, comment and dropped ones too, so the number in the stop message is
  // the line's place in the script.
  ++lineNumber_;
  // Outside a script the exit code is not set, so a refused line at the terminal does not end the
  // session.
  if (script && stopsHere(lineNumber_)) exitCode_ = 1;
  return !quit_ && exitCode_ == 0;
}

void Shell::executeTaken(Input& input, bool script) {
  while (!quit_ && exitCode_ == 0 && !input.lines.empty()) {
    // Taken off the queue before it runs, because a wait inside the command can turn the loop and
    // append more input to the same queue.
    auto line = std::move(input.lines.front());
    input.lines.pop_front();
    executeLine(line, script);
  }
}

// Reads the descriptor beneath the stream, so nothing may have been read through the FILE before:
// bytes in its buffer would be missed. The run loop is not turned while read blocks, only when
// commands run.
int Shell::run(std::FILE* in) {
  Input input;
  char chunk[65536];
  while (!quit_ && exitCode_ == 0) {
    // What is there, as it comes: a script may be a pipe that is still being written.
    const ssize_t n = ::read(::fileno(in), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      input.end();
      executeTaken(input, true);
      break;
    }
    // A NUL inside a line does not end it.
    input.take(std::string_view(chunk, static_cast<std::size_t>(n)));
    executeTaken(input, true);
  }
  return finish(exitCode_);
}

std::vector<std::string> Shell::completions(const std::string&, bool first) const {
  // Returns every candidate unfiltered; the line editor keeps those that begin with what was
  // typed.
  return first ? order_ : ui::Driver::namesOnScreen();
}

int Shell::runTerminal(int fd) {
  const bool terminal = ::isatty(fd) == 1;
  auto& loop = foundation::RunLoop::main();
  Input input;
  std::deque<std::string> typed;
  bool ended = false;
  std::unique_ptr<LineEditor> editor;
  if (terminal) {
    editor = std::make_unique<LineEditor>(
        kPrompt,
        [this](const std::string& before, bool first) { return completions(before, first); },
        [&](std::optional<std::string> line) {
          if (line)
            typed.push_back(std::move(*line));
          else
            ended = true;
        });
    // Lines that come while the prompt waits (the app's, the phone's) take it off its line;
    // it is printed again once they are out.
    out_.setBeforeWrite([&] {
      if (editor->shown()) editor->hide();
    });
    foundation::Console::setSink([this](foundation::LogStream stream, const std::string& line) {
      if (stream == foundation::LogStream::console) {
        out_ << line << "\n";
        out_.flush();
      } else {
        // These lines go to stderr and so bypass out_, which is why it is told to prepare first.
        out_.prepare();
        std::fprintf(stderr, "Velquor: %s\n", line.c_str());
        std::fflush(stderr);
      }
    });
  }
  // Declared before it is assigned because the callback captures it by reference in order to
  // cancel it.
  foundation::RunLoop::Watch watch;
  // The watch only collects input; commands run here between turns, never inside a turn.
  watch = loop.watch(fd, POLLIN, [&](short) {
    if (editor) {
      editor->readInput();
      // The end of input comes from inside readInput, through the line handler that sets ended.
      if (ended) watch.cancel();
      return;
    }
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      input.take(std::string_view(chunk, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // EINTR and EAGAIN leave the watch in place to try again; any other error counts as the end
      // of the input.
      ended = true;
      // A closed input stays readable; unwatched, it cannot keep a `wait` spinning.
      watch.cancel();
    }
  });
  while (!quit_ && exitCode_ == 0) {
    // Input that is no terminal is a script, and stops as one.
    executeTaken(input, !terminal);
    while (!typed.empty() && executeLine(typed.front(), false)) typed.pop_front();
    if (quit_ || exitCode_ != 0) break;
    // Tested after the queues are emptied, so lines that arrived together with the end of the
    // input still run.
    if (ended) {
      input.end();  // a last line without its newline
      executeTaken(input, !terminal);
      if (terminal) out_ << "\n";
      break;
    }
    // The prompt is shown just before the loop blocks, so it stands only while the shell is idle.
    // The wait has no limit, since input and the app's own timers both wake it.
    if (editor) editor->show();
    loop.runOnce(std::numeric_limits<double>::infinity());
  }
  watch.cancel();
  if (terminal) {
    // The output hook and the console sink go before the editor, because the hook calls through
    // the editor pointer. finish then flushes with neither in place.
    out_.setBeforeWrite(nullptr);
    foundation::Console::setSink(nullptr);
  }
  editor.reset();
  return finish(exitCode_);
}

}  // namespace shell
