/*
 * Reads a requested port name against the system's device names using only string work. Find and
 * ChooseDevice both match ignoring case on containment, and an exact match wins. NumberDuplicates
 * and the tail of ChooseDevice add the same " (n)" suffix to equal names. SplitSuffix strips that
 * suffix again.
 */
#include "vqframework/midi/MidiPortNames.h"

#include <vector>

namespace VQ::MidiPortNames {

int32_t Find(const StringArray& names, const String& name, int32_t& index)
{
    const String wanted = name.ToLower();
    index = -1;
    int32_t count = 0;
    for (uint32_t i = 0; i < names.GetCount(); ++i) {
        const String entry = names.GetAt(i).ToLower();
        if (entry.Find(wanted) < 0)
            continue;
        if (entry == wanted) {
            index = int32_t(i);
            return 1;
        }
        // Keeps the first containing entry's index until an exact match returns 1. For {"USB
        // Midi","usb"} and "USB", index is first 0, then 1.
        if (count++ == 0)
            index = int32_t(i);
    }
    return count;
}

void NumberDuplicates(const StringArray& names, StringArray& numbered)
{
    StringArray out;
    // Marks later copies, so each group is written once, where it first occurs: {"A","B","A"}
    // gives {"A (1)","A (2)","B"}.
    std::vector<bool> taken(names.GetCount(), false);
    for (uint32_t i = 0; i < names.GetCount(); ++i) {
        if (taken[i])
            continue;
        const String& name = names.GetAt(i);
        uint32_t total = 1;
        for (uint32_t j = i + 1; j < names.GetCount(); ++j) {
            if (!taken[j] && names.GetAt(j) == name) {
                taken[j] = true;
                ++total;
            }
        }
        if (total == 1) {
            out.Add(name);
            continue;
        }
        for (uint32_t k = 1; k <= total; ++k)
            out.Add(name + String::Format(u" (%d)", int32_t(k)));
    }
    // The result is built apart, so names and numbered may be one array.
    numbered = out;
}

void SplitSuffix(const String& name, String& base, int32_t& number)
{
    const int32_t length = name.GetLength();
    const char16_t* text = name.GetString();
    // For "Keys (3)" (length 8), '(' sits at index 5 and ')' at 7, giving 3 and "Keys".
    if (length >= 4 && text[length - 3] == u'(' && text[length - 1] == u')') {
        number = name.Mid(length - 2, 1).ToInt();
        base = name.Left(length - 4);
    } else if (length >= 5 && text[length - 4] == u'(' && text[length - 1] == u')') {
        number = name.Mid(length - 3, 2).ToInt();
        base = name.Left(length - 5);
    } else {
        number = 0;
        base = name;
    }
}

bool ChooseDevice(const StringArray& deviceNames, const String& name, uint32_t& id, String& numberedName)
{
    String base;
    int32_t number = 0;
    SplitSuffix(name, base, number);
    const String wanted = base.ToLower();
    int32_t chosen = -1;
    int32_t equal = -1;
    int32_t matches = 0;
    for (uint32_t device = 0; device < deviceNames.GetCount(); ++device) {
        const String lower = deviceNames.GetAt(device).ToLower();
        if (lower.Find(wanted) < 0)
            continue;
        ++matches;
        // An exact name counts only when no suffix number was given.
        if (number == 0 && equal < 0 && lower == wanted)
            equal = int32_t(device);
        // With n given, the n-th containing device is chosen; with 0, the first.
        if (chosen < 0 && (number == 0 || matches == number))
            chosen = int32_t(device);
    }
    if (equal >= 0)
        chosen = equal;
    if (chosen < 0)
        return false;
    id = uint32_t(chosen);
    const String& own = deviceNames.GetAt(id);
    int32_t total = 0;
    int32_t rank = 0;
    // Equal names up to id, case-sensitive, give the rank NumberDuplicates would give.
    for (uint32_t device = 0; device < deviceNames.GetCount(); ++device) {
        if (deviceNames.GetAt(device) == own) {
            ++total;
            if (device <= id)
                ++rank;
        }
    }
    numberedName = total > 1 ? own + String::Format(u" (%d)", rank) : own;
    return true;
}

} // namespace VQ::MidiPortNames
