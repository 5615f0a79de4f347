#include "conversion/change_sequence.h"

#include "conversion/kept_storage.h"
#include "conversion/link_schemes.h"

namespace tarvik {

int g_updating = 0;

namespace {

// Clears the flag however the sequence is left, so that an exception thrown by
// a write cannot leave every later change ignored.
struct UpdatingScope {
  UpdatingScope() { g_updating = 1; }
  ~UpdatingScope() { g_updating = 0; }
  UpdatingScope(const UpdatingScope&) = delete;
  UpdatingScope& operator=(const UpdatingScope&) = delete;
};

}  // namespace

void RunChangeSequence(FieldAccess& fields, ConverterField source) {
  if (g_updating) return;
  const UpdatingScope updating;
  // Reused from one change to the next, so that a change allocates nothing
  // once they have grown to the size of the texts; the flag keeps them to one
  // sequence at a time.
  static std::string plain;
  static LinkBuilder links;
  ParseLinkInto(source, fields.ReadField(source), plain);
  for (const ConverterField target : kAllFields) {
    if (target == source) continue;
    fields.WriteField(target, target == ConverterField::Plain ? plain : links.Build(target, plain));
  }
  // What a big paste made them grow to goes back once the texts are far
  // smaller; everyday sizes stay.
  FitKeptStorage(plain, plain.size());
  links.GiveBackUnneeded();
}

}  // namespace tarvik
