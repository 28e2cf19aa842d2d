// Temporary program and host directories for end-to-end tests, and byte helpers for
// the host's and the program's files. Test-side only: independent of the code under test.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"

// Little-endian fields in a byte buffer; the buffer grows with zero bytes as needed.
void PutInt8(std::string& bytes, size_t offset, int value);
void PutInt16(std::string& bytes, size_t offset, int value);
void PutInt32(std::string& bytes, size_t offset, int64_t value);
// A length byte then the text; when capacity is given the text is cut to it and the
// rest of the field (capacity bytes after the length) is zero-filled.
void PutString(std::string& bytes, size_t offset, std::string_view text, int capacity = -1);
// Reads of the same; 0 or empty past the end of the buffer.
int GetInt8(std::string_view bytes, size_t offset);   // signed
int GetUint8(std::string_view bytes, size_t offset);  // unsigned
int GetInt16(std::string_view bytes, size_t offset);  // signed
int32_t GetInt32(std::string_view bytes, size_t offset);
// The text of a length-prefixed string (the length byte taken as is, cut at the buffer end).
std::string GetString(std::string_view bytes, size_t offset);

// The lines of CR LF text; a last line without its CR LF is marked "<no CR LF>".
std::vector<std::string> SplitCrlf(const std::string& text);
// The lines, each ended by CR LF.
std::string JoinCrlf(const std::vector<std::string>& lines);

// One room of MANSION.DAT.
struct RoomSpec {
  std::string Name;                      // up to 40 characters
  std::vector<std::string> Description;  // up to 6 lines of up to 80
  std::array<int, 6> Exits{};            // North, South, East, West, Up, Down
};

// One ghost of GHOST.DAT.
struct GhostSpec {
  std::string Name;  // up to 40 characters
  int Gift = 0;      // a byte
  int Times = 0;     // signed 16-bit
};

// Record sizes and field offsets of the files the helpers write.
constexpr int kPlayerRecordSize = 236;
constexpr int kRoomRecordSize = 539;
constexpr int kGhostRecordSize = 44;
constexpr int kRoomDescriptionOffsets[6] = {41, 122, 203, 284, 365, 446};
constexpr int kRoomExitOffsets[6] = {527, 529, 531, 533, 535, 537};
constexpr int kGhostGiftOffset = 41;
constexpr int kGhostTimesOffset = 42;

// The bytes of a room or ghost record, and back.
std::string EncodeRoom(const RoomSpec& room);
RoomSpec DecodeRoom(std::string_view record);
std::string EncodeGhost(const GhostSpec& ghost);
GhostSpec DecodeGhost(std::string_view record);

// The byte that MakePlayerFile puts at offset i of record k.
uint8_t PlayerPatternByte(int k, int i);

// A temporary directory (removed at the end unless GLMR_KEEP_TMP is set) holding
// prog/ with a copy of the program and host/ for the host's files.
class HostFixture {
 public:
  // Copies the binary into prog/ under its own file name; an empty path copies nothing.
  explicit HostFixture(const std::string& binary = GLMR_BINARY);
  HostFixture(const HostFixture&) = delete;
  HostFixture& operator=(const HostFixture&) = delete;

  const std::string& Root() const { return scratch_.Path(); }
  std::string ProgDir() const { return scratch_.File("prog"); }
  std::string HostDir() const { return scratch_.File("host"); }
  // The program's copy in prog/.
  const std::string& Program() const { return program_; }
  // Paths of a file in prog/ and in host/.
  std::string Prog(std::string_view name) const { return ProgDir() + "/" + std::string(name); }
  std::string Host(std::string_view name) const { return HostDir() + "/" + std::string(name); }

  // Options that run the program's copy with these arguments, started in host/ as the
  // host game starts a module.
  PtyOptions RunOptions(std::vector<std::string> args = {}) const;

  // File helpers; a relative path is taken from Root().
  void WriteFile(const std::string& path, std::string_view bytes) const;
  std::optional<std::string> ReadFile(const std::string& path) const;
  bool Exists(const std::string& path) const;
  // Names in a directory, sorted, without "." and "..".
  std::vector<std::string> ListDir(const std::string& path) const;
  // Overwrites bytes at an offset of an existing file (growing it when needed).
  void PatchFile(const std::string& path, size_t offset, std::string_view bytes) const;

  // host/INFO.<node>: each line followed by CR LF.
  void WriteInfo(int node, const std::vector<std::string>& lines) const;

  // host/PLAYER.DAT of count records in the PlayerPatternByte pattern.
  void MakePlayerFile(int count) const;
  // Fields of record k of host/PLAYER.DAT, read and written in place.
  void SetPlayerInt8(int k, int offset, int value) const;
  void SetPlayerInt16(int k, int offset, int value) const;
  void SetPlayerInt32(int k, int offset, int64_t value) const;
  void SetPlayerString(int k, int offset, std::string_view text) const;
  int PlayerInt8(int k, int offset) const;  // signed
  int PlayerInt16(int k, int offset) const;
  int32_t PlayerInt32(int k, int offset) const;
  std::string PlayerString(int k, int offset) const;
  // The 236 bytes of record k (shorter when the file ends early).
  std::string PlayerRecord(int k) const;

  // prog/MANSION.DAT and prog/GHOST.DAT: the given records by number, every other slot
  // zero bytes.
  void WriteMansion(const std::map<int, RoomSpec>& rooms, int slots = 501) const;
  void WriteGhosts(const std::map<int, GhostSpec>& ghosts, int slots = 1002) const;
  // Record n of prog/MANSION.DAT or prog/GHOST.DAT; a blank record past the end.
  RoomSpec ReadRoom(int n) const;
  GhostSpec ReadGhost(int n) const;

 private:
  std::string Resolve(const std::string& path) const;
  std::string ReadRecord(const std::string& path, int size, int n) const;
  // Reads host/PLAYER.DAT, lets change alter its bytes, writes it back.
  template <typename Change>
  void ChangePlayerFile(Change change) const;

  ScratchDir scratch_{"glmr-e2e"};
  std::string program_;
};
