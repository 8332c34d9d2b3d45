// Numbers as both programs write and read them: single-precision values, written as a
// blank (or "-") and the digits, with no decimal point for whole numbers.
#ifndef MSGBASE_NUMBER_TEXT_H_
#define MSGBASE_NUMBER_TEXT_H_

#include <string>
#include <string_view>

namespace msgbase {

// " 12", "-3", " 0", " .5" (no leading zero before the point), " 1.5E+07" for large values.
std::string NumberText(float value);
// The number text without its leading blank: the digits of a file name ("12" for 12).
std::string Digits(float value);

// The numeric value of a text: leading blanks passed over, then the longest leading part
// that forms a decimal number (sign, digits, point, exponent); 0 when there is none.
float NumericValue(std::string_view text);

}  // namespace msgbase

#endif  // MSGBASE_NUMBER_TEXT_H_
