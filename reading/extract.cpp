#include "reading/extract.h"

#include "conversion/base64.h"
#include "conversion/link_schemes.h"
#include "reading/forms.h"
#include "reading/html.h"
#include "reading/repairs.h"

namespace tarvik::reading {
namespace {

bool InAlphabet(char c) {
  return Base64Value(static_cast<unsigned char>(c)) >= 0;
}

// A Base64 text in free text: where it ends, how many characters of Base64
// it stands for (an escape is one), and whether it ends in padding.
struct Run {
  size_t end = 0;
  size_t characters = 0;
  bool padded = false;
};

// The Base64 text that starts at `at`, as a link found in text may hold it:
// the alphabet, the URL-safe "-" and "_", escapes of "+" and "/", then up to
// two padding characters, plain or escaped.
Run RunInText(std::string_view text, size_t at) {
  Run run{at, 0, false};
  for (;; ++run.characters) {
    if (run.end < text.size() &&
        (InAlphabet(text[run.end]) || text[run.end] == '-' || text[run.end] == '_')) {
      ++run.end;
    } else if (const char c = EscapedBase64At(text, run.end); c == '+' || c == '/') {
      run.end += 3;
    } else {
      break;
    }
  }
  for (int pad = 0; pad < 2; ++pad, ++run.characters) {
    if (run.end < text.size() && text[run.end] == '=') {
      ++run.end;
    } else if (EscapedBase64At(text, run.end) == '=') {
      run.end += 3;
    } else {
      break;
    }
    run.padded = true;
  }
  return run;
}

// Whether `next`, the Base64 text that starts a line, goes on with the link
// `held` broken at the end of the line before: for a scheme with a back
// marker, when the joined payload ends in it; else always.
bool Continues(const Form& form, std::string_view held, std::string_view next) {
  const std::string_view marker = SchemeOf(form.field).back_marker;
  if (marker.empty()) return true;
  std::string joined(held.substr(form.prefix_length));
  joined.append(next);
  std::vector<WarningCode> repairs;
  RepairBase64(joined, repairs);
  std::string payload;
  AppendBase64Decoded(payload, joined);
  return payload.size() >= marker.size() &&
         payload.compare(payload.size() - marker.size(), marker.size(), marker) == 0;
}

}  // namespace

Extractor::Extractor(std::optional<ConverterField> only) : only_(only) {}

void Extractor::Feed(std::string_view line, long long number, std::vector<FoundLink>& found) {
  if (line.find('&') != std::string_view::npos) {
    unescaped_ = UnescapeHtml(line);
    line = unescaped_;
  }
  size_t at = 0;
  if (held_) {
    // The rest of a link broken at the end of the last line.
    const size_t end = RunInText(line, 0).end;
    if (end > 0 && Continues(held_form_, held_->text, line.substr(0, end))) {
      held_->text.append("\n").append(line.substr(0, end));
      held_->joined = true;
      at = end;
    }
    found.push_back(std::move(*held_));
    held_.reset();
  }
  for (; at < line.size(); ++at) {
    if (!MayStartLink(line[at])) continue;
    const Form form = FormOf(line.substr(at));
    if (form.field == ConverterField::Plain || (only_ && *only_ != form.field)) continue;
    const size_t base64 = at + form.prefix_length;
    const Run run = RunInText(line, base64);
    const size_t end = run.end;
    if (end == base64) continue;
    FoundLink link{std::string(line.substr(at, end - at)), number, false};
    // Unpadded and not a whole number of groups at the end of the line: the
    // text may go on in the next line.
    if (end == line.size() && !run.padded && run.characters % 4 != 0) {
      held_ = std::move(link);
      held_form_ = form;
      return;
    }
    found.push_back(std::move(link));
    at = end - 1;
  }
}

void Extractor::Finish(std::vector<FoundLink>& found) {
  if (held_) found.push_back(std::move(*held_));
  held_.reset();
}

bool DistinctAddresses::Insert(std::string_view bytes) {
  return seen_.emplace(bytes).second;
}

}  // namespace tarvik::reading
