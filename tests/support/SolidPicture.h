#pragma once

#include <QByteArray>

#include <algorithm>

// A picture of one colour in the I420 layout the stream players take: the Y plane, then U and V
// at a quarter of its size each.
inline QByteArray solidPicture(int width, int height, quint8 y, quint8 u, quint8 v)
{
    QByteArray data(width * height * 3 / 2, char(y));
    std::fill(data.begin() + width * height, data.begin() + width * height * 5 / 4, char(u));
    std::fill(data.begin() + width * height * 5 / 4, data.end(), char(v));
    return data;
}
