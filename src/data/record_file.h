// Files of fixed-length records, read and written at byte offsets: the
// puzzle file and the champions file both keep their records this way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace spin {

// Reads `bytes` at `offset`; what lies beyond the end of the file reads as
// `fill`. Returns 0, or the error of a failed read (then every byte is
// `fill`).
int ReadRecords(int fd, int64_t offset, std::span<char> bytes, char fill);

// Writes `bytes` at `offset` and syncs them to the disk. When the write or
// the sync fails, the bytes the file had there and its length are put back
// and synced, so that it holds its records as they were. Returns 0 or the
// error of the failure.
int WriteRecords(int fd, int64_t offset, std::span<const char> bytes);

// How taking the writers' lock of a data file went.
enum class RecordFileLock {
  // Held; or the file system keeps no locks, and the file is used all the
  // same.
  Held,
  // Another program holds it (only when not waiting for it).
  InUse,
  // The path no longer leads to the open file: it was replaced or removed
  // before the lock was taken. The caller opens the path again.
  Replaced,
};

// The lock that every program writing a data file holds from its read to its
// last write: an exclusive advisory lock (flock) on the open file `fd`,
// opened from `path`. With `wait`, waits until the holder lets go (holders
// keep it only while they read and write, never while a screen waits for a
// key); without, a lock held elsewhere is InUse and `fd` stays unlocked.
RecordFileLock LockRecordFile(int fd, const std::filesystem::path& path, bool wait);

// How often an open that finds its file replaced under it is tried again
// before giving up.
inline constexpr int kLockAttempts = 8;

}  // namespace spin
