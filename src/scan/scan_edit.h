// ScanEdit: the current file in a small framed editor one HEX line wide, with three block
// commands for MIDI data: write the block to a file (F4), write it and send it with BulkDump
// (F5), print it (F6).
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "files/printer_output.h"
#include "midi_driver/midi_driver.h"
#include "midi_tools/bulk_dump.h"
#include "midi_tools/open_tool_card.h"
#include "toolkit/text_editor.h"

namespace vz::scan {

// What ScanEdit hands on to BulkDump and the printer.
struct ScanEditContext {
  console::Console& console;
  midi::MidiDriver& driver;
  files::PrinterOutput& printer;
  tools::ToolCard card;
  char& logged_drive;
  tools::FilePicker quick_pick;
};

// Edits file_name until the user leaves. The caller clears the screen before and after.
void ScanEdit(ScanEditContext& context, int16_t& byte_delay, int16_t& f7_delay,
              const std::string& file_name);

// F5: the marked block into a file (the name asked for, proposed_name proposed), a Ctrl-Z
// after it, then BulkDump on that file.
void BlockBulkDump(ScanEditContext& context, toolkit::TextEditor& editor, int16_t& byte_delay,
                   int16_t& f7_delay, const std::string& proposed_name);

inline constexpr const char* kScanEditLegend =
    " F2 = Save  F4 = Block to Disk  F5 = Block BulkDump  F6 = Block to Printer ";
inline constexpr const char* kBlockDumpName = "VUZOROR.HEX";

}  // namespace vz::scan
