// The directory tree: a pick list of every directory of a drive, drawn as a tree below the
// root, read through the emulated PC's find first/next. Gathering reports its progress and
// can be stopped; it keeps at most a stated number of folders and says when it reached it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/color_set.h"
#include "toolkit/command_table.h"
#include "toolkit/component_status.h"
#include "toolkit/kit.h"
#include "toolkit/pick_list.h"
#include "toolkit/screen.h"

namespace vz::toolkit {

// How a gathering ended.
enum class GatherEnd {
  kComplete,  // every directory of the drive was read
  kStopped,   // the progress routine asked to stop; the tree holds what was found
  kLimit,     // the folder limit was reached; the tree holds the first folders
  kError,     // the root could not be read (error() says why)
};

class DirectoryTree {
 public:
  // Folders a tree keeps unless told otherwise: enough for the largest real disks while a
  // folder costs some 60 bytes.
  static constexpr size_t kDefaultMaxFolders = 500'000;

  // window: the interior; the frame lies one cell outside it. status() as for a pick list.
  DirectoryTree(Kit& kit, const Rect& window, const ColorSet& colors,
                size_t max_folders = kDefaultMaxFolders);
  ~DirectoryTree();
  DirectoryTree(const DirectoryTree&) = delete;
  DirectoryTree& operator=(const DirectoryTree&) = delete;

  int status() const { return status_; }

  // The drive shown (its letter); the current drive unless set.
  void SetDrive(char letter);
  char drive() const { return drive_; }
  void SetHeader(std::string_view text) { header_ = text; }
  void SetSecondHeader(std::string_view text) { second_header_ = text; }
  void SetScrollBar(bool on) { scroll_bar_ = on; }
  void SetMouse(bool on) { mouse_ = on; }
  int AddUserCommand(uint16_t key);

  // Called after every folder found with the count so far; returning false stops the
  // gathering, keeping what was found.
  using Progress = std::function<bool(size_t folders)>;
  // Reads every directory of the drive, depth first, names in order. Run() gathers first
  // when this was not called.
  GatherEnd Gather(const Progress& progress = nullptr);
  size_t folders() const { return nodes_.size(); }
  size_t max_folders() const { return max_folders_; }

  // Runs the tree until a directory is chosen (kSelect), Esc, a user command or an error. A
  // letter or digit highlights the next folder whose name starts with it.
  LastCommand Run();
  LastCommand last_command() const { return last_command_; }
  int last_user_command() const { return last_user_command_; }
  // The DOS error number of the last failure (0 when none).
  int error() const { return error_; }
  // The full path of the highlighted directory: "C:\" for the root, "C:\MIDI\SYSEX" below.
  std::string CurrentPath() const;
  // The path of folder n (0 is the root) and its line as the tree shows it.
  std::string PathOf(size_t index) const;
  std::string LineOf(size_t index) const;

  void Erase();

 private:
  struct Node {
    std::string name;
    int32_t parent = -1;
    int32_t depth = 0;
    bool last = true;  // the last of its parent's children
  };

  Kit& kit_;
  Rect window_;
  const ColorSet& colors_;
  size_t max_folders_;
  int status_ = component_status::kOk;
  char drive_ = 0;
  std::string header_;
  std::string second_header_;
  bool scroll_bar_ = true;
  int mouse_ = -1;
  std::vector<uint16_t> user_keys_;
  std::map<int, char> jump_keys_;  // user command -> the letter it jumps to
  std::vector<Node> nodes_;
  bool gathered_ = false;
  std::unique_ptr<PickList> list_;
  LastCommand last_command_ = LastCommand::kNone;
  int last_user_command_ = CommandTable::kNone;
  int error_ = 0;
};

}  // namespace vz::toolkit
