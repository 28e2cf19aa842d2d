// Placeholders until the host link lands; the owner deletes each as it is built.
#include <cstdlib>
#include "host/colour_codes.h"
#include "host/drop_file.h"
#include "host/module_list.h"
#include "host/news.h"
#include "host/player_record.h"
// Gives the linker a definition for the host functions and globals. The globals are ordinary
// objects that can be read and written, while a call to a function ends the program.
uint8_t PendingBacktick = 0;
// std::abort does not return, so a body with a return type needs no return statement.
std::string TranslateColourChar(char) { std::abort(); }
std::string TranslateColourCodes(const std::string&) { std::abort(); }
void ShowTitle(const std::string&) { std::abort(); }
// One definition per program: this object and the functions around it cannot be linked together
// with another file that defines them.
DropInfo Drop;
const char* const HostStatusWord = "TRUE";
const char* const HostStatusNegative = "FALSE";
void InitHostLink() { std::abort(); }
bool ReadDropFile() { std::abort(); }
void WriteDropFile() { std::abort(); }
void InterpretDropLines(const std::array<std::string, 14>&) { std::abort(); }
std::array<std::string, 14> BuildDropLines() { std::abort(); }
bool Rip() { std::abort(); }
void SetRip(bool) { std::abort(); }
bool Fairy() { std::abort(); }
void SetFairy(bool) { std::abort(); }
bool Fossil() { std::abort(); }
void SetFossil(bool) { std::abort(); }
bool HostStatus() { std::abort(); }
void SetHostStatus(bool) { std::abort(); }
bool CleanMode() { std::abort(); }
void SetCleanMode(bool) { std::abort(); }
// Aborts although Drop has a RecordLoaded field, so a caller cannot take a default value for an
// answer.
bool RecordLoaded() { std::abort(); }
void SetRecordLoaded(bool) { std::abort(); }
int16_t EntryMinutes() { std::abort(); }
void SetEntryMinutes(int16_t) { std::abort(); }
PlayerRecord Player;
// GetByte and SetByte need no body here: they are inline in the header and work on Player.Bytes.
int16_t PlayerRecord::GetInt16(size_t) const { std::abort(); }
void PlayerRecord::SetInt16(size_t, int16_t) { std::abort(); }
int32_t PlayerRecord::GetInt32(size_t) const { std::abort(); }
void PlayerRecord::SetInt32(size_t, int32_t) { std::abort(); }
void LoadPlayerRecord() { std::abort(); }
void SavePlayerRecord() { std::abort(); }
// The parameter types have to match host/player_record.h: another type would make a new overload
// and leave the declared function undefined at link time.
int16_t HitPoints() { std::abort(); }
void SetHitPoints(int16_t) { std::abort(); }
int16_t MaxHitPoints() { std::abort(); }
int16_t Level() { std::abort(); }
void SetLevel(int16_t) { std::abort(); }
int32_t Experience() { std::abort(); }
void SetExperience(int32_t) { std::abort(); }
int8_t CharacterClass() { std::abort(); }
std::string WeaponName() { std::abort(); }
void AddGiftValue1(int16_t) { std::abort(); }
void AddGiftValue2(int16_t) { std::abort(); }
void AddGiftValue3(int16_t) { std::abort(); }
void AddGiftValue4(int16_t) { std::abort(); }
void AddGiftValue5(int16_t) { std::abort(); }
void AddGiftValue6(int16_t) { std::abort(); }
void AddGiftValue7(int16_t) { std::abort(); }
void AddGiftValue12(int16_t) { std::abort(); }
void AddGiftValue14(int32_t) { std::abort(); }
void AddMaxHitPoints(int16_t) { std::abort(); }
void AddHitPoints(int16_t) { std::abort(); }
void SetGiftFlag9(bool) { std::abort(); }
void SetGiftFlag11(bool) { std::abort(); }
void SetGiftFlag13(bool) { std::abort(); }
void SetGiftFlag17(bool) { std::abort(); }
void ApplyFatalGift() { std::abort(); }
// A const at namespace scope is private to its file by default; the extern declaration in
// host/news.h makes this one visible to the linker.
const char* const NewsSeparator = "";
void WriteNews(const std::string&, bool) { std::abort(); }
void InstallCommand() { std::abort(); }
void UninstallCommand() { std::abort(); }
void InstallModule(const std::string&, const std::string&, const std::string&) { std::abort(); }
void UninstallModule(const std::string&, const std::string&, const std::string&) { std::abort(); }
