/*
 * Turns the command line's texts into Options and builds the help text, both from the table
 * kOptions, so that a new option needs a row there and a case in ParseArguments. ParseArguments
 * lets getopt_long scan a copy of the texts with the lists from Lists(), stores each value, and
 * ends with ConflictOf, which judges the combination. Errors come back as text in ParsedArguments
 * instead of being printed. The scan uses getopt's global variables, so two scans must not run at
 * the same time.
 */
#include "cli/options.h"

#include <getopt.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvik::cli {

// TARVIK_VERSION must be a string literal from the build: it is joined to its neighbours at
// compile time.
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

// "a, b, c": the names of a list, for a message.
template <typename List, typename Name>
std::string Listed(const List& list, Name name_of) {
  std::string names;
  for (const auto& entry : list) {
    const std::string_view name = name_of(entry);
    // An empty name drops the entry, which lets a caller's `name_of` act as a filter too.
    if (name.empty()) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

// Appends `text` with its lines after the first indented to `column`.
void AppendIndented(std::string& out, std::string_view text, size_t column) {
  // Each line gets its line feed, the last one included, so an empty text still ends the entry's
  // line. With column 4, "a\nb" becomes "a", then four blanks and "b".
  for (size_t line = 0;; ++line) {
    const size_t end = text.find('\n');
    if (line > 0) out.append(column, ' ');
    out.append(text.substr(0, end)).append("\n");
    if (end == text.npos) return;
    text.remove_prefix(end + 1);
  }
}

// Appends `head`, padded to `column` (or followed by two blanks where it
// reaches it), and `text`.
void AppendEntry(std::string& out, std::string_view head, size_t column, std::string_view text) {
  out.append(head);
  // At least two blanks part the head from the text. With column 25, a head of 23 characters is
  // padded by 2 and lines up; one of 24 also gets 2, and its first line starts one column late.
  out.append(head.size() + 2 <= column ? column - head.size() : 2, ' ');
  AppendIndented(out, text, column);
}

// `text` with a line break in place of each blank after which the next word
// would reach past `width` columns.
std::string Wrapped(std::string_view text, size_t width) {
  std::string wrapped;
  size_t line_start = 0;
  while (!text.empty()) {
    const std::string_view word = text.substr(0, text.find(' '));
    // The last word has no blank after it, and removing more than is left would be undefined,
    // hence the min.
    text.remove_prefix(std::min(word.size() + 1, text.size()));
    if (!wrapped.empty()) {
      // The 1 is the joining blank. At width 10, a line of 4 characters takes a word of 5 (4 + 1 +
      // 5 = 10) but not one of 6. A word longer than the width gets a line of its own and runs
      // over.
      const bool fits = wrapped.size() - line_start + 1 + word.size() <= width;
      wrapped += fits ? ' ' : '\n';
      if (!fits) line_start = wrapped.size();
    }
    wrapped += word;
  }
  return wrapped;
}

// --charset's help: the names of its values ("auto (default), raw, ... or
// euc-kr: "), then what it sets.
std::string CharsetHelp(std::string_view help) {
  std::string modes;
  for (size_t i = 0; i < std::size(kCharsetNames); ++i) {
    const reading::CharsetName& row = kCharsetNames[i];
    modes += i == 0 ? "" : i + 1 < std::size(kCharsetNames) ? ", " : " or ";
    modes += row.option;
    // The default is read from a fresh Options, so the help follows a change of the default there.
    if (row.charset == Options().charset) modes += " (default)";
  }
  return modes.append(": ").append(help);
}

std::string MakeUsage() {
  constexpr size_t kOptionColumn = 25;
  constexpr size_t kFormColumn = 13;
  std::string usage =
      "Usage: tarvik-cli [OPTION]... [TEXT]...\n"
      "Converts download addresses between their plain form and Thunder, FlashGet,\n"
      "QQ Whirlwind and RayFile links: each TEXT, then the lines of each FILE; with\n"
      "neither, the lines of standard input.\n"
      "\n";
  for (const OptionRow& row : kOptions) {
    // An option with a short form has that letter as its value, and long-only options have values
    // from kCharsetOption up. New long-only values must keep to that, or they would be shown and
    // parsed as letters. Both heads put the long name at the same column, after 8 characters.
    std::string head = row.value < kCharsetOption
                           ? std::string("  -") + static_cast<char>(row.value) + ", --"
                           : std::string("      --");
    head += row.name;
    if (row.argument) head.append("=").append(row.argument);
    // The charset list is wrapped to the 80 - 25 = 55 columns right of the heads; other help texts
    // keep the line breaks they hold.
    AppendEntry(usage, head, kOptionColumn,
                row.value == kCharsetOption ? Wrapped(CharsetHelp(row.help), 80 - kOptionColumn)
                                            : std::string(row.help));
  }
  usage += "\nFORM, for --from and --to:\n";
  // Forms with a field can be read and written; the second loop lists those without one, which
  // --from refuses.
  for (const OutputFormRow& row : kOutputForms) {
    if (row.field) AppendEntry(usage, "  " + std::string(row.name), kFormColumn, row.writes);
  }
  usage += "--to also takes:\n";
  for (const OutputFormRow& row : kOutputForms) {
    if (!row.field) AppendEntry(usage, "  " + std::string(row.name), kFormColumn, row.writes);
  }
  usage +=
      "\n"
      "Long options may be shortened to any unambiguous prefix.\n"
      "Exit status: 0 done, 1 an input was rejected, 2 usage error, 3 read or write\n"
      "error, 4 --open refused the link, 5 the downloader failed, 6 config error.\n";
  return usage;
}

// getopt_long's lists, made from kOptions.
struct GetoptLists {
  // The leading colon makes getopt_long report a missing value as ':' rather than '?'. Both end in
  // the default case of ParseArguments.
  std::string short_options = ":";
  std::vector<option> long_options;

  GetoptLists() {
    for (const OptionRow& row : kOptions) {
      const int has_argument = row.argument ? required_argument : no_argument;
      if (row.value < kCharsetOption) {
        short_options += static_cast<char>(row.value);
        if (row.argument) short_options += ':';
      }
      // With a null flag pointer getopt_long returns row.value, so the long and the short spelling
      // reach the same case.
      long_options.push_back({row.name, has_argument, nullptr, row.value});
    }
    // getopt_long finds the end of the list by this all-zero row.
    long_options.push_back({nullptr, 0, nullptr, 0});
  }
};

const GetoptLists& Lists() {
  // Built at the first call and kept, so the pointers passed to getopt_long stay valid over the
  // whole scan.
  static const GetoptLists lists;
  return lists;
}

const OptionRow* OptionOf(int value) {
  for (const OptionRow& row : kOptions) {
    if (row.value == value) return &row;
  }
  return nullptr;
}

// What getopt_long refused. The runtimes differ in the code they return for
// a value given to an option that takes none, so the message is made from
// the option and the argument alone.
std::string Refusal(std::string_view argument) {
  const bool long_form = argument.substr(0, 2) == "--";
  const std::string given(long_form ? argument.substr(0, argument.find('=')) : argument);
  // optopt is 0 for a long option that was not recognised, and otherwise holds the option's value
  // or the refused letter.
  const OptionRow* known = optopt != 0 ? OptionOf(optopt) : nullptr;
  if (!known) {
    if (long_form) return "unknown or ambiguous option " + given;
    return "unknown option -" + std::string(1, static_cast<char>(optopt));
  }
  // A long option that was shortened is named in full, as the table has it.
  const std::string name =
      long_form ? "--" + std::string(known->name) : "-" + std::string(1, static_cast<char>(optopt));
  // A known option is refused for one of two reasons: one that takes no value was given one, or
  // one that takes a value lacks it.
  if (!known->argument) return "option " + name + " takes no value";
  return "option " + name + " needs a " + known->argument;
}

// What cannot go together: --open hands on one link and writes nothing.
std::string ConflictOf(const Options& o) {
  // Empty when nothing clashes; otherwise the first clash found is the one reported.
  const bool converting = !o.texts.empty() || !o.input_files.empty() || o.extract;
  if (o.open && (converting || o.to != OutputForm::Plain))
    return "--open takes one LINK and writes nothing: no TEXT, -i, -x or -t with it";
  if (o.downloader && !o.open) return "--downloader goes with --open";
  if (o.handler != Options::Handler::Keep && (converting || o.open))
    return "--register-handler and --unregister-handler take nothing else";
  return {};
}

}  // namespace

const std::string& Usage() {
  static const std::string usage = MakeUsage();
  return usage;
}

// Returns at the first error with the options filled just up to there, so a caller must look at
// `error` before using them. `arguments` comes without the program's name, which is put in front
// because getopt_long skips the first element.
ParsedArguments ParseArguments(const std::vector<std::string_view>& arguments) {
  ParsedArguments parsed;
  Options& options = parsed.options;
  // getopt_long reorders the pointers of argv; the texts themselves stay.
  std::vector<std::string> texts{"tarvik-cli"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of `texts`, which must not grow or change from here on: a
  // reallocation would leave them dangling.
  std::vector<char*> argv;
  for (std::string& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(texts.size());

  // 0 starts a fresh scan in both runtimes, and quiet: messages are ours.
  optind = 0;
  opterr = 0;
  for (;;) {
    // The index the scan starts from, 1 in the first round since 0 is the program's name. A letter
    // refused in the middle of a cluster such as -qx leaves optind in place, and this index then
    // finds the argument for the message.
    const int previous = optind == 0 ? 1 : optind;
    const int code = getopt_long(argc, argv.data(), Lists().short_options.c_str(),
                                 Lists().long_options.data(), nullptr);
    if (code == -1) break;
    // optarg is null for options without a value, and a string_view must not be made from null.
    const std::string_view value = optarg ? optarg : "";
    switch (code) {
      case 'f':
      case 't': {
        const bool to = code == 't';
        const OutputFormRow* form = nullptr;
        for (const OutputFormRow& row : kOutputForms) {
          // -f and -t share the table, but -f matches just rows with a field. The list in the
          // error below filters the same way, so it offers what would be accepted.
          if (row.name == value && (to || row.field)) form = &row;
        }
        if (!form) {
          parsed.error = "unknown FORM '" + std::string(value) + "' (" +
                         Listed(kOutputForms,
                                [to](const OutputFormRow& row) {
                                  return to || row.field ? row.name : std::string_view();
                                }) +
                         ")";
          return parsed;
        }
        if (to) {
          options.to = form->form;
        } else {
          options.from = form->field;
        }
        break;
      }
      case kCharsetOption: {
        bool known = false;
        for (const reading::CharsetName& row : kCharsetNames) {
          if (row.option == value) {
            options.charset = row.charset;
            known = true;
          }
        }
        if (!known) {
          parsed.error = "unknown charset MODE '" + std::string(value) + "' (" +
                         Listed(kCharsetNames, [](const auto& entry) { return entry.option; }) +
                         ")";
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
        // Files add up over repeated -i, whereas a repeated -f, -t or -j replaces the earlier
        // value.
        options.input_files.emplace_back(value);
        break;
      case 'j': {
        constexpr unsigned kMostJobs = 1024;
        unsigned jobs = 0;
        for (const char c : value) {
          // A non-digit, or another digit after the value has passed 1024, sets 1025, which then
          // sticks: "1x2" goes 1, 1025, 1025. The value stays at or below 1024 * 10 + 9 = 10249,
          // so no length of input overflows. "4096" goes 4, 40, 409, 4096 and is refused by the
          // range check, as is an empty value, which leaves 0.
          jobs = c >= '0' && c <= '9' && jobs <= kMostJobs
                     ? jobs * 10 + static_cast<unsigned>(c - '0')
                     : kMostJobs + 1;
        }
        if (jobs < 1 || jobs > kMostJobs) {
          parsed.error = "--jobs takes N from 1 to 1024, not '" + std::string(value) + "'";
          return parsed;
        }
        options.jobs = jobs;
        break;
      }
      case kOpenOption:
        options.open.emplace(value);
        break;
      case kDownloaderOption:
        // No downloader of that name gives an empty optional, which must not be left in place: it
        // would read as if the option had not been given.
        options.downloader = DownloaderNamed(value);
        if (!options.downloader) {
          parsed.error =
              "unknown downloader NAME '" + std::string(value) + "' (" + DownloaderNames() + ")";
          return parsed;
        }
        break;
      case kRegisterOption:
        options.handler = Options::Handler::Register;
        break;
      case kUnregisterOption:
        options.handler = Options::Handler::Unregister;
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
  // By now getopt_long has moved the options to the front, so "a -s b" leaves a and b here, in
  // their order. Texts after "--" land here too, even with a leading dash.
  for (int i = optind; i < argc; ++i)
    options.texts.emplace_back(argv[static_cast<size_t>(i)]);
  // Checked after the whole scan, so the order in which the options were given does not matter.
  parsed.error = ConflictOf(options);
  return parsed;
}

}  // namespace tarvik::cli
