// Header and footer fields inside a text: the test that a star character is a field, and the
// output of the field's current value. The settings the values come from are read with the
// document's header/footer records; until then no star character is taken for a field.
#include "filter/filter.h"
#include "shapes/shapes.h"
#include "text/text.h"

bool HF_IsAHeaderFooterOffset(DrawObject * /*object*/, uint32_t /*i*/, uint8_t /*fieldFlag*/,
                              FilterProc * /*proc*/) {
    return false;
}

void HF_Display(DrawObject * /*object*/, FilterProc * /*proc*/) {}
