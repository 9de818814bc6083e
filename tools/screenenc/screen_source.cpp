#include "screenenc/screen_source.h"

#include <cctype>
#include <map>
#include <optional>
#include <regex>

#include "platform/console/cp437.h"

namespace vq::screenenc {
namespace {

struct Range {
  int firstRow, lastRow, firstCol, lastCol;
};

class Parser {
 public:
  Parser(std::string_view text, const std::string& file) : file_(file) {
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) {
        if (start < text.size()) lines_.emplace_back(text.substr(start));
        break;
      }
      lines_.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
  }

  ScreenSource Parse() {
    std::size_t i = 0;
    for (; i < lines_.size() && !IsGridLine(lines_[i]); ++i) ParseHeader(i);
    if (out_.width <= 0 || out_.height <= 0) Fail(i, "size missing before the grid");
    out_.chars.assign(static_cast<std::size_t>(out_.width * out_.height), ' ');
    for (; i < lines_.size() && IsGridLine(lines_[i]); ++i) ParseGridLine(i);
    FillRepeatedRows(out_.height + 1);
    for (; i < lines_.size() && Trim(lines_[i]).empty(); ++i) {}
    if (i >= lines_.size() || Trim(lines_[i]) != "Colours:") Fail(i, "expected \"Colours:\"");
    for (++i; i < lines_.size(); ++i) {
      const std::string line = Trim(lines_[i]);
      if (line.empty()) continue;
      if (line.rfind("- ", 0) != 0) Fail(i, "colour entries start with \"- \"");
      ParseColourEntry(i, line.substr(2));
    }
    if (!haveBase_) Fail(lines_.size(), "no base attribute");
    if (out_.height == 25) HideMessageRow();
    return out_;
  }

 private:
  [[noreturn]] void Fail(std::size_t index, const std::string& message) const {
    throw SourceError(file_, static_cast<int>(index) + 1, message);
  }

  static std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
  }

  static bool IsGridLine(const std::string& line) {
    static const std::regex grid(R"(^ *\d+ \|.*\|$)");
    return std::regex_match(line, grid);
  }

  void ParseHeader(std::size_t i) {
    const std::string line = Trim(lines_[i]);
    std::smatch m;
    if (line.empty() || line[0] == '#') return;
    if (line.rfind("name:", 0) == 0) {
      out_.name = Trim(line.substr(5));
    } else if (line.rfind("title:", 0) == 0) {
      // Documentation only.
    } else if (std::regex_match(line, m, std::regex(R"(size: (\d+) x (\d+))"))) {
      out_.width = std::stoi(m[1]);
      out_.height = std::stoi(m[2]);
      if (out_.width < 1 || out_.width > 80 || out_.height < 1 || out_.height > 25) {
        Fail(i, "size must be 1..80 x 1..25");
      }
    } else if (std::regex_match(line, m, std::regex(R"(stored: (\d+), (\d+))"))) {
      out_.row = std::stoi(m[1]);
      out_.column = std::stoi(m[2]);
      if (out_.row < 1 || out_.row > 25 || out_.column < 1 || out_.column > 80) {
        Fail(i, "stored position must be inside the screen");
      }
    } else {
      Fail(i, "unknown header line");
    }
  }

  void ParseGridLine(std::size_t i) {
    const std::string& line = lines_[i];
    const std::size_t bar = line.find('|');
    const int row = std::stoi(line.substr(0, bar));
    if (row <= lastRow_ || row > out_.height) Fail(i, "grid row out of order or past the height");
    const std::string body = line.substr(bar + 1, line.size() - bar - 2);
    const auto bytes = cp437::FromUtf8(body);
    if (!bytes) Fail(i, "grid row holds a character code page 437 cannot show");
    if (static_cast<int>(bytes->size()) != out_.width) {
      Fail(i, "grid row is " + std::to_string(bytes->size()) + " cells wide, not " +
                  std::to_string(out_.width));
    }
    FillRepeatedRows(row);
    for (int c = 0; c < out_.width; ++c) Char(row, c + 1) = static_cast<std::uint8_t>((*bytes)[c]);
    lastRow_ = row;
  }

