#ifndef GAME_FRAGMENTS_MODEL_DATA_H
#define GAME_FRAGMENTS_MODEL_DATA_H

/* The model fragments: one per 3D model (species 1-151, the decoy doll, the ball), each linked to run at
 * 0x8FF00000, whose only code is an entry that returns the address of the fragment's model header. The header
 * names the model's layouts and animation tracks. Its address is the game's data: it is read at run time from the
 * entry code of the fragment at hand (the LUI/ADDIU pair that builds it), never kept in a table of our own. */

#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/memmap.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MODEL_COUNT 153
#define MODEL_DECOY_DOLL 152
#define MODEL_VORP_BALL 153
/* Model n is fragment MODEL_FRAGMENT_BASE + n of the fragment entry table. */
#define MODEL_FRAGMENT_BASE 105
#define MODEL_LINK_ADDRESS 0x8FF00000u
/* Instruction words after the fragment header searched for the pair. */
#define MODEL_HEADER_SCAN_WORDS 12

/* The model header's fields (big-endian in the fragment; 20 bytes read). */
typedef struct {
    u16 modelId;
    u8 extra; /* copied into the loaded model unread */
    u8 layoutCount;
    u8 transformCount;
    u8 eventTrackCount;
    u32 layouts;         /* console address of the layout addresses, one u32 each */
    u32 transformTracks; /* console address of the transform track addresses */
    u32 eventTracks;     /* console address of the event track addresses */
} ModelHeaderInfo;

/* The console address that the fragment's code builds with its first LUI/ADDIU pair (same register) among the
 * first MODEL_HEADER_SCAN_WORDS words after the 32-byte header; 0 when there is none. */
u32 ModelData_FindHeaderAddress(const Fragment* fragment);
/* A console address of the fragment's link window as a host pointer: through the fragment's own data blob when it
 * has one (two models can be loaded at once, both linked at the same address), else as a plain console address.
 * Null when neither resolves it. */
void* ModelData_ResolveAddress(const Fragment* fragment, u32 address);
/* The entry of every model fragment row: for index 0 the console address of the header of the model fragment
 * mapped at MODEL_LINK_ADDRESS, else 0. The second argument is ignored. */
uintptr_t ModelData_GetHeader(s32 index, s32 unused);
/* The entries that the fragment table names for the model rows, one per model (species 001-151, the decoy doll, the
 * ball). The console's differ only in the address they return; here each reads it from the fragment at hand, so
 * all behave as ModelData_GetHeader. */
// clang-format off
#define MODEL_SPECIES_NUMBERS(X) \
    X(001) X(002) X(003) X(004) X(005) X(006) X(007) X(008) X(009) X(010) X(011) X(012) X(013) X(014) X(015) \
    X(016) X(017) X(018) X(019) X(020) X(021) X(022) X(023) X(024) X(025) X(026) X(027) X(028) X(029) X(030) \
    X(031) X(032) X(033) X(034) X(035) X(036) X(037) X(038) X(039) X(040) X(041) X(042) X(043) X(044) X(045) \
    X(046) X(047) X(048) X(049) X(050) X(051) X(052) X(053) X(054) X(055) X(056) X(057) X(058) X(059) X(060) \
    X(061) X(062) X(063) X(064) X(065) X(066) X(067) X(068) X(069) X(070) X(071) X(072) X(073) X(074) X(075) \
    X(076) X(077) X(078) X(079) X(080) X(081) X(082) X(083) X(084) X(085) X(086) X(087) X(088) X(089) X(090) \
    X(091) X(092) X(093) X(094) X(095) X(096) X(097) X(098) X(099) X(100) X(101) X(102) X(103) X(104) X(105) \
    X(106) X(107) X(108) X(109) X(110) X(111) X(112) X(113) X(114) X(115) X(116) X(117) X(118) X(119) X(120) \
    X(121) X(122) X(123) X(124) X(125) X(126) X(127) X(128) X(129) X(130) X(131) X(132) X(133) X(134) X(135) \
    X(136) X(137) X(138) X(139) X(140) X(141) X(142) X(143) X(144) X(145) X(146) X(147) X(148) X(149) X(150) \
    X(151)
// clang-format on
#define MODEL_DECLARE_SPECIES_ACCESSOR(n) uintptr_t Species##n##Model_GetHeader(s32 index, s32 unused);
MODEL_SPECIES_NUMBERS(MODEL_DECLARE_SPECIES_ACCESSOR)
#undef MODEL_DECLARE_SPECIES_ACCESSOR
uintptr_t DecoyDollModel_GetHeader(s32 index, s32 unused);
uintptr_t VorpBallModel_GetHeader(s32 index, s32 unused);
/* Reads a header in console form; 0 when header is null. */
s32 ModelData_ReadHeader(const void* header, ModelHeaderInfo* out);

#ifdef __cplusplus
}
#endif

#endif
