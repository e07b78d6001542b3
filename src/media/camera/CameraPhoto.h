#pragma once

#include <QImage>

// A photo of a camera frame: the packed picture (pixelFormat 0 I420 or 23 NV12) of width x height,
// turned by a VideoRotator type (0 none) and converted to RGB. The result is a QImage of format
// RGB888 over dst, which must hold width x height x 3 bytes and outlive the image; a null image when
// the picture cannot be turned or converted.
QImage cameraFrameToImage(const unsigned char *src, unsigned char *dst, int width, int height, int rotationType,
                          int pixelFormat);
