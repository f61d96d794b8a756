#include "vqframework/controls/NumericUpDown.h"

namespace VQ {

LNumericUpDown::LNumericUpDown(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}
LNumericUpDown::~LNumericUpDown() = default;

} // namespace VQ
