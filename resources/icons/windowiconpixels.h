#pragma once

// The window icon's pictures, smallest first, as premultiplied ARGB words
// (QImage::Format_ARGB32_Premultiplied), size * size each.
struct WindowIconPicture
{
    int size;
    const unsigned int *argb;
};

extern const WindowIconPicture windowIconPictures[];
extern const int windowIconPictureCount;
