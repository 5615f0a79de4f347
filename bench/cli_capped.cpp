// tarvik-cli with the codec capped at the path that TARVIK_CODEC_MAX names,
// for benchmarks that compare the paths inside the whole program (the
// program itself always takes the widest path).

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/io.h"
#include "cli/run.h"
#include "conversion/base64_paths.h"

int main(int argc, char** argv) {
  if (const char* const cap = std::getenv("TARVIK_CODEC_MAX")) {
    const std::optional<tarvik::Base64Path> path = tarvik::Base64PathNamed(cap);
    if (!path) {
      std::fprintf(stderr, "TARVIK_CODEC_MAX=%s names no codec path\n", cap);
      return 2;
    }
    tarvik::Base64CapPath(*path);
  }
  std::string error;
  const std::vector<std::string> arguments = tarvik::cli::CommandLineArguments(argc, argv, error);
  if (!error.empty()) return tarvik::cli::UsageError(error, 2);
  return tarvik::cli::Main(arguments, 0, 1, 2);
}
