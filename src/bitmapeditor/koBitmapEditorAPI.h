#pragma once

// The faces of the bitmap editor that tools, actions, panels and the frame see: blend modes and their
// service, the selection mask, the editor, its layers and their notifications.

#include "platform/Bitmap32.h"
#include "platform/PixelCombine.h"

#include <QString>

#include <memory>

// --- Blend modes ---

// --- Selection mask ---

// --- Layers ---

// --- Editor ---
