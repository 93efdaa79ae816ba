#pragma once

namespace Port {

// Start-up defaults in the application directory: PORT_RECORD becomes its "last_input.rec" when unset, and when
// neither PORT_SRAM_FILE nor PORT_FLASH_FILE is set, PORT_SRAM_FILE becomes its "saves/tarvel.sra" (the folder
// is created).
void UseLumoHomeDefaults();

} // namespace Port
