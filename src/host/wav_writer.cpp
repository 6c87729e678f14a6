// The RIFF/WAVE layout: a 44-byte header (format chunk for PCM, data chunk) and the
// samples in little-endian order.
#include "host/wav_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vz::host {

namespace {

void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

bool WriteWav(const std::string& path, int sample_rate, const std::vector<int16_t>& samples,
              std::string& error) {
  constexpr uint16_t kChannels = 1;
  constexpr uint16_t kBits = 16;
  const auto data_bytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
  std::string bytes;
  bytes.reserve(44 + data_bytes);
  bytes += "RIFF";
  Put32(bytes, 36 + data_bytes);
  bytes += "WAVEfmt ";
  Put32(bytes, 16);
  Put16(bytes, 1);  // PCM
  Put16(bytes, kChannels);
  Put32(bytes, static_cast<uint32_t>(sample_rate));
  Put32(bytes, static_cast<uint32_t>(sample_rate) * kChannels * kBits / 8);
  Put16(bytes, kChannels * kBits / 8);
  Put16(bytes, kBits);
  bytes += "data";
  Put32(bytes, data_bytes);
  for (int16_t s : samples) Put16(bytes, static_cast<uint16_t>(s));

  const std::string temporary = path + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
      error = "cannot create " + temporary + ": " + std::strerror(errno);
      return false;
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
      error = "cannot write " + temporary;
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = "cannot rename " + temporary + " to " + path + ": " + ec.message();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

WavWriter::WavWriter(std::string path, int sample_rate)
    : path_(std::move(path)), wave_(sample_rate) {}

bool WavWriter::Finish(uint64_t end_us, std::string& error) {
  wave_.RenderUntil(end_us, samples_);
  return WriteWav(path_, wave_.sample_rate(), samples_, error);
}

}  // namespace vz::host
