// Reading a file's bytes from a stream already open: shared by the plugin and the checker
// program, which must read a file to the same limit, in the same way.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

// Reads what is left of `in` into `bytes`, replacing what it held, but never more than `limit`
// bytes. Answers false when the stream failed before its end or the limit; `bytes` is then empty.
bool readStream(std::istream& in, std::string& bytes, std::size_t limit);
