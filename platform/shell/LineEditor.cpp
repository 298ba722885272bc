#include "shell/LineEditor.h"

#include <editline/readline.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace shell {

namespace {

// libedit calls back through plain functions: the one editor's state.
LineEditor::Completer* activeCompleter = nullptr;
LineEditor::LineHandler* activeHandler = nullptr;
std::vector<std::string> candidates;

char* nextCandidate(const char* text, int state) {
  static std::size_t at;
  if (state == 0) at = 0;
  const std::size_t length = std::strlen(text);
  while (at < candidates.size()) {
    const std::string& word = candidates[at++];
    if (word.compare(0, length, text) == 0) return ::strdup(word.c_str());
  }
  return nullptr;
}

char** complete(const char* text, int start, int) {
  ::rl_attempted_completion_over = 1;  // no file names
  const std::string before(::rl_line_buffer, static_cast<std::size_t>(start));
  const bool first = before.find_first_not_of(" \t") == std::string::npos;
  candidates = (*activeCompleter)(before, first);
  return ::rl_completion_matches(text, nextCandidate);
}

void lineTyped(char* line) {
  if (line && *line) ::add_history(line);
  std::optional<std::string> text;
  if (line) text = line;
  std::free(line);
  (*activeHandler)(std::move(text));
}

}  // namespace

LineEditor::LineEditor(const char* prompt, Completer completer, LineHandler onLine)
    : prompt_(prompt) {
  activeCompleter = new Completer(std::move(completer));
  activeHandler = new LineHandler([this, onLine = std::move(onLine)](auto line) {
    lineEnded_ = true;
    onLine(std::move(line));
  });
  ::rl_attempted_completion_function = complete;
  show();
}

LineEditor::~LineEditor() {
  if (installed_) ::rl_callback_handler_remove();
  ::rl_attempted_completion_function = nullptr;
  delete activeCompleter;
  delete activeHandler;
  activeCompleter = nullptr;
  activeHandler = nullptr;
}

void LineEditor::readInput() {
  ::rl_callback_read_char();
  if (!lineEnded_) return;
  // The line is the shell's now: the terminal back to its plain mode while the command runs,
  // and the prompt libedit has already put up taken down until the shell asks for it again.
  lineEnded_ = false;
  ::rl_callback_handler_remove();
  installed_ = false;
  shown_ = true;
  hide();
}

void LineEditor::hide() {
  if (!shown_) return;
  // Back to the line's start and clear it; the typed text stays in the editor's buffer.
  static constexpr char kClear[] = "\r\033[K";
  [[maybe_unused]] auto written = ::write(STDOUT_FILENO, kClear, sizeof kClear - 1);
  shown_ = false;
}

void LineEditor::show() {
  if (shown_) return;
  if (installed_) {
    ::rl_forced_update_display();
  } else {
    ::rl_callback_handler_install(prompt_.c_str(), lineTyped);
    installed_ = true;
  }
  shown_ = true;
}

}  // namespace shell
