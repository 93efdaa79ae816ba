// AddressSanitizer's defaults for every fuzz target: most inputs make many small blocks.
//
// Recording the allocation stack of every block cost more than the parsing, and a 256 MiB quarantine cycled through
// fresh pages; 16 MiB still holds many inputs' frees, and the overflow and use-after-free checks are unchanged. To
// see where a block of a finding was allocated and freed, run its input again with
// ASAN_OPTIONS=malloc_context_size=30 (the environment overrides these).
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=0:quarantine_size_mb=16:max_malloc_fill_size=0";
}
