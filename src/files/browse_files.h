// View File: the read-only file browser over every file of a mask in turn, with the program's
// own keys, message and question routines on row 1, and the browser's key-help screen.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "files/printer_output.h"
#include "toolkit/file_browser.h"

namespace vz::files {

// Shows each file matching mask (hidden and system files included) in the browser: Esc,
// Ctrl+Break or the right button moves to the next file; F10 or Alt+X ends the whole browse.
// "no matching files found!" when nothing matches.
void BrowseFilesTool(console::Console& console, PrinterOutput& printer, std::string mask);

// The browser's key-help screen: shown over the browsing screen, which stands as before
// afterwards. The key that closes it is left waiting, so it reaches the browser.
void BrowserHelp(console::Console& console);

// The routines the browser's front-end installs: messages, questions and printing.
void InstallBrowserRoutines(console::Console& console, PrinterOutput& printer,
                            toolkit::FileBrowser& browser);

// The help texts, for the screen and for tests.
inline constexpr std::string_view kBrowserHelpHeader =
    " ^=CTRL      Press key or Mouse button = Quit ";
inline constexpr std::string_view kBrowserHelpLines[23] = {
    "Cursor up                 <Up> <^E> <^W>  Cursor down         <Down> <^X> <^Z>",
    "Cursor left                <Left>   <^S>  Cursor right         <Right>  <^D>  ",
    "Cursor to start of line  <Home> <^Q><^S>  Cursor to end of line <End> <^Q><^D>",
    "Cursor left 10 col         <^Left>  <^A>  Cursor right 10 col   <^Right>  <^F>",
    "Scroll up one page         <PgUp>   <^R>  Scroll down one page  <PgDn>    <^C>",
    "Scroll window up           <^W>           Scroll window down              <^Z>",
    "Top of file             <^PgUp> <^Q><^R>  End of file         <^PgDn> <^Q><^C>",
    "Top of screen           <^Home> <^Q><^E>  Bottom of screen    <^End>  <^Q><^X>",
    "Close window  <^Break>  <Esc>  <ClkRight>  <F10>                              ",
    "Read new file     <F3>   <^K><^N>                                             ",
    "Mouse select               <ClickLeft>    Request help      <F1>  <ClickBoth> ",
    "Search                     <^Q><^F>       Search again               <^L>     ",
    "Mark start of block        <F7>  <^K><^B> Mark end of block    <F8>  <^K><^K> ",
    "Mark end of block (bottom) <^B><^K>       Toggle block display       <^K><^H> ",
    "Jump to block Begin        <^Q><^B>       Jump to block end          <^Q><^K> ",
    "Write block                <^K><^W>       Print block                <^K><^P> ",
    "Jump to line               <^J><^L>                                           ",
    "Set marker 0               <^K><0>        Set marker 1               <^K><1>  ",
    "Set marker 2               <^K><2>        Set marker 3               <^K><3>  ",
    "Jump to marker 0           <^Q><0>        Jump to marker 1           <^Q><1>  ",
    "Jump to marker 2           <^Q><2>        Jump to marker 3           <^Q><3>  ",
    "Toggle hex mode            <BkSp>         Toggle high bit stripping  <^Q><^H> ",
    "Toggle tab expansion       <^Q><^T>                                           ",
};

}  // namespace vz::files
