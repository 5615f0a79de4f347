#pragma once
// Keeps the five address fields in step: when one field (the source) changes,
// the plain address is derived from it and the four other fields are rewritten
// from that address.

#include <string>

#include "conversion/converter_field.h"

namespace tarvik {

// The five fields as the change sequence sees them. The dialog implements it
// over its edit controls; tests implement it over plain strings.
class FieldAccess {
 public:
  virtual ~FieldAccess() = default;
  // The whole text of `field`.
  virtual std::string ReadField(ConverterField field) = 0;
  // Replaces the text of `field`. An implementation may report the change
  // synchronously, calling RunChangeSequence again before it returns.
  virtual void WriteField(ConverterField field, const std::string& text) = 0;
};

// 1 while a change sequence is at work, else 0. The writes of a sequence raise
// change notifications of their own; the flag makes those nested calls return
// at once instead of starting a second round of updates.
extern int g_updating;

// The whole response to a change of `source`: unless a sequence is already at
// work, reads the source's text, derives the plain address from it, and writes
// the plain field and each link field, in dialog order, skipping the source.
// The source itself is never written. One call, one thread: the flag is a
// plain integer. Apart from what the FieldAccess does, a change allocates
// nothing once earlier changes have met texts of its size, and keeps no
// storage far larger than its texts need (kept_storage.h).
void RunChangeSequence(FieldAccess& fields, ConverterField source);

}  // namespace tarvik