  // Rows left out of the grid repeat the row above them.
  void FillRepeatedRows(int upTo) {
    if (lastRow_ == 0) {
      if (upTo > 1) Fail(0, "the grid must start with row 1");
      return;
    }
    for (int r = lastRow_ + 1; r < upTo; ++r) {
      for (int c = 1; c <= out_.width; ++c) Char(r, c) = Char(lastRow_, c);
    }
  }

  std::uint8_t& Char(int row, int col) {
    return out_.chars[static_cast<std::size_t>((row - 1) * out_.width + (col - 1))];
  }
  std::uint8_t& Attr(int row, int col) {
    return out_.attrs[static_cast<std::size_t>((row - 1) * out_.width + (col - 1))];
  }

  static int BackgroundNumber(const std::string& name) {
    static const std::map<std::string, int> names = {
        {"black", 0}, {"blue", 1}, {"green", 2}, {"cyan", 3},
        {"red", 4},   {"magenta", 5}, {"brown", 6}, {"light grey", 7}};
    const auto it = names.find(name);
    return it == names.end() ? -1 : it->second;
  }

  void CheckRange(std::size_t i, const Range& r) const {
    if (r.firstRow < 1 || r.lastRow > out_.height || r.firstRow > r.lastRow || r.firstCol < 1 ||
        r.lastCol > out_.width || r.firstCol > r.lastCol) {
      Fail(i, "range outside the image");
    }
  }

  static Range ReadRange(const std::smatch& m) {
    const int r1 = std::stoi(m[1]);
    const int r2 = m[2].matched ? std::stoi(m[2]) : r1;
    const int c1 = std::stoi(m[3]);
    const int c2 = m[4].matched ? std::stoi(m[4]) : c1;
    return Range{r1, r2, c1, c2};
  }

  void ParseColourEntry(std::size_t i, const std::string& entry) {
    std::smatch m;
    static const std::regex base(R"(^Base \(every cell not listed below\): ([0-9A-F]{2})h, .*\.$)");
    static const std::regex blank(
        R"(^Blank cells rows? (\d+)(?:-(\d+))?, columns? (\d+)(?:-(\d+))?: background ([a-z ]+)\.$)");
    static const std::regex listed(R"(^([0-9A-F]{2})h, [^:]*: (.*)\.$)");
    if (std::regex_match(entry, m, base)) {
      if (haveBase_) Fail(i, "second base attribute");
      haveBase_ = true;
      baseAttr_ = static_cast<std::uint8_t>(std::stoi(m[1], nullptr, 16));
      out_.attrs.assign(out_.chars.size(), baseAttr_);
      return;
    }
    if (!haveBase_) Fail(i, "the base attribute comes first");
    if (std::regex_match(entry, m, blank)) {
      const Range r = ReadRange(m);
      CheckRange(i, r);
      const int bg = BackgroundNumber(m[5]);
      if (bg < 0) Fail(i, "unknown background colour \"" + m[5].str() + "\"");
      for (int row = r.firstRow; row <= r.lastRow; ++row) {
        for (int col = r.firstCol; col <= r.lastCol; ++col) {
          if (Char(row, col) != ' ' && Char(row, col) != 0) Fail(i, "a listed blank cell is not blank");
          Attr(row, col) = static_cast<std::uint8_t>((baseAttr_ & 0x0F) | (bg << 4));
        }
      }
      return;
    }
    if (!std::regex_match(entry, m, listed)) Fail(i, "unreadable colour entry");
    const auto attr = static_cast<std::uint8_t>(std::stoi(m[1], nullptr, 16));
    ParseItems(i, m[2], attr);
  }

