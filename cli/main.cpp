// tarvik-cli: converts download addresses and links for scripts and batches.

#include <string>
#include <vector>

#include "cli/io.h"
#include "cli/run.h"

int main(int argc, char** argv) {
  std::string error;
  const std::vector<std::string> arguments = tarvik::cli::CommandLineArguments(argc, argv, error);
  if (!error.empty()) return tarvik::cli::UsageError(error, 2);
  return tarvik::cli::Main(arguments, 0, 1, 2);
}
