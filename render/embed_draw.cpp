// Pictures placed in a shape's anchor.
#include "render/render.h"

// Pictures are handed to the host once the picture store is read; until then nothing is drawn.
void EMBED_Draw(DrawObject * /*object*/, uint32_t /*blipIndex*/, const STRING & /*name*/,
                uint32_t /*flags*/, FilterProc * /*proc*/) {}
