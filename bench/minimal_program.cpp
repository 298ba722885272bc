// The floor for the cold-start bench: a program that loads the same libraries as `velquor` and
// does nothing, so the bench can tell the app's own start-up from the loader's work. Its link
// keeps every library loaded (--no-as-needed, bench/CMakeLists.txt).
int main() {
  return 0;
}
