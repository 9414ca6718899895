/*
 * Reads a number in two stages: a scan by hand splits off the sign, whole digits and fraction
 * digits, then std::from_chars converts a string put together from those digits. The scan alone
 * decides where the number ends, so an exponent is not read: "1e5" gives 1.
 */
#include "numbers.h"

#include <charconv>
#include <limits>
#include <string>

namespace rivuly {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

double ReadNumber(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    const std::size_t intStart = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    const std::string_view intDigits = text.substr(intStart, pos - intStart);

    std::string_view fracDigits;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t fracStart = ++pos;
        while (pos < text.size() && IsDigit(text[pos])) ++pos;
        fracDigits = text.substr(fracStart, pos - fracStart);
    }

    // A lone sign or mark ends here, so "-" and "." read as 0, while "5." and ".5" go on.
    if (intDigits.empty() && fracDigits.empty()) return 0.0;

    // from_chars wants no sign and at least one digit before the mark.
    std::string plain(intDigits.empty() ? std::string_view("0") : intDigits);
    if (!fracDigits.empty()) {
        plain += '.';
        plain += fracDigits;
    }

    // from_chars leaves this unchanged when the result is out of range, so that branch sets it.
    double value = 0.0;
    if (std::from_chars(plain.data(), plain.data() + plain.size(), value).ec == std::errc::result_out_of_range) {
        // Too large if a non-zero digit stands before the mark, else too small.
        const bool large = intDigits.find_first_not_of('0') != std::string_view::npos;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

} // namespace rivuly
