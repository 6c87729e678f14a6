// Shows the emulated PC's text screen on a terminal: code page 437 as UTF-8 (or ASCII),
// VGA attributes as terminal colours, only the cells that changed, the cursor and the
// software mouse pointer, at the terminal's top-left corner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal.h"
#include "pc/video.h"
#include "pc/world.h"

namespace vz::host {

// The adapter a terminal of this many rows stands in for: 50 rows or more a VGA, 43 or
// more an EGA, fewer a CGA.
pc::Adapter AdapterForRows(int rows);

class Presenter : public pc::Display {
 public:
  using Sink = std::function<void(std::string_view bytes)>;

  // Writes to any byte sink, for a terminal with the given abilities and size.
  Presenter(TerminalCaps caps, Sink sink);
  // Writes to the real terminal and follows its size changes.
  explicit Presenter(Terminal& terminal);

  // Sends what changed since the last presentation; the whole screen after a mode change,
  // a resize or a change of the blink bit. A terminal smaller than the mode gets a notice.
  void Present(const pc::Video& video, const pc::Mouse& mouse) override;

  // The terminal has a new size: the next presentation repaints everything.
  void Resize(int rows, int columns);

  // Lets the terminal's size decide the video's adapter class (and its colour from the
  // terminal's). Applied now and again whenever this video is presented after a resize.
  // The adapter changes only while the video is in its 25-row mode, keeping its cells; a
  // tall mode the terminal no longer fits keeps its adapter and shows the notice instead.
  void FollowTerminal(pc::Video& video);

  // Forgets what the terminal shows: the next presentation repaints everything.
  void Invalidate() { repaint_ = true; }

  const TerminalCaps& caps() const { return caps_; }
  bool showing_notice() const { return notice_; }

  // The text of the too-small notice for a mode of this many rows.
  static std::string NoticeText(int rows);

 private:
  // What the terminal draws a cell with. Colours are VGA numbers, -1 the terminal's own.
  struct Style {
    int fg = -1, bg = -1;
    bool bold = false, blink = false, underline = false, reverse = false, invisible = false;
    bool operator==(const Style&) const = default;
  };
  Style StyleFor(uint8_t attr) const;
  void ApplyAdapter(pc::Video& video);
  void Repaint(int rows);
  void SendDiff(int rows);
  void ShowNotice(int rows);
  void ResetTerminalState();
  void MoveTo(int row, int col);
  void SetStyle(const Style& style);
  void PutCell(pc::Cell cell);
  void SendCursor(const pc::Video& video);
  void Flush();

  TerminalCaps caps_;
  Sink sink_;
  Terminal* terminal_ = nullptr;
  pc::Video* followed_ = nullptr;
  bool adapter_stale_ = false;
  std::string out_;
  std::vector<pc::Cell> frame_;  // the cells to show, pointer included

  // What the terminal shows now.
  std::vector<pc::Cell> shown_;
  int shown_rows_ = 0;
  uint64_t shown_generation_ = 0;
  bool blink_ = true;
  bool repaint_ = true;
  bool notice_ = false;
  bool notice_stale_ = false;
  int notice_rows_ = 0;
  // Terminal state as last sent; -1 or style_known_ false: not known.
  int at_row_ = -1, at_col_ = -1;
  Style style_;
  bool style_known_ = false;
  int cursor_visible_ = -1;
  int cursor_shape_ = -1;
};

}  // namespace vz::host
