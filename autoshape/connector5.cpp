// Connector5: the quarter-arc table of the curved connectors, exported as constant data.
#include "dozud_iz97.h"



// Entry index: segment * 4 + (first y > second y ? 2 : 0) + (first x > second x ? 1 : 0);
// entries 8 to 15 repeat 0 to 7.
extern "C" const Connector5Entry Connector5[16] = {
    {900, 0, 800, 1, 2},     {900, 1800, 788, 2, 2}, {2700, 0, 788, 1, 1},
    {2700, 1800, 800, 2, 1}, {1800, 2700, 788, 2, 1}, {0, 2700, 800, 1, 1},
    {1800, 900, 800, 2, 2},  {0, 900, 788, 1, 2},     {900, 0, 800, 1, 2},
    {900, 1800, 788, 2, 2},  {2700, 0, 788, 1, 1},   {2700, 1800, 800, 2, 1},
    {1800, 2700, 788, 2, 1}, {0, 2700, 800, 1, 1},   {1800, 900, 800, 2, 2},
    {0, 900, 788, 1, 2},
};
