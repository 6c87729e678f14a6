// mox_ime: wires the real machine (terminal, clock, sound, printer, MIDI) into the emulated PC
// and runs the program. Options are read before the terminal is touched; the terminal is
// given back on every way out, and a fatal error is reported on the restored terminal.
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch.h"
#include "host/audio.h"
#include "host/drives.h"
#include "host/host_facts.h"
#include "host/host_shell.h"
#include "host/host_files.h"
#include "host/midi_links.h"
#include "host/midi_none.h"
#include "host/options.h"
#include "host/presenter.h"
#include "host/printer.h"
#include "host/real_clock.h"
#include "host/settings.h"
#include "host/terminal.h"
#include "host/terminal_input.h"
#include "pc/machine.h"
#include "pc/mpu401.h"
#include "shell/program.h"

namespace {

using namespace vz;

// The exit code of a run ended by a run-time error.
constexpr int kFatalExitCode = 3;

// Everything that needs the terminal: the session, the emulated PC on it, the program.
// stop_note receives why the program stopped at start-up, for the restored terminal.
int RunOnTerminal(const host::HostSettings& settings, std::unique_ptr<pc::PrinterDevice> printer,
                  std::string& stop_note) {
  host::Terminal terminal;
  host::Presenter presenter(terminal);
  host::RealClock clock;
  host::TerminalInput input(terminal.input_fd(), clock,
                            [&terminal](std::string_view bytes) { terminal.WriteRaw(bytes); });
  input.WakeOnBell(&clock);  // a wait for keys also ends when MIDI arrives
  host::AudioOutput audio(clock, settings.sound);

  pc::Machine machine(pc::World{&presenter, &input, &clock, &audio, &clock});
  presenter.FollowTerminal(machine.video);  // the terminal's size decides the adapter class
  // SGR mouse reports stand in for the mouse driver, loaded and reset as at boot: pointer
  // hidden and centred, the whole screen its range.
  machine.mouse.SetPresent(true);
  machine.mouse.Reset(machine.video.rows(), machine.video.columns());
  machine.lpt.Connect(printer.get());

  // Drives: C: and the start-up folder by default, then the --drive mounts (already tried
  // once before the terminal was taken over, so a failure here is a fault of the moment).
  host::HostFileSystem files;
  machine.dos.SetHost(&files);
  // The memory and coprocessor figures of the system panel come from this machine.
  host::HostMachineFacts facts;
  machine.facts.SetHost(&facts);
  machine.facts.SetEmsInstalled(settings.ems);
  // The DOS shell runs the user's shell on this terminal.
  host::HostShell shell_runner(terminal);
  machine.programs.SetHost(&shell_runner);
  if (const auto error = host::MountDrives(settings, machine.dos)) {
    throw std::runtime_error(*error);
  }

  // MIDI: the card at its jumpered address and IRQ on the machine's bus, plugged into the
  // link of --midi-in/--midi-out. A link that does not open, the link to nowhere, or an IRQ
  // the card cannot be jumpered to leaves the slot empty: the program finds no card there,
  // and says why under its failure lines. The card goes before its link.
  shell::ProgramNotes notes;
  std::unique_ptr<pc::MidiLink> link = host::OpenMidiLink(settings, notes.midi_link);
  if (link && dynamic_cast<host::NoneLink*>(link.get())) {
    notes.midi_link = "MIDI link: " + link->Describe();
    link.reset();
  }
  std::optional<pc::Mpu401> card;
  if (link) {
    try {
      card.emplace(machine, link.get(), settings.card_address, settings.card_irq);
    } catch (const std::invalid_argument& e) {
      notes.midi_link = e.what();
    }
  }

  // The terminal is given back last, when everything above has been taken down (the sound
  // device is closed while stderr still goes to the log).
  const int code = shell::RunProgram(machine, &notes);
  stop_note = notes.stop;
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  host::HostSettings settings;
  const std::vector<std::string> args(argv + 1, argv + argc);
  // A command word first: the batch mode, without the screen.
  if (!args.empty() && batch::IsBatchCommand(args[0])) return batch::RunBatch(args);
  if (const auto error = host::ParseOptions(args, host::ProcessEnvironment(), settings)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return host::kBadOptionsExitCode;
  }
  if (settings.help) {
    std::fputs(host::HelpText().c_str(), stdout);
    return 0;
  }
  if (settings.version) {
    std::printf("mox_ime (VuzOror II) %s\n", VZ_VERSION);
    return 0;
  }
  if (settings.list_midi) {
    host::ListMidiPorts(std::cout);
    return 0;
  }

  {
    // The drives are mounted on a scratch DOS first, so a folder that cannot serve is
    // reported before the screen is touched.
    pc::Dos dos;
    if (const auto error = host::MountDrives(settings, dos)) {
      std::fprintf(stderr, "mox_ime: %s\n", error->c_str());
      return host::kBadOptionsExitCode;
    }
  }

  std::string printer_error;
  std::unique_ptr<pc::PrinterDevice> printer = host::OpenPrinter(settings.printer, printer_error);
  if (!printer) {
    std::fprintf(stderr, "mox_ime: --printer: %s\n", printer_error.c_str());
    return host::kBadOptionsExitCode;
  }

  try {
    std::string stop_note;
    const int code = RunOnTerminal(settings, std::move(printer), stop_note);
    if (!stop_note.empty()) std::fprintf(stderr, "mox_ime: %s\n", stop_note.c_str());
    return code;
  } catch (const std::exception& e) {
    // The session is gone by now, so the terminal is back to normal for the report.
    const std::string what = e.what();
    std::fprintf(stderr, "%s%s\n", what.rfind("mox_ime", 0) == 0 ? "" : "mox_ime: ", e.what());
    return kFatalExitCode;
  }
}
