/*
 * Converts a mansion between the bytes of the room and ghost files, a MansionData in memory and an
 * editable UTF-8 text, and checks how its rooms hang together. Bytes come in through
 * DecodeMansionFiles and leave through the two Encode functions; text leaves through
 * FormatMansionText and comes back through ParseMansionText, which runs one Parser over the lines.
 * FormatValue and Parser::Text are inverses, so a change to quoting or escaping has to be made in
 * both. ReachableRooms walks the exits and feeds UnreachableRooms, which in turn feeds
 * MansionWarnings.
 */
#include "data/mansion_text.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>

#include "door/door.h"

namespace {

// The position of a word is its index into RoomRecord::Exit, both when exits are written and when
// they are read, so reordering the words would turn the exits of existing texts. They must stay
// lower case, because keys are lowered before the comparison.
constexpr const char* kExitKeys[6] = {"north", "south", "east", "west", "up", "down"};

// Each line starts with '#', so the parser skips the header when the text is read back. The limits
// in it are prose copies of those the parser enforces and have to change along with them.
const char kHeader[] =
    "# A mansion for the module: rooms of MANSION.DAT and ghosts of GHOST.DAT.\n"
    "# Read it back with: glmr-mansion import THIS-FILE DIRECTORY\n"
    "#\n"
    "# rooms and ghosts give the record slots of each file (at least 501 and 1002).\n"
    "# [room N]: name (at most 40 characters), up to six description lines 'line'\n"
    "#   (at most 80 characters; keep typed ones within 75), and the exits north,\n"
    "#   south, east, west, up, down: the number of the room they lead to (0: none).\n"
    "#   Room 1 is the entrance; every walk through the mansion starts there.\n"
    "# [ghost N]: name, gift (kind 0..255) and times (amount -32768..32767).\n"
    "#   Gift kinds: 0 and 20+ nothing; 1-7, 12, 14 raise a player value by times;\n"
    "#   15 maximum hit points, 16 hit points by times; 8 fairy; 9, 11, 13, 17\n"
    "#   flags; 10 takes a level; 18 is fatal; 19 takes a level and is fatal.\n"
    "# Colour codes are typed as in the host game: `0 bright green, `2 green, ...\n"
    "# A value in double quotes keeps spaces at its ends. \\\\ is a backslash and\n"
    "# \\xNN the byte NN (hexadecimal) for control characters.\n";

// CP437 bytes as a value of the text form.
std::string FormatValue(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    // The parser refuses control bytes in any shape but this one. 0x1B comes out as \x1B: 0x1B >>
    // 4 is 1, and 0x1B & 15 is 11, the digit B.
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == '\\') {
      // Doubled so that stored text reading \x41 comes back as those four characters and not as
      // the letter A.
      out += "\\\\";
    } else {
      AppendUtf8(out, Cp437ToUnicode(c));
    }
  }
  // The parser trims blanks around a value and then strips one outer pair of quotes. Values that
  // either step would damage get a pair to lose: a name that is a single quote is written as
  // three. A quote only at the end needs nothing, as quotes are stripped only in pairs.
  bool quote = !bytes.empty() && (bytes.front() == ' ' || bytes.back() == ' ' || bytes.front() == '"');
  return quote ? "\"" + out + "\"" : out;
}

void AppendEntry(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += value.empty() ? " =" : " = ";
  out += value;
  out += '\n';
}

// The result is a view into the same characters, so it lives no longer than the text passed in.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters pass through
// intact.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A whole decimal number with an optional sign; nothing else, no overflow.
std::optional<int64_t> ParseNumber(std::string_view s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // Refuses an empty text and a lone sign. Twelve digits stay far inside int64_t, so the loop
  // below cannot overflow; leading zeros count towards the twelve.
  if (i == s.size() || s.size() - i > 12) return std::nullopt;
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + (s[i] - '0');
  }
  return negative ? -value : value;
}

// Parses one text file line by line into a copy of the data.
class Parser {
 public:
  Parser(MansionTextError& error) : error_(error) {}

