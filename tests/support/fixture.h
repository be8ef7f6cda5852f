// The fixture builder: tests write the documents they need in code.
//
//   record.h          record trees: Record::Container / Atom / Raw, little-endian fields,
//                     lengths computed or forced (Length), Tag to learn where a record went
//   ppt_records.h     the records of a presentation (DocumentAtom, SlideAtom, text, fonts,
//                     colour schemes) and of its drawings (Drawing, Shape, Opt, anchors)
//   presentation.h    Presentation: masters, slides, notes pages and other persist objects,
//                     the Document container, user edits, "Current User"; Build() gives the
//                     streams and the offsets of everything that was placed
//   property_sets.h   property-set streams (summary, document summary, user-defined)
//   compound.h        Arrange the streams (root, "PP97_DUALSTORAGE", "EncryptedSummary",
//                     streams left out), write them as a compound file, read one back
//   memory_storage.h  MemoryStorage: the streams behind the host file interface, with call
//                     counters; SplitFuzzInput for fuzz targets
//
// A slide with one rectangle, opened by the filter over the in-memory storage:
//
//   dzfx::Presentation p;
//   p.AddMainMaster();
//   dzfx::Drawing d(1);
//   d.Add({.type = dzfx::kShapeRectangle, .anchor = {576, 576, 1152, 1152}, .tag = "box"});
//   p.AddSlide({d.Build()});
//   const dzfx::Built built = p.Build();          // built.At("box").offset: where it went
//   dzfx::MemoryStorage storage(dzfx::Arrange(built));
//   VwStreamOpen(storage.Root(), DZ_FILETYPE_PP97_98, nullptr, &info, proc);
#pragma once

#include "tests/support/compound.h"
#include "tests/support/memory_storage.h"
#include "tests/support/ppt_records.h"
#include "tests/support/presentation.h"
#include "tests/support/property_sets.h"
#include "tests/support/record.h"
