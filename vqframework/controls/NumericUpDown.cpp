#include "vqframework/controls/NumericUpDown.h"
