// Placeholders until the field editors land; the owner deletes each as it is built.
#include <cstdlib>
#include "door/door.h"
std::string DoorEditString(const std::string&, const std::string&, int) { std::abort(); }
int32_t DoorEditNumber(int32_t, int32_t, int32_t, int32_t, int32_t) { std::abort(); }
std::string DoorAskDirectory(const std::string&) { std::abort(); }
