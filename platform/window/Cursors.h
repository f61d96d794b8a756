// The pointer's shapes by the framework's cursor ids, and the one cursor shared by every window of the
// process. Handles are opaque numbers, 0 for none; they live as long as the process.
#pragma once

#include <cstdint>
#include <string_view>

namespace VQ::Platform {

using CursorHandle = uintptr_t;

// "UI_CURSOR_ARROW", "UI_CURSOR_DROP_MOVE" and "UI_CURSOR_NO_DROP"; 0 for any other id or when the
// video system is not running.
CursorHandle GetCursorById(std::u16string_view id);
// Makes the cursor current when it differs from the current one; returns the previous one.
CursorHandle SetCurrentCursor(CursorHandle cursor);
CursorHandle GetCurrentCursor();

} // namespace VQ::Platform
