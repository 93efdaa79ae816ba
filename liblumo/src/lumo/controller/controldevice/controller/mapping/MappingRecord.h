#pragma once

// Naming and removing the console-variable fields of one mapping's record.

#include <string>

namespace Lumo {

class ConsoleVariable;

// The console-variable name of one field of a mapping record: the record key, a dot and the field name.
std::string MappingRecordField(const std::string& recordKey, const char* field);

// Removes every field a mapping record of any kind can hold, and the record's node, then saves once.
void RemoveMappingRecord(ConsoleVariable& consoleVariable, const std::string& recordKey);

} // namespace Lumo
