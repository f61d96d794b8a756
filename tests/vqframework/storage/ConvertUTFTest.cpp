/*
 * Tests the UTF-8 to UTF-16 and UTF-16 to UTF-8 converters against oracles written here: a table
 * of well-formed byte sequences, a bit-layout encoder and character-by-character reference
 * converters. Every converter call goes through a run helper that fills the target with guard
 * values, passes source and target cursors, and returns the result code, the source units consumed
 * and the units written. The helper also checks that nothing was written past the returned target
 * cursor. Fixed tables cover boundary and fault cases. Exhaustive loops, seeded random texts and
 * long generated texts compare the converters with the references at every stop reason: ill-formed
 * source, source cut at the range end and a full target.
 */
#include "vqframework/storage/ConvertUTF.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace VQ {
namespace {

using Bytes = std::vector<UTF8>;
using Units = std::u16string;

// Well-formed byte sequences as the Unicode Standard tabulates them, written independently of the
// converter: per lead byte, the allowed range of the second byte.
bool IsWellFormedSequence(const UTF8* s, size_t size)
{
    const UTF8 lead = s[0];
    size_t length;
    // Only the second byte's range depends on the lead; every later continuation byte takes 80 to
    // BF.
    UTF8 low = 0x80;
    UTF8 high = 0xBF;
    // Leads C0, C1 and F5 to FF, and continuation bytes 80 to BF used as leads, reach the final
    // else and are never well-formed.
    if (lead <= 0x7F)
        length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 needs a second byte of at least A0, which refuses E0 80 80 to E0 9F BF, the overlong
        // forms of characters below U+0800.
        if (lead == 0xE0)
            low = 0xA0;
        // ED is capped at 9F, which refuses ED A0 80 to ED BF BF, the encoded surrogates U+D800 to
        // U+DFFF.
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 needs at least 90 to refuse overlong four-byte forms, and F4 is capped at 8F so that
        // nothing above U+10FFFF passes.
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else
        return false;
    // The slice must be exactly the length the lead implies; a longer or shorter one is not a
    // single sequence.
    if (size != length)
        return false;
    if (length > 1 && (s[1] < low || s[1] > high))
        return false;
    for (size_t i = 2; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    return true;
}

bool IsWellFormedSequence(const Bytes& s)
{
    return IsWellFormedSequence(s.data(), s.size());
}

// The length the lead's high bits claim, with no check of legality. A continuation byte counts as
// 1, F8 to FB claim five bytes and FC to FF six, so tests can give such leads their full announced
// tail.
size_t AnnouncedLength(UTF8 lead)
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    return lead < 0xFC ? 5 : 6;
}

// Encodes by the bit layout alone, for c up to U+10FFFF; e.g. U+20AC gives E0|2, 80|02, 80|2C,
// that is E2 82 AC. Surrogate values are not refused and come out as three bytes.
Bytes EncodeOracle(UTF32 c)
{
    if (c < 0x80)
        return {UTF8(c)};
    if (c < 0x800)
        return {UTF8(0xC0 | (c >> 6)), UTF8(0x80 | (c & 0x3F))};
    if (c < 0x10000)
        return {UTF8(0xE0 | (c >> 12)), UTF8(0x80 | ((c >> 6) & 0x3F)), UTF8(0x80 | (c & 0x3F))};
    return {UTF8(0xF0 | (c >> 18)), UTF8(0x80 | ((c >> 12) & 0x3F)), UTF8(0x80 | ((c >> 6) & 0x3F)),
            UTF8(0x80 | (c & 0x3F))};
}

// Space-separated hex bytes, used in failure messages and to compare byte vectors as readable
// text; item holds two digits, a space and the terminator.
std::string Hex(const Bytes& bytes)
{
    std::string text;
    char item[4];
    for (UTF8 b : bytes) {
        std::snprintf(item, sizeof item, "%02X ", b);
        text += item;
    }
    return text;
}

// One converter call's outcome: the result code, how far the source cursor advanced, and the units
// from the target start to the returned target cursor.
struct Utf8Run {
    ConversionResult result;
    size_t consumed;
    Units output;
};

// Converts into a target of exactly targetUnits, then checks that the converter wrote neither past
// that end nor between the returned cursor and the end, so the returned cursor marks all that was
// written.
Utf8Run RunUTF8ToUTF16(const Bytes& input, size_t targetUnits, ConversionFlags flags = LenientConversion)
{
    // Guard units after the target catch writes beyond its end.
    std::vector<UTF16> target(targetUnits + 4, u'\xAAAA');
    const UTF8* source = input.data();
    UTF16* out = target.data();
    ConversionResult result =
        ConvertUTF8ToUTF16(&source, input.data() + input.size(), &out, target.data() + targetUnits, flags);
    for (size_t i = targetUnits; i < target.size(); ++i)
        EXPECT_EQ(target[i], u'\xAAAA') << "written past the target end";
    for (size_t i = size_t(out - target.data()); i < targetUnits; ++i)
        EXPECT_EQ(target[i], u'\xAAAA') << "written past the target cursor";
    return {result, size_t(source - input.data()), Units(target.data(), out)};
}

// One unit per input byte is always enough, since n bytes yield at most n units (four bytes give a
// surrogate pair), so these runs never stop on the target.
Utf8Run RunUTF8ToUTF16(const Bytes& input)
{
    return RunUTF8ToUTF16(input, input.size());
}

struct Utf16Run {
    ConversionResult result;
    size_t consumed;
    Bytes output;
};

// Same guard scheme in the other direction; here the guards are checked from the returned cursor
// through the four extra bytes.
Utf16Run RunUTF16ToUTF8(const Units& input, size_t targetBytes, ConversionFlags flags)
{
    Bytes target(targetBytes + 4, 0xAA);
    const UTF16* source = input.data();
    UTF8* out = target.data();
    ConversionResult result =
        ConvertUTF16ToUTF8(&source, input.data() + input.size(), &out, target.data() + targetBytes, flags);
    for (size_t i = size_t(out - target.data()); i < target.size(); ++i)
        EXPECT_EQ(target[i], 0xAA) << "written past the target cursor";
    return {result, size_t(source - input.data()), Bytes(target.data(), out)};
}

// Three bytes per unit always suffice: a unit alone needs at most three bytes, and a pair's two
// units need four.
Utf16Run RunUTF16ToUTF8(const Units& input, ConversionFlags flags = LenientConversion)
{
    return RunUTF16ToUTF8(input, input.size() * 3, flags);
}

// Every lead with every second byte, and third and fourth bytes at range edges, cut to the
// announced length. Five- and six-byte leads get 80 padding, so only the lead decides. That is
// about 6.5 million checks, and ASSERT stops at the first mismatch.
TEST(IsLegalUTF8Test, AcceptsExactlyWellFormedSequencesOfTheAnnouncedLength)
{
    const UTF8 boundaries[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    for (int lead = 0; lead < 256; ++lead) {
        const size_t length = AnnouncedLength(UTF8(lead));
        for (int second = 0; second < 256; ++second)
            for (UTF8 third : boundaries)
                for (UTF8 fourth : boundaries) {
                    Bytes s = {UTF8(lead), UTF8(second), third, fourth, 0x80, 0x80};
                    s.resize(length);
                    ASSERT_EQ(IsLegalUTF8(s.data(), int32_t(length)), IsWellFormedSequence(s)) << Hex(s);
                }
    }
}

// Zero, negative and above-four lengths are refused whatever the bytes; the last check passes a
// four-byte sequence through a char pointer.
TEST(IsLegalUTF8Test, RejectsLengthsOutsideOneToFour)
{
    const UTF8 bytes[6] = {0x41, 0x80, 0x80, 0x80, 0x80, 0x80};
    EXPECT_FALSE(IsLegalUTF8(bytes, 0));
    EXPECT_FALSE(IsLegalUTF8(bytes, -1));
    EXPECT_FALSE(IsLegalUTF8(bytes, 5));
    EXPECT_TRUE(IsLegalUTF8(bytes, 1));
    const char narrow[] = "\xF0\x9F\x98\x80";
    EXPECT_TRUE(IsLegalUTF8(narrow, 4));
}

// A fixed UTF-8 case: the input and the expected result code, source bytes consumed and units
// written.
struct Utf8Case {
    const char* name;
    Bytes input;
    ConversionResult result;
    size_t consumed;
    Units output;
};

class UTF8ToUTF16CaseTest : public testing::TestWithParam<Utf8Case> {};

// The target is one unit longer than the input has bytes, so only the source can stop the run.
// Strict and lenient must agree, and the output never holds U+FFFD: the converter stops at a fault
// instead of replacing it.
TEST_P(UTF8ToUTF16CaseTest, GivesResultCursorAndPrefix)
{
    const Utf8Case& c = GetParam();
    for (ConversionFlags flags : {StrictConversion, LenientConversion}) {
        Utf8Run run = RunUTF8ToUTF16(c.input, c.input.size() + 1, flags);
        EXPECT_EQ(run.result, c.result) << Hex(c.input);
        EXPECT_EQ(run.consumed, c.consumed) << Hex(c.input);
        EXPECT_EQ(run.output, c.output) << Hex(c.input);
        EXPECT_EQ(run.output.find(u'\xFFFD'), Units::npos);
    }
}

// A fault leaves the cursor before the faulty sequence, with only the earlier characters written.
// If the lead announces more bytes than remain in the range, the result is SourceExhausted even
// when the remaining bytes are already ill-formed, as with a final E2 28 or a lone FF. If all
// announced bytes lie within the range, as in E2 82 00, a bad byte gives SourceIllegal.
const Utf8Case kUtf8Cases[] = {
    {"Empty", {}, ConversionOK, 0, u""},
    {"Ascii", {0x41, 0x42, 0x00, 0x7F}, ConversionOK, 4, Units(u"AB\0\x7F", 4)},
    {"TwoThreeFourBytes",
     {0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF},
     ConversionOK, 18, u"\x0080\x07FF\x0800\xFFFF\U00010000\U0010FFFF"},
    {"EmojiToSurrogatePair", {0xF0, 0x9F, 0x98, 0x80}, ConversionOK, 4, u"\U0001F600"},
    {"LastScalarsAroundSurrogates", {0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80}, ConversionOK, 6, u"\xD7FF\xE000"},
    {"IllFormedSecondByte", {0x41, 0x42, 0xC3, 0x28, 0x43, 0x44}, SourceIllegal, 2, u"AB"},
    {"OverlongTwoByteC0", {0x41, 0xC0, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"OverlongTwoByteC1", {0x41, 0xC1, 0xBF, 0x42}, SourceIllegal, 1, u"A"},
    {"OverlongThreeByte", {0x41, 0xE0, 0x80, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"OverlongThreeByteHighest", {0x41, 0xE0, 0x9F, 0xBF, 0x42}, SourceIllegal, 1, u"A"},
    {"OverlongFourByte", {0x41, 0xF0, 0x80, 0x80, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"OverlongFourByteHighest", {0x41, 0xF0, 0x8F, 0xBF, 0xBF, 0x42}, SourceIllegal, 1, u"A"},
    {"EncodedHighSurrogate", {0x41, 0xED, 0xA0, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"EncodedLowSurrogate", {0x41, 0xED, 0xBF, 0xBF, 0x42}, SourceIllegal, 1, u"A"},
    {"LeadEDWithAsciiSecondByte", {0x41, 0xED, 0x28, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"LeadF4WithNulSecondByte", {0x41, 0xF4, 0x00, 0x80, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"AboveLastScalar", {0x41, 0xF4, 0x90, 0x80, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"LeadF5", {0x41, 0xF5, 0x80, 0x80, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"LeadF7", {0x41, 0xF7, 0xBF, 0xBF, 0xBF, 0x42}, SourceIllegal, 1, u"A"},
    {"LeadF8FiveByteForm", {0x41, 0xF8, 0x88, 0x80, 0x80, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"LeadFCSixByteForm", {0x41, 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"LeadFF", {0x41, 0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"StrayContinuation80", {0x41, 0x80, 0x42}, SourceIllegal, 1, u"A"},
    {"StrayContinuationBF", {0x41, 0xBF, 0x42}, SourceIllegal, 1, u"A"},
    {"ContinuationAfterComplete", {0xC3, 0xA9, 0x80}, SourceIllegal, 2, u"\x00E9"},
    {"ThreeByteCutAtRangeEnd", {0x41, 0xE2, 0x82}, SourceExhausted, 1, u"A"},
    {"FourByteCutAtRangeEnd", {0x41, 0xF0, 0x9F, 0x98}, SourceExhausted, 1, u"A"},
    {"LeadAloneAtRangeEnd", {0x41, 0xC3}, SourceExhausted, 1, u"A"},
    {"ThreeByteCutByTerminator", {0x41, 0xE2, 0x82, 0x00}, SourceIllegal, 1, u"A"},
    {"LeadAnnouncesMoreThanRemainWithTerminator", {0x41, 0xF0, 0x9F, 0x00}, SourceExhausted, 1, u"A"},
    {"CutIllFormedCountsAsExhausted", {0x41, 0xE2, 0x28}, SourceExhausted, 1, u"A"},
    {"FiveByteLeadAtRangeEnd", {0x41, 0xFF}, SourceExhausted, 1, u"A"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UTF8ToUTF16CaseTest, testing::ValuesIn(kUtf8Cases),
                         [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// Every lead from 80 up with every second byte, placed after ten 'a' bytes. A well-formed sequence
// must be passed; any other must stop the run right after the ten, with only those ten written.
// The fourth byte varies only for leads of four bytes or more, since shorter sequences end before
// it.
TEST(ConvertUTF8ToUTF16Test, StopsAtEveryIllFormedSequenceAsTheStandardDefines)
{
    const UTF8 boundaries[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xFF};
    const UTF8 plain[] = {0x7A};
    for (int lead = 0x80; lead < 256; ++lead) {
        const size_t length = AnnouncedLength(UTF8(lead));
        for (int second = 0; second < 256; ++second)
            for (UTF8 third : boundaries)
                for (UTF8 fourth : lead >= 0xF0 ? std::vector<UTF8>(std::begin(boundaries), std::end(boundaries))
                                                : std::vector<UTF8>(std::begin(plain), std::end(plain))) {
                    const Bytes sequence = {UTF8(lead), UTF8(second), third, fourth};
                    const Bytes announced(sequence.begin(), sequence.begin() + std::min<size_t>(length, 4));
                    const bool wellFormed = length <= 4 && IsWellFormedSequence(announced);
                    // Ten ASCII bytes in front; a long tail lets the sequence be decoded in a run of
                    // well-formed text, a short one character by character.
                    for (size_t tail : {3, 12}) {
                        Bytes input(10 + sequence.size() + tail, 0x7A);
                        std::fill_n(input.begin(), 10, 0x61);
                        std::copy(sequence.begin(), sequence.end(), input.begin() + 10);
                        const Utf8Run run = RunUTF8ToUTF16(input);
                        if (wellFormed) {
                            // Only the first 10 + length bytes must be consumed: the bytes after
                            // the announced length may start a fault of their own, e.g. C2 80
                            // followed by a stray 80.
                            ASSERT_GE(run.consumed, 10 + length) << Hex(sequence);
                        } else {
                            const bool cut = 10 + length > input.size();
                            ASSERT_EQ(run.result, cut ? SourceExhausted : SourceIllegal) << Hex(sequence);
                            ASSERT_EQ(run.consumed, 10u) << Hex(sequence);
                            ASSERT_EQ(run.output, u"aaaaaaaaaa") << Hex(sequence);
                        }
                    }
                }
    }
}

// Builds every scalar value from U+0000 to U+10FFFF in order, except the surrogate gap, as UTF-16
// and as oracle UTF-8. The whole text is then converted each way in a single strict call.
TEST(ConvertUTF8ToUTF16Test, RoundTripsEveryScalarValueThroughBothConverters)
{
    Units wide;
    Bytes expected;
    for (UTF32 c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        if (c < 0x10000) {
            wide += char16_t(c);
        } else {
            // U+1F600 less 10000 is F600; its top ten bits, 3D, give D83D, and its low ten bits,
            // 200, give DE00.
            wide += char16_t(0xD800 + ((c - 0x10000) >> 10));
            wide += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        const Bytes encoded = EncodeOracle(c);
        expected.insert(expected.end(), encoded.begin(), encoded.end());
    }
    const Utf16Run narrow = RunUTF16ToUTF8(wide, StrictConversion);
    ASSERT_EQ(narrow.result, ConversionOK);
    ASSERT_EQ(narrow.consumed, wide.size());
    ASSERT_TRUE(narrow.output == expected);

    const Utf8Run back = RunUTF8ToUTF16(narrow.output);
    ASSERT_EQ(back.result, ConversionOK);
    ASSERT_EQ(back.consumed, narrow.output.size());
    ASSERT_TRUE(back.output == wide);
}

// A bad byte at each of the first forty offsets of an ASCII run: a stray continuation, a refused
// lead and FF. The stop must land on that byte exactly, with every preceding 'A' written and
// nothing after.
TEST(ConvertUTF8ToUTF16Test, StopsExactlyAtAnIllFormedByteAtAnyOffsetOfAnAsciiRun)
{
    for (size_t at = 0; at < 40; ++at)
        for (UTF8 bad : {UTF8(0x80), UTF8(0xC0), UTF8(0xFF)}) {
            Bytes input(48, 0x41);
            input[at] = bad;
            const Utf8Run run = RunUTF8ToUTF16(input);
            EXPECT_EQ(run.result, SourceIllegal) << at;
            EXPECT_EQ(run.consumed, at);
            EXPECT_EQ(run.output, Units(at, u'A'));
        }
}

// A UTF-8 case with its own target size in units.
struct TargetCase {
    const char* name;
    Bytes input;
    size_t targetUnits;
    ConversionResult result;
    size_t consumed;
    Units output;
};

TEST(ConvertUTF8ToUTF16Test, StopsBeforeACharacterThatDoesNotFitTheTarget)
{
    // Only whole characters are written: a pair needing two units when one is left is not begun,
    // and the cursor stays before it. When the target is full and the next sequence is faulty or
    // cut, the ReportedBeforeFullTarget cases expect the source fault, not TargetExhausted.
    const TargetCase cases[] = {
        {"PairOneUnitShort", {0x41, 0xF0, 0x9F, 0x98, 0x80}, 2, TargetExhausted, 1, u"A"},
        {"PairNoRoom", {0x41, 0xF0, 0x9F, 0x98, 0x80}, 1, TargetExhausted, 1, u"A"},
        {"PairFitsExactly", {0x41, 0xF0, 0x9F, 0x98, 0x80}, 3, ConversionOK, 5, u"A\U0001F600"},
        {"TwoByteNoRoom", {0x41, 0xC3, 0xA9}, 1, TargetExhausted, 1, u"A"},
        {"ThreeByteNoRoom", {0x41, 0xE2, 0x82, 0xAC}, 1, TargetExhausted, 1, u"A"},
        {"IllFormedTwoByteReportedBeforeFullTarget", {0x41, 0xC3, 0x28}, 1, SourceIllegal, 1, u"A"},
        {"AsciiRunLongerThanTarget", Bytes(40, 0x62), 13, TargetExhausted, 13, Units(13, u'b')},
        {"EmptyTarget", {0x41}, 0, TargetExhausted, 0, u""},
        {"IllegalReportedBeforeFullTarget", {0x41, 0x80}, 1, SourceIllegal, 1, u"A"},
        {"CutReportedBeforeFullTarget", {0x41, 0xE2, 0x82}, 1, SourceExhausted, 1, u"A"},
    };
    for (const TargetCase& c : cases) {
        const Utf8Run run = RunUTF8ToUTF16(c.input, c.targetUnits);
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_EQ(run.consumed, c.consumed) << c.name;
        EXPECT_EQ(run.output, c.output) << c.name;
    }
}

// The converters' steps, one character at a time, without any fast path.
Utf8Run ReferenceUTF8ToUTF16(const Bytes& input, size_t targetUnits)
{
    // Each character passes three checks in a fixed order: the announced length against the range
    // end, then well-formedness, then room in the target. The first check to fail sets the result,
    // and the cursor stays at that character's start.
    Utf8Run run{ConversionOK, 0, u""};
    size_t i = 0;
    while (i < input.size()) {
        const size_t length = AnnouncedLength(input[i]);
        // Exhausted when the announced sequence's last byte lies at or past the end, before its
        // bytes are checked; e.g. a final E2 28 announces three bytes with two left.
        if (i + length - 1 >= input.size()) {
            run.result = SourceExhausted;
            break;
        }
        const UTF8* sequence = input.data() + i;
        if (!IsWellFormedSequence(sequence, length)) {
            run.result = SourceIllegal;
            break;
        }
        // The lead keeps 7 - length payload bits, masked by 0x7F >> length. E2 82 AC gives 2, then
        // 2<<6|02 = 82, then 82<<6|2C = 20AC.
        UTF32 c = length == 1 ? sequence[0] : sequence[0] & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
            c = (c << 6) | (sequence[k] & 0x3F);
        // A character beyond U+FFFF needs two units and is refused whole when only one is left.
        if (run.output.size() + (c < 0x10000 ? 1 : 2) > targetUnits) {
            run.result = TargetExhausted;
            break;
        }
        if (c < 0x10000)
            run.output += char16_t(c);
        else {
            run.output += char16_t(0xD800 + ((c - 0x10000) >> 10));
            run.output += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        i += length;
    }
    run.consumed = i;
    return run;
}

// Random texts of up to 47 pieces, with a random target from zero to two units beyond the byte
// count, must give the reference's result, cursor and output.
TEST(ConvertUTF8ToUTF16Test, AgreesWithTheCharacterByCharacterStepsOnRandomTexts)
{
    const std::vector<Bytes> pieces = {
        {0x41}, {0x42}, {0x00}, {0x7F}, {0xC3, 0xA9}, {0xDF, 0xBF}, {0xE2, 0x82, 0xAC}, {0xED, 0x9F, 0xBF},
        {0xF0, 0x9F, 0x98, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, {0x80}, {0xC0}, {0xE0, 0x80}, {0xED, 0xA0},
        {0xF4, 0x90}, {0xF5}, {0xFF}, {0xE2}, {0xF0, 0x9F}, {0xE2, 0x82}, {0xF0, 0x9F, 0x98}};
    std::mt19937 random(20261210);
    for (int round = 0; round < 20000; ++round) {
        Bytes input;
        const size_t count = random() % 48;
        for (size_t i = 0; i < count; ++i) {
            // Mostly ASCII and whole sequences, so that the stops land deep inside the text.
            const size_t pick = random() % 40;
            // Half the picks are 'A' and a quarter are one of the six whole multibyte sequences at
            // indices 4 to 9. The rest take an entry from index 9 to 18, which includes the faulty
            // and cut starts.
            const Bytes& piece = pick < 20 ? pieces[0] : pieces[pick < 30 ? 4 + pick % 6 : pick % pieces.size()];
            input.insert(input.end(), piece.begin(), piece.end());
        }
        const size_t targetUnits = random() % (input.size() + 3);
        const Utf8Run expected = ReferenceUTF8ToUTF16(input, targetUnits);
        const Utf8Run actual = RunUTF8ToUTF16(input, targetUnits);
        ASSERT_EQ(actual.result, expected.result) << Hex(input) << " target " << targetUnits;
        ASSERT_EQ(actual.consumed, expected.consumed) << Hex(input) << " target " << targetUnits;
        ASSERT_TRUE(actual.output == expected.output) << Hex(input) << " target " << targetUnits;
    }
}

// Long texts in the shapes real text has, so that conversions cross many block and staging boundaries of
// the fast paths: European prose is ASCII with two-byte forms, CJK prose three-byte forms with some ASCII.
enum class TextStyle { Ascii, European, Cjk, Mixed };

const char* StyleName(TextStyle style)
{
    switch (style) {
    case TextStyle::Ascii:
        return "ascii";
    case TextStyle::European:
        return "european";
    case TextStyle::Cjk:
        return "cjk";
    default:
        return "mixed";
    }
}

// Draws one scalar value for the style, with pick, out of 16, choosing the kind of character.
// European is mostly lowercase letters and spaces, with two-byte forms from U+00C0 and three-byte
// punctuation from U+2010. CJK is mostly three-byte ideographs from U+4E00, with some ASCII and
// the U+3000 block. Mixed spreads over every encoded length and the edges.
UTF32 RandomScalar(TextStyle style, std::mt19937& random)
{
    // The ends of every length's range and of the surrogate gap.
    static const UTF32 edges[] = {0x00,  0x7F,   0x80,    0x7FF,   0x800,   0xFFF,    0x1000,
                                  0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    const uint32_t pick = random() % 16;
    switch (style) {
    case TextStyle::Ascii:
        return 0x20 + random() % 0x5F;
    case TextStyle::European:
        if (pick < 13)
            return pick < 2 ? u' ' : 'a' + random() % 26;
        return pick < 15 ? 0xC0 + random() % 0x180 : 0x2010 + random() % 0x20;
    case TextStyle::Cjk:
        if (pick < 12)
            return 0x4E00 + random() % 0x5200;
        return pick < 15 ? 0x20 + random() % 0x5F : 0x3000 + random() % 0x100;
    default:
        if (pick < 4)
            return edges[random() % std::size(edges)];
        if (pick < 8)
            return random() % 0x80;
        if (pick < 11)
            return 0x80 + random() % 0x780;
        if (pick < 14) {
            const UTF32 c = 0x800 + random() % 0xF800;
            // Values that land in the surrogate gap move up by 800, to E000 through E7FF, so every
            // result is a scalar value.
            return c >= 0xD800 && c <= 0xDFFF ? c + 0x800 : c;
        }
        return 0x10000 + random() % 0x100000;
    }
}

// Appends whole encoded characters until at least minBytes, so the text is well-formed and may end
// up to three bytes past minBytes; the seed makes it the same on every run.
Bytes MakeText(TextStyle style, size_t minBytes, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes text;
    while (text.size() < minBytes) {
        const Bytes encoded = EncodeOracle(RandomScalar(style, random));
        text.insert(text.end(), encoded.begin(), encoded.end());
    }
    return text;
}

constexpr TextStyle kStyles[] = {TextStyle::Ascii, TextStyle::European, TextStyle::Cjk, TextStyle::Mixed};

// Where a fault or a cut goes in a long text: every offset within the first blocks, around the end of
// the first staging pass, and within the last blocks, where the character steps take over.
std::vector<size_t> PositionsAcross(size_t size)
{
    // Positions can repeat when size is small, and the last window ends at size itself, the very
    // end of the text; a size below 48 would wrap that window's start.
    std::vector<size_t> positions;
    for (size_t at = 0; at < 48; ++at)
        positions.push_back(at);
    for (size_t at = 496; at < 560; ++at)
        positions.push_back(at);
    for (size_t at = size - 48; at <= size; ++at)
        positions.push_back(at);
    return positions;
}

// The reference ignores the flags, so it is computed once, and both strict and lenient runs must
// match it.
void ExpectSameAsReference(const Bytes& input, size_t targetUnits, const std::string& context)
{
    const Utf8Run expected = ReferenceUTF8ToUTF16(input, targetUnits);
    for (ConversionFlags flags : {StrictConversion, LenientConversion}) {
        const Utf8Run actual = RunUTF8ToUTF16(input, targetUnits, flags);
        ASSERT_EQ(actual.result, expected.result) << context;
        ASSERT_EQ(actual.consumed, expected.consumed) << context;
        ASSERT_TRUE(actual.output == expected.output) << context;
    }
}

// Each fault is inserted at every chosen byte offset of four long well-formed texts. An offset may
// fall inside a multibyte character and split it; the reference then decides where the run stops.
// The target is one unit beyond the byte count, so only the source stops the run.
TEST(ConvertUTF8ToUTF16LongTextTest, StopsAtAnIllFormedSequenceWhereverItLies)
{
    const struct {
        const char* name;
        Bytes bytes;
    } faults[] = {
        {"StrayContinuation80", {0x80}},
        {"StrayContinuationBF", {0xBF}},
        {"OverlongC0", {0xC0, 0x80}},
        {"OverlongC1", {0xC1, 0xBF}},
        {"TwoByteLeadBeforeAscii", {0xC3, 0x41}},
        {"OverlongThreeByte", {0xE0, 0x9F, 0xBF}},
        {"EncodedSurrogate", {0xED, 0xA0, 0x80}},
        {"ThreeByteLastIsAscii", {0xE2, 0x82, 0x41}},
        {"ThreeByteSecondIsAscii", {0xE2, 0x28, 0xAC}},
        {"OverlongFourByte", {0xF0, 0x8F, 0xBF, 0xBF}},
        {"AboveLastScalar", {0xF4, 0x90, 0x80, 0x80}},
        {"FourByteLastIsAscii", {0xF0, 0x9F, 0x98, 0x41}},
        {"LeadF5", {0xF5, 0x80, 0x80, 0x80}},
        {"FiveByteForm", {0xF8, 0x88, 0x80, 0x80, 0x80}},
        {"LeadFF", {0xFF}},
    };
    for (TextStyle style : kStyles) {
        const Bytes text = MakeText(style, 1200, 7 + uint32_t(style));
        for (const auto& fault : faults)
            for (size_t at : PositionsAcross(text.size())) {
                Bytes input = text;
                input.insert(input.begin() + ptrdiff_t(at), fault.bytes.begin(), fault.bytes.end());
                ExpectSameAsReference(input, input.size() + 1,
                                      std::string(StyleName(style)) + " " + fault.name + " at " + std::to_string(at));
            }
    }
}

// Prefixes of each text, cut at the chosen offsets and at every seventh byte past 48. A cut inside
// a character must stop before it with SourceExhausted, as the reference does, and a cut between
// characters converts fully.
TEST(ConvertUTF8ToUTF16LongTextTest, CutTextsStopBeforeTheCutSequence)
{
    for (TextStyle style : kStyles) {
        const Bytes text = MakeText(style, 1200, 11 + uint32_t(style));
        std::vector<size_t> cuts = PositionsAcross(text.size());
        for (size_t at = 48; at < text.size(); at += 7)
            cuts.push_back(at);
        for (size_t at : cuts) {
            const Bytes input(text.begin(), text.begin() + ptrdiff_t(at));
            ExpectSameAsReference(input, input.size(), std::string(StyleName(style)) + " cut at " + std::to_string(at));
        }
    }
}

// The whole text's unit count comes from the reference with an ample target. Targets in windows
// around it and at every fifth unit below it must stop where the reference stops, before the first
// character that does not fit.
TEST(ConvertUTF8ToUTF16LongTextTest, ShortTargetsStopBeforeTheCharacterThatDoesNotFit)
{
    for (TextStyle style : kStyles) {
        const Bytes text = MakeText(style, 1200, 13 + uint32_t(style));
        const size_t units = ReferenceUTF8ToUTF16(text, text.size()).output.size();
        std::vector<size_t> targets = PositionsAcross(units + 2);
        for (size_t at = 48; at < units; at += 5)
            targets.push_back(at);
        for (size_t targetUnits : targets)
            ExpectSameAsReference(text, targetUnits,
                                  std::string(StyleName(style)) + " target " + std::to_string(targetUnits));
    }
}

// A fixed UTF-16 case, with the flags it runs under.
struct Utf16Case {
    const char* name;
    Units input;
    ConversionFlags flags;
    ConversionResult result;
    size_t consumed;
    Bytes output;
};

class UTF16ToUTF8CaseTest : public testing::TestWithParam<Utf16Case> {};

// Outputs are compared as hex text so that a mismatch prints readable bytes.
TEST_P(UTF16ToUTF8CaseTest, GivesResultCursorAndPrefix)
{
    const Utf16Case& c = GetParam();
    const Utf16Run run = RunUTF16ToUTF8(c.input, c.flags);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.consumed, c.consumed);
    EXPECT_EQ(Hex(run.output), Hex(c.output));
}

// In lenient mode an unpaired surrogate is written as the three-byte form of its own value, and a
// high followed by anything but a low counts as unpaired. A high then a low always combine, e.g.
// DBFF DC00 gives U+10FC00, F4 8F B0 80. Strict mode stops before an unpaired surrogate with
// SourceIllegal, and a high at the range end gives SourceExhausted in both modes.
const Utf16Case kUtf16Cases[] = {
    {"Ascii", Units(u"Ab\0\x7F", 4), StrictConversion, ConversionOK, 4, {0x41, 0x62, 0x00, 0x7F}},
    {"ByteCountBoundaries", u"\x0080\x07FF\x0800\xFFFF", StrictConversion, ConversionOK, 4,
     {0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
    {"PairToFourBytes", u"\U0001F600", StrictConversion, ConversionOK, 2, {0xF0, 0x9F, 0x98, 0x80}},
    {"LastScalar", u"\U0010FFFF", StrictConversion, ConversionOK, 2, {0xF4, 0x8F, 0xBF, 0xBF}},
    {"LenientUnpairedHigh", u"\xD800" u"A", LenientConversion, ConversionOK, 2, {0xED, 0xA0, 0x80, 0x41}},
    {"LenientUnpairedLow", u"A\xDFFF", LenientConversion, ConversionOK, 2, {0x41, 0xED, 0xBF, 0xBF}},
    {"LenientReversedPair", u"\xDC00\xD800" u"B", LenientConversion, ConversionOK, 3,
     {0xED, 0xB0, 0x80, 0xED, 0xA0, 0x80, 0x42}},
    {"LenientHighBeforeHigh", u"\xDBFF\xDBFF\xDC00", LenientConversion, ConversionOK, 3,
     {0xED, 0xAF, 0xBF, 0xF4, 0x8F, 0xB0, 0x80}},
    {"StrictUnpairedHigh", u"A\xD800" u"B", StrictConversion, SourceIllegal, 1, {0x41}},
    {"StrictUnpairedLow", u"A\xDC00", StrictConversion, SourceIllegal, 1, {0x41}},
    {"HighAtRangeEndLenient", u"A\xD83D", LenientConversion, SourceExhausted, 1, {0x41}},
    {"HighAtRangeEndStrict", u"A\xD83D", StrictConversion, SourceExhausted, 1, {0x41}},
    {"HighBeforeTerminator", Units(u"A\xD83D\0", 3), LenientConversion, ConversionOK, 3,
     {0x41, 0xED, 0xA0, 0xBD, 0x00}},
};

INSTANTIATE_TEST_SUITE_P(Cases, UTF16ToUTF8CaseTest, testing::ValuesIn(kUtf16Cases),
                         [](const testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.name); });

// Lenient runs with short targets: a character that does not fit is not begun and the source
// cursor stays before it, a pair included. For example, 'A' then U+1F600 needs 1 + 4 bytes, so a
// target of 4 stops after 'A' with one unit consumed. A lone surrogate needs three bytes, so two
// are too few even in lenient mode.
TEST(ConvertUTF16ToUTF8Test, RestoresTheWholeCharacterWhenTheTargetIsTooShort)
{
    struct Case {
        Units input;
        size_t targetBytes;
        ConversionResult result;
        size_t consumed;
        Bytes output;
    } cases[] = {
        {u"A\U0001F600", 4, TargetExhausted, 1, {0x41}},
        {u"A\U0001F600", 5, ConversionOK, 3, {0x41, 0xF0, 0x9F, 0x98, 0x80}},
        {u"A\x20AC", 3, TargetExhausted, 1, {0x41}},
        {u"A\x00E9", 2, TargetExhausted, 1, {0x41}},
        {u"\xD800" u"A", 2, TargetExhausted, 0, {}},
        {Units(30, u'c'), 9, TargetExhausted, 9, Bytes(9, 0x63)},
        {u"A", 0, TargetExhausted, 0, {}},
    };
    for (const Case& c : cases) {
        const Utf16Run run = RunUTF16ToUTF8(c.input, c.targetBytes, LenientConversion);
        EXPECT_EQ(run.result, c.result) << c.targetBytes;
        EXPECT_EQ(run.consumed, c.consumed) << c.targetBytes;
        EXPECT_EQ(Hex(run.output), Hex(c.output));
    }
}

// At each of the first 24 offsets of 32 'x' units, an unpaired low must stop the strict run
// exactly there. U+00FF in the same place expands to C3 BF and the run converts fully.
TEST(ConvertUTF16ToUTF8Test, StopsExactlyAtANonAsciiUnitAtAnyOffsetOfAnAsciiRun)
{
    for (size_t at = 0; at < 24; ++at) {
        Units input(32, u'x');
        input[at] = u'\xDC01';
        const Utf16Run strict = RunUTF16ToUTF8(input, StrictConversion);
        EXPECT_EQ(strict.result, SourceIllegal);
        EXPECT_EQ(strict.consumed, at);
        EXPECT_EQ(strict.output, Bytes(at, 0x78));

        input[at] = u'\x00FF';
        const Utf16Run wide = RunUTF16ToUTF8(input, StrictConversion);
        Bytes expected(32, 0x78);
        // C3 BF is built by turning the 'x' at that offset into BF and inserting C3 before it.
        expected[at] = 0xBF;
        expected.insert(expected.begin() + at, 0xC3);
        EXPECT_EQ(wide.result, ConversionOK);
        EXPECT_EQ(Hex(wide.output), Hex(expected));
    }
}

// The checks run in this order: a high at the range end, then pairing, then the strict refusal of
// unpaired surrogates, then room in the target. In lenient mode an unpaired surrogate goes to the
// oracle, which writes its value as three bytes.
Utf16Run ReferenceUTF16ToUTF8(const Units& input, size_t targetBytes, ConversionFlags flags)
{
    Utf16Run run{ConversionOK, 0, {}};
    size_t i = 0;
    while (i < input.size()) {
        UTF32 c = input[i];
        size_t used = 1;
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 == input.size()) {
            run.result = SourceExhausted;
            break;
        }
        if (high && input[i + 1] >= 0xDC00 && input[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (input[i + 1] - 0xDC00);
            used = 2;
        } else if ((high || low) && flags == StrictConversion) {
            run.result = SourceIllegal;
            break;
        }
        const Bytes encoded = EncodeOracle(c);
        if (run.output.size() + encoded.size() > targetBytes) {
            run.result = TargetExhausted;
            break;
        }
        run.output.insert(run.output.end(), encoded.begin(), encoded.end());
        i += used;
    }
    run.consumed = i;
    return run;
}

// Random texts of up to 23 units, half 'x' and half the listed units, which include lone, paired
// and misordered surrogates. Targets run from zero to three bytes per unit plus two, and each text
// is checked under both flags.
TEST(ConvertUTF16ToUTF8Test, AgreesWithTheCharacterByCharacterStepsOnRandomTexts)
{
    const char16_t units[] = {u'a', u'b', 0, 0x7F, 0x80, 0x7FF, 0x800, 0x20AC, 0xD7FF, 0xE000, 0xFFFF,
                              0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83D, 0xDE00};
    std::mt19937 random(1210);
    for (int round = 0; round < 20000; ++round) {
        Units input;
        const size_t count = random() % 24;
        for (size_t i = 0; i < count; ++i) {
            const size_t pick = random() % 34;
            input += pick < 17 ? u'x' : units[pick - 17];
        }
        const size_t targetBytes = random() % (input.size() * 3 + 3);
        for (ConversionFlags flags : {StrictConversion, LenientConversion}) {
            const Utf16Run expected = ReferenceUTF16ToUTF8(input, targetBytes, flags);
            const Utf16Run actual = RunUTF16ToUTF8(input, targetBytes, flags);
            ASSERT_EQ(actual.result, expected.result) << round;
            ASSERT_EQ(actual.consumed, expected.consumed) << round;
            ASSERT_EQ(Hex(actual.output), Hex(expected.output)) << round;
        }
    }
}

// Whole characters as units, with pairs never split; the text may end one unit past minUnits.
Units MakeUnits(TextStyle style, size_t minUnits, uint32_t seed)
{
    std::mt19937 random(seed);
    Units text;
    while (text.size() < minUnits) {
        const UTF32 c = RandomScalar(style, random);
        if (c < 0x10000) {
            text += char16_t(c);
        } else {
            text += char16_t(0xD800 + ((c - 0x10000) >> 10));
            text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return text;
}

// Unlike the UTF-8 direction, the reference here depends on the flags, so it is run once for each.
void ExpectSameAsReference(const Units& input, size_t targetBytes, const std::string& context)
{
    for (ConversionFlags flags : {StrictConversion, LenientConversion}) {
        const Utf16Run expected = ReferenceUTF16ToUTF8(input, targetBytes, flags);
        const Utf16Run actual = RunUTF16ToUTF8(input, targetBytes, flags);
        ASSERT_EQ(actual.result, expected.result) << context << (flags == StrictConversion ? " strict" : "");
        ASSERT_EQ(actual.consumed, expected.consumed) << context;
        ASSERT_TRUE(actual.output == expected.output) << context;
    }
}

// Where a surrogate or a cut goes in a long wide text: every offset of the first blocks and of the last,
// where the character steps take over.
std::vector<size_t> UnitPositionsAcross(size_t size)
{
    // Offsets 0 to 39 and the last 24 up to size itself; a size below 24 would wrap the second
    // window's start.
    std::vector<size_t> positions;
    for (size_t at = 0; at < 40; ++at)
        positions.push_back(at);
    for (size_t at = size - 24; at <= size; ++at)
        positions.push_back(at);
    return positions;
}

// Surrogates in every arrangement the block steps tell apart, in each kind of text: a pair may start in a
// block's last unit and end in the next block.
TEST(ConvertUTF16ToUTF8LongTextTest, SurrogatesAnywhereGiveTheCharacterStepsResult)
{
    // The pieces are a valid pair, a lone high, a lone low, a reversed pair, a high before a pair,
    // a pair before a lone low, and four pairs followed by a lone high.
    const Units pieces[] = {u"\xD83D\xDE00", u"\xD800", u"\xDFFF", u"\xDC00\xD800", u"\xDBFF\xDBFF\xDC00",
                            u"\xD800\xDC00\xDC00", u"\xD83D\xDE00\xD83D\xDE00\xD83D\xDE00\xD83D\xDE00\xD83D"};
    for (TextStyle style : kStyles) {
        const Units text = MakeUnits(style, 160, 38);
        for (const Units& piece : pieces)
            for (size_t at : UnitPositionsAcross(text.size())) {
                // Not between the units of a pair.
                if (at > 0 && at < text.size() && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF)
                    continue;
                Units input = text;
                input.insert(at, piece);
                // Three bytes per unit, so only the source stops the run.
                ExpectSameAsReference(input, input.size() * 3,
                                      std::string(StyleName(style)) + " piece of " + std::to_string(piece.size()) +
                                          " at " + std::to_string(at));
            }
    }
}

// Prefixes at the chosen offsets, which may end between the units of a pair; a prefix ending in a
// high gives SourceExhausted before it in both modes, and at*3 bytes never limit the run.
TEST(ConvertUTF16ToUTF8LongTextTest, CutTextsStopBeforeTheCutPair)
{
    for (TextStyle style : kStyles) {
        const Units text = MakeUnits(style, 160, 4);
        for (size_t at : UnitPositionsAcross(text.size()))
            ExpectSameAsReference(text.substr(0, at), at * 3,
                                  std::string(StyleName(style)) + " cut at " + std::to_string(at));
    }
}

// Every target from 0 to 99 bytes, then every seventh up past three bytes per unit, under both
// flags.
TEST(ConvertUTF16ToUTF8LongTextTest, ShortTargetsStopBeforeTheCharacterThatDoesNotFit)
{
    for (TextStyle style : kStyles) {
        const Units text = MakeUnits(style, 300, 77);
        std::vector<size_t> targets;
        for (size_t bytes = 0; bytes < 100; ++bytes)
            targets.push_back(bytes);
        for (size_t bytes = 100; bytes < text.size() * 3 + 4; bytes += 7)
            targets.push_back(bytes);
        for (size_t targetBytes : targets)
            ExpectSameAsReference(text, targetBytes,
                                  std::string(StyleName(style)) + " target " + std::to_string(targetBytes));
    }
}

// A lenient lone D800 comes out as ED A0 80, which the UTF-8 converter refuses as an encoded
// surrogate. The run back therefore stops after "ab": lenient output need not convert back.
TEST(ConvertUTF16ToUTF8Test, LenientSurrogateBytesAreRejectedOnTheWayBack)
{
    const Units input = u"ab\xD800" u"cd";
    const Utf16Run narrow = RunUTF16ToUTF8(input, LenientConversion);
    ASSERT_EQ(narrow.result, ConversionOK);
    const Utf8Run back = RunUTF8ToUTF16(narrow.output);
    EXPECT_EQ(back.result, SourceIllegal);
    EXPECT_EQ(back.consumed, 2u);
    EXPECT_EQ(back.output, u"ab");
}

// The char and char16_t pointer overloads take the caller's cursors and advance them; U+20AC,
// three bytes, becomes one unit and converts back.
TEST(ConvertUTFTest, NarrowCharOverloadsMoveTheCursors)
{
    const char text[] = "x\xE2\x82\xAC";
    const char* source = text;
    char16_t wide[4] = {};
    char16_t* out = wide;
    EXPECT_EQ(ConvertUTF8ToUTF16(&source, text + 4, &out, wide + 4, LenientConversion), ConversionOK);
    EXPECT_EQ(source, text + 4);
    EXPECT_EQ(Units(wide, out), u"x\x20AC");

    const char16_t* wideSource = wide;
    char narrow[8] = {};
    char* narrowOut = narrow;
    EXPECT_EQ(ConvertUTF16ToUTF8(&wideSource, out, &narrowOut, narrow + 8, LenientConversion), ConversionOK);
    EXPECT_EQ(std::string(narrow, narrowOut), "x\xE2\x82\xAC");
    EXPECT_EQ(wideSource, out);
}

} // namespace
} // namespace VQ
