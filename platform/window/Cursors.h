// The pointer's shapes by the framework's cursor ids, and the one cursor shared by every window of the
// process. Handles are opaque numbers, 0 for none; they live as long as the process.
#pragma once

#include <cstdint>
#include <string_view>

namespace VQ::Platform {

using CursorHandle = uintptr_t;

// The cursor of an id with a shape, made once: "UI_CURSOR_ARROW", "UI_CURSOR_IBEAM", "UI_CURSOR_WAIT",
// "UI_CURSOR_CROSS", "UI_CURSOR_SIZE_ALL", "UI_CURSOR_SIZE_NWSE", "UI_CURSOR_SIZE_NESW",
// "UI_CURSOR_SIZE_WE", "UI_CURSOR_SIZE_NS", "UI_CURSOR_NO_DROP", "UI_CURSOR_HAND" and
// "UI_CURSOR_APP_STARTING" (the arrow with the busy sign) are the system's shapes; "UI_CURSOR_UP_ARROW",
// "UI_CURSOR_HELP" (the arrow with a question mark), "UI_CURSOR_DROP_MOVE" and "UI_CURSOR_DROP_COPY"
// (the arrow with a box, with a plus in it for the copy) are drawn here, the system having none.
// Ids compare case-sensitively. 0 for any other id (the caller decides what none means) or when the
// video system cannot make cursors.
CursorHandle GetCursorById(std::u16string_view id);
// Makes the cursor current when it differs from the current one; returns the previous one.
CursorHandle SetCurrentCursor(CursorHandle cursor);
CursorHandle GetCurrentCursor();

} // namespace VQ::Platform
