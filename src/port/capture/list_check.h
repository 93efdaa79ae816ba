#pragma once

// PORT_VALIDATE_DL: each game frame's display list is walked before it is drawn, so a list with an opcode the
// renderer does not know, a branch to null or a pointer into unmapped host memory is named on standard error
// instead of crashing the draw. The run shares one budget of 20 messages.

namespace Port {

// Walks the list from its first command (depth 0 for a frame's list); nested lists deeper than 24 are not walked.
void ValidateList(const void* list, int depth);

} // namespace Port

namespace Port::Shots {

// Whether PORT_VALIDATE_DL asks for the check.
bool ValidateListsWanted();
// Restores the message budget and forgets the pages known to be readable.
void ResetListCheck();

} // namespace Port::Shots
