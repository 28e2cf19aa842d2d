/*
 * Lets callers of the spine link; calling any function here aborts.
 */
#include <cstdlib>
#include "core/spine.h"
void Main() { std::abort(); }
void ScanCommandWords() { std::abort(); }
void DoorOpen() { std::abort(); }
void ExitHook() { std::abort(); }
