#pragma once
// The command line of tarvik-cli, parsed by the platform's getopt_long (glibc,
// or the mingw-w64 runtime's): short options, "--name=value" and "--name
// value", long names shortened to any unambiguous prefix, options and TEXT
// operands in any order, "--" ending the options.
//
//   tarvik-cli [-f FORM] [-t FORM] [--charset MODE] [-s] [-x] [-i FILE]... [TEXT...]

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/converter_field.h"
#include "reading/charsets.h"

namespace tarvik::cli {

// What --to writes: one of the five forms, the exact request of the address,
// an entry of aria2's input file, or all five forms.
enum class OutputForm { Plain, Thunder, FlashGet, Qqdl, RayFile, Uri, Aria2, All };

struct Options {
  // -f/--from: the form inputs are taken as; none: recognised by prefix.
  std::optional<ConverterField> from;
  // -t/--to
  OutputForm to = OutputForm::Plain;
  // --charset
  reading::Charset charset = reading::Charset::Auto;
  // -s/--strict
  bool strict = false;
  // -x/--extract
  bool extract = false;
  // -h/--help, -V/--version
  bool help = false;
  bool version = false;
  // TEXT operands, each one input, converted first.
  std::vector<std::string> texts;
  // -i/--input-file, in the order given; "-" is standard input. With neither
  // texts nor files, the inputs are the lines of standard input.
  std::vector<std::string> input_files;
};

struct ParsedArguments {
  Options options;
  // A one-line description of what is wrong with the command line, or empty.
  std::string error;
};

// `arguments` leaves out the program name.
ParsedArguments ParseArguments(const std::vector<std::string_view>& arguments);

// The link field that `to` writes: Plain for Plain, the link's field for the
// four links, none for Uri, Aria2 and All.
std::optional<ConverterField> LinkFieldOf(OutputForm to);

// The name of a form as the command line spells it ("plain", "thunder", ...).
std::string_view FormName(ConverterField form);

extern const char kUsage[];
// The GNU form: name and version, copyright, licence.
extern const char kVersion[];

}  // namespace tarvik::cli
