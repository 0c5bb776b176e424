#pragma once

#include <string>
#include <string_view>

namespace qv {

// Texts taken as numbers: blanks are skipped, the number at the start of the
// text is taken (sign, digits, decimal point, exponent) and the rest ignored;
// a text without one is 0.
double numeric_value(std::string_view text);

// The nearest whole number, limited to the 16-bit range -32768..32767.
int whole_number(double value);
int whole_number(std::string_view text);

// A number turned into text for a message: a blank or a minus sign before
// it (" 5", "-5", " .5"); whole numbers in full, others to at most seven
// significant digits.
std::string number_text(double value);
// A number written as a number: the same with a blank after it (" 5 ").
std::string number_field(double value);

}  // namespace qv
