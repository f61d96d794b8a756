// What the platform window asks of a root control that is a dialog: closing it with a result, as the
// window's close box does.
#pragma once

#include "vqframework/objectbase/Result.h"

#include <cstdint>

namespace VQ {

class IDialogControl {
public:
    virtual VQRESULT Close(int32_t result) = 0;

protected:
    ~IDialogControl() = default;
};

} // namespace VQ
