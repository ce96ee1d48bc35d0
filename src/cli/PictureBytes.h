#pragma once
// A picture's file bytes in memory. The picture writers write files by
// name, and the commands need the bytes elsewhere: on stdout, or in a file
// made safely below an output folder (a temporary file renamed into place,
// reached without following links).

#include <string>

#include "imaging/PictureWriters.h"

namespace morvek::cli {

// Encodes through a private scratch folder of this process; the writers'
// errors pass through.
std::string EncodePicture(const Bitmap& picture, PictureFormat format);

}  // namespace morvek::cli
