/*
 * Checks how ReadOptions turns an argument list and the value of XSCREENSAVER_WINDOW into a
 * Reading: a run with its options, a call for help, or a refusal with a message. Two tables drive
 * parameterised suites, one for the choice of window and one for the values of the settings, so
 * that a failing row fails as a test of its own. A refusal is compared by the start of its message
 * alone, which leaves the wording after that free. Two plain tests at the end compare the stored
 * settings and the defaults.
 */
#include "saver/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace rivuly::saver {
namespace {

using enum Reading::Kind;
constexpr Target kOwn = Target::kOwnWindow;
constexpr Target kRoot = Target::kRoot;
constexpr Target kWindow = Target::kWindow;

// The target and window are compared for kRun rows alone; kHelp and kRefused rows fill them with
// kOwn and 0 as padding.
struct Case {
    // Becomes the test's name with every character but letters and digits turned to an underscore,
    // so two rows must still differ after that: "id 0" gives "id_0".
    const char* name;
    std::vector<std::string_view> args;
    const char* variable; // XSCREENSAVER_WINDOW, or null
    Reading::Kind kind;
    Target target;
    std::uint32_t window;
    const char* refusal; // the start of the message, for kRefused
};

// The rows fix an order: a --window-id wins over the variable, the variable over --root, and with
// none of them the saver gets its own window. A winning argument hides even a garbage variable,
// while --root does not. Bare digits are decimal in the argument (4194311 is 0x400007) but
// hexadecimal in the variable, where "2A00003" needs no 0x.
const Case kCases[] = {
    {"nothing: its own window", {}, nullptr, kRun, kOwn, 0, ""},
    {"root, double dash", {"--root"}, nullptr, kRun, kRoot, 0, ""},
    {"root, single dash", {"-root"}, nullptr, kRun, kRoot, 0, ""},
    {"window id in decimal", {"-window-id", "4194311"}, nullptr, kRun, kWindow, 4194311, ""},
    {"window id in hex", {"--window-id", "0x400007"}, nullptr, kRun, kWindow, 0x400007, ""},
    {"window id, capital X", {"--window-id=0X1aB"}, nullptr, kRun, kWindow, 0x1ab, ""},
    {"largest id", {"--window-id", "0xffffffff"}, nullptr, kRun, kWindow, 0xffffffff, ""},
    {"variable with 0x", {}, "0x2a00003", kRun, kWindow, 0x2a00003, ""},
    {"variable without 0x", {"--root"}, "2A00003", kRun, kWindow, 0x2a00003, ""},
    {"empty variable: unset", {"--root"}, "", kRun, kRoot, 0, ""},
    {"argument before variable", {"--window-id", "17"}, "0x2a00003", kRun, kWindow, 17, ""},
    {"argument before a garbage variable", {"--window-id", "17"}, "zz", kRun, kWindow, 17, ""},
    {"argument before root", {"-root", "-window-id", "0x10"}, nullptr, kRun, kWindow, 16, ""},
    {"help", {"--count", "5", "--help"}, nullptr, kHelp, kOwn, 0, ""},

    {"id 0", {"--window-id", "0"}, nullptr, kRefused, kOwn, 0, "--window-id \"0\""},
    {"id garbage", {"-window-id", "zz"}, nullptr, kRefused, kOwn, 0, "-window-id \"zz\""},
    {"id with a tail", {"--window-id", "12ab"}, nullptr, kRefused, kOwn, 0, "--window-id"},
    {"id hex without digits", {"--window-id", "0x"}, nullptr, kRefused, kOwn, 0, "--window-id"},
    {"id negative", {"--window-id", "-5"}, nullptr, kRefused, kOwn, 0, "--window-id"},
    {"id beyond 32 bits", {"--window-id", "0x100000000"}, nullptr, kRefused, kOwn, 0, "--window-id"},
    {"id missing", {"--window-id"}, nullptr, kRefused, kOwn, 0, "--window-id needs a value"},
    {"variable garbage", {}, "nope", kRefused, kOwn, 0, "XSCREENSAVER_WINDOW \"nope\""},
    {"variable 0", {"--root"}, "0x0", kRefused, kOwn, 0, "XSCREENSAVER_WINDOW"},
    {"unknown option", {"--colour"}, nullptr, kRefused, kOwn, 0, "unknown option \"--colour\""},
    {"a flag with a value", {"--3d=1"}, nullptr, kRefused, kOwn, 0, "unknown option \"--3d=1\""},
    {"stray argument", {"100"}, nullptr, kRefused, kOwn, 0, "unknown option \"100\""},
};

class ReadOptionsTarget : public testing::TestWithParam<Case> {};

TEST_P(ReadOptionsTarget, GivesTheWindowOrTheRefusal) {
    const Case& c = GetParam();
    const Reading reading = ReadOptions(c.args, c.variable);
    // Stops here on a wrong kind, since the checks below read fields that belong to the expected
    // one.
    ASSERT_EQ(reading.kind, c.kind) << reading.refusal;
    if (c.kind == Reading::Kind::kRefused) {
        EXPECT_TRUE(reading.refusal.starts_with(c.refusal)) << reading.refusal;
        // The message has to stay on one line.
        EXPECT_EQ(reading.refusal.find('\n'), std::string::npos);
    } else if (c.kind == Reading::Kind::kRun) {
        EXPECT_EQ(reading.options.target, c.target);
        EXPECT_EQ(reading.options.window, c.window);
    }
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, and the rows'
// names hold spaces, commas and colons.
INSTANTIATE_TEST_SUITE_P(Cases, ReadOptionsTarget, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // The cast matters for isalnum, which is undefined for a negative char.
    for (const char* at = info.param.name; *at != '\0'; ++at)
        name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
    return name;
});

// The settings, each read strictly: a value the option refuses is named in
// the message, and an accepted one is kept as given.
struct Setting {
    std::vector<std::string_view> args;
    bool accepted;
    const char* refusal;
};

// The rows sit on both sides of each limit: a count from 2 to 32767, a restart from 0 to 1000000,
// threads from 1. The long jitter is plain digits, so it is refused for its size and not for its
// form, as 1e9 is.
const Setting kSettings[] = {
    {{"--count", "2"}, true, ""},
    {{"--count", "32767"}, true, ""},
    {{"--count=250"}, true, ""},
    {{"--count", "1"}, false, "--count \"1\""},
    {{"--count", "32768"}, false, "--count \"32768\""},
    {{"--count", "1e3"}, false, "--count \"1e3\""},
    {{"--count", "+5"}, false, "--count \"+5\""},
    {{"--count", ""}, false, "--count \"\""},
    {{"--count"}, false, "--count needs a value"},
    {{"--jitter", "0"}, true, ""},
    {{"--jitter", "-2.5"}, true, ""},
    {{"--jitter", ".5"}, true, ""},
    {{"--jitter", "0,5"}, false, "--jitter \"0,5\""},
    {{"--jitter", "1e9"}, false, "--jitter \"1e9\""},
    {{"--jitter", "nan"}, false, "--jitter \"nan\""},
    {{"--jitter", std::string_view("4000000000000000000000000000000000000000")}, false, "--jitter"},
    {{"--walls", "wrap"}, true, ""},
    {{"--walls", "bounce"}, true, ""},
    {{"--walls", "Bounce"}, false, "--walls \"Bounce\""},
    {{"--restart", "0"}, true, ""},
    {{"--restart", "1000000"}, true, ""},
    {{"--restart", "1000001"}, false, "--restart \"1000001\""},
    {{"--restart", "-1"}, false, "--restart \"-1\""},
    {{"--threads", "1"}, true, ""},
    {{"--threads", "0"}, false, "--threads \"0\""},
    {{"--threads", "x"}, false, "--threads \"x\""},
};

class ReadOptionsSetting : public testing::TestWithParam<Setting> {};

TEST_P(ReadOptionsSetting, AcceptsOrNamesTheValue) {
    const Setting& s = GetParam();
    // A null variable keeps the window's choice out of these rows.
    const Reading reading = ReadOptions(s.args, nullptr);
    if (s.accepted) {
        EXPECT_EQ(reading.kind, Reading::Kind::kRun) << reading.refusal;
    } else {
        ASSERT_EQ(reading.kind, Reading::Kind::kRefused);
        EXPECT_TRUE(reading.refusal.starts_with(s.refusal)) << reading.refusal;
    }
}

// Without a name generator the tests are numbered by row, so a row put in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Cases, ReadOptionsSetting, testing::ValuesIn(kSettings));

TEST(ReadOptions, KeepsWhatItRead) {
    const std::vector<std::string_view> args{"--count", "0250", "--jitter", "7.5", "--3d", "--walls", "bounce",
                                             "--restart", "30", "--threads=3"};
    const Reading reading = ReadOptions(args, nullptr);
    ASSERT_EQ(reading.kind, Reading::Kind::kRun);
    // The count is stored as text but without its leading zero: "0250" comes back as "250".
    EXPECT_EQ(reading.options.count, "250");
    EXPECT_EQ(reading.options.jitter, "7.5");
    EXPECT_TRUE(reading.options.threeD);
    EXPECT_TRUE(reading.options.bounce);
    EXPECT_EQ(reading.options.restart, 30);
    EXPECT_EQ(reading.options.threads, 3);
}

TEST(ReadOptions, DefaultsLookLikeTheWindow) {
    const Reading reading = ReadOptions({}, nullptr);
    ASSERT_EQ(reading.kind, Reading::Kind::kRun);
    EXPECT_EQ(reading.options.count, "1000");
    EXPECT_EQ(reading.options.jitter, "4");
    EXPECT_FALSE(reading.options.threeD);
    EXPECT_FALSE(reading.options.bounce);
    EXPECT_EQ(reading.options.restart, 600);
    // Here 0 means that no --threads was given; the option itself refuses a 0.
    EXPECT_EQ(reading.options.threads, 0);
}

} // namespace
} // namespace rivuly::saver
