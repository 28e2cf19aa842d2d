/*
 * Builds one HTML page as a string from a decoded mansion and an SVG plan drawn beforehand.
 * AtlasPage puts the parts together and ties them with anchors: the plan, the unreachable rooms
 * and the exits all lead to the id room-N of a section. Names and ghost texts lose their colours
 * and are escaped, while a room's screen goes from markup to terminal text with ANSI sequences and
 * from there, in MarkupToHtml, to spans. The classes of those spans are the ones Style writes out
 * of the same palette, so both must number colours alike.
 */
#include "tools/atlas.h"

#include <vector>

#include "data/records.h"
#include "door/door.h"
#include "host/colour_codes.h"
#include "tools/screens.h"

namespace {

// The stylesheet's pre.screen is 80ch wide with its overflow hidden, so the two widths have to
// change together.
constexpr int kColumns = 80;
// Indexed by the position in a room's Exit array, so the order here must be the record's order.
constexpr const char* kExitNames[6] = {"north", "south", "east", "west", "up", "down"};

// The DOS palette by colour number.
constexpr const char* kPalette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                      "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                      "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
// ANSI colour order (30-37, 40-47) to DOS colour numbers.
constexpr int kAnsiToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Going byte by byte is enough for UTF-8: the bytes of a longer sequence are all 0x80 or above and
// cannot match these four characters.
void AppendEscaped(std::string& out, char ch) {
  switch (ch) {
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '&': out += "&amp;"; break;
    case '"': out += "&quot;"; break;
    default: out += ch;
  }
}

std::string Escaped(const std::string& utf8) {
  std::string out;
  for (char ch : utf8) AppendEscaped(out, ch);
  return out;
}

// Text in the code page, escaped for HTML (as UTF-8).
std::string HtmlText(const std::string& cp437) { return Escaped(Cp437ToUtf8(cp437)); }

// The UTF-8 sequence that starts at text[i].
size_t Utf8Length(const std::string& text, size_t i) {
  const auto b = uint8_t(text[i]);
  // The lead byte gives the length: 0xE2 means 3. A stray continuation byte counts as 1, so the
  // caller's loop still moves on, and a sequence cut off at the end of the text is clipped to what
  // is there.
  size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  return std::min(n, text.size() - i);
}

// An exit may lead to a number without an entry, hence find: at() would throw there. AtlasPage
// asks this before it calls RoomTitle for an exit's target.
bool IsNamed(const MansionData& data, int n) {
  auto it = data.Rooms.find(n);
  return it != data.Rooms.end() && !it->second.Name.empty();
}

// The number must be in Rooms, or at() throws. Escaping comes last, after the colour codes are
// gone, so that the entities it adds are not read as text again.
std::string RoomTitle(const MansionData& data, int n) {
  return std::to_string(n) + ": " + HtmlText(DoorPlainText(TranslateColourCodes(data.Rooms.at(n).Name)));
}

std::string Style() {
  std::string css =
      "body{font-family:sans-serif;margin:1em 2em;background:#f4f4f0;color:#222}"
      "pre.screen{font-family:'DejaVu Sans Mono',monospace;font-size:14px;line-height:1.2;background:#000;"
      "color:#aaaaaa;width:80ch;padding:0.5em;white-space:pre;overflow:hidden}"
      "section{margin-bottom:2em}#plan{overflow-x:auto}"
      "table{border-collapse:collapse}td,th{border:1px solid #999;padding:0.2em 0.5em;text-align:left}"
      ".blink{text-decoration:underline}";
  for (int i = 0; i < 16; ++i) css += ".c" + std::to_string(i) + "{color:" + kPalette[i] + "}";
  // Eight are enough here: brightness adds 8 to the foreground alone, and backgrounds come from
  // codes 40 to 47.
  for (int i = 0; i < 8; ++i) css += ".b" + std::to_string(i) + "{background:" + kPalette[i] + "}";
  return css;
}

// Markup as HTML text: the 16 DOS colours as classes c0..c15 (foreground) and
// b0..b7 (background), the code page's glyphs as Unicode, lines wrapped at 80
// columns as a caller's screen wraps them; every character escaped.
std::string MarkupToHtml(const std::string& markup) {
  // Lines end in a bare LF from here on; a CR left in could be counted as a column by the loop
  // below.
  std::string lines;
  for (char ch : markup)
    if (ch != '\r') lines += ch;
  // The terminal text's colours are the renderer's sequences: ESC [ n ; ... m.
  const std::string text = MarkupToTerminalText(lines, true);
  std::string out;
  int foreground = 7, background = 0, column = 0;
  bool bright = false, blink = false, open = false;
  // Called just before a character is written, so colour changes with no text between them leave
  // no empty spans. Colour 7 on 0 without blinking is what pre.screen already has and gets no
  // span. Bright red is 4 + 8, class c12.
  auto openSpan = [&] {
    if (open) return;
    const int f = foreground + (bright ? 8 : 0);
    if (f == 7 && background == 0 && !blink) return;
    out += "<span class=\"c" + std::to_string(f) + " b" + std::to_string(background) + (blink ? " blink" : "") +
           "\">";
    open = true;
  };
  auto closeSpan = [&] {
    if (open) out += "</span>";
    open = false;
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = text.find('m', i);
      if (end == std::string::npos) break;
      closeSpan();
      int value = 0;
      // The loop includes the final m, which ends the last number as a semicolon ends the others.
      // ESC[0;1;31m resets, sets bright, then takes kAnsiToDos[1] = 4 as foreground. An empty
      // parameter leaves value at 0, so ESC[m is a reset too.
      for (size_t k = i + 2; k <= end; ++k) {
        if (text[k] >= '0' && text[k] <= '9') {
          value = value * 10 + (text[k] - '0');
          continue;
        }
        if (value == 0) foreground = 7, background = 0, bright = blink = false;
        else if (value == 1) bright = true;
        else if (value == 5) blink = true;
        else if (value >= 30 && value <= 37) foreground = kAnsiToDos[value - 30];
        else if (value >= 40 && value <= 47) background = kAnsiToDos[value - 40];
        value = 0;
      }
      i = end + 1;
      continue;
    }
    if (text[i] == '\n') {
      closeSpan();
      out += '\n';
      column = 0;
      ++i;
      continue;
    }
    // The break waits for the 81st character: a line of exactly 80 followed by its own line end
    // gives one break, not two.
    if (column == kColumns) {  // the caller's screen goes on in the next line
      closeSpan();
      out += '\n';
      column = 0;
    }
    openSpan();
    // A column is a whole sequence, not a byte: a box-drawing glyph of three bytes takes one.
    const size_t n = Utf8Length(text, i);
    for (size_t k = i; k < i + n; ++k) AppendEscaped(out, text[k]);
    ++column;
    i += n;
  }
  closeSpan();
  return out;
}

}  // namespace

