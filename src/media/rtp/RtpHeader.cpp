#include "media/rtp/RtpHeader.h"

#include "media/rtp/RtpConst.h"

#include <QtEndian>

#include <cstring>

namespace {

void writePrefixWithTag(unsigned char *buffer, quint8 tag)
{
    std::memcpy(buffer + 12, RtpConst::ExtensionPrefix, 4);
    buffer[16] = tag;
}

bool hasPrefix(const unsigned char *buffer, quint8 tag)
{
    return std::memcmp(buffer + 12, RtpConst::ExtensionPrefix, 4) == 0 && buffer[16] == tag;
}

} // namespace

void RtpHeader::write(unsigned char *buffer) const
{
    buffer[0] = quint8((version & 0x3) << 6 | (padding ? 0x20 : 0) | (extension ? 0x10 : 0) | (csrcCount & 0x0F));
    buffer[1] = quint8((marker ? 0x80 : 0) | (payloadType & 0x7F));
    qToBigEndian<quint16>(sequenceNumber, buffer + 2);
    qToBigEndian<quint32>(timestamp, buffer + 4);
    qToBigEndian<quint32>(ssrc, buffer + 8);
}

void RtpHeader::parse(const unsigned char *buffer)
{
    version = buffer[0] >> 6;
    padding = (buffer[0] & 0x20) != 0;
    extension = (buffer[0] & 0x10) != 0;
    csrcCount = buffer[0] & 0x0F;
    marker = (buffer[1] & 0x80) != 0;
    payloadType = buffer[1] & 0x7F;
    sequenceNumber = qFromBigEndian<quint16>(buffer + 2);
    timestamp = qFromBigEndian<quint32>(buffer + 4);
    ssrc = qFromBigEndian<quint32>(buffer + 8);
}

void RtpVideoExtension::write(unsigned char *buffer) const
{
    writePrefix(buffer);
    writeFields(buffer);
    qToBigEndian<quint16>(dataLength, buffer + 30);
}

void RtpVideoExtension::writePrefix(unsigned char *buffer)
{
    writePrefixWithTag(buffer, RtpConst::VideoExtensionTag);
}

void RtpVideoExtension::writeFields(unsigned char *buffer) const
{
    qToBigEndian<quint16>(reserved1, buffer + 17);
    qToBigEndian<quint16>(reserved2, buffer + 19);
    qToBigEndian<quint16>(frameCounter, buffer + 21);
    qToBigEndian<quint16>(keyFrameCounter, buffer + 23);
    qToBigEndian<quint16>(k, buffer + 25);
    buffer[27] = m;
    qToBigEndian<quint16>(packetNumber, buffer + 28);
}

bool RtpVideoExtension::parse(const unsigned char *buffer)
{
    parseFields(buffer);
    dataLength = qFromBigEndian<quint16>(buffer + 30);
    return check(buffer);
}

void RtpVideoExtension::parseFields(const unsigned char *buffer)
{
    reserved1 = qFromBigEndian<quint16>(buffer + 17);
    reserved2 = qFromBigEndian<quint16>(buffer + 19);
    frameCounter = qFromBigEndian<quint16>(buffer + 21);
    keyFrameCounter = qFromBigEndian<quint16>(buffer + 23);
    k = qFromBigEndian<quint16>(buffer + 25);
    m = buffer[27];
    packetNumber = qFromBigEndian<quint16>(buffer + 28);
}

bool RtpVideoExtension::check(const unsigned char *buffer)
{
    return hasPrefix(buffer, RtpConst::VideoExtensionTag);
}

void RtpAudioExtension::write(unsigned char *buffer) const
{
    writePrefixWithTag(buffer, RtpConst::AudioExtensionTag);
    writeTo(buffer);
}

void RtpAudioExtension::writeTo(unsigned char *buffer) const
{
    qToBigEndian<quint16>(length1, buffer + 17);
    qToBigEndian<quint16>(length2, buffer + 19);
    qToBigEndian<quint32>(timestamp2, buffer + 21);
}

bool RtpAudioExtension::parse(const unsigned char *buffer)
{
    length1 = qFromBigEndian<quint16>(buffer + 17);
    length2 = qFromBigEndian<quint16>(buffer + 19);
    timestamp2 = qFromBigEndian<quint32>(buffer + 21);
    return hasPrefix(buffer, RtpConst::AudioExtensionTag);
}
