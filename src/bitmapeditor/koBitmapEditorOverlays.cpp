#include "koBitmapEditorOverlays.h"
