#include "frontends/headless/dumps.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "data/file_descriptor.h"
#include "data/file_error.h"
#include "machine/font.h"
#include "machine/render.h"

namespace spin {

namespace {

constexpr size_t kWavHeaderBytes = 44;

// "cannot write FILE: the disk is full" and the like.
std::string CannotWrite(const std::string& shown, int error) {
  return "cannot write " + shown + ": " + FileErrorText({FileAction::Write, "", error});
}

// The folder a file goes into.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// A new, empty file beside `file` (a dot file named after it): an open
// descriptor and its path in `made`, or none with errno set.
FileDescriptor MakeTemporary(const std::filesystem::path& file, std::filesystem::path* made) {
  std::string name =
      (FolderOf(file) / ("." + file.filename().string() + ".partial-XXXXXX")).string();
  FileDescriptor fd(::mkstemp(name.data()));
  if (fd) *made = name;
  return fd;
}

// Why the temporary file of `file` cannot be made beside it, or "": made
// and removed at once.
std::string CannotMakeTemporary(const std::filesystem::path& file) {
  std::filesystem::path probe;
  if (!MakeTemporary(file, &probe)) {
    const int err = errno;
    const std::filesystem::path folder = FolderOf(file);
    std::error_code ec;
    // A folder of the kernel's own (/proc, /sys) says a new file does not exist.
    if (err == ENOENT && std::filesystem::is_directory(folder, ec))
      return "cannot write in " + Shown(folder) + ": it takes no new files";
    // The temporary name is longer than the file's own.
    if (err == ENAMETOOLONG) return CannotWrite(Shown(file), err);
    return CannotWrite("in " + Shown(folder), err);
  }
  ::unlink(probe.c_str());
  return {};
}

}  // namespace

std::string CannotWriteIn(const std::filesystem::path& folder) {
  return CannotMakeTemporary(folder / "spinword");
}

std::string CannotWriteDump(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec))
    return "cannot write " + Shown(file) + ": it is a folder";
  const auto type = std::filesystem::symlink_status(file, ec).type();
  // Not even looked at: a name or path too long, a loop of links above it.
  if (type == std::filesystem::file_type::none) return CannotWrite(Shown(file), ec.value());
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular)
    return {};  // written directly: a terminal, a pipe, a link
  std::string cannot = CannotMakeTemporary(file);
  // A file that may be written, in a folder that takes no new one, is written directly.
  if (!cannot.empty() && type == std::filesystem::file_type::regular &&
      ::access(file.c_str(), W_OK) == 0)
    return {};
  return cannot;
}

