#pragma once
// The worked example that the suites share, so that none retypes it: one
// plain address and its link in each of the four schemes. Each link is what
// building gives for the address and parses back to it.

#include <string>
#include <string_view>

#include "conversion/converter_field.h"

namespace tarvik::testing {

// A text in one of the five fields.
struct FieldText {
  ConverterField field;
  std::string_view text;
};

// http://a.b/c as it stands in each field, in dialog order.
inline constexpr FieldText kWorkedExample[] = {
    {ConverterField::Plain, "http://a.b/c"},
    {ConverterField::Thunder, "thunder://QUFodHRwOi8vYS5iL2NaWg=="},
    {ConverterField::FlashGet, "flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0="},
    {ConverterField::Qqdl, "qqdl://aHR0cDovL2EuYi9j"},
    {ConverterField::RayFile, "fs2you://YS5iL2M="},
};

// The worked example's text in `field`.
inline std::string Worked(ConverterField field) {
  for (const FieldText& entry : kWorkedExample) {
    if (entry.field == field) return std::string(entry.text);
  }
  return {};
}

}  // namespace tarvik::testing
