// Placeholders until the data files land; the owner deletes each as it is built.
#include <cstdlib>
#include "data/records.h"
#include "data/visit_file.h"
const char* const RoomFileName = "MANSION.DAT";
const char* const GhostFileName = "GHOST.DAT";
const char* const VisitFileName = "GLMR.DAT";
void DecodeRoom(const uint8_t*, RoomRecord&) { std::abort(); }
void EncodeRoom(const RoomRecord&, uint8_t*) { std::abort(); }
void DecodeGhost(const uint8_t*, GhostRecord&) { std::abort(); }
void EncodeGhost(const GhostRecord&, uint8_t*) { std::abort(); }
std::unique_ptr<RoomRecord> RoomBuffer;
std::unique_ptr<GhostRecord> GhostBuffer;
RoomRecord TargetRoom;
GhostRecord TargetGhost;
uint16_t RoomCount() { std::abort(); }
uint16_t GhostCount() { std::abort(); }
void LoadRoom(int16_t) { std::abort(); }
void SaveRoom(int16_t) { std::abort(); }
void LoadTargetRoom(int16_t) { std::abort(); }
void LoadGhost(int16_t) { std::abort(); }
void SaveGhost(int16_t) { std::abort(); }
void LoadTargetGhost(int16_t) { std::abort(); }
void CreateRoomFile() { std::abort(); }
void CreateGhostFile() { std::abort(); }
bool HasVisitedToday() { std::abort(); }
void ExpireVisitFile() { std::abort(); }
bool FindOrAddVisitor() { std::abort(); }
std::string VisitName() { std::abort(); }