  bool Run(std::string_view text, MansionData& data) {
    // Some editors put a UTF-8 byte order mark first; left in place it would become part of the
    // first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t start = 0;
    int number = 0;
    // With <= an empty text still counts as one line, and so does the empty rest after a final
    // newline. The loop ends once start is one past the end.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      line_ = ++number;
      if (!Line(line)) return false;
      start = end + 1;
    }
    // Reached only when every line was accepted, which is what leaves the caller's data alone on
    // an error. The result replaces that data as a whole; nothing is merged.
    data = std::move(data_);
    return true;
  }

 private:
  enum class Block { Top, Room, Ghost };

  // The only place that writes to the error. It returns false so that a caller can report and give
  // up in one statement.
  bool Fail(std::string message) {
    error_.Line = line_;
    error_.Message = std::move(message);
    return false;
  }

  // Numbers up to the play minimum are accepted even if the text gives fewer slots: with rooms = 3
  // a block [room 500] is still valid, and EncodeRoomFile makes room for it.
  int32_t RoomLimit() const { return std::max(data_.RoomSlots, MinRoomSlots); }
  int32_t GhostLimit() const { return std::max(data_.GhostSlots, MinGhostSlots); }

  bool Line(std::string_view raw) {
    std::string_view line = Trim(raw);
    // A '#' starts a comment only at the start of a line; after a value it belongs to the value.
    if (line.empty() || line.front() == '#') return true;
    if (line.front() == '[') return Header(line);
    // Split at the first '=', so a value may contain further ones.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      return Fail("expected 'key = value', '[room N]' or '[ghost N]', found '" + std::string(line) + "'");
    std::string key = Lower(Trim(line.substr(0, eq)));
    std::string_view value = Trim(line.substr(eq + 1));
    switch (block_) {
      case Block::Top:
        return TopEntry(key, value);
      case Block::Room:
        return RoomEntry(key, value);
      case Block::Ghost:
        return GhostEntry(key, value);
    }
    return true;
  }

  bool Header(std::string_view line) {
    // A line holding only '[' fails here too, which guarantees the two brackets that the next line
    // cuts off.
    if (line.back() != ']') return Fail("a block header ends with ']'");
    std::string_view inner = Trim(line.substr(1, line.size() - 2));
    size_t space = inner.find_first_of(" \t");
    std::string kind = Lower(inner.substr(0, space));
    std::string_view digits = space == std::string_view::npos ? "" : Trim(inner.substr(space));
    if (kind != "room" && kind != "ghost")
      return Fail("unknown block '[" + std::string(inner) + "]'; expected [room N] or [ghost N]");
    std::optional<int64_t> n = ParseNumber(digits);
    // The test of n comes first because digits may be empty, and front() needs a character. Signs
    // are refused although ParseNumber takes them, so the number is not negative from here on.
    if (!n || digits.front() == '-' || digits.front() == '+')
      return Fail("'[" + std::string(inner) + "]' needs a record number");
    bool room = kind == "room";
    int64_t limit = room ? RoomLimit() : GhostLimit();
    if (*n >= limit)
      return Fail(kind + " " + std::to_string(*n) + " is outside 0.." + std::to_string(limit - 1) + " (" +
                  (room ? "rooms = " : "ghosts = ") + std::to_string(limit) + ")");
    std::map<int, int>& seen = room ? roomLines_ : ghostLines_;
    // emplace keeps the line of the first block with this number, which the message quotes when a
    // second one turns up.
    auto [at, fresh] = seen.emplace(int(*n), line_);
    if (!fresh) return Fail(kind + " " + std::to_string(*n) + " is given twice (first at line " +
                            std::to_string(at->second) + ")");
    // From the first header on block_ does not return to Top, so rooms and ghosts can be set only
    // before any block. That keeps the limits fixed while record numbers and exits are checked
    // against them.
    block_ = room ? Block::Room : Block::Ghost;
    record_ = int(*n);
    keys_.clear();
    lines_ = 0;
    // The record exists from its header on, so a block without entries still yields a blank record
    // in the map.
    if (room) data_.Rooms[record_] = RoomRecord{};
    else data_.Ghosts[record_] = GhostRecord{};
    return true;
  }

  // Each key once per block (description lines aside).
  bool Once(const std::string& key) {
    if (std::find(keys_.begin(), keys_.end(), key) != keys_.end())
      return Fail("'" + key + "' is given twice in this block");
    keys_.push_back(key);
    return true;
  }

  // Sets out only on success. Callers pass bounds that fit the field they fill, so their narrowing
  // casts lose nothing.
  bool Integer(const std::string& key, std::string_view value, int64_t low, int64_t high, int64_t& out) {
    std::optional<int64_t> n = ParseNumber(value);
    if (!n) return Fail(key + " = '" + std::string(value) + "' is not a whole number");
    if (*n < low || *n > high)
      return Fail(key + " = " + std::to_string(*n) + " is outside " + std::to_string(low) + ".." +
                  std::to_string(high));
    out = *n;
    return true;
  }

  // A value of the text form as CP437 bytes of at most capacity characters.
  bool Text(const std::string& what, std::string_view value, size_t capacity, std::string& out) {
    // The size check keeps a value of one quote character from being taken for a pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!CheckControls(what, value)) return false;
    std::string bytes, literal;
    for (size_t i = 0; i < value.size(); ++i) {
      char c = value[i];
      if (c != '\\') {
        literal += c;
      } else if (i + 1 < value.size() && value[i + 1] == '\\') {
        literal += '\\';
        ++i;
      } else if (i + 3 < value.size() && value[i + 1] == 'x' && HexDigit(value[i + 2]) >= 0 &&
                 HexDigit(value[i + 3]) >= 0) {
        // The text gathered so far has to be converted before the raw byte is appended, or the
        // byte would end up ahead of characters that precede it.
        if (!Convert(what, literal, bytes)) return false;
        bytes += char(HexDigit(value[i + 2]) * 16 + HexDigit(value[i + 3]));
        i += 3;
      } else {
        return Fail(what + ": a backslash starts \\\\ (a backslash) or \\xNN (the byte NN)");
      }
    }
    if (!Convert(what, literal, bytes)) return false;
    // Measured after conversion, so a character counts once however many UTF-8 bytes it takes:
    // three block characters and 39 digits are 42 characters, though 48 bytes.
    if (bytes.size() > capacity)
      return Fail(what + " is " + std::to_string(bytes.size()) + " characters long; at most " +
                  std::to_string(capacity));
    out = std::move(bytes);
    return true;
  }

  bool Convert(const std::string& what, std::string& literal, std::string& bytes) {
    std::string converted;
    if (!Utf8ToCp437(literal, converted)) return Fail(what + ": " + Unconvertible(literal));
    bytes += converted;
    literal.clear();
    return true;
  }

  // Judges by the lead byte alone. A stray continuation byte counts as length 1, so scanning moves
  // on through broken text.
  static size_t Utf8Length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

  // Why a literal text has no CP437 form: the first character that has none.
  static std::string Unconvertible(const std::string& literal) {
    for (size_t i = 0; i < literal.size();) {
      size_t len = Utf8Length(uint8_t(literal[i]));
      // substr stops at the end of the text, so a character cut short there is smaller than len
      // and is reported as invalid UTF-8.
      std::string one = literal.substr(i, len), ignored;
      if (!Utf8ToCp437(one, ignored))
        return len == 1 || one.size() < len ? "the text is not valid UTF-8" : "'" + one + "' has no CP437 form";
      i += len;
    }
    return "the text is not valid UTF-8";
  }

  // Control bytes come only from \xNN: one typed or pasted as its picture would
  // act as a screen command wherever the text is shown.
  bool CheckControls(const std::string& what, std::string_view value) {
    for (size_t i = 0; i < value.size();) {
      unsigned char c = value[i];
      if (c == '\\' && i + 1 < value.size()) {
        // Steps over an escape without judging it. A malformed one may carry i past the end, which
        // just ends the loop; Text refuses it afterwards.
        i += value[i + 1] == 'x' ? 4 : 2;
        continue;
      }
      size_t len = Utf8Length(c);
      std::string one(value.substr(i, len)), byte;
      i += len;
      // Characters without a CP437 form are left for Convert, which reports them with their own
      // message.
      if (!Utf8ToCp437(one, byte) || byte.size() != 1) continue;
      uint8_t b = uint8_t(byte[0]);
      if (b >= 0x20 && b != 0x7F) continue;
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(b));
      if (c < 0x80) return Fail(what + ": a control character (byte " + hex + "); write " + hex + " if it is meant");
      return Fail(what + ": '" + one + "' stands for the control byte " + hex + "; write " + hex + " if it is meant");
    }
    return true;
  }

  bool TopEntry(const std::string& key, std::string_view value) {
    if (key != "rooms" && key != "ghosts")
      return Fail("unknown key '" + key + "' before the first block; expected rooms or ghosts");
    if (!Once(key)) return false;
    int64_t n = 0;
    if (!Integer(key, value, 0, MaxSlots, n)) return false;
    (key == "rooms" ? data_.RoomSlots : data_.GhostSlots) = int32_t(n);
    return true;
  }

  bool RoomEntry(const std::string& key, std::string_view value) {
    RoomRecord& room = data_.Rooms[record_];
    if (key == "name") return Once(key) && Text("room name", value, RoomNameCapacity, room.Name);
    if (key == "line") {
      if (lines_ == int(room.Description.size()))
        return Fail("a room has at most " + std::to_string(room.Description.size()) + " description lines");
      // Empty lines take an index as well, so 'line =' followed by 'line = second' puts the text
      // in the second line.
      int index = lines_++;
      return Text("description line " + std::to_string(index + 1), value, DescriptionCapacity,
                  room.Description[size_t(index)]);
    }
    for (int d = 0; d < 6; ++d) {
      if (key != kExitKeys[d]) continue;
      int64_t n = 0;
      // Only the range is checked, not whether the target has a block, since that block may come
      // later. The limit is at most 32768, so the largest exit, 32767, just fits int16_t.
      if (!Once(key) || !Integer("exit " + key, value, 0, RoomLimit() - 1, n)) return false;
      room.Exit[d] = int16_t(n);
      return true;
    }
    return Fail("unknown key '" + key + "' in a room; expected name, line, north, south, east, west, up or down");
  }

  bool GhostEntry(const std::string& key, std::string_view value) {
    GhostRecord& ghost = data_.Ghosts[record_];
    int64_t n = 0;
    if (key == "name") return Once(key) && Text("ghost name", value, GhostNameCapacity, ghost.Name);
    if (key == "gift") {
      if (!Once(key) || !Integer(key, value, 0, 255, n)) return false;
      ghost.Gift = uint8_t(n);
      return true;
    }
    if (key == "times") {
      if (!Once(key) || !Integer(key, value, -32768, 32767, n)) return false;
      ghost.Times = int16_t(n);
      return true;
    }
    return Fail("unknown key '" + key + "' in a ghost; expected name, gift or times");
  }

  MansionTextError& error_;
  // Starts from defaults, not from the caller's data.
  MansionData data_;
  int line_ = 0;
  Block block_ = Block::Top;
  int record_ = 0;
  int lines_ = 0;
  // Keys seen in the current block, or among the entries before the first one; Header empties it.
  std::vector<std::string> keys_;
  std::map<int, int> roomLines_, ghostLines_;
};

}  // namespace

