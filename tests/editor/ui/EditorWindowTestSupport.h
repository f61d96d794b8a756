// What the editor window's tests share: the program's own application texts in the fake application,
// and a MIDI manager that records the transfers asked of it and answers what the test set.
#pragma once

#include "editor/midi/MidiManager.h"
#include "tests/harness/UIHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VQ::test {

// The application table the harness's factory read from the program's resources, as the fake
// application's strings, so that the tests see the texts the program shows.
inline void UseProgramTexts(Testing::UIHarness& harness)
{
    const RCPtr<LStringTable> table = harness.Factory().GetApplicationStringTable();
    ASSERT_TRUE(table) << "the program's application string table did not load";
    for (const auto& [id, text] : table->GetMap())
        harness.App().strings[std::u16string(id.GetString())] = std::u16string(text.GetString());
}

class RecordingMidiManager : public LMidiManager {
public:
    static RCPtr<RecordingMidiManager> Create() { return RCPtr<RecordingMidiManager>(new RecordingMidiManager()); }

    int32_t GetPresetFromMidiDevice(uint8_t program) override
    {
        calls.push_back("get " + std::to_string(program));
        return getResult;
    }
    int32_t SendPresetToDevice(uint8_t program) override
    {
        calls.push_back("send " + std::to_string(program));
        return sendResult;
    }

    int32_t getResult = 0;
    int32_t sendResult = 66;
    // "get n" and "send n", in order.
    std::vector<std::string> calls;
};

} // namespace VQ::test
