/*
 * Builds the directories and binary data files a program under test runs against, and reads them
 * back for checking. Free functions put and get little-endian integers and length-prefixed strings
 * in a byte string, and the room and ghost codecs are built on them. The fixture's methods work on
 * whole files: they load one, change or cut out a record by its zero-based number, and write the
 * result back. Nothing is cached between calls, so a read sees what the program last wrote.
 */
#include "tests/support/host_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Only lengthens, filling with zeros, so a put beyond the end pads the gap and one inside the
// string leaves the size alone.
void Grow(std::string& bytes, size_t size) {
  if (bytes.size() < size) bytes.resize(size, '\0');
}

}  // namespace

std::string JoinCrlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Undoes JoinCrlf. An unterminated tail is marked so that a comparison shows the missing line end:
// "a\r\nb" gives "a" and "b<no CR LF>". Empty text gives no lines.
std::vector<std::string> SplitCrlf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void PutInt8(std::string& bytes, size_t offset, int value) {
  Grow(bytes, offset + 1);
  bytes[offset] = static_cast<char>(value & 0xFF);
}

// Low byte first, higher bits dropped: 0x1234 is stored as 34 12, and -2 as FE FF.
void PutInt16(std::string& bytes, size_t offset, int value) {
  Grow(bytes, offset + 2);
  for (int i = 0; i < 2; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The 64-bit parameter lets a test pass values above the signed 32-bit range; 0xFFFFFFFF is stored
// as four FF bytes, which GetInt32 reads back as -1.
void PutInt32(std::string& bytes, size_t offset, int64_t value) {
  Grow(bytes, offset + 4);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Stores a length byte, then the text. With a capacity of 0 or more the text is cut to fit and the
// rest of the field is zeroed, so no older text lingers: "abc" with capacity 5 becomes 03 'a' 'b'
// 'c' 00 00. A negative capacity makes the field as long as the text and leaves the bytes after it
// alone.
void PutString(std::string& bytes, size_t offset, std::string_view text, int capacity) {
  if (capacity >= 0 && text.size() > static_cast<size_t>(capacity)) text = text.substr(0, capacity);
  // The length must fit in its single byte.
  if (text.size() > 255) text = text.substr(0, 255);
  size_t field = capacity >= 0 ? static_cast<size_t>(capacity) : text.size();
  Grow(bytes, offset + 1 + field);
  bytes[offset] = static_cast<char>(text.size());
  std::fill(bytes.begin() + offset + 1, bytes.begin() + offset + 1 + field, '\0');
  std::copy(text.begin(), text.end(), bytes.begin() + offset + 1);
}

int GetUint8(std::string_view bytes, size_t offset) {
  return offset < bytes.size() ? static_cast<uint8_t>(bytes[offset]) : 0;
}

int GetInt8(std::string_view bytes, size_t offset) {
  return static_cast<int8_t>(GetUint8(bytes, offset));
}

// Bytes past the end count as zero, as GetUint8 has it. The cast restores the sign: FE FF gives
// 0xFFFE, so -2.
int GetInt16(std::string_view bytes, size_t offset) {
  return static_cast<int16_t>(GetUint8(bytes, offset) | (GetUint8(bytes, offset + 1) << 8));
}

int32_t GetInt32(std::string_view bytes, size_t offset) {
  uint32_t v = 0;
  // Widened to unsigned first, because shifting a top byte of 0x80 or more by 24 would overflow an
  // int.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(GetUint8(bytes, offset + i)) << (8 * i);
  return static_cast<int32_t>(v);
}

std::string GetString(std::string_view bytes, size_t offset) {
  if (offset >= bytes.size()) return {};
  size_t length = GetUint8(bytes, offset);
  // A length byte that claims more than is left yields just the bytes present.
  return std::string(bytes.substr(offset + 1, length));
}

std::string EncodeRoom(const RoomSpec& room) {
  std::string record(kRoomRecordSize, '\0');
  PutString(record, 0, room.Name, 40);
  // Lines after the sixth are dropped; missing ones stay zero, which decodes as empty strings.
  for (size_t i = 0; i < 6 && i < room.Description.size(); ++i)
    PutString(record, kRoomDescriptionOffsets[i], room.Description[i], 80);
  for (int i = 0; i < 6; ++i) PutInt16(record, kRoomExitOffsets[i], room.Exits[i]);
  return record;
}

RoomSpec DecodeRoom(std::string_view record) {
  RoomSpec room;
  // 41 bytes are the length byte and 40 characters. Cutting there keeps a bad length from running
  // into the next field: a length of 200 still gives at most 40 characters.
  room.Name = GetString(record.substr(0, std::min<size_t>(record.size(), 41)), 0);
  for (size_t offset : kRoomDescriptionOffsets) {
    // substr throws when its start lies past the end, so a line missing from a short record
    // becomes an empty string instead.
    room.Description.push_back(offset < record.size() ? GetString(record.substr(offset, 81), 0)
                                                      : std::string());
  }
  for (int i = 0; i < 6; ++i) room.Exits[i] = GetInt16(record, kRoomExitOffsets[i]);
  return room;
}

std::string EncodeGhost(const GhostSpec& ghost) {
  std::string record(kGhostRecordSize, '\0');
  PutString(record, 0, ghost.Name, 40);
  PutInt8(record, kGhostGiftOffset, ghost.Gift);
  PutInt16(record, kGhostTimesOffset, ghost.Times);
  return record;
}

GhostSpec DecodeGhost(std::string_view record) {
  GhostSpec ghost;
  ghost.Name = GetString(record.substr(0, std::min<size_t>(record.size(), 41)), 0);
  // Gift is read unsigned, 0 to 255, while Times keeps its sign.
  ghost.Gift = GetUint8(record, kGhostGiftOffset);
  ghost.Times = GetInt16(record, kGhostTimesOffset);
  return ghost;
}

// The remainder is 0 to 126, so with the top bit set the result runs from 0x80 to 0xFE: k = 1, i =
// 100 gives 137 % 127 = 10, hence 0x8A.
uint8_t PlayerPatternByte(int k, int i) {
  // Differs from record to record and from offset to offset, never zero.
  return static_cast<uint8_t>(0x80 | ((k * 37 + i) % 127));
}

HostFixture::HostFixture(const std::string& binary) {
  // Without a root there is nowhere to build, so no directory is made and no program copied.
  if (Root().empty()) return;
  fs::create_directory(ProgDir());
  fs::create_directory(HostDir());
  if (!binary.empty()) {
    program_ = Prog(fs::path(binary).filename().string());
    std::error_code ec;
    fs::copy_file(binary, program_, ec);
    if (ec) ADD_FAILURE() << "cannot copy " << binary << ": " << ec.message();
    // copy_file keeps the permission bits; make sure the copy can run all the same.
    chmod(program_.c_str(), 0755);
  }
}

PtyOptions HostFixture::RunOptions(std::vector<std::string> args) const {
  PtyOptions options;
  // The copied program's path comes first, as argv[0]; the given arguments follow in order.
  options.Argv.push_back(program_);
  for (auto& a : args) options.Argv.push_back(std::move(a));
  options.Directory = HostDir();
  return options;
}

std::string HostFixture::Resolve(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  return Root() + "/" + path;
}

void HostFixture::WriteFile(const std::string& path, std::string_view bytes) const {
  std::ofstream out(Resolve(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open is reported here too, since writing to an unopened stream sets its fail state.
  if (!out) ADD_FAILURE() << "cannot write " << Resolve(path);
}

std::optional<std::string> HostFixture::ReadFile(const std::string& path) const {
  std::ifstream in(Resolve(path), std::ios::binary);
  // Keeps a file that can't be opened apart from an empty one, which gives an empty string.
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HostFixture::Exists(const std::string& path) const {
  std::error_code ec;
  return fs::exists(Resolve(path), ec);
}

std::vector<std::string> HostFixture::ListDir(const std::string& path) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Resolve(path), ec))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare the list directly. A directory that
  // can't be opened gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes outside the patch are kept. A missing file counts as empty, so it is created with zeros up
// to offset.
void HostFixture::PatchFile(const std::string& path, size_t offset, std::string_view bytes) const {
  std::string content = ReadFile(path).value_or("");
  Grow(content, offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), content.begin() + offset);
  WriteFile(path, content);
}

void HostFixture::WriteInfo(int node, const std::vector<std::string>& lines) const {
  WriteFile(Host("INFO." + std::to_string(node)), JoinCrlf(lines));
}

void HostFixture::MakePlayerFile(int count) const {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count) * kPlayerRecordSize);
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < kPlayerRecordSize; ++i) bytes.push_back(static_cast<char>(PlayerPatternByte(k, i)));
  WriteFile(Host("PLAYER.DAT"), bytes);
}

