#include "cli/options.h"

#include <utility>

namespace tarvik::cli {

const char kUsage[] =
    "Usage: tarvik-cli [--from FORM] [--to OUTPUT] [--charset MODE] [--strict] [--extract] "
    "[TEXT...]\n"
    "Converts download addresses between their plain form and Thunder, FlashGet,\n"
    "QQ Whirlwind and RayFile links: each TEXT, or else each line of standard input.\n"
    "\n"
    "  --from FORM     take every input as FORM, exactly as the dialog's field does\n"
    "                  (default: recognise it by its prefix, ignoring case)\n"
    "  --to OUTPUT     write FORM; uri: the exact request for wget or curl; aria2:\n"
    "                  aria2's input file (request and file name); all: all five\n"
    "                  forms (default: plain)\n"
    "  --charset MODE  auto (default), raw, gbk or utf-8: the charset of the address\n"
    "                  inside links\n"
    "  --strict        reject malformed links and empty addresses (exit status 1)\n"
    "  --extract       convert every link found in the text (HTML, posts, logs)\n"
    "  --help, --version\n"
    "\n"
    "FORM is plain, thunder, flashget, qqdl or rayfile.\n";

const char kVersion[] = "tarvik-cli 1.0.0\n";

namespace {

constexpr std::pair<std::string_view, ConverterField> kForms[] = {
    {"plain", ConverterField::Plain},       {"thunder", ConverterField::Thunder},
    {"flashget", ConverterField::FlashGet}, {"qqdl", ConverterField::Qqdl},
    {"rayfile", ConverterField::RayFile},
};

constexpr std::pair<std::string_view, OutputForm> kOutputs[] = {
    {"plain", OutputForm::Plain},       {"thunder", OutputForm::Thunder},
    {"flashget", OutputForm::FlashGet}, {"qqdl", OutputForm::Qqdl},
    {"rayfile", OutputForm::RayFile},   {"uri", OutputForm::Uri},
    {"aria2", OutputForm::Aria2},       {"all", OutputForm::All},
};

constexpr std::pair<std::string_view, Charset> kCharsets[] = {
    {"auto", Charset::Auto},
    {"raw", Charset::Raw},
    {"gbk", Charset::Gbk},
    {"utf-8", Charset::Utf8},
};

std::optional<ConverterField> FormNamed(std::string_view name) {
  for (const auto& [form_name, form] : kForms) {
    if (form_name == name) return form;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ConverterField> LinkFieldOf(OutputForm form) {
  switch (form) {
    case OutputForm::Plain:
      return ConverterField::Plain;
    case OutputForm::Thunder:
      return ConverterField::Thunder;
    case OutputForm::FlashGet:
      return ConverterField::FlashGet;
    case OutputForm::Qqdl:
      return ConverterField::Qqdl;
    case OutputForm::RayFile:
      return ConverterField::RayFile;
    default:
      return std::nullopt;
  }
}

std::string_view FormName(ConverterField form) {
  for (const auto& [name, named] : kForms) {
    if (named == form) return name;
  }
  return "plain";
}

ParsedArguments ParseArguments(const std::vector<std::string_view>& arguments) {
  ParsedArguments parsed;
  Options& options = parsed.options;
  const auto fail = [&parsed](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  bool options_ended = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      options.texts.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    // "--name=value" and "--name value" alike.
    std::string_view value;
    bool has_value = false;
    if (const size_t equals = argument.find('=');
        argument.substr(0, 2) == "--" && equals != argument.npos) {
      value = argument.substr(equals + 1);
      argument = argument.substr(0, equals);
      has_value = true;
    }
    const auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= arguments.size()) return false;
      value = arguments[++i];
      return true;
    };
    if (argument == "--to") {
      if (!take_value()) return fail("--to needs an OUTPUT");
      bool known = false;
      for (const auto& [name, output] : kOutputs) {
        if (name == value) {
          options.to = output;
          known = true;
        }
      }
      if (!known) {
        return fail("unknown OUTPUT '" + std::string(value) +
                    "' (plain, thunder, flashget, qqdl, rayfile, uri, aria2, all)");
      }
    } else if (argument == "--from") {
      if (!take_value()) return fail("--from needs a FORM");
      const std::optional<ConverterField> form = FormNamed(value);
      if (!form) {
        return fail("unknown FORM '" + std::string(value) +
                    "' (plain, thunder, flashget, qqdl, rayfile)");
      }
      options.from = form;
    } else if (argument == "--charset") {
      if (!take_value()) return fail("--charset needs a MODE");
      bool known = false;
      for (const auto& [name, charset] : kCharsets) {
        if (name == value) {
          options.charset = charset;
          known = true;
        }
      }
      if (!known)
        return fail("unknown charset MODE '" + std::string(value) + "' (auto, raw, gbk, utf-8)");
    } else if (has_value) {
      return fail("option " + std::string(argument) + " takes no value");
    } else if (argument == "--strict") {
      options.strict = true;
    } else if (argument == "--extract") {
      options.extract = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else {
      return fail("unknown option " + std::string(argument));
    }
  }
  return parsed;
}

}  // namespace tarvik::cli
