// The fixture builder: tests write the documents they need in code. Record trees
// (record.h), the records of a presentation and its drawings (ppt_records.h), the streams of
// a presentation with its persist directory and user edits (presentation.h), property sets
// (property_set.h), compound files through libgsf (compound.h) and an in-memory storage
// behind the host file interface (memory_storage.h).
#pragma once

#include "tests/support/compound.h"
#include "tests/support/memory_storage.h"
#include "tests/support/ppt_records.h"
#include "tests/support/presentation.h"
#include "tests/support/property_set.h"
#include "tests/support/record.h"
