#pragma once

#include <QtGlobal>

// The H.264 NAL unit header byte and the FU-A header byte as records.
struct NalHeader
{
    quint8 f = 0;
    quint8 nri = 0;
    quint8 type = 23;

    quint8 toByte() const { return quint8((f & 1) << 7 | (nri & 3) << 5 | (type & 31)); }
    static NalHeader fromByte(quint8 byte)
    {
        NalHeader h;
        h.f = byte >> 7;
        h.nri = (byte >> 5) & 3;
        h.type = byte & 31;
        return h;
    }
};

struct FuHeader
{
    quint8 s = 0;
    quint8 e = 0;
    quint8 r = 0;
    quint8 type = 23;

    quint8 toByte() const { return quint8((s & 1) << 7 | (e & 1) << 6 | (r & 1) << 5 | (type & 31)); }
    static FuHeader fromByte(quint8 byte)
    {
        FuHeader h;
        h.s = byte >> 7;
        h.e = (byte >> 6) & 1;
        h.r = (byte >> 5) & 1;
        h.type = byte & 31;
        return h;
    }
};
