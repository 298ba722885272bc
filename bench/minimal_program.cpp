// The floor for the cold-start bench: a program that loads the same libraries as `velquor` and
// does nothing, so the bench can tell the app's own start-up from the loader's work.
#include <fmt/format.h>

int main(int argc, char**) {
  // One call into the shared library keeps it loaded whatever the linker's as-needed setting.
  if (argc > 1000) {
    fmt::print("{}\n", argc);
  }
  return 0;
}
