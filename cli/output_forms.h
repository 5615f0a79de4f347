#pragma once
// What tarvik-cli can write for one input: the five forms of the address, its
// exact request, an entry of aria2's input file, or all five forms. kOutputForms
// is the one list of them: the usage text, the error messages, the converter,
// the fuzz target and the checks of the man page and the completion read it.

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

#include "conversion/converter_field.h"

namespace tarvik::cli {

// All stays last: the table below is checked against it.
enum class OutputForm { Plain, Thunder, FlashGet, Qqdl, RayFile, Uri, Aria2, All };

struct OutputFormRow {
  OutputForm form;
  // As the command line spells it.
  std::string_view name;
  // The field this form is, which --from can also take; none for the forms
  // that only --to writes.
  std::optional<ConverterField> field;
  // For the usage text: what one input gives; "\n" breaks the line.
  std::string_view writes;
  // The lines that one input gives, at least and at most.
  int min_lines;
  int max_lines;
};

inline constexpr OutputFormRow kOutputForms[] = {
    {OutputForm::Plain, "plain", ConverterField::Plain,
     "the address as text, in its detected charset", 1, 1},
    {OutputForm::Thunder, "thunder", ConverterField::Thunder, "the Thunder link", 1, 1},
    {OutputForm::FlashGet, "flashget", ConverterField::FlashGet, "the FlashGet link", 1, 1},
    {OutputForm::Qqdl, "qqdl", ConverterField::Qqdl, "the QQ Whirlwind link", 1, 1},
    {OutputForm::RayFile, "rayfile", ConverterField::RayFile, "the RayFile link", 1, 1},
    {OutputForm::Uri, "uri", std::nullopt,
     "the exact request: the address's own bytes, every byte\n"
     "outside printable ASCII percent-encoded (for wget, curl)",
     1, 1},
    {OutputForm::Aria2, "aria2", std::nullopt,
     "an entry of aria2's input file: the uri line, then\n"
     "\"  out=NAME\" where the address names a file",
     1, 2},
    {OutputForm::All, "all", std::nullopt, "the five forms, one a line, each after its name", 5, 5},
};

// The rows stand in the enum's order, so that a form finds its row at once.
constexpr bool RowsInFormOrder() {
  for (size_t i = 0; i < std::size(kOutputForms); ++i) {
    if (static_cast<size_t>(kOutputForms[i].form) != i) return false;
  }
  return std::size(kOutputForms) == static_cast<size_t>(OutputForm::All) + 1;
}
static_assert(RowsInFormOrder(), "one row per OutputForm, in the enum's order");

constexpr const OutputFormRow& RowOf(OutputForm form) {
  return kOutputForms[static_cast<size_t>(form)];
}

// The field that `form` is; none for the forms that only --to writes.
constexpr std::optional<ConverterField> FieldOf(OutputForm form) {
  return RowOf(form).field;
}

constexpr std::string_view FormName(OutputForm form) {
  return RowOf(form).name;
}

// The name of the form that `field` is ("plain", "thunder", ...).
constexpr std::string_view FormName(ConverterField field) {
  for (const OutputFormRow& row : kOutputForms) {
    if (row.field == field) return row.name;
  }
  return {};
}

constexpr bool EveryFieldIsAForm() {
  for (const ConverterField field : kAllFields) {
    if (FormName(field).empty()) return false;
  }
  return true;
}
static_assert(EveryFieldIsAForm(), "each of the five fields is an output form");

}  // namespace tarvik::cli
