// write_jpeg IN.ppm OUT.jpg: reads a binary PPM and writes it with the
// program's JPEG writer, the counterpart of `cjpeg -quality 90`.

#include <cstdio>
#include <fstream>
#include <string>

#include "imaging/PictureWriters.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_jpeg IN.ppm OUT.jpg\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    auto bitmap = morvek::Bitmap::Create(width, height);
    if (magic != "P6" || maxValue != 255 || !bitmap) {
        std::fprintf(stderr, "write_jpeg: not an 8-bit binary PPM\n");
        return 1;
    }
    in.read(reinterpret_cast<char*>(bitmap->Bytes()), static_cast<std::streamsize>(bitmap->ByteCount()));
    morvek::WriteJpeg(*bitmap, argv[2]);
    return 0;
}
