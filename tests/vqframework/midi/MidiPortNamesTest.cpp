/*
 * Checks the helpers that turn device names into port names and back. A trailing "(n)" is split
 * into a base name and a device number; equal names in a device list are numbered "(1)", "(2)" and
 * so on and grouped where the first one stands. A requested name is matched against the list
 * ignoring case, and an entry equal to the request wins over one that only contains it.
 * ChooseDevice combines these to map a request, with or without a suffix, to a device id and the
 * numbered name the list gives that device.
 */
#include "vqframework/midi/MidiPortNames.h"

#include "tests/vqframework/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VQ {
namespace {

using String = MidiPortNames::String;
using StringArray = MidiPortNames::StringArray;

using test::Text;

// Builds a name array from UTF-16 literals, keeping their order.
StringArray Names(const std::vector<const char16_t*>& names)
{
    StringArray out;
    for (const char16_t* name : names)
        out.Add(Text(name));
    return out;
}

// Converts back to UTF-8 so gtest can compare the results and print them readably.
std::vector<std::string> Utf8(const StringArray& names)
{
    std::vector<std::string> out;
    for (const String& name : names)
        out.emplace_back(name.ToUTF8().GetString());
    return out;
}

struct SuffixCase {
    const char16_t* name;
    const char* base;
    int32_t number;
};

class SplitPortNameSuffixTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(SplitPortNameSuffixTest, GivesBaseAndDeviceNumber)
{
    const SuffixCase& c = GetParam();
    String base;
    // Starts at -1 so that an expected 0 proves SplitSuffix wrote the number.
    int32_t number = -1;
    MidiPortNames::SplitSuffix(Text(c.name), base, number);
    EXPECT_EQ(std::string(base.ToUTF8().GetString()), c.base);
    EXPECT_EQ(number, c.number);
}

INSTANTIATE_TEST_SUITE_P(Names, SplitPortNameSuffixTest,
                         ::testing::Values(SuffixCase{u"RKT4 (2)", "RKT4", 2}, SuffixCase{u"RKT4 (12)", "RKT4", 12},
                                           SuffixCase{u"RKT4", "RKT4", 0},
                                           // A non-digit means the first match of the base.
                                           SuffixCase{u"RKT4 (x)", "RKT4", 0},
                                           // Only the suffix's shape counts, not the blank before it.
                                           SuffixCase{u"Pad(3)", "Pa", 3},
                                           SuffixCase{u"MIDIOUT2 (RKT4)", "MIDIOUT2 (RKT4)", 0},
                                           SuffixCase{u"RKT4 (2", "RKT4 (2", 0}, SuffixCase{u"(1)", "(1)", 0},
                                           SuffixCase{u"", "", 0}));

TEST(NumberDuplicatePortNamesTest, EqualNamesAreNumberedTogetherAtTheirFirstPlace)
{
    StringArray numbered;
    MidiPortNames::NumberDuplicates(Names({u"RKT4", u"Synth", u"RKT4", u"rkt4", u"Other", u"RKT4"}), numbered);
    // Equality here is case-sensitive: "rkt4" stays unnumbered, while the three "RKT4" entries are
    // numbered 1 to 3 and moved together to where the first one stood, ahead of "Synth".
    EXPECT_EQ(Utf8(numbered),
              (std::vector<std::string>{"RKT4 (1)", "RKT4 (2)", "RKT4 (3)", "Synth", "rkt4", "Other"}));
}

TEST(NumberDuplicatePortNamesTest, UniqueNamesStayAsTheyAre)
{
    // The output starts out holding "stale", so the expected list shows it is replaced, not
    // appended to.
    StringArray numbered = Names({u"stale"});
    MidiPortNames::NumberDuplicates(Names({u"A", u"B"}), numbered);
    EXPECT_EQ(Utf8(numbered), (std::vector<std::string>{"A", "B"}));
}

struct FindCase {
    std::vector<const char16_t*> names;
    const char16_t* name;
    int32_t count;
    int32_t index;
};

class FindPortNameTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindPortNameTest, CountsContainingEntriesAndAnEqualOneWins)
{
    const FindCase& c = GetParam();
    // Starts at -2 so that the -1 for no match proves Find wrote the index; the count covers every
    // entry containing the name, ignoring case, and with no equal entry the index is the first
    // containing one, as in the two "RKT4 (n)" entries giving 2 and 0.
    int32_t index = -2;
    EXPECT_EQ(MidiPortNames::Find(Names(c.names), Text(c.name), index), c.count);
    EXPECT_EQ(index, c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FindPortNameTest,
    ::testing::Values(FindCase{{u"RKT4"}, u"rkt4", 1, 0}, FindCase{{u"Synth", u"RKT4 Mk2"}, u"rkt4", 1, 1},
                      // The equal entry wins over one that only contains the name, before or after it.
                      FindCase{{u"MIDIIN2 (RKT4)", u"RKT4"}, u"RKT4", 1, 1},
                      FindCase{{u"RKT4", u"MIDIIN2 (RKT4)"}, u"RKT4", 1, 0},
                      FindCase{{u"RKT4 (1)", u"RKT4 (2)"}, u"RKT4", 2, 0},
                      FindCase{{u"RKT4 (1)", u"RKT4 (2)"}, u"rkt4 (2)", 1, 1},
                      FindCase{{u"Synth", u"Other"}, u"RKT4", 0, -1}, FindCase{{}, u"RKT4", 0, -1}));

struct ChooseCase {
    const char* label;
    std::vector<const char16_t*> devices;
    const char16_t* name;
    // -1: no device matches.
    int32_t id;
    const char* numbered;
};

class ChooseDeviceTest : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(ChooseDeviceTest, GivesTheDeviceANameStandsForUnderItsNumberedName)
{
    const ChooseCase& c = GetParam();
    // Both outputs start with values no case expects; when no device is chosen only the return
    // value is checked.
    uint32_t id = 99;
    String numbered = Text(u"unchanged");
    const bool chosen = MidiPortNames::ChooseDevice(Names(c.devices), Text(c.name), id, numbered);
    ASSERT_EQ(chosen, c.id >= 0);
    if (!chosen)
        return;
    EXPECT_EQ(int32_t(id), c.id);
    EXPECT_EQ(std::string(numbered.ToUTF8().GetString()), c.numbered);
}

// In SuffixAmongEqualNames, "pad (2)" splits into "pad" and 2, the entries matching "pad" are 0
// and 2, so the second one, id 2, is chosen and named "Pad (2)" as numbering the list would name
// it; in SuffixCountsContainingNames the second match is "Pad", which is unique and so keeps its
// plain name.
INSTANTIATE_TEST_SUITE_P(
    Devices, ChooseDeviceTest,
    ::testing::Values(ChooseCase{"Equal", {u"Synth", u"RKT4"}, u"rkt4", 1, "RKT4"},
                      ChooseCase{"Contained", {u"Synth", u"RKT4 Mk2"}, u"rkt", 1, "RKT4 Mk2"},
                      // An equal name wins over one before it that only contains the request.
                      ChooseCase{"EqualBeatsEarlierContaining", {u"RKT4 Mk2", u"rkt4"}, u"RKT4", 1, "rkt4"},
                      ChooseCase{"FirstContainingWithoutAnEqual", {u"A RKT4", u"B RKT4"}, u"rkt4", 0, "A RKT4"},
                      // The suffix counts matches of the base and names the device as the list does.
                      ChooseCase{"SuffixAmongEqualNames", {u"Pad", u"Synth", u"Pad"}, u"pad (2)", 2, "Pad (2)"},
                      ChooseCase{"SuffixOne", {u"Pad", u"Pad"}, u"Pad (1)", 0, "Pad (1)"},
                      ChooseCase{"SuffixCountsContainingNames", {u"Pad X", u"Pad"}, u"Pad (2)", 1, "Pad"},
                      ChooseCase{"SuffixBeyondTheMatches", {u"Pad", u"Pad"}, u"Pad (3)", -1, ""},
                      ChooseCase{"NonDigitSuffixMeansTheFirst", {u"Pad", u"Pad"}, u"Pad (x)", 0, "Pad (1)"},
                      ChooseCase{"NoMatch", {u"Synth"}, u"RKT4", -1, ""},
                      ChooseCase{"NoDevices", {}, u"RKT4", -1, ""}),
    [](const ::testing::TestParamInfo<ChooseCase>& info) { return std::string(info.param.label); });

} // namespace
} // namespace VQ
