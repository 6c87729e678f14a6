// Copy File against the host's `cp`, in the same run and on the same disk: a file of
// VZ_COPY_BENCH_MB megabytes (1024 unless set) copied through the DOS services of a drive
// sealed by the host's file layer, and by `cp`. The bytes-per-second counters compare them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/file_operations.h"
#include "host/host_files.h"
#include "pc/dos.h"

namespace {

namespace fs = std::filesystem;

uint64_t SizeBytes() {
  const char* mb = std::getenv("VZ_COPY_BENCH_MB");
  return (mb ? std::strtoull(mb, nullptr, 10) : 1024) << 20;
}

// A folder beside the build with the source file, made once.
const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / "vz_copy_bench";
    fs::create_directories(dir);
    const fs::path source = dir / "SOURCE.BIN";
    std::error_code ec;
    if (fs::file_size(source, ec) != SizeBytes()) {
      std::ofstream out(source, std::ios::binary | std::ios::trunc);
      std::vector<char> block(1 << 20);
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
      for (uint64_t done = 0; done < SizeBytes(); done += block.size()) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
    }
    return dir;
  }();
  return folder;
}

void BM_CopyFileTool(benchmark::State& state) {
  vz::host::HostFileSystem files;
  vz::pc::Dos dos(&files);
  dos.Mount('C', Folder());
  for (auto _ : state) {
    const auto result = vz::files::CopyFile(dos, "C:\\SOURCE.BIN", "C:\\COPY.BIN", 1 << 20);
    if (result != vz::files::CopyResult::kCopied) state.SkipWithError("copy failed");
    state.PauseTiming();
    fs::remove(Folder() / "COPY.BIN");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SizeBytes()));
}

void BM_HostCp(benchmark::State& state) {
  const std::string command = "cp --preserve=timestamps '" + (Folder() / "SOURCE.BIN").string() +
                              "' '" + (Folder() / "CP.BIN").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    state.PauseTiming();
    fs::remove(Folder() / "CP.BIN");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SizeBytes()));
}

// Taken in turns, so that a busy moment of the machine falls on both.
BENCHMARK(BM_HostCp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CopyFileTool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HostCp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CopyFileTool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