bool IsBlankRoom(const RoomRecord& room) {
  if (!room.Name.empty()) return false;
  for (const std::string& line : room.Description)
    if (!line.empty()) return false;
  for (int16_t exit : room.Exit)
    if (exit != 0) return false;
  return true;
}

bool IsBlankGhost(const GhostRecord& ghost) { return ghost.Name.empty() && ghost.Gift == 0 && ghost.Times == 0; }

MansionData DecodeMansionFiles(std::string_view roomBytes, std::string_view ghostBytes) {
  MansionData data;
  // The division drops a partial last record, and the cap keeps record numbers within 0..32767.
  data.RoomSlots = int32_t(std::min<size_t>(roomBytes.size() / RoomRecordSize, MaxSlots));
  data.GhostSlots = int32_t(std::min<size_t>(ghostBytes.size() / GhostRecordSize, MaxSlots));
  for (int n = 0; n < data.RoomSlots; ++n) {
    RoomRecord room;
    DecodeRoom(reinterpret_cast<const uint8_t*>(roomBytes.data()) + size_t(n) * RoomRecordSize, room);
    // Blank records are left out of the map; RoomSlots still counts them, so the file can be
    // rebuilt at its full length.
    if (!IsBlankRoom(room)) data.Rooms[n] = std::move(room);
  }
  for (int n = 0; n < data.GhostSlots; ++n) {
    GhostRecord ghost;
    DecodeGhost(reinterpret_cast<const uint8_t*>(ghostBytes.data()) + size_t(n) * GhostRecordSize, ghost);
    if (!IsBlankGhost(ghost)) data.Ghosts[n] = std::move(ghost);
  }
  return data;
}

