#include "vqframework/controls/TextBox.h"
