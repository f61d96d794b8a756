/*
 * Exercises the ALSA helpers that need no sequencer. It builds input and output device lists from
 * port descriptions, converts UTF-8 names to UTF-16, maps packed short MIDI messages to sequencer
 * events and back, and fills queued input buffers with SysEx bytes. SysExFillTest queues up to
 * four input buffers in a deque, and FillSysExBuffers and FillSysExInput take buffers from its
 * front and report the finished ones. SysExInputTest re-queues every buffer handed back right
 * away, so the queue order after each call is the order in which buffers were returned.
 */
#include "platform/midi/alsa/AlsaMidiEvents.h"
#include "platform/midi/alsa/AlsaMidiNames.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <array>
#include <string>
#include <vector>

namespace VQ::Platform {
namespace {

// In and Out are the capability sets a port needs to be listed as an input or an output: readable
// or writable, and open to subscription.
constexpr unsigned In = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned Out = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
// Passed as the driver's own client so its ports stay out of the lists.
constexpr int OwnClient = 129;

std::vector<std::u16string> Names(const std::vector<AlsaMidiDevice>& devices)
{
    std::vector<std::u16string> names;
    for (const AlsaMidiDevice& device : devices)
        names.push_back(device.name);
    return names;
}

TEST(AlsaMidiNamesTest, SubscribableReadablePortsAreInputsAndWritablePortsOutputs)
{
    // Only Reader, Writer and Both survive: the client 0 ports, the port without subscription
    // rights, the NO_EXPORT port and the own client's port are all dropped. Both appears in each
    // list because one In | Out port counts in each direction.
    const AlsaMidiDeviceLists lists = MakeAlsaMidiDeviceLists(
        {
            {0, "System", 0, "Timer", In | Out},
            {0, "System", 1, "Announce", In},
            {20, "Reader", 0, "only read", In},
            {24, "Writer", 0, "only write", Out},
            // Readable or writable, but nobody may subscribe.
            {28, "Direct", 0, "no subscription", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE},
            {32, "Hidden", 0, "unexported", In | Out | SND_SEQ_PORT_CAP_NO_EXPORT},
            {OwnClient, "Us", 0, "ours", In | Out},
            {36, "Both", 2, "duplex", In | Out},
        },
        OwnClient);
    EXPECT_EQ(Names(lists.inputs), (std::vector<std::u16string>{u"Reader", u"Both"}));
    EXPECT_EQ(Names(lists.outputs), (std::vector<std::u16string>{u"Writer", u"Both"}));
    ASSERT_EQ(lists.inputs.size(), 2u);
    // Each entry keeps the client and port numbers alongside the display name.
    EXPECT_EQ(lists.inputs[1].client, 36);
    EXPECT_EQ(lists.inputs[1].port, 2);
    EXPECT_EQ(lists.inputs[1].clientName, "Both");
}

// So that the exact client name finds the client's first port and nothing else.
TEST(AlsaMidiNamesTest, FirstPortInEachDirectionGoesByClientNameFurtherPortsAddTheirOwn)
{
    const AlsaMidiDeviceLists lists = MakeAlsaMidiDeviceLists(
        {
            {24, "RKT4", 0, "RKT4 MIDI 1", In | Out},
            {24, "RKT4", 1, "RKT4 MIDI 2", In | Out},
            // The first output of this client comes after its first input.
            {28, "Synth", 0, "Keys", In},
            {28, "Synth", 1, "Sound", Out},
            {28, "Synth", 2, "Sound 2", Out},
        },
        OwnClient);
    // Synth's first input is port 0 and its first output is port 1, yet both are named plain
    // Synth, because the rule applies per direction. Later ports take the client name, a space and
    // the port name, as in "RKT4 RKT4 MIDI 2".
    EXPECT_EQ(Names(lists.inputs), (std::vector<std::u16string>{u"RKT4", u"RKT4 RKT4 MIDI 2", u"Synth"}));
    EXPECT_EQ(Names(lists.outputs),
              (std::vector<std::u16string>{u"RKT4", u"RKT4 RKT4 MIDI 2", u"Synth", u"Synth Sound 2"}));
}

TEST(AlsaMidiNamesTest, DevicesAreOrderedByClientThenPortWhateverTheOrderGiven)
{
    const AlsaMidiDeviceLists lists = MakeAlsaMidiDeviceLists(
        {
            {40, "B", 1, "second", In},
            {24, "A", 0, "a", In},
            {40, "B", 0, "first", In},
        },
        OwnClient);
    // Sorting by client puts A (24) before B (40), and within B port 0 before port 1. Port 0
    // therefore takes the bare client name even though it was given after port 1.
    EXPECT_EQ(Names(lists.inputs), (std::vector<std::u16string>{u"A", u"B", u"B second"}));
}

TEST(AlsaMidiNamesTest, NamesAreCutToTheLongestDeviceName)
{
    const std::string longName(40, 'x');
    // The 40-character client name of the output is cut to MidiMaxNameLength units. For the second
    // input port the "Client " prefix uses 7 units, leaving MidiMaxNameLength - 7 for the port
    // name.
    const AlsaMidiDeviceLists lists = MakeAlsaMidiDeviceLists(
        {{24, longName, 0, "p", Out}, {24, "Client", 0, "p", In}, {24, "Client", 1, longName, In}}, OwnClient);
    ASSERT_EQ(lists.outputs.size(), 1u);
    EXPECT_EQ(lists.outputs[0].name, std::u16string(MidiMaxNameLength, u'x'));
    ASSERT_EQ(lists.inputs.size(), 2u);
    EXPECT_EQ(lists.inputs[1].name, u"Client " + std::u16string(MidiMaxNameLength - 7, u'x'));
}

// label becomes the test's name, so each label must be unique and made only of letters, digits and
// underscores.
struct Utf8Case {
    const char* label;
    std::string utf8;
    size_t maxUnits;
    std::u16string expected;
};

class Utf8ToUtf16Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16Test, Converts)
{
    EXPECT_EQ(Utf8ToUtf16(GetParam().utf8, GetParam().maxUnits), GetParam().expected);
}

// maxUnits counts UTF-16 units. Each byte of a malformed sequence becomes its own U+FFFD, so a
// broken three-byte form yields three. A four-byte form, which needs two units, is dropped whole
// when only one unit is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16Test,
    testing::Values(Utf8Case{"Ascii", "RKT4", 31, u"RKT4"},
                    Utf8Case{"TwoAndThreeByteForms", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC", 31, u"Gr\u00FC\u00DF \u20AC"},
                    Utf8Case{"FourByteFormIsASurrogatePair", "a\xF0\x9F\x8E\xB9", 31, u"a\U0001F3B9"},
                    Utf8Case{"CutAtTheLimit", "abcdef", 4, u"abcd"},
                    Utf8Case{"PairNeverSplitAtTheLimit", "abc\xF0\x9F\x8E\xB9", 4, u"abc"},
                    Utf8Case{"LoneContinuationByte", "a\x80z", 31, u"a\uFFFDz"},
                    Utf8Case{"TruncatedSequenceAtTheEnd", "a\xE2\x82", 31, u"a\uFFFD\uFFFD"},
                    Utf8Case{"SequenceBrokenByAsciiByte", "\xE2\x82z", 31, u"\uFFFD\uFFFDz"},
                    Utf8Case{"OverlongForm", "\xC0\xAF", 31, u"\uFFFD\uFFFD"},
                    Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", 31, u"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", 31, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"InvalidLeadByte", "\xFF", 31, u"\uFFFD"}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.label; });

// message packs the status in its low byte, the first data byte above it and the second above
// that. For example, 0x7F3C9F is status 0x9F (channel 15), note 0x3C and velocity 0x7F.
struct ShortCase {
    const char* label;
    uint32_t message;
    snd_seq_event_type_t type;
    // Channel, note/param and velocity/value as the event carries them.
    unsigned channel;
    unsigned first;
    // Signed because pitch bend is centred on zero: data2 * 128 + data1 - 8192, so 0x7F7F gives
    // 16383 - 8192 = 8191. Song position keeps the 14-bit value as is: 0x0201F2 gives 2 * 128 + 1
    // = 0x101.
    int second;
};

class ShortMessageTest : public testing::TestWithParam<ShortCase> {};

bool IsNoteEvent(snd_seq_event_type_t type)
{
    // Note events carry their fields in data.note and the others in data.control, so the test
    // reads the union member that matches the type.
    return type == SND_SEQ_EVENT_NOTEON || type == SND_SEQ_EVENT_NOTEOFF || type == SND_SEQ_EVENT_KEYPRESS;
}

TEST_P(ShortMessageTest, BecomesItsEventAndComesBackUnchanged)
{
    const ShortCase& c = GetParam();
    snd_seq_event_t event;
    ASSERT_TRUE(ShortMessageToAlsaEvent(c.message, event));
    EXPECT_EQ(event.type, c.type);
    // Every translated event must be fixed-length, not one pointing at external data.
    EXPECT_EQ(event.flags & SND_SEQ_EVENT_LENGTH_MASK, SND_SEQ_EVENT_LENGTH_FIXED);
    if (IsNoteEvent(c.type)) {
        EXPECT_EQ(event.data.note.channel, c.channel);
        EXPECT_EQ(event.data.note.note, c.first);
        EXPECT_EQ(event.data.note.velocity, c.second);
    } else {
        EXPECT_EQ(event.data.control.channel, c.channel);
        EXPECT_EQ(event.data.control.param, c.first);
        EXPECT_EQ(event.data.control.value, c.second);
    }
    // The round trip must return exactly the message given, with nothing set above its data bytes.
    EXPECT_EQ(AlsaEventToShortMessage(event), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortMessageTest,
    testing::Values(ShortCase{"NoteOff", 0x004081, SND_SEQ_EVENT_NOTEOFF, 1, 0x40, 0},
                    ShortCase{"NoteOn", 0x7F3C9F, SND_SEQ_EVENT_NOTEON, 15, 0x3C, 0x7F},
                    ShortCase{"KeyPressure", 0x2230A2, SND_SEQ_EVENT_KEYPRESS, 2, 0x30, 0x22},
                    ShortCase{"Controller", 0x4007B3, SND_SEQ_EVENT_CONTROLLER, 3, 7, 0x40},
                    ShortCase{"ProgramChange", 0x0005C0, SND_SEQ_EVENT_PGMCHANGE, 0, 0, 5},
                    ShortCase{"ChannelPressure", 0x0064D4, SND_SEQ_EVENT_CHANPRESS, 4, 0, 0x64},
                    ShortCase{"PitchBendCentre", 0x4000E5, SND_SEQ_EVENT_PITCHBEND, 5, 0, 0},
                    ShortCase{"PitchBendLowest", 0x0000E5, SND_SEQ_EVENT_PITCHBEND, 5, 0, -8192},
                    ShortCase{"PitchBendHighest", 0x7F7FE5, SND_SEQ_EVENT_PITCHBEND, 5, 0, 8191},
                    ShortCase{"QuarterFrame", 0x0035F1, SND_SEQ_EVENT_QFRAME, 0, 0, 0x35},
                    ShortCase{"SongPosition", 0x0201F2, SND_SEQ_EVENT_SONGPOS, 0, 0, 0x101},
                    ShortCase{"SongSelect", 0x0009F3, SND_SEQ_EVENT_SONGSEL, 0, 0, 9},
                    ShortCase{"TuneRequest", 0xF6, SND_SEQ_EVENT_TUNE_REQUEST, 0, 0, 0},
                    ShortCase{"Clock", 0xF8, SND_SEQ_EVENT_CLOCK, 0, 0, 0},
                    ShortCase{"Start", 0xFA, SND_SEQ_EVENT_START, 0, 0, 0},
                    ShortCase{"Continue", 0xFB, SND_SEQ_EVENT_CONTINUE, 0, 0, 0},
                    ShortCase{"Stop", 0xFC, SND_SEQ_EVENT_STOP, 0, 0, 0},
                    ShortCase{"ActiveSensing", 0xFE, SND_SEQ_EVENT_SENSING, 0, 0, 0},
                    ShortCase{"SystemReset", 0xFF, SND_SEQ_EVENT_RESET, 0, 0, 0}),
    [](const testing::TestParamInfo<ShortCase>& info) { return info.param.label; });

TEST(ShortMessageTranslationTest, NoShortMessageIsNoEvent)
{
    // 0x00 and 0x7F3C40 have no status bit in their low byte. F0 and F7 open and close SysEx,
    // which travels as long data. F4, F5, F9 and FD are status bytes MIDI leaves undefined.
    for (const uint32_t message : {0x00u, 0x7F3C40u, 0xF0u, 0xF7u, 0xF4u, 0xF5u, 0xF9u, 0xFDu}) {
        snd_seq_event_t event;
        EXPECT_FALSE(ShortMessageToAlsaEvent(message, event)) << std::hex << message;
    }
}

TEST(ShortMessageTranslationTest, BitsBeyondTheDataBytesAreIgnored)
{
    snd_seq_event_t event;
    // The top byte 0xAA lies beyond the three message bytes and is ignored, and each 0xFF data
    // byte loses its high bit to become 0x7F.
    ASSERT_TRUE(ShortMessageToAlsaEvent(0xAAFFFF90, event));
    EXPECT_EQ(event.data.note.note, 0x7F);
    EXPECT_EQ(event.data.note.velocity, 0x7F);
    EXPECT_EQ(AlsaEventToShortMessage(event), 0x7F7F90u);
}

TEST(ShortMessageTranslationTest, EventsWithoutAShortMessageGiveNone)
{
    // These event types have no three-byte form, so the result is an empty optional.
    for (const snd_seq_event_type_t type : {SND_SEQ_EVENT_SYSEX, SND_SEQ_EVENT_NOTE, SND_SEQ_EVENT_CONTROL14,
                                            SND_SEQ_EVENT_PORT_EXIT, SND_SEQ_EVENT_ECHO}) {
        snd_seq_event_t event;
        // Clearing the event first means only the type differs between cases.
        snd_seq_ev_clear(&event);
        event.type = type;
        EXPECT_FALSE(AlsaEventToShortMessage(event).has_value()) << type;
    }
}

// Input buffers of the size the port layer uses, queued in order.
class SysExFillTest : public testing::Test {
protected:
    // Buffers are taken in index order from the fixed arrays, so at most four can be queued, and
    // the pointers in queue stay valid for the fixture's life.
    void Queue(size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            MidiBuffer& buffer = buffers.at(i);
            buffer.data = storage.at(i).data();
            buffer.length = MidiInputBufferSize;
            buffer.recorded = 0;
            // A buffer waiting to be filled is Prepared and Queued; once handed back it is
            // Prepared and Done.
            buffer.flags = MidiBufferPrepared | MidiBufferQueued;
            queue.push_back(&buffer);
        }
    }

    size_t Feed(const std::vector<uint8_t>& bytes)
    {
        // Returns the count of bytes that found no buffer and were dropped. Finished buffers are
        // appended to completed and removed from the front of queue.
        return FillSysExBuffers(queue, bytes.data(), bytes.size(), completed);
    }

    std::vector<uint8_t> Contents(const MidiBuffer* buffer) const
    {
        return std::vector<uint8_t>(buffer->data, buffer->data + buffer->recorded);
    }

    static std::vector<uint8_t> SysEx(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i % 0x80);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        return bytes;
    }

    std::array<std::array<uint8_t, MidiInputBufferSize>, 4> storage{};
    std::array<MidiBuffer, 4> buffers{};
    std::deque<MidiBuffer*> queue;
    std::vector<MidiBuffer*> completed;
};

TEST_F(SysExFillTest, MessageEndingInABufferIsHandedBackAtF7)
{
    Queue(2);
    const std::vector<uint8_t> message = SysEx(66);
    // A 66-byte message fits the first buffer, so it comes back alone at its F7 while buffer 1
    // stays queued.
    EXPECT_EQ(Feed(message), 0u);
    ASSERT_EQ(completed, (std::vector<MidiBuffer*>{&buffers[0]}));
    EXPECT_EQ(Contents(&buffers[0]), message);
    EXPECT_EQ(buffers[0].flags, MidiBufferPrepared | MidiBufferDone);
    EXPECT_EQ(queue, (std::deque<MidiBuffer*>{&buffers[1]}));
}

// The sequencer hands SysEx over in pieces whose borders have nothing to do with the buffers'.
TEST_F(SysExFillTest, LongMessageInPiecesFillsBuffersToTheBrimThenEndsAtF7)
{
    Queue(4);
    const std::vector<uint8_t> message = SysEx(600);
    // A buffer goes back when it is full at 256 bytes or when it reaches F7, so 600 bytes split as
    // 256, 256 and 88, and the fourth buffer stays queued.
    for (size_t offset = 0; offset < message.size(); offset += 100)
        EXPECT_EQ(FillSysExBuffers(queue, message.data() + offset, std::min<size_t>(100, message.size() - offset),
                                   completed),
                  0u);
    ASSERT_EQ(completed, (std::vector<MidiBuffer*>{&buffers[0], &buffers[1], &buffers[2]}));
    std::vector<uint8_t> joined;
    for (const MidiBuffer* buffer : completed)
        joined.insert(joined.end(), buffer->data, buffer->data + buffer->recorded);
    EXPECT_EQ(buffers[0].recorded, 256u);
    EXPECT_EQ(buffers[1].recorded, 256u);
    EXPECT_EQ(buffers[2].recorded, 88u);
    EXPECT_EQ(joined, message);
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(SysExFillTest, PartialBufferWaitsForTheRestOfItsMessage)
{
    Queue(1);
    EXPECT_EQ(Feed({0xF0, 0x7D, 0x01}), 0u);
    EXPECT_TRUE(completed.empty());
    // Without an F7 the buffer is neither done nor handed back; the second Feed continues filling
    // it.
    EXPECT_EQ(buffers[0].flags, MidiBufferPrepared | MidiBufferQueued);
    EXPECT_EQ(Feed({0x02, 0xF7}), 0u);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(Contents(completed[0]), (std::vector<uint8_t>{0xF0, 0x7D, 0x01, 0x02, 0xF7}));
}

TEST_F(SysExFillTest, NewMessageNeverContinuesTheBufferOfOneCutOff)
{
    Queue(2);
    // The second F0 ends the first buffer early with just two bytes and starts the new message in
    // a fresh buffer.
    EXPECT_EQ(Feed({0xF0, 0x01, 0xF0, 0x02, 0xF7}), 0u);
    ASSERT_EQ(completed, (std::vector<MidiBuffer*>{&buffers[0], &buffers[1]}));
    EXPECT_EQ(Contents(&buffers[0]), (std::vector<uint8_t>{0xF0, 0x01}));
    EXPECT_EQ(Contents(&buffers[1]), (std::vector<uint8_t>{0xF0, 0x02, 0xF7}));
}

TEST_F(SysExFillTest, BytesWithoutABufferAreDroppedAndCounted)
{
    // With nothing queued, all ten bytes are dropped and counted. With one buffer, 256 of the 300
    // bytes fit and the other 44 are dropped, and the full buffer is still handed back.
    EXPECT_EQ(Feed(SysEx(10)), 10u);
    EXPECT_TRUE(completed.empty());
    Queue(1);
    EXPECT_EQ(Feed(SysEx(300)), 300u - MidiInputBufferSize);
    EXPECT_EQ(completed, (std::vector<MidiBuffer*>{&buffers[0]}));
    EXPECT_EQ(buffers[0].recorded, MidiInputBufferSize);
}

// What FillSysExInput hands back, as buffer indexes and whether each goes as an error.
struct Handed {
    size_t buffer;
    bool error;
    // Defaulted equality lets whole expected lists be compared in one EXPECT_EQ.
    bool operator==(const Handed&) const = default;
};

class SysExInputTest : public SysExFillTest {
protected:
    std::vector<Handed> Input(const std::vector<uint8_t>& bytes)
    {
        std::vector<AlsaSysExReturn> returned;
        // cut persists across calls: it is set when bytes are lost with no buffer queued, and
        // cleared once the next buffer goes back.
        FillSysExInput(queue, cut, bytes.data(), bytes.size(), returned);
        std::vector<Handed> handed;
        for (const AlsaSysExReturn& item : returned) {
            handed.push_back({size_t(item.buffer - buffers.data()), item.error});
            // Given back at once, as the port layer does.
            item.buffer->recorded = 0;
            queue.push_back(item.buffer);
        }
        return handed;
    }

    bool cut = false;
};

// A 1000-byte message in one event finds three buffers: the third holds the last of it that got in.
TEST_F(SysExInputTest, BufferBeforeLostBytesOfItsMessageGoesBackAsAnError)
{
    Queue(3);
    // Three 256-byte buffers hold the first 768 bytes and the other 232 are lost. The third
    // buffer, whose message ran on past it, therefore returns as an error, while the first two
    // return as data. The 9-byte message then lands in buffer 0, which is first in the re-queued
    // order.
    EXPECT_EQ(Input(SysEx(1000)), (std::vector<Handed>{{0, false}, {1, false}, {2, true}}));
    EXPECT_FALSE(cut);
    EXPECT_EQ(Input(SysEx(9)), (std::vector<Handed>{{0, false}}));
}

TEST_F(SysExInputTest, MessageEndedBeforeTheLossIsData)
{
    Queue(1);
    std::vector<uint8_t> bytes = SysEx(100);
    const std::vector<uint8_t> lost = SysEx(20);
    bytes.insert(bytes.end(), lost.begin(), lost.end());
    // The 100-byte message ends at F7 in buffer 0 and is data. The 20-byte message after it finds
    // no buffer, because buffer 0 is re-queued only after the call, yet cut stays false.
    EXPECT_EQ(Input(bytes), (std::vector<Handed>{{0, false}}));
    EXPECT_FALSE(cut);
}

// Bytes lost while no buffer was queued may have cut a message the owner holds the start of.
TEST_F(SysExInputTest, LossWithoutABufferMarksTheNextBufferUnlessItStartsAMessage)
{
    const struct {
        const char* label;
        std::vector<uint8_t> next;
        bool error;
    } cases[] = {{"the rest of the cut message", {0x03, 0x04, 0xF7}, true}, {"a new message", SysEx(5), false}};
    for (const auto& c : cases) {
        // Each case starts from an empty queue and a cleared cut, so nothing carries over from the
        // previous case.
        queue.clear();
        cut = false;
        EXPECT_TRUE(Input({0x01, 0x02}).empty()) << c.label;
        EXPECT_TRUE(cut) << c.label;
        Queue(1);
        // A buffer that begins with the rest of the cut message returns as an error, and one that
        // begins at F0 returns as data; either way cut is cleared.
        EXPECT_EQ(Input(c.next), (std::vector<Handed>{{0, c.error}})) << c.label;
        EXPECT_FALSE(cut) << c.label;
    }
}

} // namespace
} // namespace VQ::Platform
