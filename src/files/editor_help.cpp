// The editor's key-help pages.
#include "files/editor_help.h"

#include <array>
#include <string_view>

#include "pc/keys.h"
#include "toolkit/screen.h"

namespace vz::files {

namespace {

constexpr std::string_view kHeader =
    " ^=CTRL      Press key for more HELP   <Esc> or <Mouse right> = Quit ";
constexpr std::array<std::string_view, 21> kPageA = {
    "Cursor up                 <Up> <^E> <^W>  Cursor down         <Down> <^X> <^Z>",
    "Cursor left                <Left>   <^S>  Cursor right         <Right>  <^D>  ",
    "Cursor to start of line  <Home> <^Q><^S>  Cursor to end of line <End> <^Q><^D>",
    "Cursor left one word       <^Left>  <^A>  Cursor right one word <^Right>  <^F>",
    "Scroll up one page         <PgUp>   <^R>  Scroll down one page  <PgDn>    <^C>",
    "Scroll window up           <^W>           Scroll window down              <^Z>",
    "Top of file             <^PgUp> <^Q><^R>  End of file         <^PgDn> <^Q><^C>",
    "Top of screen           <^Home> <^Q><^E>  Bottom of screen    <^End>  <^Q><^X>",
    "Cursor to prev position    <^Q><^P>       Jump to line               <^J><^L> ",
    "New line                   <Enter>        Insert line                <^N>     ",
    "Toggle insert mode         <Ins> <^V>     Insert control character   <^P>     ",
    "Insert tab                 <Tab>          Restore line               <^Q><^L> ",
    "Delete char at cursor      <Del>  <^G>    Delete previous char<BkSp> <^BkSp>  ",
    "Delete word                <^T>           Delete line                <^Y>     ",
    "Delete to end of line      <^Q><^Y>                                           ",
    "Mouse select               <ClickLeft>    Request help      <F1>  <ClickBoth> ",
    "Save file                  <F2>  <^K><^S> Read new file     <F3>              ",
    "Save file new name         <^K><^N>       Save file and exit         <^K><^X> ",
    "Abandon file      <^K><^Q> <ALT><X>       Save and switch files      <^K><^D> ",
    "Search                     <^Q><^F>       Search and replace         <^Q><^A> ",
    "Search again               <^L>                                               ",
};
constexpr std::array<std::string_view, 18> kPageB = {
    "Mark start of block        <F7>  <^K><^B> Mark end of block    <F8>  <^K><^K>",
    "Mark current word as block <^K><^T>       Toggle block display       <^K><^H>",
    "Jump to block Begin        <^Q><^B>       Jump to block end          <^Q><^K>",
    "Copy block                 <^K><^C>       Delete block               <^K><^Y>",
    "Move block                 <^K><^V>       Read block                 <^K><^R>",
    "Write block                <^K><^W>       Print block                <^K><^P>",
    "Change block to upper case <^O><^U>       Change block to lower case <^O><^V>",
    "Toggle case of block       <^O><^O>       Indent marked block        <^K><^I>",
    "Unindent marked block      <^K><^U>       Set level for block indent <^O><^B>",
    "Set marker 0               <^K><0>        Set marker 1               <^K><1> ",
    "Set marker 2               <^K><2>        Set marker 3               <^K><3> ",
    "Jump to marker 0           <^Q><0>        Jump to marker 1           <^Q><1> ",
    "Jump to marker 2           <^Q><2>        Jump to marker 3           <^Q><3> ",
    "Toggle marker display      <^K><^M>       Reformat paragraph         <^B>    ",
    "Global reformat            <^K><^G>       Center line                <^O><^C>",
    "Toggle smart/fixed tabs    <^O><^F>       Set size of fixed tabs     <^O><^T>",
    "Set right margin           <^O><^R>       Toggle indent mode         <^O><^I>",
    "Toggle word wrap           <^O><^W>                                          ",
};

constexpr uint8_t kHeaderAttr = 0x2E;
constexpr uint8_t kLineAttr = 0x0F;

template <size_t N>
void ShowPage(toolkit::Screen& screen, const std::array<std::string_view, N>& lines) {
  screen.FillRect({1, 1, screen.Cols(), screen.Rows()}, ' ', 0x07);
  screen.FastCenter(kHeader, 1, kHeaderAttr);
  for (size_t i = 0; i < N; ++i) screen.FastCenter(lines[i], static_cast<int>(i) + 2, kLineAttr);
}

bool Closes(uint16_t key) {
  return key == pc::keys::kEsc || key == pc::keys::kMouseRight;
}

}  // namespace

bool EditorHelp(console::Console& console) {
  toolkit::Screen& screen = console.screen();
  // The help stands on a page of its own: the editing screen is kept whole and put back.
  toolkit::SavedScreen editing(screen);
  pc::Video& video = console.machine().video;
  const int row = video.cursor_row(), col = video.cursor_col();
  screen.HideCursor();
  for (;;) {
    ShowPage(screen, kPageA);
    if (Closes(console.input().ReadKeyOrButton())) break;
    ShowPage(screen, kPageB);
    if (Closes(console.input().ReadKeyOrButton())) break;
  }
  screen.NormalCursor();
  editing.Restore();
  video.SetCursor(row, col);
  return editing.ok();
}

}  // namespace vz::files
