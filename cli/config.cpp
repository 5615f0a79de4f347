/*
 * Reads the settings text into a Config, and turns its command setting into the argument list to
 * run. ParseConfig takes the text line by line, checks each key against kKeys and for repetition,
 * and hands the value to Set, which checks and stores it. Parsing stops at the first error, with
 * the line number put before the message; settings from earlier lines stay in the Config.
 * CommandFor later fills the placeholders in the words that SplitCommandLine made.
 */
#include "cli/config.h"

#include <utility>

namespace tarvik::cli {
namespace {

constexpr std::pair<std::string_view, Downloader> kDownloaders[] = {
    {"system", Downloader::System},
    {"aria2c", Downloader::Aria2c},
    {"aria2-rpc", Downloader::Aria2Rpc},
    {"command", Downloader::Command},
};

// A key added here also needs its own branch in Set, whose last branch takes whatever is left as
// the command.
constexpr std::string_view kKeys[] = {"downloader", "aria2c",     "directory",
                                      "rpc-url",    "rpc-secret", "command"};

constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(kBlanks);
  if (start == text.npos) return {};
  // The last position is inclusive, hence the + 1: "  a b " has start 2 and last 4, which gives
  // the three characters "a b".
  return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

// Sets the setting `key` (one of kKeys) to `value`; false with `error` set.
bool Set(std::string_view key, std::string_view value, Config& config, std::string& error) {
  if (key == "downloader") {
    const std::optional<Downloader> downloader = DownloaderNamed(value);
    if (!downloader) {
      error = "unknown downloader '" + std::string(value) + "' (" + DownloaderNames() + ")";
      return false;
    }
    config.downloader = *downloader;
  } else if (key == "aria2c") {
    config.aria2c = value;
  } else if (key == "directory") {
    config.directory = value;
  } else if (key == "rpc-url") {
    config.rpc_url = value;
  } else if (key == "rpc-secret") {
    config.rpc_secret = value;
  } else {
    if (!SplitCommandLine(value, config.command, error)) return false;
    // A command without the request would download nothing, or something else.
    bool has_uri = false;
    // The placeholder may be part of a word, as in --url={uri}.
    for (const std::string& word : config.command)
      has_uri = has_uri || word.find("{uri}") != word.npos;
    if (!has_uri) {
      error = "command has no {uri}";
      return false;
    }
  }
  // An empty rpc-secret or directory is a valid setting. An empty downloader or command has
  // already failed above with its own message.
  if (value.empty() && key != "rpc-secret" && key != "directory") {
    error = std::string(key) + " has no value";
    return false;
  }
  return true;
}

}  // namespace

std::optional<Downloader> DownloaderNamed(std::string_view name) {
  for (const auto& [known, downloader] : kDownloaders) {
    if (known == name) return downloader;
  }
  return std::nullopt;
}

// A value outside the table gets the name "system".
std::string_view DownloaderName(Downloader downloader) {
  for (const auto& [name, known] : kDownloaders) {
    if (known == downloader) return name;
  }
  return "system";
}

std::string DownloaderNames() {
  std::string names;
  for (const auto& [name, downloader] : kDownloaders)
    names.append(names.empty() ? "" : ", ").append(name);
  return names;
}

bool ParseConfig(std::string_view text, Config& config, std::string& error) {
  // Skips a UTF-8 byte order mark, which would otherwise become part of the first key.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // The line each key was first given on, 0 for none.
  long long given[std::size(kKeys)] = {};
  long long number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline; taking the whole rest then empties `text` and ends the
    // loop.
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trimmed(line);
    // A # starts a comment only at the front of a line; after a value it belongs to the value.
    if (line.empty() || line.front() == '#') continue;
    const std::string prefix = "line " + std::to_string(number) + ": ";
    // The first = divides the line, so a value may contain more of them.
    const size_t equals = line.find('=');
    if (equals == line.npos) {
      error = prefix + "not a 'key = value' line";
      return false;
    }
    const std::string_view key = Trimmed(line.substr(0, equals));
    size_t index = 0;
    while (index < std::size(kKeys) && kKeys[index] != key)
      ++index;
    if (index == std::size(kKeys)) {
      std::string keys;
      for (const std::string_view known : kKeys)
        keys.append(keys.empty() ? "" : ", ").append(known);
      error = prefix + "unknown key '" + std::string(key) + "' (" + keys + ")";
      return false;
    }
    if (given[index] != 0) {
      error = prefix + std::string(key) + " is given twice (first on line " +
              std::to_string(given[index]) + ")";
      return false;
    }
    given[index] = number;
    if (!Set(key, Trimmed(line.substr(equals + 1)), config, error)) {
      error.insert(0, prefix);
      return false;
    }
  }
  return true;
}

#if !defined(_WIN32)
// Splits in the manner of a shell, without expanding anything. Quoted and bare pieces that touch
// form one word: a'b c'd gives "ab cd".
bool SplitCommandLine(std::string_view line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  std::string word;
  bool in_word = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word.
      word.clear();
      in_word = false;
      continue;
    }
    // Set before the quotes are looked at, so that '' yields an empty word instead of none.
    in_word = true;
    if (c == '\'') {
      const size_t close = line.find('\'', i + 1);
      if (close == line.npos) {
        error = "command has an unclosed '";
        return false;
      }
      word.append(line.substr(i + 1, close - i - 1));
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == line.size()) {
          error = "command has an unclosed \"";
          return false;
        }
        if (line[i] == '"') break;
        // Inside double quotes a backslash escapes only a quote or another backslash; before other
        // characters it stays in the word.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
          ++i;
        word += line[i];
      }
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return true;
}
#endif

// Fills the placeholders after the splitting, so each word stays one argument: --out={name} with
// the name "a b" gives "--out=a b". One pass over the original word means that a {name} inside the
// inserted address is left as it is.
std::vector<std::string> CommandFor(const std::vector<std::string>& words, std::string_view uri,
                                    std::string_view name) {
  constexpr std::string_view kUri = "{uri}";
  constexpr std::string_view kName = "{name}";
  std::vector<std::string> command;
  for (const std::string& word : words) {
    std::string& out = command.emplace_back();
    for (size_t i = 0; i < word.size();) {
      const std::string_view rest = std::string_view(word).substr(i);
      if (rest.substr(0, kUri.size()) == kUri) {
        out.append(uri);
        i += kUri.size();
      } else if (rest.substr(0, kName.size()) == kName) {
        out.append(name);
        i += kName.size();
      } else {
        out += word[i++];
      }
    }
  }
  return command;
}

}  // namespace tarvik::cli
