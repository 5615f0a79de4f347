#pragma once
// tarvik-cli as a whole, over file descriptors: reads the inputs (arguments,
// or lines of `input`), writes one result per input to `output` as the
// inputs arrive, and reports on `error`.

#include <string_view>
#include <vector>

#include "cli/options.h"

namespace tarvik::cli {

// Returns the exit status: 0, 1 when an input failed --strict (or output
// could not be written), 2 for a usage error.
int Main(const std::vector<std::string_view>& arguments, int input, int output, int error);

int Run(const Options& options, int input, int output, int error);

}  // namespace tarvik::cli
