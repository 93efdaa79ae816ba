// Placeholder table of the fragment groups' data sections: the real one is generated with the fragment entry
// table, naming each group's "fdNN" and "fbNN" sections and the entries that use them.

#include "port/lift/fragment_tables.h"

extern "C" {
const PortSectBounds gPortSectBounds[1] = {{nullptr, nullptr, nullptr}};
const int gPortSectBoundCount = 0;
// Data, not run state: only the rows' start-up copies are set in it, when the tables are installed.
PortFragSect gPortFragSects[1] = {{nullptr, nullptr, nullptr, nullptr, 0}};
const int gPortFragSectCount = 0;
}
