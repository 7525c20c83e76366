/*
 * Checks how parseScoreArguments reads --range, which sets the gate floor. The required folder
 * options are always given the same valid value, so only the extra arguments vary. Each case
 * expects either the parsed rangeDb, or no options and an error that names --range.
 */
#include <ScoreArguments.h>

#include <gtest/gtest.h>

namespace hoopvane::tools::test
{
namespace
{
    /** Arguments after a valid `--session` and `--rendered`; a case expects either a range or
        an error naming the option. */
    struct RangeCase
    {
        const char* name;
        juce::StringArray extra;
        // Empty means the parse must fail.
        std::optional<double> rangeDb;
    };

    void PrintTo (const RangeCase& c, std::ostream* os) { *os << c.name; }

    class ScoreArgumentsRange : public ::testing::TestWithParam<RangeCase>
    {
    };

    TEST_P (ScoreArgumentsRange, SetsTheGateFloorOrNamesTheBadValue)
    {
        const auto& c = GetParam();
        // The system temporary folder serves for both --session and --rendered, so the required
        // folders cannot be what changes between cases.
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
        juce::StringArray arguments { "--session", folder, "--rendered", folder };
        arguments.addArray (c.extra);

        juce::String error;
        const auto options = parseScoreArguments (arguments, error);
        if (c.rangeDb.has_value())
        {
            ASSERT_TRUE (options.has_value()) << error;
            EXPECT_DOUBLE_EQ (options->rangeDb, *c.rangeDb);
        }
        else
        {
            EXPECT_FALSE (options.has_value());
            EXPECT_TRUE (error.contains ("--range")) << error;
        }
    }

    // The cases cover the -18 default, a fractional cut, a positive value, a number with a stray
    // letter, and --range as the last argument with no value.
    INSTANTIATE_TEST_SUITE_P (Values,
                              ScoreArgumentsRange,
                              ::testing::Values (RangeCase { "DefaultsToTheRangeDefault", {}, -18.0 },
                                                 RangeCase { "TakesDecibels", { "--range", "-24.5" }, -24.5 },
                                                 RangeCase { "RejectsABoost", { "--range", "6" }, std::nullopt },
                                                 RangeCase { "RejectsText", { "--range", "-2x4" }, std::nullopt },
                                                 RangeCase { "RejectsAMissingValue", { "--range" }, std::nullopt }),
                              [] (const auto& testParam)
                              { return std::string (testParam.param.name); });
} // namespace
} // namespace hoopvane::tools::test
