/*
 * Feeds texts to ReadNumber and compares the double it returns, exactly and without tolerance. A
 * table covers short texts, where reading stops at the first character that cannot go on the
 * number and yields 0 if none was read; separate tests cover signed zero, huge texts and the
 * locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "model/numbers.h"

namespace {

using rivuly::ReadNumber;

struct Reading {
    const char* text;
    double value;
};

void PrintTo(const Reading& r, std::ostream* out) { *out << '"' << r.text << '"'; }

class ReadNumberTest : public testing::TestWithParam<Reading> {};

TEST_P(ReadNumberTest, ReadsTheNumberTheTextStartsWith) {
    EXPECT_EQ(ReadNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadNumberTest, testing::Values(
    Reading{"100", 100}, Reading{"100abc", 100}, Reading{"2.5", 2.5}, Reading{"3.5", 3.5},
    Reading{"99.5", 99.5}, Reading{"15", 15}, Reading{"0.5", 0.5}, Reading{"-4", -4},
    Reading{"+7", 7}, Reading{".25", 0.25}, Reading{"5.", 5}, Reading{"3.14.15", 3.14},
    Reading{"1,5", 1}, Reading{"1e3", 1}, Reading{" 12", 12}, Reading{"12 3", 12},
    Reading{"", 0}, Reading{"abc", 0}, Reading{"-", 0}, Reading{".", 0}, Reading{"-.x", 0},
    Reading{"0.1", 0.1}, Reading{"-0.4", -0.4}));

TEST(ReadNumber, NegativeZeroKeepsItsSign) {
    // -0.0 == 0.0 is true, so only the sign bit can tell them apart.
    EXPECT_TRUE(std::signbit(ReadNumber("-0")));
}

TEST(ReadNumber, VeryLongTexts) {
    const std::string zeros(100000, '0');
    EXPECT_EQ(ReadNumber("1" + zeros), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ReadNumber("-1" + zeros), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(ReadNumber(zeros + "5"), 5.0);
    EXPECT_EQ(ReadNumber("0." + zeros + "1"), 0.0);
    EXPECT_EQ(ReadNumber("0." + std::string(100000, '3')), 1.0 / 3.0);
    // Digits far past double precision still count: 2.999... rounds up to 3, and the x merely ends
    // the number.
    EXPECT_EQ(ReadNumber("2." + std::string(100000, '9') + "x"), 3.0);
}

TEST(ReadNumber, ADecimalCommaLocaleDoesNotChangeTheMark) {
    // The test's environment provides a generated ru_RU locale through LOCPATH.
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr);
    EXPECT_EQ(ReadNumber("2.5"), 2.5);
    EXPECT_EQ(ReadNumber("2,5"), 2.0);
    // The locale is process-wide, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

} // namespace
