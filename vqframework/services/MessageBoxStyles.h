// The styles of the application's message boxes (IApplicationServices::ShowMessageBox) in the
// framework's own words; the dialog service beneath defines their values.
#pragma once

#include "platform/dialogs/Dialogs.h"

#include <cstdint>

namespace VQ::MessageBoxStyle {

inline constexpr uint32_t Ok = Platform::MessageBoxOk;
inline constexpr uint32_t IconError = Platform::MessageBoxIconError;
inline constexpr uint32_t IconWarning = Platform::MessageBoxIconWarning;
inline constexpr uint32_t IconInformation = Platform::MessageBoxIconInformation;

} // namespace VQ::MessageBoxStyle
