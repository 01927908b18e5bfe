#pragma once
// The compound file container of the 97–2003 formats, as far as this reader needs it: the names in
// its directory. An Office Open XML document saved with a password is such a container holding an
// "EncryptedPackage" stream.
#include <string>
#include <vector>

// The names of the directory entries (UTF-8), read with the container's allocation table; throws
// NotReadable when the container is damaged.
std::vector<std::string> compoundFileNames(int fd);
