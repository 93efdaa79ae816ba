// Input recordings as a replay reads them (PORT_REPLAY): the pad lines, the end lines and the feature tags.
#include "port/input/input_stage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Port::Input::Recording recording = Port::Input::ParseRecording(text);
    // A pad line holds thirteen numbers and their blanks: no text yields more frames than a twentieth of its bytes.
    if (recording.frames.size() > size / 20 + 1) {
        __builtin_trap();
    }
    if (!recording.frames.empty() && recording.end < recording.frames.back().tick) {
        __builtin_trap();
    }
    for (const char* tag :
         {"# game audio", "# load waits", "# paced logo hold", "# frist logo hold", "# dovk timing"}) {
        Port::Input::RecordingHasTag(text, tag);
    }
    return 0;
}
