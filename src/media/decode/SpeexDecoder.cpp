#include "media/decode/SpeexDecoder.h"

#include <cstring>

#include <speex/speex.h>

SpeexDecoder::~SpeexDecoder()
{
    release();
}

void SpeexDecoder::init()
{
    if (m_open)
        return;
    m_state = speex_decoder_init(&speex_nb_mode);
    if (!m_state)
        return;
    int enhance = 1;
    speex_decoder_ctl(m_state, SPEEX_SET_ENH, &enhance);
    auto *bits = new SpeexBits;
    speex_bits_init(bits);
    m_bits = bits;
    m_open = true;
}

int SpeexDecoder::decode(const unsigned char *data, int size)
{
    std::memset(m_output, 0, sizeof m_output);
    if (m_open && data && size > 0) {
        auto *bits = static_cast<SpeexBits *>(m_bits);
        speex_bits_read_from(bits, reinterpret_cast<const char *>(data), size);
        if (speex_decode_int(m_state, bits, m_output) != 0)
            std::memset(m_output, 0, sizeof m_output);
    }
    return int(sizeof m_output);
}

void SpeexDecoder::reset()
{
    if (m_open)
        speex_decoder_ctl(m_state, SPEEX_RESET_STATE, nullptr);
}

void SpeexDecoder::release()
{
    if (!m_open)
        return;
    auto *bits = static_cast<SpeexBits *>(m_bits);
    speex_bits_destroy(bits);
    delete bits;
    m_bits = nullptr;
    speex_decoder_destroy(m_state);
    m_state = nullptr;
    m_open = false;
}
