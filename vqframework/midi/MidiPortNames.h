// How the port layer reads a requested port name against the system's device names: the match count,
// the numbering of equal device names, the device-number suffix and the choice of device. No device is
// touched here; the layer reads the names and hands them in.
#pragma once

#include "vqframework/storage/StringArrayT.h"
#include "vqframework/storage/StringT.h"

#include <cstdint>

namespace VQ::MidiPortNames {

using String = StringT<char16_t, char>;
using StringArray = StringArrayT<char16_t, char>;

// The number of entries containing the name (ignoring case), with the index of the first; an entry equal
// to the name counts alone, with its index.
int32_t Find(const StringArray& names, const String& name, int32_t& index);

// Each name found more than once (case-sensitive) is given once per occurrence, numbered " (1)",
// " (2)"..., at the place of its first occurrence.
void NumberDuplicates(const StringArray& names, StringArray& numbered);

// "Name (n)" and "Name (nn)" give the name before the blank and n; any other name is its own base with
// 0, which means the first match.
void SplitSuffix(const String& name, String& base, int32_t& number);

// Of the devices named in id order, the one a port name stands for: the device numbered by the name's
// suffix among those whose name contains the base, else the one whose name equals the base, else the
// first containing it (all ignoring case). Gives its id and its name numbered as NumberDuplicates numbers
// it; false when none matches.
bool ChooseDevice(const StringArray& deviceNames, const String& name, uint32_t& id, String& numberedName);

} // namespace VQ::MidiPortNames
