/*
 * Binds the generated arrays and their counts into two constant descriptions, and passes the
 * address of one to the lifting and of the other to the fragment runtime.
 */
#include "program/generated/generated_tables.h"

#include "game/runtime/port_fragments.h"
#include "port/lift/fragment_tables.h"
#include "port/lift/frist_lift.h"
#include "port/lift/frist_lift_tables.h"

namespace {

// Static storage keeps the address given out by Install valid after it returns.
const Port::Lift::Tables kLiftTables{gFLiftImages, gFLiftImageCount, gFLiftSyms,   gFLiftSymCount,
                                     gFLiftTypes,  gFLiftTypeCount,  gFLiftOps,    gFLiftOpCount,
                                     gFLiftFuncs,  gFLiftFuncCount,  gFLiftParts,  gFLiftPartCount,
                                     gFLiftBounds, gFLiftBoundCount, gFLiftGfxType};

// The entry table goes in without its count, unlike the two section tables.
const Port::Fragments::Tables kFragmentTables{gPortFragmentEntries, gPortSectBounds, gPortSectBoundCount,
                                              gPortFragSects, gPortFragSectCount};

} // namespace

void Port::Generated::Install() {
    Port::Lift::SetTables(&kLiftTables);
    Port::Fragments::SetTables(&kFragmentTables);
}
