// The directory list: a pick list of one directory's entries (name, size, date, time) read
// through the emulated PC's find first/next, with a mask, an attribute filter, a sort order,
// date and time pictures, a subdirectory marker, frame headers, a scroll bar and the mouse.
// Choosing a subdirectory opens it and ".." goes up; choosing anything else ends the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos.h"
#include "toolkit/color_set.h"
#include "toolkit/command_table.h"
#include "toolkit/component_status.h"
#include "toolkit/kit.h"
#include "toolkit/pick_list.h"
#include "toolkit/screen.h"

namespace vz::toolkit {

enum class DirectorySort { kName, kExtension, kSize, kTime, kUnsorted };

class DirectoryList {
 public:
  // window: the interior (left, top)-(right, bottom); the frame lies one cell outside it.
  // max_entries: how many entries one directory may show (0: no limit but memory). status()
  // is kBadWindow when the window or its frame leaves the screen, kBadItemWidth when it is
  // too narrow for the columns.
  DirectoryList(Kit& kit, const Rect& window, const ColorSet& colors, size_t max_entries = 0);
  ~DirectoryList();
  DirectoryList(const DirectoryList&) = delete;
  DirectoryList& operator=(const DirectoryList&) = delete;

  int status() const { return status_; }

  // The mask: a directory ("C:\MIDI", "C:\", "A:", "" for the current directory) or a
  // directory and a wildcard ("C:\MIDI\*.HEX"); a directory alone lists "*.*". Upper-cased.
  void SetMask(std::string_view mask);
  // Entries shown: normal files always, the others when their attribute bit is in the filter
  // (dos_attr bits; 3Fh shows every kind).
  void SetAttributes(uint8_t attributes) { attributes_ = attributes; }
  void SetSort(DirectorySort sort) { sort_ = sort; }
  // Pictures of the date and time columns (toolkit/pictures.h); empty leaves the column out.
  void SetDatePicture(std::string_view picture) { date_picture_ = picture; }
  void SetTimePicture(std::string_view picture) { time_picture_ = picture; }
  // A subdirectory shows 11h, a blank and DIR in the size column; without the marker it
  // shows a blank size.
  void SetSubdirectoryMarker(bool on) { subdir_marker_ = on; }
  // The current mask as the header on the top edge (on by default), a second header (a
  // banner) on the bottom edge, a vertical scroll bar on the right edge.
  void SetMaskHeader(bool on) { mask_header_ = on; }
  void SetSecondHeader(std::string_view text) { second_header_ = text; }
  void SetScrollBar(bool on) { scroll_bar_ = on; }
  // Mouse input in this list (follows the kit's pick-list flag unless set).
  void SetMouse(bool on) { mouse_ = on; }
  // Adds a user command; the run ends with kUserCommand when its key is pressed.
  int AddUserCommand(uint16_t key);

  // Reads the directory and runs the list until a file is chosen (kSelect), Esc, a user
  // command, or an error (kError; error() says which DOS error). A subdirectory chosen opens
  // it, ".." goes up; a directory that cannot be read beeps and keeps the list as it was.
  LastCommand Run();
  LastCommand last_command() const { return last_command_; }
  int last_user_command() const { return last_user_command_; }
  // The DOS error number of the last failure (0 when none).
  int error() const { return error_; }

  // The full name of the highlighted entry (directory path + name; upper case unless another
  // entry differs from it only in case); empty when there is none.
  std::string CurrentName() const;
  // The directory shown, "C:\MIDI" or "C:\" at a root, and the wildcard part of the mask.
  const std::string& directory() const { return directory_; }
  const std::string& pattern() const { return pattern_; }
  // The entries as read (after sorting and the filter); for tests and callers that look.
  const std::vector<pc::FindEntry>& entries() const { return entries_; }
  // The header text: the current mask, "C:\MIDI\*.*".
  std::string MaskText() const;

  // Puts back what was under the list.
  void Erase();

  // The text of one entry as the list shows it, item_width wide.
  std::string EntryText(const pc::FindEntry& entry) const;

 private:
  int Load(const std::string& directory);
  void Rebuild(int current);
  std::string Spelling(size_t index) const;
  std::string Join(const std::string& name) const;

  Kit& kit_;
  Rect window_;
  const ColorSet& colors_;
  size_t max_entries_;
  int status_ = component_status::kOk;
  int item_width_ = 0;
  std::string directory_;
  std::string pattern_ = "*.*";
  uint8_t attributes_ = pc::dos_attr::kAll;
  DirectorySort sort_ = DirectorySort::kName;
  std::string date_picture_ = "MM/dd/yyyy";
  std::string time_picture_ = "Hh:mm te";
  bool subdir_marker_ = true;
  bool mask_header_ = true;
  std::string second_header_;
  bool scroll_bar_ = true;
  int mouse_ = -1;  // -1: the kit's flag
  std::vector<uint16_t> user_keys_;
  std::vector<pc::FindEntry> entries_;
  std::unique_ptr<PickList> list_;
  std::unique_ptr<SavedScreen> under_;
  LastCommand last_command_ = LastCommand::kNone;
  int last_user_command_ = CommandTable::kNone;
  int error_ = 0;
};

// The directory part of a name the way the pickers take it: up to the last colon or
// backslash; a backslash not preceded by a colon is left off ("C:\MIDI\SONG.HEX" gives
// "C:\MIDI", "C:\" stays "C:\", "A:" stays "A:"); no colon or backslash gives "".
std::string DirectoryPart(std::string_view name);

}  // namespace vz::toolkit
