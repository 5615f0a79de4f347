// Stands in for the program that the shell opens web addresses with: records
// its command line and the show command it was started with, one a line, in
// the file named by TARVIK_URL_LOG.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* log = std::getenv("TARVIK_URL_LOG");
  if (log == nullptr || argc < 2) return 2;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : -1;
  std::FILE* file = std::fopen(log, "w");
  if (file == nullptr) return 1;
  std::fprintf(file, "%s\n%d\n", argv[1], show);
  std::fclose(file);
  return 0;
}
