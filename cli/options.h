#pragma once
// The command line of tarvik-cli:
//   tarvik-cli [--from FORM] [--to OUTPUT] [--charset MODE] [--strict] [--extract] [TEXT...]

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/converter_field.h"
#include "reading/charsets.h"

namespace tarvik::cli {

using reading::Charset;

// What is written for each input: one of the five forms, the exact request
// of the address, an entry of aria2's input file, or all five forms.
enum class OutputForm { Plain, Thunder, FlashGet, Qqdl, RayFile, Uri, Aria2, All };

// The field of a form that is one: Plain or a link field.
std::optional<ConverterField> LinkFieldOf(OutputForm form);

struct Options {
  // The form inputs are taken as; none: recognised by prefix.
  std::optional<ConverterField> from;
  OutputForm to = OutputForm::Plain;
  Charset charset = Charset::Auto;
  bool strict = false;
  bool extract = false;
  bool help = false;
  bool version = false;
  // Inputs given as arguments; none: the lines of standard input.
  std::vector<std::string> texts;
};

struct ParsedArguments {
  Options options;
  // A one-line description of what is wrong with the command line, or empty.
  std::string error;
};

ParsedArguments ParseArguments(const std::vector<std::string_view>& arguments);

// The name of a form as the command line spells it ("plain", "thunder", ...).
std::string_view FormName(ConverterField form);

extern const char kUsage[];
extern const char kVersion[];

}  // namespace tarvik::cli
