// jemalloc's settings for TaviServer (read once, before the first allocation;
// the environment's MALLOC_CONF adds to them). Each thread keeps a small cache
// of freed blocks up to 1 KiB, the sizes of messages and their texts: enough
// for the session, dispatcher and sender threads to skip the arena locks, and
// little memory in the threads of idle sessions. Visible outside the program
// (the build hides its symbols), so that the library finds it in place of its own.
extern "C" {
__attribute__((used, visibility("default"))) const char* malloc_conf = "tcache_max:1024,tcache_nslots_small_max:16,tcache_nslots_large:1";
}
