// tarvik-cli: converts download addresses and links for scripts and batches.

#include <string_view>
#include <vector>

#include "cli/io.h"
#include "cli/run.h"

int main(int argc, char** argv) {
  tarvik::cli::UseBinaryStandardStreams();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return tarvik::cli::Main(arguments, 0, 1, 2);
}
