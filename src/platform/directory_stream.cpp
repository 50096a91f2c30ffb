// directory_stream.cpp: opendir and closedir, once.
#include "platform/directory_stream.h"

namespace amw {

directory_stream::directory_stream(const std::string& directory)
    : stream_(opendir(directory.empty() ? "." : directory.c_str())) {}

directory_stream::~directory_stream() {
  if (stream_ != nullptr) closedir(stream_);
}

}  // namespace amw
