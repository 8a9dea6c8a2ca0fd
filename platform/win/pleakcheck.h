// LW_LEAK_CHECKS is defined where the program is built with the leak check (AddressSanitizer's), for
// the few places that tell it what is not the engine's to free.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define LW_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LW_LEAK_CHECKS 1
#endif
#endif
