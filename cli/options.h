#pragma once
// The command line of tarvik-cli, parsed by the platform's getopt_long (glibc,
// or the mingw-w64 runtime's): short options, "--name=value" and "--name
// value", long names shortened to any unambiguous prefix, options and TEXT
// operands in any order, "--" ending the options.
//
//   tarvik-cli [-f FORM] [-t FORM] [--charset MODE] [-s] [-x] [-j N] [-i FILE]... [TEXT...]
//   tarvik-cli [-f FORM] [--charset MODE] [-s] [--downloader NAME] --open LINK
//   tarvik-cli --register-handler | --unregister-handler

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/config.h"
#include "cli/output_forms.h"
#include "conversion/converter_field.h"
#include "reading/charsets.h"

namespace tarvik::cli {

// The value getopt_long gives an option that has no short form.
inline constexpr int kCharsetOption = 256;
inline constexpr int kOpenOption = 257;
inline constexpr int kDownloaderOption = 258;
inline constexpr int kRegisterOption = 259;
inline constexpr int kUnregisterOption = 260;

// One option of the command line. kOptions is the one list of them: the
// parser, the usage text and the checks of the man page and the completion
// read it.
struct OptionRow {
  const char* name;
  // The short letter, or kCharsetOption and up for an option with none.
  int value;
  // The name of the value in the usage text and the messages; none for an
  // option that takes no value.
  const char* argument;
  // For the usage text; "\n" breaks the line. --charset's follows the names
  // of its values (kCharsetNames), wrapped.
  std::string_view help;
};

inline constexpr OptionRow kOptions[] = {
    {"from", 'f', "FORM",
     "take every input as FORM, exactly as the dialog's field\n"
     "does (default: recognise it by its prefix)"},
    {"to", 't', "FORM", "write FORM (default: plain)"},
    {"charset", kCharsetOption, "MODE", "the charset of the address inside links"},
    {"strict", 's', nullptr, "reject malformed links and empty addresses"},
    {"extract", 'x', nullptr, "convert each link found in the text (HTML, posts, logs)"},
    {"input-file", 'i', "FILE",
     "read inputs from FILE, one per line ('-': standard\n"
     "input); may be given more than once"},
    {"jobs", 'j', "N",
     "convert on N threads, 1 to 1024 (default: one per\n"
     "core; --extract takes one)"},
    {"open", kOpenOption, "LINK",
     "hand LINK's request to the downloader of the config\n"
     "file (default: the system's handler of its scheme)"},
    {"downloader", kDownloaderOption, "NAME", "system, aria2c, aria2-rpc or command, this once"},
    {"register-handler", kRegisterOption, nullptr,
     "make tarvik-open.desktop the handler of the\nlinks' schemes"},
    {"unregister-handler", kUnregisterOption, nullptr,
     "give the schemes back to their previous handlers"},
    {"help", 'h', nullptr, "show this help"},
    {"version", 'V', nullptr, "show the version and licence"},
};

// The values of --charset: the names the page's switch takes too.
using reading::kCharsetNames;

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
  // -j/--jobs: the threads that convert; 0: one per core.
  unsigned jobs = 0;
  // -h/--help, -V/--version
  bool help = false;
  bool version = false;
  // TEXT operands, each one input, converted first.
  std::vector<std::string> texts;
  // -i/--input-file, in the order given; "-" is standard input. With neither
  // texts nor files, the inputs are the lines of standard input.
  std::vector<std::string> input_files;
  // --open: the one link handed to the downloader, instead of any output.
  std::optional<std::string> open;
  // --downloader: the config file's choice, overridden for this --open.
  std::optional<Downloader> downloader;
  // --register-handler, --unregister-handler
  enum class Handler { Keep, Register, Unregister } handler = Handler::Keep;
};

struct ParsedArguments {
  Options options;
  // A one-line description of what is wrong with the command line, or empty.
  std::string error;
};

// `arguments` leaves out the program name.
ParsedArguments ParseArguments(const std::vector<std::string_view>& arguments);

// --help's text, made from kOptions and kOutputForms.
const std::string& Usage();
// The GNU form: name and version, copyright, licence.
extern const char kVersion[];

}  // namespace tarvik::cli