// Loads the player file, lets change edit it in memory and writes it all back. Unlike PatchFile it
// reports a missing file as a test failure and creates nothing.
template <typename Change>
void HostFixture::ChangePlayerFile(Change change) const {
  std::optional<std::string> bytes = ReadFile(Host("PLAYER.DAT"));
  if (!bytes) {
    ADD_FAILURE() << "no " << Host("PLAYER.DAT");
    return;
  }
  change(*bytes);
  WriteFile(Host("PLAYER.DAT"), *bytes);
}

void HostFixture::SetPlayerInt8(int k, int offset, int value) const {
  // Record k starts k whole records into the file, and offset counts from there; the other setters
  // place their values the same way.
  ChangePlayerFile([&](std::string& b) { PutInt8(b, size_t(k) * kPlayerRecordSize + offset, value); });
}

void HostFixture::SetPlayerInt16(int k, int offset, int value) const {
  ChangePlayerFile([&](std::string& b) { PutInt16(b, size_t(k) * kPlayerRecordSize + offset, value); });
}

void HostFixture::SetPlayerInt32(int k, int offset, int64_t value) const {
  ChangePlayerFile([&](std::string& b) { PutInt32(b, size_t(k) * kPlayerRecordSize + offset, value); });
}

void HostFixture::SetPlayerString(int k, int offset, std::string_view text) const {
  ChangePlayerFile([&](std::string& b) { PutString(b, size_t(k) * kPlayerRecordSize + offset, text); });
}

