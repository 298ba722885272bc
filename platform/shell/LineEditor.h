#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// Line editing at the terminal, over libedit: cursor keys, history, and Tab completion of the
// words the shell offers. It is fed from the run loop one read at a time, so the app's timers
// keep firing while a person types. One at a time: libedit's line state is the process's.
class LineEditor {
 public:
  // The words that may stand where the word being completed stands; `first` when it is the
  // line's first word (a command).
  using Completer = std::function<std::vector<std::string>(const std::string& line, bool first)>;
  // A line typed, or nullopt at the end of the input.
  using LineHandler = std::function<void(std::optional<std::string> line)>;

  LineEditor(const char* prompt, Completer completer, LineHandler onLine);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Reads what the terminal has (call when it is readable); typed lines go to the handler.
  void readInput();
  // Whether the prompt and the line being typed are on the screen now.
  bool shown() const { return shown_; }
  // Takes the prompt and the line typed so far off their screen line, before other output.
  void hide();
  // Puts them back on a line of their own.
  void show();

 private:
  std::string prompt_;
  bool installed_ = false;  // libedit reads the terminal, in its raw mode
  bool shown_ = false;
  bool lineEnded_ = false;
};

}  // namespace shell
