#include "cli/options.h"

#include <getopt.h>

#include <utility>

namespace tarvik::cli {

const char kUsage[] =
    "Usage: tarvik-cli [OPTION]... [TEXT]...\n"
    "Converts download addresses between their plain form and Thunder, FlashGet,\n"
    "QQ Whirlwind and RayFile links: each TEXT, then the lines of each FILE; with\n"
    "neither, the lines of standard input.\n"
    "\n"
    "  -f, --from=FORM        take every input as FORM, exactly as the dialog's field\n"
    "                         does (default: recognise it by its prefix)\n"
    "  -t, --to=FORM          write FORM (default: plain), or 'all' five forms\n"
    "      --charset=MODE     auto (default), raw, gbk or utf-8: the charset of the\n"
    "                         address inside links\n"
    "  -s, --strict           reject malformed links and empty addresses\n"
    "  -x, --extract          convert every link found in the text (HTML, posts, logs)\n"
    "  -i, --input-file=FILE  read inputs from FILE, one per line ('-': standard\n"
    "                         input); may be given more than once\n"
    "  -h, --help             show this help\n"
    "  -V, --version          show the version and licence\n"
    "\n"
    "FORM is plain, thunder, flashget, qqdl or rayfile; --to also takes uri, aria2\n"
    "and all. Long options may be shortened to any unambiguous prefix.\n"
    "Exit status: 0 done, 1 an input was rejected, 2 usage error, 3 read or write\n"
    "error.\n";

const char kVersion[] =
    "tarvik-cli (Tarvik) " TARVIK_VERSION
    "\n"
    "Copyright (c) 2026 The Tarvik authors\n"
    "License: MIT, as follows.\n"
    "\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of this software and associated documentation files (the \"Software\"), to deal\n"
    "in the Software without restriction, including without limitation the rights\n"
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"
    "copies of the Software, and to permit persons to whom the Software is\n"
    "furnished to do so, subject to the following conditions:\n"
    "\n"
    "The above copyright notice and this permission notice shall be included in all\n"
    "copies or substantial portions of the Software.\n"
    "\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\n"
    "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\n"
    "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,\n"
    "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE\n"
    "SOFTWARE.\n";

namespace {

constexpr std::pair<std::string_view, OutputForm> kOutputForms[] = {
    {"plain", OutputForm::Plain},       {"thunder", OutputForm::Thunder},
    {"flashget", OutputForm::FlashGet}, {"qqdl", OutputForm::Qqdl},
    {"rayfile", OutputForm::RayFile},   {"uri", OutputForm::Uri},
    {"aria2", OutputForm::Aria2},       {"all", OutputForm::All},
};

constexpr std::pair<OutputForm, ConverterField> kLinkFields[] = {
    {OutputForm::Plain, ConverterField::Plain},
    {OutputForm::Thunder, ConverterField::Thunder},
    {OutputForm::FlashGet, ConverterField::FlashGet},
    {OutputForm::Qqdl, ConverterField::Qqdl},
    {OutputForm::RayFile, ConverterField::RayFile},
};

constexpr std::pair<std::string_view, reading::Charset> kCharsets[] = {
    {"auto", reading::Charset::Auto},
    {"raw", reading::Charset::Raw},
    {"gbk", reading::Charset::Gbk},
    {"utf-8", reading::Charset::Utf8},
};

// The value getopt_long gives an option that has no short form.
constexpr int kCharsetOption = 256;

constexpr char kShortOptions[] = ":f:t:sxi:hV";
const option kLongOptions[] = {
    {"from", required_argument, nullptr, 'f'},
    {"to", required_argument, nullptr, 't'},
    {"charset", required_argument, nullptr, kCharsetOption},
    {"strict", no_argument, nullptr, 's'},
    {"extract", no_argument, nullptr, 'x'},
    {"input-file", required_argument, nullptr, 'i'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

const option* OptionOf(int value) {
  for (const option& o : kLongOptions) {
    if (o.name && o.val == value) return &o;
  }
  return nullptr;
}

// What getopt_long refused. The runtimes differ in the code they return for
// a value given to an option that takes none, so the message is made from
// the option and the argument alone.
std::string Refusal(std::string_view argument) {
  const bool long_form = argument.substr(0, 2) == "--";
  const std::string given(long_form ? argument.substr(0, argument.find('=')) : argument);
  const option* known = optopt != 0 ? OptionOf(optopt) : nullptr;
  if (!known) {
    if (long_form) return "unknown or ambiguous option " + given;
    return "unknown option -" + std::string(1, static_cast<char>(optopt));
  }
  const std::string name =
      long_form ? "--" + std::string(known->name) : "-" + std::string(1, static_cast<char>(optopt));
  if (known->has_arg == no_argument) return "option " + name + " takes no value";
  return "option " + name +
         (optopt == 'i'              ? " needs a FILE"
          : optopt == kCharsetOption ? " needs a MODE"
                                     : " needs a FORM");
}

}  // namespace

std::optional<ConverterField> LinkFieldOf(OutputForm to) {
  for (const auto& [form, field] : kLinkFields) {
    if (form == to) return field;
  }
  return std::nullopt;
}

std::string_view FormName(ConverterField form) {
  for (const auto& [name, named] : kOutputForms) {
    if (LinkFieldOf(named) == form) return name;
  }
  return "plain";
}

ParsedArguments ParseArguments(const std::vector<std::string_view>& arguments) {
  ParsedArguments parsed;
  Options& options = parsed.options;
  // getopt_long reorders the pointers of argv; the texts themselves stay.
  std::vector<std::string> texts{"tarvik-cli"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(texts.size());

  // 0 starts a fresh scan in both runtimes, and quiet: messages are ours.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int previous = optind == 0 ? 1 : optind;
    const int code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (code == -1) break;
    const std::string_view value = optarg ? optarg : "";
    switch (code) {
      case 'f':
      case 't': {
        const bool to = code == 't';
        std::optional<OutputForm> form;
        for (const auto& [name, named] : kOutputForms) {
          if (name == value && (to || LinkFieldOf(named))) form = named;
        }
        if (!form) {
          parsed.error = "unknown FORM '" + std::string(value) +
                         "' (plain, thunder, flashget, qqdl, rayfile" +
                         (to ? ", uri, aria2, all)" : ")");
          return parsed;
        }
        if (to) {
          options.to = *form;
        } else {
          options.from = LinkFieldOf(*form);
        }
        break;
      }
      case kCharsetOption: {
        bool known = false;
        for (const auto& [name, charset] : kCharsets) {
          if (name == value) {
            options.charset = charset;
            known = true;
          }
        }
        if (!known) {
          parsed.error =
              "unknown charset MODE '" + std::string(value) + "' (auto, raw, gbk, utf-8)";
          return parsed;
        }
        break;
      }
      case 's':
        options.strict = true;
        break;
      case 'x':
        options.extract = true;
        break;
      case 'i':
        options.input_files.emplace_back(value);
        break;
      case 'h':
        options.help = true;
        break;
      case 'V':
        options.version = true;
        break;
      default:
        // The refused argument is the last one getopt_long looked at.
        parsed.error =
            Refusal(argv[static_cast<size_t>(optind > previous ? optind - 1 : previous)]);
        return parsed;
    }
  }
  for (int i = optind; i < argc; ++i)
    options.texts.emplace_back(argv[static_cast<size_t>(i)]);
  return parsed;
}

}  // namespace tarvik::cli
