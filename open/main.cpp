// tarvik-open.exe: opens one link with the user's downloader, or registers
// itself as the handler of the links' schemes.

#include <windows.h>

#include <string>
#include <vector>

#include "cli/io.h"
#include "open/tarvik_open.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  std::string error;
  const std::vector<std::string> arguments = tarvik::cli::CommandLineArguments(0, nullptr, error);
  return tarvik::open::Run(arguments, error);
}
