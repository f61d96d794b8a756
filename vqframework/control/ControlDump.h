// A debug dump of the texts a program's windows show, for tests that drive the real program and
// read its panels back without scraping pixels.
//
// With VQ_CONTROL_DUMP=<file> set (read once per process), every root window paint rebuilds the
// lines of that window's control tree once the frame went to the window system, so that a reader
// who finds new lines in the file finds the window already showing them (drawn in software; the
// OpenGL renderer's frame is only handed to the driver by then); when they differ from what the file
// holds, the file is replaced atomically. All root windows share the one file: each window's block
// of lines, in the order the windows first painted (the main window first), so a dialog adds its
// lines without taking the main window's away. A window's block leaves the file with the window,
// except the last one, which stays as the program's final picture. Without the variable a paint
// costs one check.
//
// One line per named control that is visible along its chain and whose text is not empty:
//   <names of its named ancestors from the top-level control, and its own, joined by '/'> TAB <text>
// in UTF-8, with '\' TAB newline and carriage return in either column written as \\ \t \n \r,
// and an unpaired surrogate as U+FFFD. A combo box's text is
// its shown choice, and a numeric up-down's number shows on its text box child. One pad of the
// editor's window, its labels left out (\t standing for the TAB):
//   mainControl/viewDevice/padBank1/pad1\tPAD 1
//   mainControl/viewDevice/padBank1/pad1/noteMidiNoteSelector/numericUpDown/textBox\t36
//   mainControl/viewDevice/padBank1/pad1/noteMidiNoteSelector/noteNameLabel\tC
//   mainControl/viewDevice/padBank1/pad1/noteMidiNoteSelector/octaveNameLabel\t2
//   mainControl/viewDevice/padBank1/pad1/programChangeNumericUpDown/textBox\t0
//   mainControl/viewDevice/padBank1/pad1/ccNumericUpDown/textBox\t0
//   mainControl/viewDevice/padBank1/pad1/ccTypeComboBox\tMomentary
#pragma once

#include "vqframework/storage/StringT.h"

#include <string>

namespace VQ {

class LControl;
class LRootWindow;

namespace ControlDump {

// The dump's lines for the tree under root, root's own name first in every path.
std::string BuildLines(const LControl& root);

// '\' TAB newline and carriage return as \\ \t \n \r; an unpaired surrogate as U+FFFD.
void AppendEscaped(std::string& out, const StringT<char16_t, char>& text);

// After the window's frame went out: refreshes its block and rewrites the file when the whole changed.
// Never throws: a failure is said once on standard error and the next paint tries again.
void AfterPaint(const LRootWindow& window);

// The window is going away: its block leaves the file, unless it is the last one.
void Forget(const LRootWindow* window);

// Points the dump at another file (empty: off) and forgets every block, for tests of one process.
void SetFileForTesting(const std::string& path);

} // namespace ControlDump
} // namespace VQ