std::string EncodeRoomFile(const MansionData& data) {
  size_t slots = size_t(std::max(data.RoomSlots, MinRoomSlots));
  // Slots without a record stay zero, which is how a blank record is stored. A record numbered
  // beyond the slots is skipped and does not lengthen the file.
  std::string bytes(slots * RoomRecordSize, '\0');
  for (const auto& [n, room] : data.Rooms)
    if (n >= 0 && size_t(n) < slots) EncodeRoom(room, reinterpret_cast<uint8_t*>(&bytes[size_t(n) * RoomRecordSize]));
  return bytes;
}

std::string EncodeGhostFile(const MansionData& data) {
  size_t slots = size_t(std::max(data.GhostSlots, MinGhostSlots));
  std::string bytes(slots * GhostRecordSize, '\0');
  for (const auto& [n, ghost] : data.Ghosts)
    if (n >= 0 && size_t(n) < slots)
      EncodeGhost(ghost, reinterpret_cast<uint8_t*>(&bytes[size_t(n) * GhostRecordSize]));
  return bytes;
}

std::string FormatMansionText(const MansionData& data) {
  std::string out = kHeader;
  out += "\nrooms = " + std::to_string(data.RoomSlots) + "\n";
  out += "ghosts = " + std::to_string(data.GhostSlots) + "\n";
  for (const auto& [n, room] : data.Rooms) {
    out += "\n[room " + std::to_string(n) + "]\n";
    AppendEntry(out, "name", FormatValue(room.Name));
    // Empty lines at the end are dropped, but those before a filled one are written as 'line =' to
    // hold their place: text in the sixth line alone gives five empty entries first.
    size_t last = room.Description.size();
    while (last > 0 && room.Description[last - 1].empty()) --last;
    for (size_t i = 0; i < last; ++i) AppendEntry(out, "line", FormatValue(room.Description[i]));
    for (int d = 0; d < 6; ++d)
      if (room.Exit[d] != 0) AppendEntry(out, kExitKeys[d], std::to_string(room.Exit[d]));
  }
  for (const auto& [n, ghost] : data.Ghosts) {
    out += "\n[ghost " + std::to_string(n) + "]\n";
    AppendEntry(out, "name", FormatValue(ghost.Name));
    AppendEntry(out, "gift", std::to_string(ghost.Gift));
    AppendEntry(out, "times", std::to_string(ghost.Times));
  }
  return out;
}

