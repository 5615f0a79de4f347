#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <iterator>
#include <utility>

#include "platform/system_charsets.h"

namespace tarvik::platform {

using reading::Converted;

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

constexpr char kEuroSign[] = "\xE2\x82\xAC";

// A converter opened on first use; kNoConverter where iconv has none.
class Iconv {
 public:
  Iconv(std::string from, std::string to) : from_(std::move(from)), to_(std::move(to)) {}
  ~Iconv() {
    if (descriptor_ != kNoConverter) iconv_close(descriptor_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  iconv_t get() {
    if (!opened_) descriptor_ = iconv_open(to_.c_str(), from_.c_str());
    opened_ = true;
    return descriptor_;
  }

 private:
  std::string from_;
  std::string to_;
  iconv_t descriptor_ = kNoConverter;
  bool opened_ = false;
};

// Sets `out` to all of `in` converted. `out` starts at one and a half times
// `in` (GB18030 to UTF-8 grows a text by half at most, UTF-8 to GBK shrinks
// it) and grows for as long as iconv asks for room.
Converted ConvertWhole(iconv_t descriptor, std::string_view in, std::string& out,
                       bool euro_for_0x80) {
  out.clear();
  if (descriptor == kNoConverter) return Converted::Unavailable;
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  out.resize(in.size() + in.size() / 2 + 16);
  char* source = const_cast<char*>(in.data());
  size_t source_left = in.size();
  size_t used = 0;
  for (bool flushed = false; !flushed;) {
    if (out.size() - used < 16) out.resize(out.size() + out.size() / 2);
    char* target = out.data() + used;
    size_t target_left = out.size() - used;
    // Once the input is used up, one more call ends a stateful encoding.
    const bool flushing = source_left == 0;
    const size_t result = flushing
                              ? iconv(descriptor, nullptr, nullptr, &target, &target_left)
                              : iconv(descriptor, &source, &source_left, &target, &target_left);
    used = static_cast<size_t>(target - out.data());
    if (result != static_cast<size_t>(-1)) {
      flushed = flushing;
    } else if (errno == E2BIG) {
      out.resize(out.size() + out.size() / 2);
    } else if (errno == EILSEQ && euro_for_0x80 && static_cast<unsigned char>(*source) == 0x80) {
      // Room for it is made at the top of the loop.
      if (out.size() - used < 3) out.resize(out.size() + 16);
      std::memcpy(out.data() + used, kEuroSign, 3);
      used += 3;
      ++source;
      --source_left;
    } else {
      return Converted::Invalid;
    }
  }
  out.resize(used);
  return Converted::Done;
}

// The names iconv knows each legacy charset by, read and written. GBK is
// read as GB18030; the others as the Windows code pages read them, which the
// browsers' decoders follow too.
struct IconvNames {
  const char* read;
  const char* write;
};

IconvNames NamesOf(reading::Charset charset) {
  switch (charset) {
    case reading::Charset::Big5:
      return {"CP950", "CP950"};
    case reading::Charset::ShiftJis:
      return {"CP932", "CP932"};
    case reading::Charset::EucJp:
      return {"EUC-JP", "EUC-JP"};
    case reading::Charset::EucKr:
      return {"CP949", "CP949"};
    case reading::Charset::Gbk:
    case reading::Charset::Auto:
    case reading::Charset::Raw:
    case reading::Charset::Utf8:
      break;
  }
  return {"GB18030", "GBK"};
}

// Where `charset` sits in kLegacyCharsets.
size_t IndexOf(reading::Charset charset) {
  size_t i = 0;
  while (i + 1 < std::size(reading::kLegacyCharsets) &&
         reading::kLegacyCharsets[i].charset != charset)
    ++i;
  return i;
}

}  // namespace

struct SystemCharsets::State {
  // Per legacy charset, in the order of kLegacyCharsets.
  std::deque<Iconv> to_utf8;
  std::deque<Iconv> from_utf8;
};

SystemCharsets::SystemCharsets() : SystemCharsets("GB18030", "GBK") {}

SystemCharsets::SystemCharsets(std::string gb18030_name, std::string gbk_name) : state_(new State) {
  for (const reading::LegacyCharset& legacy : reading::kLegacyCharsets) {
    const IconvNames names = NamesOf(legacy.charset);
    const bool gbk = legacy.charset == reading::Charset::Gbk;
    state_->to_utf8.emplace_back(gbk ? gb18030_name : names.read, "UTF-8");
    state_->from_utf8.emplace_back("UTF-8", gbk ? gbk_name : names.write);
  }
}

SystemCharsets::~SystemCharsets() = default;

Converted SystemCharsets::ToUtf8(reading::Charset from, std::string_view in, std::string& out) {
  return ConvertWhole(state_->to_utf8[IndexOf(from)].get(), in, out, from == reading::Charset::Gbk);
}

Converted SystemCharsets::FromUtf8(reading::Charset to, std::string_view in, std::string& out) {
  return ConvertWhole(state_->from_utf8[IndexOf(to)].get(), in, out, false);
}

}  // namespace tarvik::platform
