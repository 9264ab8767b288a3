#pragma once

// Modifier keys and mouse buttons of an input event, as the designer and the bitmap editor's tools get them.

#include "Sets.h"

enum TShiftStateElement { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateElement>;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