std::string HostFixture::ReadRecord(const std::string& path, int size, int n) const {
  std::string bytes = ReadFile(path).value_or("");
  size_t start = static_cast<size_t>(n) * size;
  // A record past the end comes back empty, and a truncated last one comes back short; the getters
  // then read the absent bytes as zero.
  if (start >= bytes.size()) return {};
  return bytes.substr(start, size);
}

std::string HostFixture::PlayerRecord(int k) const {
  return ReadRecord(Host("PLAYER.DAT"), kPlayerRecordSize, k);
}

int HostFixture::PlayerInt8(int k, int offset) const { return GetInt8(PlayerRecord(k), offset); }

int HostFixture::PlayerInt16(int k, int offset) const { return GetInt16(PlayerRecord(k), offset); }

int32_t HostFixture::PlayerInt32(int k, int offset) const {
  return GetInt32(PlayerRecord(k), offset);
}

std::string HostFixture::PlayerString(int k, int offset) const {
  return GetString(PlayerRecord(k), offset);
}

// The file holds at least slots records, zero where no room is given. A higher key extends it:
// room 7 with 3 slots makes 8 records.
void HostFixture::WriteMansion(const std::map<int, RoomSpec>& rooms, int slots) const {
  std::string bytes(static_cast<size_t>(slots) * kRoomRecordSize, '\0');
  for (const auto& [n, room] : rooms) {
    std::string record = EncodeRoom(room);
    Grow(bytes, static_cast<size_t>(n + 1) * kRoomRecordSize);
    std::copy(record.begin(), record.end(), bytes.begin() + static_cast<size_t>(n) * kRoomRecordSize);
  }
  WriteFile(Prog("MANSION.DAT"), bytes);
}

// Laid out like the mansion file: zero records for unused numbers, and more than slots records if
// a key needs them.
void HostFixture::WriteGhosts(const std::map<int, GhostSpec>& ghosts, int slots) const {
  std::string bytes(static_cast<size_t>(slots) * kGhostRecordSize, '\0');
  for (const auto& [n, ghost] : ghosts) {
    std::string record = EncodeGhost(ghost);
    Grow(bytes, static_cast<size_t>(n + 1) * kGhostRecordSize);
    std::copy(record.begin(), record.end(), bytes.begin() + static_cast<size_t>(n) * kGhostRecordSize);
  }
  WriteFile(Prog("GHOST.DAT"), bytes);
}

// A room beyond the end of the file, or a missing file, decodes to empty strings and zero exits
// without a test failure.
RoomSpec HostFixture::ReadRoom(int n) const {
  return DecodeRoom(ReadRecord(Prog("MANSION.DAT"), kRoomRecordSize, n));
}

GhostSpec HostFixture::ReadGhost(int n) const {
  return DecodeGhost(ReadRecord(Prog("GHOST.DAT"), kGhostRecordSize, n));
}
