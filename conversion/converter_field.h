#pragma once
// The five forms of one download address, one edit field each, in dialog
// order. The values are the dialog's control identifiers; the four link fields
// also name the four link schemes.

#include <cstddef>
#include <iterator>

namespace tarvik {

enum class ConverterField : int {
  Plain = 1000,
  Thunder = 1001,
  FlashGet = 1002,
  Qqdl = 1003,
  RayFile = 1004,
};

// Dialog order; a change writes the other fields in this order.
inline constexpr ConverterField kAllFields[] = {ConverterField::Plain, ConverterField::Thunder,
                                                ConverterField::FlashGet, ConverterField::Qqdl,
                                                ConverterField::RayFile};

// The place of `field` in dialog order (Plain 0 ... RayFile 4), for code that
// keeps one entry per field: the values are control identifiers, not places.
constexpr size_t PositionOf(ConverterField field) {
  size_t position = 0;
  while (position + 1 < std::size(kAllFields) && kAllFields[position] != field)
    ++position;
  return position;
}

// The four link fields, which are also the four link schemes, in dialog order.
inline constexpr ConverterField kLinkFields[] = {ConverterField::Thunder, ConverterField::FlashGet,
                                                 ConverterField::Qqdl, ConverterField::RayFile};

}  // namespace tarvik
