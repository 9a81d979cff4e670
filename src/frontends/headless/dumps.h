// The dumps of a headless run: screen text, screenshot, audio, and the file
// each is written into.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/screen_text.h"
#include "machine/synth.h"

namespace spin {

// Why no new file can be made in `folder` (tried with one that is removed at
// once), or "".
std::string CannotWriteIn(const std::filesystem::path& folder);
// Why no dump can be written at `file` (a folder, a folder that takes no
// new file, a name or path too long for the system), or "". Checked before
// a run, so that it fails at once.
std::string CannotWriteDump(const std::filesystem::path& file);
// A dump's file while it is written. A new file, or one in place of an
// ordinary file, is written under a temporary name beside it and moved there
// only when complete, so a dump that fails leaves nothing behind (and an
// older file as it was). Anything else (a terminal, a pipe, /dev/null, a
// link) is written directly.
class DumpFile {
 public:
  // `rewinds`: the writer goes back to fill in a header, so a target that
  // cannot seek is written through a temporary file copied to it at the end.
  // Returns nullptr and sets `error` when the file cannot be made.
  static std::unique_ptr<DumpFile> Create(const std::filesystem::path& file, bool rewinds,
                                          std::string* error);
  ~DumpFile();  // a file never committed is removed
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  std::FILE* get() const { return file_; }
  // Puts the file in its place. Returns "" or why it failed; then nothing of
  // it is left.
  std::string Commit();
  // The message for a failure with `errno` value `err`.
  std::string Failure(int err) const;

 private:
  DumpFile() = default;

  std::filesystem::path target_;
  std::filesystem::path temp_;  // empty when the target is written directly
  bool copyAtEnd_ = false;
  std::FILE* file_ = nullptr;
};

// The audio dump (WAV, 44.1 kHz mono 16-bit), written as the run goes, so
// that a long run holds no more than a few seconds of samples.
class WavDump {
 public:
  // A WAV file's sizes are 32-bit: its samples take at most 4 GiB.
  static constexpr int64_t kMaxSamples = (0xFFFFFFFFLL - 36) / 2;

  static std::unique_ptr<WavDump> Create(const std::filesystem::path& file, std::string* error,
                                         int64_t maxSamples = kMaxSamples);

  // The sound the file can hold, in seconds.
  double MaxSeconds() const { return static_cast<double>(maxSamples_) / kSampleRate; }
  // Writes the part of the time line that lies more than a second before
  // `now`, which nothing can change any more (a tone cut short at `now`
  // changes only its fade-out just before), and lets the synth forget what
  // ended there.
  void WriteSettled(ToneSynth& synth, double now);
  // Writes the rest, to `now` or to the end of the last sound if that is
  // later, fills in the sizes and puts the file in place. Returns "" or why
  // it failed.
  std::string Finish(ToneSynth& synth, double now);
  // The sound went on past what the file holds and was cut there.
  bool Full() const { return full_; }

 private:
  WavDump() = default;
  // Writes the samples up to (not including) `end`.
  void WriteUpTo(ToneSynth& synth, int64_t end);

  std::unique_ptr<DumpFile> file_;
  int64_t maxSamples_ = kMaxSamples;
  int64_t written_ = 0;
  bool full_ = false;
  int writeError_ = 0;  // errno of the first failed write
  std::vector<int16_t> samples_;
  std::vector<char> bytes_;
};

// 8-bit pixels, a row after another from the top: RGB, or RGBA with `alpha`.
struct PngPixels {
  int width = 0, height = 0;
  bool alpha = false;
  std::span<const uint8_t> bytes;
};

// Each returns "" or an error message.
std::string WritePng(const PngPixels& pixels, const std::filesystem::path& file);
std::string WriteScreenshot(const Screen& screen, const std::filesystem::path& file);
std::string WriteWav(ToneSynth& synth, double seconds, const std::filesystem::path& file);
std::string WriteTextFile(const std::string& text, const std::filesystem::path& file);

}  // namespace spin
