#pragma once

// Per-interpreter counters that keep diagnostics from flooding the log when a list repeats a fault every frame.

#include <cstdint>
#include <cstdio>
#include <unordered_set>

namespace Rastra {

// Limits a diagnostic to its first few occurrences.
struct OccurrenceLimit {
    unsigned limit;
    unsigned seen = 0;

    bool Take() {
        if (seen >= limit) {
            return false;
        }
        ++seen;
        return true;
    }
    bool operator==(const OccurrenceLimit&) const = default;
};

// The diagnostics of one interpreter that are reported only their first few times, and the counts of its triangle
// traces. Each interpreter counts its own, so what a run reports never depends on what ran before it.
struct InterpreterDiagnostics {
    // Dispatcher and segment addresses
    OccurrenceLimit badCommand{5};
    OccurrenceLimit badOpcodeDump{2};
    OccurrenceLimit markedSegment{1};
    OccurrenceLimit consoleAddress{1};
    OccurrenceLimit commandPastEnd{1};
    OccurrenceLimit listInConsoleData{1};
    OccurrenceLimit segmentPastData{1};
    OccurrenceLimit displayListIndexSegment{1};
    OccurrenceLimit branchVertex{1};

    // Vertices, lights and move words
    OccurrenceLimit vertexLoadPastTable{1};
    OccurrenceLimit vertexCommandEnd{1};
    OccurrenceLimit badVertexAddress{4};
    OccurrenceLimit modifiedVertexSlot{1};
    OccurrenceLimit lightCount{1};
    OccurrenceLimit moveWordSegment{1};

    // Triangles and scissor
    OccurrenceLimit triangleSlots{1};
    OccurrenceLimit invertedScissor{1};

    // Triangle traces (PORT_TRILOG, the draw log, PORT_TILE1LOG)
    int trianglesTotal = 0;
    int trianglesClipped = 0;
    OccurrenceLimit bigTriangle{12};
    OccurrenceLimit offscreenDraw{40};
    std::unordered_set<uint64_t> drawsSeen;
    std::unordered_set<uint64_t> texel1Seen;
    OccurrenceLimit floorTriangles{100000};

    // Texture image and tiles
    OccurrenceLimit badTextureImage{4};
    OccurrenceLimit detailTextureImage{3};
    OccurrenceLimit intensity8TextureImage{40};
    OccurrenceLimit subListDump{1};
    OccurrenceLimit badTextureImageContext{2};
    OccurrenceLimit badTextureImageAddress{5};
    OccurrenceLimit tile1Tiles{400};
};

} // namespace Rastra