std::unique_ptr<DumpFile> DumpFile::Create(const std::filesystem::path& file, bool rewinds,
                                           std::string* error) {
  std::unique_ptr<DumpFile> dump(new DumpFile);
  dump->target_ = file;
  std::error_code ec;
  const auto type = std::filesystem::symlink_status(file, ec).type();
  const bool replace =
      type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular;
  FileDescriptor fd;
  if (replace) {
    fd = MakeTemporary(file, &dump->temp_);
    if (fd) {
      // The permissions of the file it replaces, or those a new file gets.
      struct stat old {};
      mode_t mode = 0;
      if (::stat(file.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
      } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
      }
      ::fchmod(fd.get(), mode);
    } else if (type == std::filesystem::file_type::regular) {
      // A folder that takes no new file: the file itself is written.
      fd = FileDescriptor::Open(file, O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
  } else if (rewinds) {
    dump->copyAtEnd_ = true;
    fd = MakeTemporary(std::filesystem::temp_directory_path() / "spinword", &dump->temp_);
  } else {
    fd = FileDescriptor::Open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  if (!fd || !(dump->file_ = ::fdopen(fd.get(), "wb"))) {
    *error = dump->Failure(errno);
    return nullptr;
  }
  fd.Release();  // the stream owns it now
  return dump;
}

DumpFile::~DumpFile() {
  if (file_) std::fclose(file_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

std::string DumpFile::Failure(int err) const { return CannotWrite(Shown(target_), err); }

std::string DumpFile::Commit() {
  int err = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) err = errno ? errno : EIO;
  if (std::fclose(file_) != 0 && !err) err = errno;
  file_ = nullptr;
  if (!err && copyAtEnd_) {
    // The whole file, now complete, to a target that cannot seek.
    std::FILE* from = std::fopen(temp_.c_str(), "rb");
    std::FILE* to = from ? std::fopen(target_.c_str(), "wb") : nullptr;
    if (!from || !to) err = errno;
    char buffer[65536];
    while (!err) {
      const size_t n = std::fread(buffer, 1, sizeof buffer, from);
      if (n > 0 && std::fwrite(buffer, 1, n, to) != n) err = errno ? errno : EIO;
      if (n < sizeof buffer) {
        if (std::ferror(from)) err = EIO;
        break;
      }
    }
    if (from) std::fclose(from);
    if (to && std::fclose(to) != 0 && !err) err = errno;
  } else if (!err && !temp_.empty()) {
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
      err = errno;
    else
      temp_.clear();
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  return err ? Failure(err) : std::string();
}

std::string WriteTextFile(const std::string& text, const std::filesystem::path& file) {
  std::string error;
  std::unique_ptr<DumpFile> out = DumpFile::Create(file, false, &error);
  if (!out) return error;
  if (std::fwrite(text.data(), 1, text.size(), out->get()) != text.size())
    return out->Failure(errno);
  return out->Commit();
}

namespace {

// Where libpng writes, and the error of the write that failed: the message
// is the program's own, from FileErrorText, never libpng's.
struct PngOutput {
  std::FILE* file = nullptr;
  int error = 0;
};

void PngWrite(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, size, out->file) != size) {
    out->error = errno ? errno : EIO;
    png_error(png, "write");
  }
}

void PngFlush(png_structp) {}

// libpng says nothing on standard error: a failure goes back to WritePng.
void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarned(png_structp, png_const_charp) {}

}  // namespace

std::string WritePng(const PngPixels& pixels, const std::filesystem::path& file) {
  std::string error;
  std::unique_ptr<DumpFile> out = DumpFile::Create(file, false, &error);
  if (!out) return error;
  // Off the stack: it changes between setjmp and the jump back.
  const auto output = std::make_unique<PngOutput>(PngOutput{out->get()});
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return "cannot encode the picture";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return output->error ? out->Failure(output->error) : "cannot encode the picture";
  }
  png_set_write_fn(png, output.get(), PngWrite, PngFlush);
  png_set_IHDR(png, info, pixels.width, pixels.height, 8,
               pixels.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // No time stamp, so the same picture gives the same bytes.
  png_write_info(png, info);
  const size_t row = static_cast<size_t>(pixels.width) * (pixels.alpha ? 4 : 3);
  for (int y = 0; y < pixels.height; ++y) png_write_row(png, &pixels.bytes[y * row]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out->Commit();
}

std::string WriteScreenshot(const Screen& screen, const std::filesystem::path& file) {
  const RgbImage img = RenderScreen(screen, true);
  return WritePng(PngPixels{img.width, img.height, false, img.rgb}, file);
}

std::unique_ptr<WavDump> WavDump::Create(const std::filesystem::path& file, std::string* error,
                                         int64_t maxSamples) {
  std::unique_ptr<WavDump> wav(new WavDump);
  wav->maxSamples_ = maxSamples;
  wav->file_ = DumpFile::Create(file, true, error);
  if (!wav->file_) return nullptr;
  // The header's place; its sizes are known at the end.
  const char header[kWavHeaderBytes] = {};
  if (std::fwrite(header, 1, sizeof header, wav->file_->get()) != sizeof header) {
    *error = wav->file_->Failure(errno);
    return nullptr;
  }
  return wav;
}

void WavDump::WriteUpTo(ToneSynth& synth, int64_t end) {
  if (end > maxSamples_) {
    full_ = true;
    end = maxSamples_;
  }
  constexpr int64_t kPiece = 65536;
  while (written_ < end && !writeError_) {
    const int64_t count = std::min(kPiece, end - written_);
    samples_.resize(static_cast<size_t>(count));
    synth.Render(written_, samples_);
    bytes_.resize(samples_.size() * 2);
    for (size_t i = 0; i < samples_.size(); ++i) {
      const auto v = static_cast<uint16_t>(samples_[i]);
      bytes_[2 * i] = static_cast<char>(v & 0xFF);
      bytes_[2 * i + 1] = static_cast<char>(v >> 8);
    }
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_->get()) != bytes_.size())
      writeError_ = errno ? errno : EIO;
    written_ += count;
  }
}

void WavDump::WriteSettled(ToneSynth& synth, double now) {
  // In blocks of a few seconds: each rendering goes through every tone kept.
  constexpr int64_t kBlock = 4 * 65536;
  constexpr double kSettleSeconds = 1.0;
  const auto settled = static_cast<int64_t>((now - kSettleSeconds) * kSampleRate);
  if (settled - written_ < kBlock) return;
  WriteUpTo(synth, settled);
  synth.Forget(static_cast<double>(written_) / kSampleRate - kSettleSeconds);
}

std::string WavDump::Finish(ToneSynth& synth, double now) {
  const double end = std::max(now, synth.End());
  WriteUpTo(synth, static_cast<int64_t>(std::ceil(end * kSampleRate)));
  if (writeError_) return file_->Failure(writeError_);
  std::FILE* f = file_->get();
  auto u32 = [f](uint32_t v) {
    for (int i = 0; i < 4; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
  };
  auto u16 = [f](uint16_t v) {
    std::fputc(v & 0xFF, f);
    std::fputc(v >> 8, f);
  };
  const auto dataBytes = static_cast<uint32_t>(written_ * 2);
  if (std::fseek(f, 0, SEEK_SET) != 0) return file_->Failure(errno);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSampleRate);
  u32(kSampleRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  return file_->Commit();
}

std::string WriteWav(ToneSynth& synth, double seconds, const std::filesystem::path& file) {
  std::string error;
  std::unique_ptr<WavDump> wav = WavDump::Create(file, &error);
  if (!wav) return error;
  return wav->Finish(synth, seconds);
}

}  // namespace spin
