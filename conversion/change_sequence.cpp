#include "conversion/change_sequence.h"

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
  const std::string plain = ParseLink(source, fields.ReadField(source));
  for (const ConverterField target : kAllFields) {
    if (target != source) fields.WriteField(target, BuildLink(target, plain));
  }
}

}  // namespace tarvik
