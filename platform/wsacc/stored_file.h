// Whole-record reads and writes on the libraries' host files, telling a whole record from a short
// file, and host errors turned into the system's error numbers. Internal to platform/wsacc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace wsacc {

// The DOS error number for a host errno.
int DosErrorFromErrno(int err);

enum class StoredRead { Whole, Short, Failed };

// Reads exactly out.size() bytes at offset; fewer (the end of the file) is Short.
StoredRead ReadStoredBytes(int fd, std::uint64_t offset, std::span<std::uint8_t> out, int& error);
// Reads up to out.size() bytes at offset, stopping only at the end of the file; false on an error.
bool ReadStoredPrefix(int fd, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got, int& error);
// Writes all the bytes at offset: 0, or the DOS error number (a short write is a full disk).
int WriteStoredBytes(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

}  // namespace wsacc