std::string AtlasPage(const MansionData& data, const std::string& planSvg) {
  const std::vector<int> unreachable = UnreachableRooms(data);
  // Slot 0 is left out here as in the loop over the rooms below, so the number shown equals the
  // number of room sections.
  size_t named = 0;
  for (const auto& [n, room] : data.Rooms) named += n > 0 && !room.Name.empty();
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Gloomry Mansion: the atlas</title>\n<style>" + Style() + "</style>\n</head>\n<body>\n"
      "<h1>Gloomry Mansion: the atlas</h1>\n<p>" + std::to_string(named) + " named rooms. "
      "<a href=\"#ghosts\">The ghosts</a>, <a href=\"#unreachable\">the rooms no walk reaches</a>.</p>\n"
      "<section id=\"plan\">\n<h2>The floor plan</h2>\n";
  // Graphviz puts an XML declaration and a doctype before the svg element, which have no place
  // inside an HTML body.
  const size_t svg = planSvg.find("<svg");
  page += (svg == std::string::npos ? "<p>(no plan)</p>" : planSvg.substr(svg)) + "\n</section>\n";

  page += "<section id=\"unreachable\">\n<h2>Rooms no walk from room 1 reaches</h2>\n";
  if (unreachable.empty()) {
    page += "<p>None: every named room can be reached.</p>\n";
  } else {
    page += "<ul>\n";
    for (int n : unreachable)
      page += "<li><a href=\"#room-" + std::to_string(n) + "\">" + RoomTitle(data, n) + "</a></li>\n";
    page += "</ul>\n";
  }
  page += "</section>\n";

  page += "<section id=\"ghosts\">\n<h2>The ghosts</h2>\n<table>\n"
          "<tr><th>Ghost</th><th>Name</th><th>Gift</th><th>Where it may appear</th></tr>\n";
  const GhostDraws draws = GhostDrawsOf(data);
  for (const auto& [n, ghost] : data.Ghosts) {
    if (ghost.Name.empty()) continue;
    page += "<tr><td>" + std::to_string(n) + "</td><td>" +
            HtmlText(DoorPlainText(TranslateColourCodes(ghost.Name))) + "</td><td>" + HtmlText(GiftWords(ghost)) +
            "</td><td>" + HtmlText(GhostWhere(data, draws, n)) + "</td></tr>\n";
  }
  page += "</table>\n</section>\n";

  for (const auto& [n, room] : data.Rooms) {
    if (n <= 0 || room.Name.empty()) continue;
    const std::string id = std::to_string(n);
    page += "<section class=\"room\" id=\"room-" + id + "\">\n<h2>Room " + RoomTitle(data, n) + "</h2>\n";
    // The line end after the tag is dropped by the browser: the screen's own first one stays.
    page += "<pre class=\"screen\">\n" + MarkupToHtml(RenderRoomScreen(room)) + "</pre>\n<p>Exits:";
    bool any = false;
    for (int d = 0; d < 6; ++d) {
      // Zero or less means no exit. A target without a name has no section to link to, so its
      // number is shown as plain text, as in "Exits: north to 2: Hall, up to 7 (no name)."
      const int target = room.Exit[size_t(d)];
      if (target <= 0) continue;
      page += any ? ", " : " ";
      any = true;
      if (IsNamed(data, target))
        page += std::string(kExitNames[d]) + " to <a href=\"#room-" + std::to_string(target) + "\">" +
                RoomTitle(data, target) + "</a>";
      else
        page += std::string(kExitNames[d]) + " to " + std::to_string(target) + " (no name)";
    }
    page += any ? "." : " none.";
    page += " <a href=\"#plan\">Back to the plan</a>.</p>\n</section>\n";
  }
  return page + "</body>\n</html>\n";
}
