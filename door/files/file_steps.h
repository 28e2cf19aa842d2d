// The steps on descriptors that the file layer's readers share: opening an existing
// text file (under its name or the one that matches it without regard to case),
// reading and closing, each failure ending the run with its run-time error.
#pragma once

#include <cstddef>
#include <string>

// An existing plain file opened for reading; -1 when it is missing or no plain file
// (a directory, a device). Non-blocking, so that a FIFO is looked at, not waited on.
int OpenTextFile(const std::string& path);

// One read, again when a signal cut it short; a failure ends the run.
size_t ReadOrFail(int fd, void* buffer, size_t size, const std::string& path);

// Closes fd; a failure ends the run.
void CloseOrFail(int fd, const std::string& path);
