#include "koBitmapEditorAPI.h"
