#pragma once
// The five forms of one download address, one edit field each, in dialog
// order. The values are the dialog's control identifiers; the four link fields
// also name the four link schemes.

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

// The four link fields, which are also the four link schemes, in dialog order.
inline constexpr ConverterField kLinkFields[] = {ConverterField::Thunder, ConverterField::FlashGet,
                                                 ConverterField::Qqdl, ConverterField::RayFile};

}  // namespace tarvik