  // Items: quoted texts with their position, "the outer frame", and line
  // drawing within a rectangle; separated by "; ".
  void ParseItems(std::size_t i, const std::string& items, std::uint8_t attr) {
    static const std::regex drawing(
        R"(^line drawing (?:within|in) rows? (\d+)(?:-(\d+))?, columns? (\d+)(?:-(\d+))?)");
    static const std::regex position(R"(^ \((\d+), (\d+)\))");
    std::size_t p = 0;
    while (p < items.size()) {
      const std::string rest = items.substr(p);
      std::smatch m;
      if (rest.rfind("the outer frame", 0) == 0) {
        for (int row = 1; row <= out_.height; ++row) {
          for (int col = 1; col <= out_.width; ++col) {
            const bool edge = row == 1 || row == out_.height || col == 1 || col == out_.width;
            if (edge && IsLineDrawing(Char(row, col))) Attr(row, col) = attr;
          }
        }
        p += 15;
      } else if (std::regex_search(rest, m, drawing)) {
        const Range r = ReadRange(m);
        CheckRange(i, r);
        for (int row = r.firstRow; row <= r.lastRow; ++row) {
          for (int col = r.firstCol; col <= r.lastCol; ++col) {
            if (IsLineDrawing(Char(row, col))) Attr(row, col) = attr;
          }
        }
        p += static_cast<std::size_t>(m.length(0));
      } else if (rest[0] == '"') {
        std::string text;
        std::size_t q = 1;
        for (; q < rest.size() && rest[q] != '"'; ++q) {
          if (rest[q] == '\\' && q + 1 < rest.size()) ++q;
          text += rest[q];
        }
        if (q >= rest.size()) Fail(i, "unterminated quoted text");
        const std::string after = rest.substr(q + 1);
        if (!std::regex_search(after, m, position)) Fail(i, "quoted text without (row, column)");
        ApplyText(i, text, std::stoi(m[1]), std::stoi(m[2]), attr);
        p += q + 1 + static_cast<std::size_t>(m.length(0));
      } else {
        Fail(i, "unreadable item \"" + rest + "\"");
      }
      if (items.compare(p, 2, "; ") == 0) {
        p += 2;
      } else if (p < items.size()) {
        Fail(i, "items are separated by \"; \"");
      }
    }
  }

  void ApplyText(std::size_t i, const std::string& utf8, int row, int col, std::uint8_t attr) {
    const auto bytes = cp437::FromUtf8(utf8);
    if (!bytes || bytes->empty()) Fail(i, "empty or unshowable quoted text");
    if (row < 1 || row > out_.height || col < 1 ||
        col + static_cast<int>(bytes->size()) - 1 > out_.width) {
      Fail(i, "text \"" + utf8 + "\" does not fit at its position");
    }
    for (std::size_t k = 0; k < bytes->size(); ++k) {
      const int c = col + static_cast<int>(k);
      if (Char(row, c) != static_cast<std::uint8_t>((*bytes)[k])) {
        Fail(i, "text \"" + utf8 + "\" is not in the grid at (" + std::to_string(row) + ", " +
                    std::to_string(col) + ")");
      }
      Attr(row, c) = attr;
    }
  }

  // A full-height screen covers the message line with black-on-black blanks
  // and, like the stored screens, carries one surplus value in that run.
  void HideMessageRow() {
    for (int col = 1; col <= out_.width; ++col) {
      if (Char(25, col) != ' ') Fail(lines_.size(), "row 25 of a 25-row screen must be blank");
      Attr(25, col) = 0x00;
    }
    out_.surplusAttributes = 1;
  }

  std::string file_;
  std::vector<std::string> lines_;
  ScreenSource out_;
  int lastRow_ = 0;
  bool haveBase_ = false;
  std::uint8_t baseAttr_ = 0;
};

}  // namespace

ScreenSource ParseScreenSource(std::string_view text, const std::string& fileName) {
  ScreenSource source = Parser(text, fileName).Parse();
  if (source.name.empty()) throw SourceError(fileName, 1, "name missing");
  return source;
}

}  // namespace vq::screenenc
