// Placeholders until the links land; the owner deletes each as it is built.
#include <cstdlib>
#include "door/door.h"
#include "door/io.h"
void DoorConnect() { std::abort(); }
void DoorSetLocal(bool) { std::abort(); }
bool DoorIsLocal() { std::abort(); }
void DoorSetActive(bool) { std::abort(); }
bool DoorIsActive() { std::abort(); }
// Neither the message nor the number is used: the process ends by SIGABRT, with nothing printed
// from here.
void DoorFatal(const std::string&, int) { std::abort(); }
void DoorFlush() { std::abort(); }
void RemoteSend(std::string_view) { std::abort(); }
void DoorCheckLimits() { std::abort(); }
bool HasLocalTerminal() { std::abort(); }
void LocalTerminalWrite(std::string_view) { std::abort(); }
void LocalTerminalFlush() { std::abort(); }
bool StderrIsCaller() { std::abort(); }
void LinkShutdown() { std::abort(); }
uint8_t DoorReadKey() { std::abort(); }
char DoorPromptKey(char, const std::string&, const std::string&) { std::abort(); }
// Both record editors call this a second time after a 0 to get the scan code, so they rely on the
// two arriving in successive calls.
uint8_t ReadLocalKey() { std::abort(); }