bool ParseMansionText(std::string_view text, MansionData& data, MansionTextError& error) {
  return Parser(error).Run(text, data);
}

// A breadth-first walk. A room is marked when it is queued, so it is queued at most once and
// circles of exits end. Room 1 counts as reached even without a record, and the minimum slot count
// guarantees that its index exists.
std::vector<bool> ReachableRooms(const MansionData& data) {
  int32_t slots = std::max(data.RoomSlots, MinRoomSlots);
  std::vector<bool> seen(size_t(slots), false);
  std::deque<int> queue{1};
  seen[1] = true;
  while (!queue.empty()) {
    auto it = data.Rooms.find(queue.front());
    queue.pop_front();
    // An exit may lead to a room that has no record; it is reached but leads nowhere.
    if (it == data.Rooms.end()) continue;
    for (int16_t exit : it->second.Exit) {
      if (exit <= 0 || exit >= slots || seen[size_t(exit)]) continue;
      seen[size_t(exit)] = true;
      queue.push_back(exit);
    }
  }
  return seen;
}

std::vector<int> UnreachableRooms(const MansionData& data) {
  const std::vector<bool> seen = ReachableRooms(data);
  const int32_t slots = int32_t(seen.size());
  std::vector<int> unreachable;
  // Record 0 is passed over, and the bound check has to come before the lookup in seen. The map's
  // order makes the list ascending.
  for (const auto& [n, room] : data.Rooms)
    if (n > 0 && n < slots && !room.Name.empty() && !seen[size_t(n)]) unreachable.push_back(n);
  return unreachable;
}

// The warnings come in a fixed order: entrance, unreachable rooms, no room to draw, no ghost to
// draw.
std::vector<std::string> MansionWarnings(const MansionData& data) {
  std::vector<std::string> warnings;
  auto entrance = data.Rooms.find(1);
  if (entrance == data.Rooms.end() || entrance->second.Name.empty())
    warnings.push_back("room 1, the entrance, has no name");
  std::vector<int> unreachable = UnreachableRooms(data);
  if (!unreachable.empty()) {
    std::string list;
    for (int n : unreachable) list += (list.empty() ? "" : ", ") + std::to_string(n);
    warnings.push_back("no way from room 1 leads to room" + std::string(unreachable.size() > 1 ? "s " : " ") + list +
                       ": a ghost waiting there cannot be found");
  }
  bool room = false, ghost = false;
  // Room 500 can be walked through but does not count here. The messages below spell out these
  // ranges, so they must follow the constants.
  for (const auto& [n, r] : data.Rooms) room = room || (n >= 1 && n <= kLastDrawnRoom && !r.Name.empty());
  for (const auto& [n, g] : data.Ghosts) ghost = ghost || (n >= 1 && n <= kLastDrawnGhost && !g.Name.empty());
  if (!room) warnings.push_back("no named room among rooms 1 to 499: a visit cannot place its ghost");
  if (!ghost) warnings.push_back("no named ghost among ghosts 1 to 1000: a visit cannot draw one");
  return warnings;
}
