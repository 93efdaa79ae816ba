#include "fragments/model_data.h"

extern "C" {

u32 ModelData_FindHeaderAddress(const Fragment* /*fragment*/) {
    return 0;
}

void* ModelData_ResolveAddress(const Fragment* /*fragment*/, u32 /*address*/) {
    return nullptr;
}

uintptr_t ModelData_GetHeader(s32 /*index*/, s32 /*unused*/) {
    return 0;
}

s32 ModelData_ReadHeader(const void* /*header*/, ModelHeaderInfo* /*out*/) {
    return 0;
}

} // extern "C"
